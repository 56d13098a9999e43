// The answer token: the first run of non-whitespace bytes of a file, and
// whether the tested file's token equals the expected one.
#pragma once

#include <cstddef>

#include "textio/textio.h"

namespace dakro {

/// read_token's report: a token was found (it may be empty, when it starts
/// with a NUL byte). Otherwise it reports textio::end_of_input or no_room.
inline constexpr int token_stored = 1;

/// read_token's report when memory for the expected token ran out.
inline constexpr int no_room = -2;

/// Holds a whole token, however long: the expected answer's. Empty until a
/// token is stored, so a file without a token counts as the empty token.
class TokenField {
 public:
  TokenField() = default;
  TokenField(const TokenField&) = delete;
  TokenField& operator=(const TokenField&) = delete;
  ~TokenField();

  const unsigned char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  /// Adds bytes at the end; false when no memory is left for them.
  bool append(const unsigned char* bytes, std::size_t count);

 private:
  unsigned char inline_bytes_[256] = {};
  unsigned char* bytes_ = inline_bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = sizeof inline_bytes_;
};

/// The tested token, compared with the expected one while it is read, so that
/// it takes no memory of its own and reading stops once the verdict is known.
struct TestedToken {
  explicit TestedToken(const TokenField& expected_token) : expected(expected_token) {}
  const TokenField& expected;
  /// Leading bytes read that agree with the expected token.
  std::size_t matched = 0;
  /// A byte disagreed, or the tested token runs past the expected one.
  bool differs = false;
};

/// Skips whitespace (HT, LF, VT, FF, CR, space), then stores the bytes up to
/// the next whitespace, NUL or end of input; the byte that ended the token
/// is given back to the stream.
int read_token(textio::Stream& in, TokenField& field);

/// Reads the tested token by the same rule, comparing it with its expected
/// token, and stops as soon as a byte settles that they differ.
int read_token(textio::Stream& in, TestedToken& field);

/// True when the tested token is the expected one, byte for byte.
bool tokens_equal(const TokenField& k1, const TestedToken& t1);

}  // namespace dakro
