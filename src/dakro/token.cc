// Finding and comparing answer tokens.
#include "dakro/token.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "dakro/token_scan.h"

namespace dakro {

namespace {

constexpr bool is_whitespace(unsigned char byte) {
  return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
}

// A token ends at whitespace or at a NUL byte.
constexpr std::array<bool, 256> token_enders = [] {
  std::array<bool, 256> enders{};
  for (int byte = 0; byte < 256; ++byte)
    enders[static_cast<std::size_t>(byte)] =
        byte == 0 || is_whitespace(static_cast<unsigned char>(byte));
  return enders;
}();

// The block in hand of a file, refilled when it is used up.
// Empty once that file's input has ended.
enum class Block { ready, ended, unreadable };

// Refills through `refill` (translated or not) when the block in hand is
// used up.
Block next_block(textio::Stream& in, std::span<const unsigned char>& block,
                 textio::Refill (*refill)(textio::Stream&)) {
  block = textio::buffered_input(in);
  if (!block.empty()) return Block::ready;
  switch (refill(in)) {
    case textio::Refill::more:
      block = textio::buffered_input(in);
      return Block::ready;
    case textio::Refill::end:
      return Block::ended;
    case textio::Refill::failed:
      break;
  }
  return Block::unreadable;
}

// Reads both tokens from where find_token left them until a byte settles the
// verdict: two bytes that differ, or a byte that ends both tokens at once.
// The end of the input counts as a byte that ends a token. `same` counts the
// bytes found the same, and each stream is left on the byte that settled it.
//
// Blocks are read untranslated: where both blocks hold the same bytes, none
// below 0x21, they hold no CR and no Ctrl-Z either, so one scan of the two
// does all a block asks. Where the scan stops in an untranslated block, the
// rest of it is translated and looked at again.
Outcome compare_side_by_side(textio::Stream& expected, textio::Stream& tested,
                             std::uint64_t& same) {
  for (;;) {
    std::span<const unsigned char> expected_bytes, tested_bytes;
    Block expected_block = next_block(expected, expected_bytes, textio::refill_untranslated);
    if (expected_block == Block::unreadable) return Outcome::expected_unreadable;
    Block tested_block = next_block(tested, tested_bytes, textio::refill_untranslated);
    if (tested_block == Block::unreadable) return Outcome::tested_unreadable;
    if (expected_block == Block::ended && tested_block == Block::ended) return Outcome::equal;
    if (expected_block == Block::ended || tested_block == Block::ended) {
      // The other file's next byte is looked at: it must be translated first.
      if (textio::translate_input(expected) || textio::translate_input(tested)) continue;
      bool expected_ends = expected_block == Block::ended || ends_token(expected_bytes[0]);
      bool tested_ends = tested_block == Block::ended || ends_token(tested_bytes[0]);
      return expected_ends && tested_ends ? Outcome::equal : Outcome::different;
    }
    std::size_t common = std::min(expected_bytes.size(), tested_bytes.size());
    std::size_t i = same_bytes_within_tokens(expected_bytes.data(), tested_bytes.data(), common);
    textio::skip_input(expected, i);
    textio::skip_input(tested, i);
    same += i;
    if (i == common) continue;
    if (textio::translate_input(expected) || textio::translate_input(tested)) continue;
    // The scan stops at every byte below 0x21; the control bytes among them
    // belong to the token, and the comparison goes on after them.
    unsigned char expected_byte = expected_bytes[i], tested_byte = tested_bytes[i];
    if (expected_byte != tested_byte || ends_token(expected_byte))
      return ends_token(expected_byte) && ends_token(tested_byte) ? Outcome::equal
                                                                  : Outcome::different;
    textio::skip_input(expected, 1);
    textio::skip_input(tested, 1);
    same += 1;
  }
}

}  // namespace

bool ends_token(unsigned char byte) { return token_enders[byte]; }

TokenStart find_token(textio::Stream& in) {
  for (;;) {
    std::span<const unsigned char> block;
    switch (next_block(in, block, textio::refill)) {
      case Block::ready:
        break;
      case Block::ended:
        return TokenStart::none;
      case Block::unreadable:
        return TokenStart::unreadable;
    }
    std::size_t skipped = 0;
    while (skipped < block.size() && is_whitespace(block[skipped])) ++skipped;
    textio::skip_input(in, skipped);
    if (skipped < block.size()) return TokenStart::found;
  }
}

Outcome compare_tokens(textio::Stream& expected, textio::Stream& tested,
                       std::uint64_t* same_bytes) {
  std::uint64_t unasked = 0;
  std::uint64_t& same = same_bytes != nullptr ? *same_bytes : unasked;
  same = 0;
  // The expected answer is read first, so it is the one blamed when both fail.
  if (find_token(expected) == TokenStart::unreadable) return Outcome::expected_unreadable;
  if (find_token(tested) == TokenStart::unreadable) return Outcome::tested_unreadable;
  return compare_side_by_side(expected, tested, same);
}

}  // namespace dakro
