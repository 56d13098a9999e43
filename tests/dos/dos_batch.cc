// The batch file of a DOS run, the status it writes back and the start of
// the emulator, the same under DOSBox and FreeDOS.
#include <cstdlib>
#include <utility>

#include "e2e/backend.h"
#include "support/spawn.h"

namespace dakro_test {

std::string dos_batch(const Invocation& run, const std::string& program, const std::string& console,
                      const std::string& status) {
  std::string batch = "@echo off\r\n";
  for (const std::string& setting : run.env) batch += "set " + setting + "\r\n";
  for (const std::string& line : run.dos.before) batch += line + "\r\n";
  batch += program;
  for (const std::string& arg : run.args) batch += " " + arg;
  batch += " <NUL >" + console + "\r\n";
  // IF ERRORLEVEL N holds for N and above, so the ladder goes down from 255.
  // Labels count to eight characters only: s0 to s255 are all different.
  for (int level = 255; level >= 0; --level)
    batch += "if errorlevel " + std::to_string(level) + " goto s" + std::to_string(level) + "\r\n";
  for (int level = 255; level >= 0; --level)
    batch += ":s" + std::to_string(level) + "\r\necho " + std::to_string(level) + ">" + status +
             "\r\ngoto end\r\n";
  batch += ":end\r\n";
  for (const std::string& line : run.dos.after) batch += line + "\r\n";
  return batch;
}

int dos_status(const std::string& status_path) {
  std::string level = read_file(status_path).value_or("");
  return level.empty() ? -1 : std::atoi(level.c_str());
}

StartedRun start_emulator(std::vector<std::string> argv, std::vector<std::string> env,
                          const std::string& console_path) {
  pid_t child = spawn({.argv = std::move(argv),
                       .env = std::move(env),
                       .handles = {null_device, null_device, null_device}});
  return {child, console_path, {}};
}

}  // namespace dakro_test
