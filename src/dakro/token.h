// The answer token: the first run of bytes of a file that are neither
// whitespace nor NUL, and whether the tested file's token is the expected one.
#pragma once

#include <cstdint>

#include "textio/textio.h"

namespace dakro {

/// What find_token found.
enum class TokenStart {
  found,       // the stream stands on the first byte of a token; a token that
               // starts with NUL is empty
  none,        // the input ended first: the file counts as the empty token
  unreadable,  // the file could not be read
};

/// True for the bytes that end a token: whitespace and NUL.
bool ends_token(unsigned char byte);

/// Skips whitespace (HT, LF, VT, FF, CR, space) up to the first byte of the
/// token, which stays in the stream.
TokenStart find_token(textio::Stream& in);

/// The expected answer's token compared with the tested file's, byte for
/// byte, with the two files read side by side a block at a time: memory does
/// not grow with either token, and neither file is read further than the
/// verdict needs.
class TokenComparison {
 public:
  enum class Outcome {
    equal,
    different,
    expected_unreadable,  // the expected answer could not be read up to the verdict
    tested_unreadable,    // the tested file could not be read up to the verdict
  };

  /// Finds the token of `fk`, then that of `ft`, then compares them.
  TokenComparison(textio::Stream& fk, textio::Stream& ft);

  Outcome outcome() const { return outcome_; }

  /// How many leading bytes the two tokens were found to share. After
  /// `different`, each stream stands on its byte where the tokens first
  /// differ, or at its end; after `equal`, this is the tokens' length.
  std::uint64_t same_bytes() const { return same_bytes_; }

 private:
  Outcome outcome_;
  std::uint64_t same_bytes_ = 0;
};

/// True when both tokens were read and are the same bytes.
bool tokens_equal(const TokenComparison& tokens);

}  // namespace dakro
