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

Block next_block(textio::Stream& in, std::span<const unsigned char>& block) {
  block = textio::buffered_input(in);
  if (!block.empty()) return Block::ready;
  switch (textio::refill(in)) {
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
Outcome compare_side_by_side(textio::Stream& expected, textio::Stream& tested,
                             std::uint64_t& same) {
  for (;;) {
    std::span<const unsigned char> k, t;
    Block k_state = next_block(expected, k);
    if (k_state == Block::unreadable) return Outcome::expected_unreadable;
    Block t_state = next_block(tested, t);
    if (t_state == Block::unreadable) return Outcome::tested_unreadable;
    if (k_state == Block::ended || t_state == Block::ended) {
      bool k_ends = k_state == Block::ended || ends_token(k[0]);
      bool t_ends = t_state == Block::ended || ends_token(t[0]);
      return k_ends && t_ends ? Outcome::equal : Outcome::different;
    }
    std::size_t common = std::min(k.size(), t.size());
    // The scan stops at every byte below 0x21; the control bytes among them
    // belong to the token, and the scan goes on after them.
    std::size_t i = same_bytes_within_tokens(k.data(), t.data(), common);
    while (i < common && k[i] == t[i] && !ends_token(k[i]))
      i += 1 + same_bytes_within_tokens(k.data() + i + 1, t.data() + i + 1, common - i - 1);
    textio::skip_input(expected, i);
    textio::skip_input(tested, i);
    same += i;
    if (i < common)
      return ends_token(k[i]) && ends_token(t[i]) ? Outcome::equal : Outcome::different;
  }
}

}  // namespace

bool ends_token(unsigned char byte) { return token_enders[byte]; }

TokenStart find_token(textio::Stream& in) {
  for (;;) {
    std::span<const unsigned char> block;
    switch (next_block(in, block)) {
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
