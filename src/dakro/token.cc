// Reading and comparing answer tokens.
#include "dakro/token.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dakro {

namespace {

bool is_whitespace(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

bool ends_token(unsigned char byte) { return byte == 0 || is_whitespace(byte); }

// Hands the token's bytes to `take`, a run from the block in hand at a time,
// until the token ends or `take` returns false. A run is never longer than
// `wanted()`, so no more of the block is looked at than the verdict needs.
// Returns the report, or 0 when `take` stopped the reading.
template <typename Wanted, typename Take>
int scan_token(textio::Stream& in, Wanted wanted, Take take) {
  int byte;
  do byte = textio::read_byte(in);
  while (is_whitespace(byte));
  if (byte == textio::end_of_input) return textio::end_of_input;
  textio::unread_byte(in, byte);
  for (;;) {
    std::span<const unsigned char> block = textio::buffered_input(in);
    std::size_t most = std::min(block.size(), wanted());
    std::size_t length = 0;
    while (length < most && !ends_token(block[length])) ++length;
    if (length > 0 && !take(block.data(), length)) return 0;
    textio::skip_input(in, length);
    // The byte that ended the token stays in the stream. A NUL where the token
    // starts ends it at once: the token is empty.
    if (length < most) return token_stored;
    byte = textio::read_byte(in);
    if (byte == textio::end_of_input) return token_stored;
    textio::unread_byte(in, byte);
  }
}

}  // namespace

TokenField::~TokenField() {
  if (bytes_ != inline_bytes_) std::free(bytes_);
}

bool TokenField::append(const unsigned char* bytes, std::size_t count) {
  if (count > capacity_ - size_) {
    std::size_t grown = capacity_;
    while (count > grown - size_) {
      if (grown > SIZE_MAX / 2) return false;
      grown *= 2;
    }
    void* moved = bytes_ == inline_bytes_ ? std::malloc(grown) : std::realloc(bytes_, grown);
    if (moved == nullptr) return false;
    if (bytes_ == inline_bytes_) std::memcpy(moved, inline_bytes_, size_);
    bytes_ = static_cast<unsigned char*>(moved);
    capacity_ = grown;
  }
  std::memcpy(bytes_ + size_, bytes, count);
  size_ += count;
  return true;
}

int read_token(textio::Stream& in, TokenField& field) {
  auto everything = [] { return SIZE_MAX; };
  int report = scan_token(in, everything, [&field](const unsigned char* bytes, std::size_t count) {
    return field.append(bytes, count);
  });
  return report == 0 ? no_room : report;
}

int read_token(textio::Stream& in, TestedToken& field) {
  // One byte more than the expected token has left shows a longer token.
  auto up_to_one_past = [&field] { return field.expected.size() - field.matched + 1; };
  int report =
      scan_token(in, up_to_one_past, [&field](const unsigned char* bytes, std::size_t count) {
        const TokenField& expected = field.expected;
        if (count > expected.size() - field.matched ||
            std::memcmp(expected.data() + field.matched, bytes, count) != 0) {
          field.differs = true;
          return false;
        }
        field.matched += count;
        return true;
      });
  return report == 0 ? token_stored : report;
}

bool tokens_equal(const TokenField& k1, const TestedToken& t1) {
  return !t1.differs && t1.matched == k1.size();
}

}  // namespace dakro
