// Every way a run of the checker ends: its console message, its score
// record and its exit status, each given once.
#pragma once

#include <string_view>

namespace dakro {

/// One way a run ends.
struct Ending {
  /// As handed to standard output (each LF goes out as CR LF). Error
  /// messages start with two BELs so the console beeps.
  std::string_view message;
  /// Appended to the score file; empty for the runs that record nothing.
  std::string_view record;
  /// The exit status, as the caller sees it.
  int status;
};

namespace ending {
/// 0: the tokens are equal.
inline constexpr Ending full_score{"\n10 puncte", "\n10", 0};
/// 0: the tokens differ.
inline constexpr Ending no_score{"\n0 puncte", "\n0", 0};
/// 251: not exactly two file names; the pause follows the message.
inline constexpr Ending usage{
    "\a\aEroare !\n\nSintaxa:\n\t dakro.exe fis.ok fis.tst \n\n\n", {}, 251};
/// 252: the expected answer cannot be read.
inline constexpr Ending no_expected_file{"\a\aEroare : lipsa fisier evaluator!\n", {}, 252};
/// 253: the score file cannot be used, the record did not reach it in full
/// (the message then follows the verdict's), or the machine could not open
/// the tested file.
inline constexpr Ending no_score_file{"\a\aEroare : nu pot accesa fisier puntaj!\n", {}, 253};
/// 255: the tested file cannot be read; it scores 0, as a missing one does.
inline constexpr Ending no_tested_file{"\n0 puncte Eroare : lipsa fisier de evaluat! \n", "\n0",
                                       255};
}  // namespace ending

/// The score file, in the current directory.
inline constexpr const char* score_file_name = "punctaj.txt";

}  // namespace dakro
