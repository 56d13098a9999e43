// The token scan a machine word at a time, for the processors that have no
// vector instructions that every one of them shares.

#include "dakro/token_scan.h"

namespace dakro {

std::size_t same_bytes_within_tokens(const unsigned char* expected, const unsigned char* tested,
                                     std::size_t size) {
  using Word = std::size_t;
  constexpr Word ones = static_cast<Word>(-1) / 0xFF;
  std::size_t done = 0;
  for (; size - done >= sizeof(Word); done += sizeof(Word)) {
    Word a, b;
    __builtin_memcpy(&a, expected + done, sizeof a);
    __builtin_memcpy(&b, tested + done, sizeof b);
    // Nonzero when some byte of `a` is below 0x21.
    if (a != b || ((a - ones * 0x21) & ~a & (ones << 7)) != 0) break;
  }
  while (done < size && expected[done] == tested[done] && expected[done] >= 0x21) ++done;
  return done;
}

}  // namespace dakro
