// Reading and comparing answer tokens.
#include "dakro/token.h"

#include <cstdlib>
#include <cstring>

namespace dakro {

namespace {

bool is_whitespace(int byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

// Hands the token's bytes to `take` until the token ends or `take` returns
// false. Returns the report, or 0 when `take` stopped the reading.
template <typename Take>
int scan_token(textio::Stream& in, Take take) {
  int byte;
  do byte = textio::read_byte(in);
  while (is_whitespace(byte));
  if (byte == textio::end_of_input) return textio::end_of_input;
  // A NUL where the token starts ends it at once: the token is empty.
  while (byte != textio::end_of_input && byte != 0 && !is_whitespace(byte)) {
    if (!take(static_cast<unsigned char>(byte))) return 0;
    byte = textio::read_byte(in);
  }
  textio::unread_byte(in, byte);
  return token_stored;
}

}  // namespace

TokenField::~TokenField() {
  if (bytes_ != inline_bytes_) std::free(bytes_);
}

bool TokenField::append(unsigned char byte) {
  if (size_ == capacity_) {
    std::size_t grown = capacity_ * 2;
    void* moved = bytes_ == inline_bytes_ ? std::malloc(grown) : std::realloc(bytes_, grown);
    if (moved == nullptr) return false;
    if (bytes_ == inline_bytes_) std::memcpy(moved, inline_bytes_, size_);
    bytes_ = static_cast<unsigned char*>(moved);
    capacity_ = grown;
  }
  bytes_[size_++] = byte;
  return true;
}

int read_token(textio::Stream& in, TokenField& field) {
  int report = scan_token(in, [&field](unsigned char byte) { return field.append(byte); });
  return report == 0 ? no_room : report;
}

int read_token(textio::Stream& in, TestedToken& field) {
  int report = scan_token(in, [&field](unsigned char byte) {
    const TokenField& expected = field.expected;
    if (field.matched == expected.size() || expected.data()[field.matched] != byte) {
      field.differs = true;
      return false;
    }
    ++field.matched;
    return true;
  });
  return report == 0 ? token_stored : report;
}

bool tokens_equal(const TokenField& k1, const TestedToken& t1) {
  return !t1.differs && t1.matched == k1.size();
}

}  // namespace dakro
