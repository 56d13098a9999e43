// Splitting a Windows command line into words, as Windows C programs do.
#pragma once

#include <cstddef>

namespace sys {

/// The most UTF-16 units a Windows command line holds, with its NUL.
inline constexpr std::size_t command_line_units = 32768;

/// Room in UTF-8 for the words of any command line: each unit takes at most
/// three bytes (a surrogate pair four for its two) and each word a NUL.
inline constexpr std::size_t command_line_text_room = 4 * command_line_units;

/// Splits the NUL-terminated UTF-16 `line` into words, each written to `text`
/// in UTF-8 with a NUL at its end (an unpaired surrogate becomes U+FFFD), and
/// puts a pointer to each in `words`, at most `room` of them; returns how many
/// there are. `text` holds command_line_text_room bytes.
///
/// The first word is the program's name: up to the first blank or tab, or,
/// when it starts with a double quote, up to the next one, quotes dropped and
/// backslashes as they are. Then blanks and tabs separate words outside
/// quotes; a double quote starts or ends a quoted part and is dropped, and two
/// inside a quoted part stand for one; backslashes before a double quote stand
/// for half as many, and when they were an odd number the quote is a literal
/// one; any other backslash is itself.
int split_command_line(const char16_t* line, char* text, char** words, int room);

}  // namespace sys
