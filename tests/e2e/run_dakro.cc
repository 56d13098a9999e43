// Runs the built checker in a fresh directory and collects what it left.
#include "e2e/run_dakro.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "e2e/backend.h"
#include "support/spawn.h"

namespace dakro_test {

std::string why_names_cannot_exist(const std::vector<std::string>& names) {
  if (!testing_dos_program()) return "";
  for (const std::string& name : names) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos ||
        name.find_first_of(" \t\"/") != std::string::npos ||
        // Letters beyond ASCII depend on the code page DOS was set up with.
        std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }))
      return "DOS has no name such as \"" + name + "\"";
  }
  return "";
}

bool address_space_can_be_bounded() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  // DOSBox runs without XMS and EMS, so a DOS program has at most the
  // conventional memory, far less than any bound the tests set. An emulator
  // of another processor reserves room for its translated code first.
  bool under_emulator = settings().backend == Backend::native && !settings().emulator.empty();
  return !testing_windows_program() && !under_emulator;
#endif
}

bool null_device_can_be_hidden() {
  int status = wait_for(spawn({.body = [] { return hide_devices() ? 0 : 1; }}));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string usage_console() {
  if (testing_windows_program()) return usage_text + wine_pause_prompt;
  if (settings().backend == Backend::dosbox) return usage_text + dosbox_pause_prompt;
  if (settings().backend == Backend::freedos) return usage_text + freecom_pause_prompt;
  return usage_text;
}

namespace {

// What a run asks of its child last before the checker starts: its bounds,
// no /dev, the file it hands over, the signals it finds ignored.
bool prepare_child(const ProcessSetup& run) {
  if (run.memory_limit != 0) {
    rlimit limit{run.memory_limit, run.memory_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (run.file_size_limit != 0) {
    rlimit limit{run.file_size_limit, run.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
  }
  if (run.without_null_device && !hide_devices()) return false;
  if (!run.handed.empty()) {
    int fd = open(run.handed.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd == -1 || (fd != handed_descriptor && dup2(fd, handed_descriptor) == -1)) return false;
    if (fd != handed_descriptor) (void)close(fd);
  }
  for (int signal_number : run.ignored_signals) (void)signal(signal_number, SIG_IGN);
  if (run.descriptor_limit != 0) {
    rlimit limit{run.descriptor_limit, run.descriptor_limit};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return true;
}

// Starts the checker itself, or the emulator command that runs it.
StartedRun start_program(const ScopedTempDir& dir, const Invocation& run,
                         const std::string& console_path) {
  std::vector<std::string> argv = dakro_command();
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  int console = -1;
  std::array<int, 3> handles = {null_device, kept, kept};
  switch (run.console) {
    case Console::file:
      console = open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (console == -1) return {};
      break;
    case Console::appended:
      console = open(console_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (console == -1) return {};
      break;
    case Console::closed:
      handles = {closed, closed, kept};
      break;
    case Console::broken_pipe: {
      int broken[2];
      if (pipe2(broken, O_CLOEXEC) != 0) return {};
      (void)close(broken[0]);
      console = broken[1];
      break;
    }
  }
  if (console != -1) handles[STDOUT_FILENO] = console;
  // A group of its own, so that a run past its deadline is ended with all
  // that it started.
  pid_t child = spawn({.argv = argv,
                       .env = run.env,
                       .dir = dir.path(),
                       .handles = handles,
                       .own_group = true,
                       .prepare = [&run] { return prepare_child(run.process); },
                       .start_gate = run.process.start_gate,
                       .handed = run.process.handed.empty() ? -1 : handed_descriptor});
  if (console != -1) (void)close(console);
  return {child, console_path, {}};
}

// Waits for `pid` until `deadline`; a run still going then is killed with
// its process group, and nothing is returned.
std::optional<int> wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  for (;;) {
    pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended == -1 && errno != EINTR) {
      status = -1;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      (void)kill(-pid, SIGKILL);
      end(pid);
      if (pidfd != -1) (void)close(pidfd);
      return std::nullopt;
    }
    // Without a descriptor for the process, the wait goes by small steps.
    if (pidfd == -1) {
      usleep(10 * 1000);
      continue;
    }
    pollfd ready{pidfd, POLLIN, 0};
    (void)poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
  }
  if (pidfd != -1) (void)close(pidfd);
  return status;
}

}  // namespace

StartedRun start_dakro(const ScopedTempDir& dir, const Invocation& run,
                       const std::string& console_path) {
  StartedRun started;
  switch (settings().backend) {
    case Backend::native:
    case Backend::wine:
      started = start_program(dir, run, console_path);
      break;
    case Backend::dosbox:
      started = start_dosbox(dir, run, console_path);
      break;
    case Backend::freedos:
      started = start_freedos(dir, run, console_path);
      break;
  }
  started.deadline = std::chrono::steady_clock::now() + run_deadline();
  return started;
}

namespace {

// What a started run left in `dir` and on its console, its program or
// emulator having ended with `status` (nothing: ended at its deadline).
RunOutcome outcome_of(const ScopedTempDir& dir, const StartedRun& started,
                      std::optional<int> status) {
  RunOutcome outcome;
  if (!status) {
    ADD_FAILURE() << "the run did not end within " << run_deadline().count() << " seconds";
  } else {
    outcome.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 1000 + WTERMSIG(*status);
    if (settings().backend == Backend::dosbox)
      outcome.status = finish_dosbox(dir, started, outcome.status);
    else if (settings().backend == Backend::freedos)
      outcome.status = finish_freedos(dir, started, outcome.status);
  }
  outcome.console = read_file(started.console_path).value_or("");
  outcome.score = read_file(dir / "punctaj.txt");
  return outcome;
}

}  // namespace

RunOutcome finish_dakro(const ScopedTempDir& dir, const StartedRun& started) {
  // A run that never started has nothing to wait for: waiting for any child
  // instead would take another run's status.
  if (started.pid <= 0) {
    ADD_FAILURE() << "the checker could not be started";
    return {};
  }
  return outcome_of(dir, started, wait_until(started.pid, started.deadline));
}

RunOutcome run_dakro(const ScopedTempDir& dir, const Invocation& run) {
  ScopedTempDir outside;
  return finish_dakro(dir, start_dakro(dir, run, outside / "console"));
}

RunOutcome run_dakro(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& files,
                     const std::vector<std::string>& env) {
  ScopedTempDir dir;
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
  return run_dakro(dir, Invocation{.args = args, .env = env});
}

std::vector<RunOutcome> run_dakro_together(const std::vector<RunIn>& runs) {
  std::vector<RunOutcome> outcomes(runs.size());
  // The DOSBox starts of a table run side by side, each waited for once
  // all are started.
  struct Start {
    std::size_t first;
    ScopedTempDir outside;
    std::vector<StartedRun> started;
  };
  std::vector<std::unique_ptr<Start>> starts;
  for (std::size_t first = 0; first < runs.size(); first += runs_at_once()) {
    std::size_t count = std::min(runs_at_once(), runs.size() - first);
    std::vector<const ScopedTempDir*> dirs;
    std::vector<Invocation> invocations;
    bool one_start = settings().backend == Backend::dosbox;
    for (std::size_t i = first; i < first + count; ++i) {
      dirs.push_back(runs[i].dir);
      invocations.push_back(runs[i].run);
      // What a run sets or runs in the DOS session would stay for the next.
      one_start = one_start && runs[i].run.env.empty() && runs[i].run.dos.before.empty() &&
                  runs[i].run.dosbox.disk_image.empty();
    }
    if (one_start) {
      auto start = std::make_unique<Start>();
      start->first = first;
      start->started = start_dosbox_together(dirs, invocations, start->outside);
      starts.push_back(std::move(start));
      continue;
    }
    std::vector<ScopedTempDir> outsides(count);
    std::vector<StartedRun> started;
    for (std::size_t i = 0; i < count; ++i)
      started.push_back(start_dakro(*dirs[i], invocations[i], outsides[i] / "console"));
    for (std::size_t i = 0; i < count; ++i)
      outcomes[first + i] = finish_dakro(*dirs[i], started[i]);
  }
  for (const std::unique_ptr<Start>& start : starts) {
    std::optional<int> status;
    if (start->started[0].pid > 0)
      status = wait_until(start->started[0].pid, std::chrono::steady_clock::now() + run_deadline());
    else
      ADD_FAILURE() << "DOSBox could not be started";
    for (std::size_t i = 0; i < start->started.size(); ++i)
      outcomes[start->first + i] =
          outcome_of(*runs[start->first + i].dir, start->started[i], status);
  }
  return outcomes;
}

std::vector<RunOutcome> run_dakro_together(const std::vector<FreshRun>& runs) {
  std::vector<ScopedTempDir> dirs(runs.size());
  std::vector<RunIn> prepared;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const auto& [name, bytes] : runs[i].files) write_file(dirs[i] / name, bytes);
    prepared.push_back({&dirs[i], {.args = runs[i].args}});
  }
  return run_dakro_together(prepared);
}

namespace {

std::vector<std::string> names_of(const FreshRun& run) {
  std::vector<std::string> names = run.args;
  for (const auto& [name, bytes] : run.files) names.push_back(name);
  return names;
}

std::vector<std::string> names_of(const RunIn& run) { return run.run.args; }

template <typename Run>
void expect_rows_of(const std::vector<Row<Run>>& rows) {
  std::vector<const Row<Run>*> run_here;
  std::vector<Run> runs;
  for (const Row<Run>& row : rows) {
    if (std::string reason = why_names_cannot_exist(names_of(row.run)); !reason.empty()) {
      std::cout << "not run on this system: " << row.name << ": " << reason << "\n";
      continue;
    }
    run_here.push_back(&row);
    runs.push_back(row.run);
  }
  std::vector<RunOutcome> outcomes = run_dakro_together(runs);
  for (std::size_t i = 0; i < run_here.size(); ++i) {
    SCOPED_TRACE(run_here[i]->name);
    const RunOutcome& actual = outcomes[i];
    const RunOutcome& expected = run_here[i]->outcome;
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace

void expect_rows(const std::vector<Row<FreshRun>>& rows) { expect_rows_of(rows); }
void expect_rows(const std::vector<Row<RunIn>>& rows) { expect_rows_of(rows); }

}  // namespace dakro_test
