// Runs the built checker in a fresh directory and collects what it left.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"

namespace dakro_test {

/// What one run of the checker shows from outside.
struct Outcome {
  int status = -1;
  /// The bytes that reached standard output.
  std::string console;
  /// The bytes of punctaj.txt after the run, or nothing when there is none.
  std::optional<std::string> score;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out);

/// Where the checker's standard output goes.
enum class Console {
  file,         // a file, so the stream is buffered; its bytes are collected
  closed,       // standard input and output are closed descriptors
  broken_pipe,  // a pipe whose reader is gone
};

/// How to run the checker, and the directory it runs in.
struct Invocation {
  std::vector<std::string> args = {};
  /// The whole environment of the run.
  std::vector<std::string> env = {};
  Console console = Console::file;
};

/// The path of the checker under test: DAKRO_PROGRAM when it is set, else the
/// one this build made.
std::string dakro_program();

/// The checker started from `dir` with standard input on the null device.
Outcome run_dakro(const ScopedTempDir& dir, const Invocation& run);

/// The same in a fresh directory that holds `files` (name to bytes).
Outcome run_dakro(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files = {},
                  const std::vector<std::string>& env = {});

}  // namespace dakro_test
