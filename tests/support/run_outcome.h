// What one run of a program under test shows from outside.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "support/files.h"

namespace dakro_test {

/// What one run of the checker shows from outside.
struct RunOutcome {
  int status = -1;
  /// The bytes that reached standard output.
  std::string console;
  /// The bytes of punctaj.txt after the run, or nothing when there is none.
  std::optional<std::string> score;

  bool operator==(const RunOutcome&) const = default;
};

/// Shows all three, every byte of the console and the score file visible.
inline void PrintTo(const RunOutcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", console " << escaped(outcome.console) << ", score "
       << (outcome.score ? escaped(*outcome.score) : "absent") << "}";
}

}  // namespace dakro_test
