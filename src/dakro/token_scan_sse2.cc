// The token scan in SSE2, which every x86-64 processor has: sixteen bytes of
// each block to a comparison, four comparisons to a test.
#include <emmintrin.h>

#include "dakro/token_scan.h"

namespace dakro {

namespace {

// For each of the sixteen bytes at `at`: all ones where the two blocks hold
// the same byte and it is at least 0x21.
__m128i within_tokens(const unsigned char* expected, const unsigned char* tested, std::size_t at) {
  const __m128i least = _mm_set1_epi8(0x21);
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(expected + at));
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tested + at));
  // The bytes compare as unsigned: a byte is at least 0x21 when the larger of
  // it and 0x21 is the byte itself.
  return _mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(_mm_max_epu8(a, least), a));
}

// One bit a byte, from the top bit of each.
int bits(__m128i bytes) { return _mm_movemask_epi8(bytes); }

constexpr int all_sixteen = 0xFFFF;

}  // namespace

std::size_t same_bytes_within_tokens(const unsigned char* expected, const unsigned char* tested,
                                     std::size_t size) {
  std::size_t done = 0;
  // Where the tokens go on, a whole cache line of each block at a time.
  for (; size - done >= 64; done += 64)
    if (bits(_mm_and_si128(_mm_and_si128(within_tokens(expected, tested, done),
                                         within_tokens(expected, tested, done + 16)),
                           _mm_and_si128(within_tokens(expected, tested, done + 32),
                                         within_tokens(expected, tested, done + 48)))) !=
        all_sixteen)
      break;
  for (; size - done >= 16; done += 16) {
    int kept = bits(within_tokens(expected, tested, done));
    if (kept != all_sixteen)
      return done + static_cast<std::size_t>(__builtin_ctz(~static_cast<unsigned>(kept)));
  }
  while (done < size && expected[done] == tested[done] && expected[done] >= 0x21) ++done;
  return done;
}

}  // namespace dakro
