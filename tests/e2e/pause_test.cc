// The usage path: the pause through the command interpreter, the key wait on
// a terminal, and no wait at all for a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "e2e/run_dakro.h"

namespace {

using namespace dakro_test;

const std::string prompt = "Press any key to continue . . . ";

// A program that stands in for the interpreter needs the native checker:
// Wine hands the Windows program its own COMSPEC whatever the environment says.
#define SKIP_UNDER_WINE() \
  if (testing_windows_program()) GTEST_SKIP() << "Wine always runs its own interpreter"

TEST(PauseTest, RunsTheInterpreterAfterTheUsageTextStands) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS cannot run a shell script as its interpreter";
  ScopedTempDir dir;
  std::string interpreter = dir / "interpreter";
  // Records its arguments, its environment, what the console file held when
  // it started and the signals it ignores or blocks, then writes to the
  // console it shares with the checker.
  write_file(interpreter,
             "#!/bin/sh\n"
             "printf '%s|' \"$@\" \"$MARK\" > \"$0.args\"\n"
             "cp /proc/$$/fd/1 \"$0.console\"\n"
             // Read by the shell itself: a command it started would see the
             // shell in the middle of starting it, with every signal blocked.
             "while read -r line; do case $line in SigIgn:*|SigBlk:*) echo \"$line\";; esac;"
             " done < /proc/$$/status > \"$0.signals\"\n"
             "printf 'interpreter\\n'\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  // The caller ignores the signals that the checker itself keeps from ending
  // its run; the interpreter still gets them with their default actions.
  Outcome outcome = run_dakro(
      dir, Invocation{.env = {"COMSPEC=" + interpreter, "MARK=inherited", "PATH=/usr/bin:/bin"},
                      .ignored_signals = {SIGPIPE, SIGXFSZ}});
  EXPECT_EQ(outcome, (Outcome{251, usage_text + "interpreter\n", std::nullopt}));
  EXPECT_EQ(read_file(interpreter + ".args"), "/c|pause|inherited|");
  EXPECT_EQ(escaped(read_file(interpreter + ".console").value_or("")), escaped(usage_text));
  std::string signals = read_file(interpreter + ".signals").value_or("");
  for (std::size_t at = 0; (at = signals.find(':', at)) != std::string::npos; ++at) {
    unsigned long long mask = std::stoull(signals.substr(at + 1), nullptr, 16);
    for (int signal_number : {SIGPIPE, SIGXFSZ})
      EXPECT_EQ(mask & (1ull << (signal_number - 1)), 0u)
          << strsignal(signal_number) << " in " << signals;
  }
  EXPECT_EQ(std::count(signals.begin(), signals.end(), ':'), 2) << signals;
}

TEST(PauseTest, TheWindowsInterpreterPausesAfterTheUsageText) {
  if (!testing_windows_program()) GTEST_SKIP() << "needs the Windows program under Wine";
  // The real cmd.exe, reading its key from the null device: its prompt must
  // follow the usage text, which the checker wrote out before starting it.
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}}),
            (Outcome{251, usage_text + wine_pause_prompt, std::nullopt}));
}

TEST(PauseTest, TheDosInterpreterPausesAfterTheUsageText) {
  if (!testing_dos_program()) GTEST_SKIP() << "needs the DOS program under DOSBox";
  // DOSBox's own COMMAND.COM through COMSPEC, its key read from NUL.
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}}),
            (Outcome{251, usage_text + dosbox_pause_prompt, std::nullopt}));
}

TEST(PauseTest, AnInterpreterThatCannotRunIsIgnored) {
  if (testing_windows_program()) GTEST_SKIP() << "Wine always runs its own interpreter";
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"x"}, .env = {"COMSPEC=" + (dir / "missing")}}),
            (Outcome{251, usage_text, std::nullopt}));
}

// Asks `done` every tenth of a second until it says yes or five seconds have
// passed. Returns its last answer.
bool within_five_seconds(const std::function<bool()>& done) {
  for (int tries = 0; tries < 50; ++tries) {
    if (done()) return true;
    usleep(100 * 1000);
  }
  return done();
}

// Reads from `fd` until `text` has come, or five seconds have passed.
std::string read_until(int fd, const std::string& text) {
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char block[256];
    ssize_t count = read(fd, block, sizeof block);
    if (count <= 0) break;
    seen.append(block, static_cast<std::size_t>(count));
  }
  return seen;
}

