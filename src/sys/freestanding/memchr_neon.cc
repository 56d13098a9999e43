// memchr in NEON, which every aarch64 processor has: the streams look through
// the blocks of input that they translate for CR and Ctrl-Z with it, so it
// takes a cache line at a time.
#include <arm_neon.h>

#include <cstddef>

extern "C" void* memchr(const void* bytes, int byte, std::size_t count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  const auto wanted_byte = static_cast<unsigned char>(byte);
  // A short block, as the small answers are, goes straight to the bytes.
  if (count >= 16) {
    const uint8x16_t wanted = vdupq_n_u8(wanted_byte);
    for (; count >= 64; count -= 64, b += 64) {
      uint8x16_t any = vorrq_u8(
          vorrq_u8(vceqq_u8(vld1q_u8(b), wanted), vceqq_u8(vld1q_u8(b + 16), wanted)),
          vorrq_u8(vceqq_u8(vld1q_u8(b + 32), wanted), vceqq_u8(vld1q_u8(b + 48), wanted)));
      if (vmaxvq_u8(any) != 0) break;
    }
    for (; count >= 16; count -= 16, b += 16)
      if (vmaxvq_u8(vceqq_u8(vld1q_u8(b), wanted)) != 0) break;
  }
  for (; count > 0; --count, ++b)
    if (*b == wanted_byte) return const_cast<unsigned char*>(b);
  return nullptr;
}
