// Splitting a DOS command tail into words, as DOS C start-ups customarily do.
#pragma once

#include <cstddef>

namespace sys {

/// Splits the `length` bytes of `text` into words in place and puts a pointer
/// to each in `words`, at most `room` of them; returns how many there are.
/// Blanks and tabs separate words; a double quote starts or ends a part in
/// which they do not, and is itself dropped; `\"` stands for a double quote,
/// and any other backslash for itself. Each word ends with a NUL written over
/// what followed it, so `text` needs one byte of room after `length`.
int split_command_tail(char* text, std::size_t length, char** words, int room);

}  // namespace sys