// The checker run with the wrong number of names and no interpreter, on a
// new pseudo-terminal that is its controlling terminal, until it waits for
// the key with echo and line editing off; started with `ignored` ignored, as
// a caller such as nohup leaves a signal, unless it is 0.
class KeyWait {
 public:
  explicit KeyWait(int ignored = 0) {
    if (openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    EXPECT_EQ(tcgetattr(terminal_, &before_), 0);
    // The terminal must not add CRs of its own: the bytes are the checker's.
    before_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    EXPECT_EQ(tcsetattr(terminal_, TCSANOW, &before_), 0);
    std::string program = dakro_program();
    // A program built for another machine runs under its emulator.
    const char* emulator = std::getenv("DAKRO_EMULATOR");
    std::string first = emulator != nullptr ? emulator : program;
    child_ = fork();
    if (child_ == 0) {
      (void)setsid();
      (void)ioctl(terminal_, TIOCSCTTY, 0);
      (void)dup2(terminal_, STDIN_FILENO);
      (void)dup2(terminal_, STDOUT_FILENO);
      if (ignored != 0) (void)signal(ignored, SIG_IGN);
      // A run ended by SIGQUIT leaves no core file behind.
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      char* argv[] = {first.data(), emulator != nullptr ? program.data() : nullptr, nullptr};
      char* env[] = {nullptr};
      execve(argv[0], argv, env);
      _exit(127);
    }
    std::string shown = read_until(controller_, prompt);
    EXPECT_EQ(escaped(shown), escaped(usage_text + prompt));
    // The prompt stands a moment before the terminal is switched for the key.
    termios waiting{};
    within_five_seconds([&] {
      EXPECT_EQ(tcgetattr(terminal_, &waiting), 0);
      return (waiting.c_lflag & (ECHO | ICANON)) == 0;
    });
    EXPECT_EQ(waiting.c_lflag & (ECHO | ICANON), 0u) << "the key is read without echo";
    int status = 0;
    EXPECT_EQ(waitpid(child_, &status, WNOHANG), 0) << "it waits for the key";
    waiting_ = child_ > 0 && (waiting.c_lflag & (ECHO | ICANON)) == 0;
  }
  ~KeyWait() {
    if (child_ > 0 && !ended_) {
      (void)kill(child_, SIGKILL);
      (void)waitpid(child_, nullptr, 0);
    }
    (void)close(controller_);
    (void)close(terminal_);
  }
  KeyWait(const KeyWait&) = delete;
  KeyWait& operator=(const KeyWait&) = delete;

  /// True once the run waits for the key.
  bool waiting() const { return waiting_; }
  int controller() const { return controller_; }
  int terminal() const { return terminal_; }
  void send(int signal_number) const { EXPECT_EQ(kill(child_, signal_number), 0); }

  /// The run's wait status once it has ended, within five seconds.
  std::optional<int> ended() {
    int status = 0;
    ended_ = within_five_seconds([&] { return waitpid(child_, &status, WNOHANG) == child_; });
    return ended_ ? std::optional<int>(status) : std::nullopt;
  }

  /// Checks that the terminal has every setting it had before the run.
  void expect_given_back() const {
    termios after{};
    EXPECT_EQ(tcgetattr(terminal_, &after), 0);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag) << "echo, line editing and signals come back";
    EXPECT_EQ(std::string(std::begin(after.c_cc), std::end(after.c_cc)),
              std::string(std::begin(before_.c_cc), std::end(before_.c_cc)));
  }

 private:
  int controller_ = -1, terminal_ = -1;
  termios before_{};
  pid_t child_ = -1;
  bool waiting_ = false;
  bool ended_ = false;
};

TEST(PauseTest, WithoutAnInterpreterATerminalWaitsForOneKey) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS has no pseudo-terminals";
  struct Case {
    const char* name;
    std::string key;
  } cases[] = {
      {"a letter", "x"},
      // Three bytes at once, of which the shell must see none.
      {"an arrow key", "\x1b[A"},
      {"a letter of two bytes", "\xc8\x9b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyWait run;
    ASSERT_TRUE(run.waiting());
    EXPECT_EQ(write(run.controller(), c.key.data(), c.key.size()),
              static_cast<ssize_t>(c.key.size()));
    EXPECT_EQ(read_until(run.controller(), "\r\n"), "\r\n");
    std::optional<int> status = run.ended();
    ASSERT_TRUE(status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 251);
    run.expect_given_back();
    // The next line the shell reads holds nothing of the key.
    EXPECT_EQ(write(run.controller(), "\n", 1), 1);
    EXPECT_EQ(escaped(read_until(run.terminal(), "\n")), escaped("\n"));
  }
}

TEST(PauseTest, ASignalThatEndsTheKeyWaitGivesTheTerminalBackFirst) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS has no pseudo-terminals";
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    KeyWait run;
    ASSERT_TRUE(run.waiting());
    run.send(signal_number);
    std::optional<int> status = run.ended();
    ASSERT_TRUE(status) << "the signal did not end the wait";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number)
        << "the run ends as the signal ends it";
    run.expect_given_back();
  }
}

TEST(PauseTest, ASignalTheCallerIgnoresDoesNotEndTheKeyWait) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS has no pseudo-terminals";
  KeyWait run(SIGHUP);
  ASSERT_TRUE(run.waiting());
  run.send(SIGHUP);
  EXPECT_EQ(write(run.controller(), "x", 1), 1);
  std::optional<int> status = run.ended();
  ASSERT_TRUE(status) << "the key did not end the wait";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 251)
      << "the ignored signal stays ignored; the key ends the wait";
  run.expect_given_back();
}

}  // namespace
