// The back end of the end-to-end harness as the environment chose it, and
// what each one can and cannot show.
#include "e2e/backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace dakro_test {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

Settings chosen_settings() {
  Settings chosen{.program = variable("DAKRO_PROGRAM"),
                  .emulator = variable("DAKRO_EMULATOR"),
                  .emulator_preload = variable("DAKRO_EMULATOR_PRELOAD"),
                  .timeout = variable("DAKRO_TIMEOUT"),
                  .nice = variable("DAKRO_NICE"),
                  .windows_helpers = variable("DAKRO_WINDOWS_HELPERS"),
                  .boot_image = variable("DAKRO_BOOT_IMAGE"),
                  .mtools = variable("DAKRO_MTOOLS"),
                  .mkfs_fat = variable("DAKRO_MKFS_FAT")};
  if (chosen.program.empty()) chosen.program = DAKRO_BUILT_PROGRAM;
  std::string name = variable("DAKRO_BACKEND");
  if (name == "wine") {
    chosen.backend = Backend::wine;
  } else if (name == "dosbox") {
    chosen.backend = Backend::dosbox;
  } else if (name == "freedos") {
    chosen.backend = Backend::freedos;
  } else if (!name.empty() && name != "native") {
    std::fprintf(stderr, "DAKRO_BACKEND=%s: no such back end (native, wine, dosbox, freedos)\n",
                 name.c_str());
    std::abort();
  }
  return chosen;
}

// Every test of a back end that cannot run here is skipped with the reason.
class Availability : public testing::Environment {
 public:
  void SetUp() override {
    if (settings().backend != Backend::freedos) return;
    if (std::string reason = why_freedos_cannot_run(); !reason.empty()) {
      // The mark by which CTest counts the test as skipped, which GoogleTest
      // prints for skips in tests but not in an environment.
      std::cout << "[  SKIPPED ] every run needs FreeDOS\n";
      GTEST_SKIP() << reason;
    }
  }
};
[[maybe_unused]] testing::Environment* const availability =
    testing::AddGlobalTestEnvironment(new Availability);

}  // namespace

const Settings& settings() {
  static const Settings chosen = chosen_settings();
  return chosen;
}

std::vector<std::string> dakro_command() {
  std::vector<std::string> command;
  if (!settings().emulator.empty()) command.push_back(settings().emulator);
  command.push_back(settings().program);
  return command;
}

std::vector<std::string> windows_helper_command(const std::string& name) {
  if (settings().windows_helpers.empty()) return {};
  std::vector<std::string> command = dakro_command();
  command.back() = settings().windows_helpers + "/" + name + ".exe";
  return command;
}

std::chrono::seconds run_deadline() {
  switch (settings().backend) {
    case Backend::native:
      return std::chrono::seconds(30);
    case Backend::wine:
      return std::chrono::seconds(60);
    // Past the bound of `timeout` around the emulator, which ends it first.
    case Backend::dosbox:
      return std::chrono::seconds(90);
    case Backend::freedos:
      break;
  }
  return std::chrono::seconds(150);
}

std::size_t runs_at_once() {
  switch (settings().backend) {
    case Backend::dosbox:
      return 8;
    case Backend::freedos:
      return 2;
    case Backend::native:
    case Backend::wine:
      break;
  }
  return 8;
}

bool testing_windows_program() { return settings().backend == Backend::wine; }

bool testing_dos_program() {
  return settings().backend == Backend::dosbox || settings().backend == Backend::freedos;
}

}  // namespace dakro_test
