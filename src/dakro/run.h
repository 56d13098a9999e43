// The checker's exit statuses and console messages.
#pragma once

#include <string_view>

namespace dakro {

/// The values handed to the exit step; the caller sees their low byte.
namespace status {
inline constexpr int verdict = 0;            // 0: 10 or 0 points were given
inline constexpr int usage = -5;             // 251: not exactly two file names
inline constexpr int no_expected_file = -4;  // 252: the expected answer cannot be read
inline constexpr int no_score_file = -3;     // 253: the score file cannot be used, or the
                                             // machine could not open the tested file
inline constexpr int no_tested_file = -1;    // 255: the tested file cannot be read
}  // namespace status

/// The console messages, as handed to standard output (each LF goes out as
/// CR LF). Error messages start with two BELs so the console beeps.
namespace message {
inline constexpr std::string_view usage =
    "\a\aEroare !\n\nSintaxa:\n\t dakro.exe fis.ok fis.tst \n\n\n";
inline constexpr std::string_view no_expected_file = "\a\aEroare : lipsa fisier evaluator!\n";
inline constexpr std::string_view no_score_file = "\a\aEroare : nu pot accesa fisier puntaj!\n";
inline constexpr std::string_view no_tested_file =
    "\n0 puncte Eroare : lipsa fisier de evaluat! \n";
inline constexpr std::string_view equal = "\n10 puncte";
inline constexpr std::string_view different = "\n0 puncte";
}  // namespace message

/// The score records appended to the score file.
namespace record {
inline constexpr std::string_view full_score = "\n10";
inline constexpr std::string_view no_score = "\n0";
}  // namespace record

/// The score file, in the current directory.
inline constexpr const char* score_file_name = "punctaj.txt";

}  // namespace dakro
