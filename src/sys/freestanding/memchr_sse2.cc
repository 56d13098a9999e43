// memchr in SSE2, which every x86-64 processor has: the streams look through
// every block of input for CR and Ctrl-Z with it, so it takes a cache line
// at a time.
#include <emmintrin.h>

#include <cstddef>

namespace {

// One bit for each of the sixteen bytes at `b`: set where it is the byte.
int matches(const unsigned char* b, __m128i wanted) {
  return _mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), wanted));
}

}  // namespace

extern "C" void* memchr(const void* bytes, int byte, std::size_t count) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  const auto wanted_byte = static_cast<unsigned char>(byte);
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(wanted_byte));
  for (; count >= 64; count -= 64, b += 64) {
    const auto* v = reinterpret_cast<const __m128i*>(b);
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(v), wanted),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(v + 1), wanted)),
                               _mm_or_si128(_mm_cmpeq_epi8(_mm_loadu_si128(v + 2), wanted),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(v + 3), wanted)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; count >= 16; count -= 16, b += 16)
    if (int found = matches(b, wanted); found != 0)
      return const_cast<unsigned char*>(b + __builtin_ctz(static_cast<unsigned>(found)));
  for (; count > 0; --count, ++b)
    if (*b == wanted_byte) return const_cast<unsigned char*>(b);
  return nullptr;
}
