// Runs the built checker in a fresh directory and collects what it left.
#include "e2e/run_dakro.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace dakro_test {

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", console " << escaped(outcome.console) << ", score "
       << (outcome.score ? escaped(*outcome.score) : "absent") << "}";
}

std::string dakro_program() {
  const char* chosen = std::getenv("DAKRO_PROGRAM");
  return chosen != nullptr ? chosen : DAKRO_BUILT_PROGRAM;
}

bool testing_windows_program() {
#if defined(DAKRO_TESTING_WINDOWS_PROGRAM)
  return true;
#else
  return false;
#endif
}

bool address_space_can_be_bounded() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return !testing_windows_program();
#endif
}

namespace {

// In a mount namespace of this process's own, made private first so that
// nothing done here reaches the rest of the system, covers /dev with an empty
// file system.
bool hide_devices() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/dev", "tmpfs", 0, nullptr) == 0;
}

}  // namespace

bool null_device_can_be_hidden() {
  pid_t child = fork();
  if (child == 0) _exit(hide_devices() ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string usage_console() {
  return testing_windows_program() ? usage_text + wine_pause_prompt : usage_text;
}

namespace {

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

StartedRun start_dakro(const ScopedTempDir& dir, const Invocation& run,
                       const std::string& console_path) {
  std::vector<std::string> argv{dakro_program()};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = run.env;
  std::vector<char*> argv_list = c_strings(argv);
  std::vector<char*> env_list = c_strings(env);

  int broken[2] = {-1, -1};
  if (run.console == Console::broken_pipe) {
    if (pipe(broken) != 0) return {};
    close(broken[0]);
  }
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    char byte;
    if (run.start_gate != -1 && read(run.start_gate, &byte, 1) != 1) _exit(127);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    switch (run.console) {
      case Console::file:
        dup2(open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        break;
      case Console::appended:
        dup2(open(console_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644), STDOUT_FILENO);
        break;
      case Console::closed:
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        break;
      case Console::broken_pipe:
        dup2(broken[1], STDOUT_FILENO);
        break;
    }
    if (run.memory_limit != 0) {
      rlimit limit{run.memory_limit, run.memory_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (run.file_size_limit != 0) {
      rlimit limit{run.file_size_limit, run.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_DFL);
    }
    if (run.without_null_device && !hide_devices()) _exit(127);
    execve(argv_list[0], argv_list.data(), env_list.data());
    _exit(127);
  }
  if (broken[1] != -1) close(broken[1]);
  return {child, console_path};
}

Outcome finish_dakro(const ScopedTempDir& dir, const StartedRun& started) {
  Outcome outcome;
  // A run that never started has nothing to wait for: waiting for any child
  // instead would take another run's status.
  if (started.pid <= 0) {
    ADD_FAILURE() << "the checker could not be started";
    return outcome;
  }
  int status = 0;
  while (waitpid(started.pid, &status, 0) == -1 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  outcome.console = read_file(started.console_path).value_or("");
  outcome.score = read_file(dir / "punctaj.txt");
  return outcome;
}

Outcome run_dakro(const ScopedTempDir& dir, const Invocation& run) {
  ScopedTempDir outside;
  return finish_dakro(dir, start_dakro(dir, run, outside / "console"));
}

Outcome run_dakro(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files,
                  const std::vector<std::string>& env) {
  ScopedTempDir dir;
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
  return run_dakro(dir, Invocation{.args = args, .env = env});
}

}  // namespace dakro_test
