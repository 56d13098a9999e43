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

/// What compare_tokens found.
enum class Outcome {
  equal,
  different,
  expected_unreadable,  // the expected answer could not be read up to the verdict
  tested_unreadable,    // the tested file could not be read up to the verdict
};

/// Finds the token of `expected`, then that of `tested`, then compares them
/// byte for byte, with the two files read side by side a block at a time:
/// memory does not grow with either token, and neither file is read further
/// than the verdict needs. `same_bytes`, when given, says how many leading
/// bytes the tokens were found to share: after `equal`, their length. After
/// `different`, each stream stands on its byte where the tokens first differ,
/// or at its end.
Outcome compare_tokens(textio::Stream& expected, textio::Stream& tested,
                       std::uint64_t* same_bytes = nullptr);

}  // namespace dakro
