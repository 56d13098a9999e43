// The token scan in NEON, which every aarch64 processor has: sixteen bytes of
// each block to a comparison, four comparisons to a test.
#include <arm_neon.h>

#include "dakro/token_scan.h"

namespace dakro {

namespace {

// For each of the sixteen bytes at `at`: all ones where the two blocks hold
// the same byte and it is at least 0x21.
uint8x16_t within_tokens(const unsigned char* expected, const unsigned char* tested,
                         std::size_t at) {
  uint8x16_t a = vld1q_u8(expected + at);
  uint8x16_t b = vld1q_u8(tested + at);
  return vandq_u8(vceqq_u8(a, b), vcgeq_u8(a, vdupq_n_u8(0x21)));
}

bool all_kept(uint8x16_t kept) { return vminvq_u8(kept) == 0xFF; }

}  // namespace

std::size_t same_bytes_within_tokens(const unsigned char* expected, const unsigned char* tested,
                                     std::size_t size) {
  std::size_t done = 0;
  // A short block, as the small answers are, goes straight to the bytes.
  if (size >= 16) {
    // Where the tokens go on, a whole cache line of each block at a time.
    for (; size - done >= 64; done += 64)
      if (!all_kept(vandq_u8(vandq_u8(within_tokens(expected, tested, done),
                                      within_tokens(expected, tested, done + 16)),
                             vandq_u8(within_tokens(expected, tested, done + 32),
                                      within_tokens(expected, tested, done + 48)))))
        break;
    for (; size - done >= 16; done += 16)
      if (!all_kept(within_tokens(expected, tested, done))) break;
  }
  while (done < size && expected[done] == tested[done] && expected[done] >= 0x21) ++done;
  return done;
}

}  // namespace dakro
