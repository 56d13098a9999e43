// The batch file of a DOS run, the status it writes back and the start of
// the emulator, the same under DOSBox and FreeDOS.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e/backend.h"

namespace dakro_test {

std::string dos_batch(const Invocation& run, const std::string& program, const std::string& console,
                      const std::string& status) {
  std::string batch = "@echo off\r\n";
  for (const std::string& setting : run.env) batch += "set " + setting + "\r\n";
  for (const std::string& line : run.before) batch += line + "\r\n";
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
  return batch + ":end\r\n";
}

int dos_status(const std::string& status_path) {
  std::string level = read_file(status_path).value_or("");
  return level.empty() ? -1 : std::atoi(level.c_str());
}

StartedRun start_emulator(std::vector<std::string> argv, std::vector<std::string> env,
                          const std::string& console_path) {
  std::vector<char*> argv_list = c_strings(argv);
  std::vector<char*> env_list = c_strings(env);
  pid_t child = fork();
  if (child == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    (void)dup2(null_fd, STDIN_FILENO);
    (void)dup2(null_fd, STDOUT_FILENO);
    (void)dup2(null_fd, STDERR_FILENO);
    execve(argv_list[0], argv_list.data(), env_list.data());
    _exit(127);
  }
  return {child, console_path, {}};
}

}  // namespace dakro_test
