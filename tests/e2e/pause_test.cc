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
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "dos/dos_programs.h"
#include "e2e/backend.h"
#include "e2e/run_dakro.h"

namespace {

using namespace dakro_test;

const std::string prompt = "Press any key to continue . . . ";

// A program that stands in for the interpreter needs the native checker:
// Wine hands the Windows program its own COMSPEC whatever the environment says.
#define SKIP_UNDER_WINE() \
  if (testing_windows_program()) GTEST_SKIP() << "Wine always runs its own interpreter"

// Puts the stand-in interpreter in `dir`; it leaves its report beside itself.
std::string place_interpreter(const ScopedTempDir& dir) {
  std::string interpreter = dir / "interpreter";
  write_file(interpreter, read_file(DAKRO_INTERPRETER_PROBE).value_or(""));
  EXPECT_EQ(chmod(interpreter.c_str(), 0755), 0);
  return interpreter;
}

// True when `report` shows none of `signals` ignored or blocked.
void expect_defaults(const std::string& report, std::initializer_list<int> signals) {
  int masks = 0;
  for (std::size_t at = 0; (at = report.find("Sig", at)) != std::string::npos; ++at) {
    if (report.compare(at, 7, "SigIgn:") != 0 && report.compare(at, 7, "SigBlk:") != 0) continue;
    ++masks;
    unsigned long long mask = std::stoull(report.substr(at + 7), nullptr, 16);
    for (int signal_number : signals)
      EXPECT_EQ(mask & (1ull << (signal_number - 1)), 0u)
          << strsignal(signal_number) << " in " << report;
  }
  EXPECT_EQ(masks, 2) << report;
}

TEST(PauseTest, RunsTheInterpreterAfterTheUsageTextStands) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS cannot run this stand-in as its interpreter";
  ScopedTempDir dir;
  std::string interpreter = place_interpreter(dir);
  // The caller ignores the signals that the checker itself keeps from ending
  // its run; the interpreter still gets them with their default actions, and
  // the console file holds the usage text before the interpreter starts.
  Outcome outcome = run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter, "MARK=inherited"},
                                              .ignored_signals = {SIGPIPE, SIGXFSZ}});
  EXPECT_EQ(outcome, (Outcome{251, usage_text + "interpreter\n", std::nullopt}));
  std::string report = read_file(interpreter + ".report").value_or("");
  EXPECT_EQ(report.substr(0, report.find('\n')), "/c|pause|inherited|");
  EXPECT_NE(report.find("\nopen 012\n"), std::string::npos) << report;
  EXPECT_EQ(escaped(report.substr(report.find("console ") + 8)), escaped(usage_text));
  expect_defaults(report, {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT});
}

TEST(PauseTest, TheInterpreterFindsEveryStandardHandleOpen) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "a DOS batch file cannot close standard handles";
  if (!null_device_can_be_hidden()) GTEST_SKIP() << "hiding the null device needs root";
  for (bool without_null_device : {false, true}) {
    SCOPED_TRACE(without_null_device ? "no null device" : "with the null device");
    ScopedTempDir dir;
    std::string interpreter = place_interpreter(dir);
    EXPECT_EQ(run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter},
                                        .console = Console::closed,
                                        .without_null_device = without_null_device}),
              (Outcome{251, "", std::nullopt}));
    std::string report = read_file(interpreter + ".report").value_or("");
    EXPECT_NE(report.find("\nopen 012\n"), std::string::npos) << report;
  }
}

TEST(PauseTest, OnlyCOMSPECNamesTheInterpreter) {
  SKIP_UNDER_WINE();
  struct Case {
    const char* name;
    // The variable that names the interpreter, and whether it runs.
    std::string variable;
    bool runs;
    // DOS's SET makes every name upper case.
    bool on_dos;
  } cases[] = {
      {"COMSPEC", "COMSPEC", true, true},
      {"a name that COMSPEC begins", "COMS", false, true},
      {"a name that begins with COMSPEC", "COMSPECX", false, true},
      {"lower case", "comspec", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (testing_dos_program()) {
      if (!c.on_dos) {
        std::cout << "not run on this system: " << c.name << ": DOS has no lower-case names\n";
        continue;
      }
      // The shell's own COMSPEC is taken away first, so that only the row's
      // variable can name a program.
      write_file(dir / "tail.com", tail_com);
      EXPECT_EQ(run_dakro(dir, Invocation{.env = {"COMSPEC=", c.variable + "=C:\\TAIL.COM"}}),
                (Outcome{251, usage_text + (c.runs ? " /c pause" : ""), std::nullopt}));
      continue;
    }
    std::string interpreter = place_interpreter(dir);
    Outcome outcome = run_dakro(dir, Invocation{.env = {c.variable + "=" + interpreter}});
    EXPECT_EQ(outcome.console, usage_text + (c.runs ? "interpreter\n" : ""));
    EXPECT_EQ(read_file(interpreter + ".report").has_value(), c.runs);
  }
}

TEST(PauseTest, AKeyboardInterruptWhileTheInterpreterPausesIsTheInterpreters) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS cannot run a shell script as its interpreter";
  ScopedTempDir dir;
  std::string interpreter = dir / "interpreter";
  // Ctrl-C and Ctrl-\ at the keyboard reach the checker as well as the
  // interpreter that is pausing; this one sends them to the checker itself.
  write_file(interpreter, "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  EXPECT_EQ(run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter, "PATH=/usr/bin:/bin"}}),
            (Outcome{251, usage_text, std::nullopt}));
}

TEST(PauseTest, ADosInterpreterGetsTheCommandAfterTheUsageTextStands) {
  if (!testing_dos_program()) GTEST_SKIP() << "needs the DOS program under DOS";
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      // The command tail comes with the CR after it that the length leaves out.
      {"a stand-in that writes its command tail", tail_com},
      // The checker keeps no more memory than its own segment, and nothing of
      // it lies in the block that the interpreter gets and uses.
      {"a stand-in that first fills the whole block it gets", fill_com},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "stand_in.com", c.program);
    EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}, .env = {"COMSPEC=C:\\STAND_IN.COM"}}),
              (Outcome{251, usage_text + " /c pause", std::nullopt}));
  }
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
  if (testing_under_freedos())
    GTEST_SKIP() << "FreeDOS runs FreeCom, whose pause has a row of its own";
  // DOSBox's own COMMAND.COM through COMSPEC, its key read from NUL.
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}}),
            (Outcome{251, usage_text + dosbox_pause_prompt, std::nullopt}));
}

TEST(PauseTest, FreeComPausesAfterTheUsageTextUnseenInAFile) {
  if (!testing_under_freedos()) GTEST_SKIP() << "needs the DOS program under FreeDOS";
  // FreeDOS's own COMMAND.COM through COMSPEC, its key read from NUL: the run
  // ends, and a console redirected to a file holds the usage text alone.
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}}),
            (Outcome{251, usage_text + freecom_pause_prompt, std::nullopt}));
}

TEST(PauseTest, AnInterpreterThatCannotRunIsIgnored) {
  if (testing_windows_program()) GTEST_SKIP() << "Wine always runs its own interpreter";
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"x"}, .env = {"COMSPEC=" + (dir / "missing")}}),
            (Outcome{251, usage_text, std::nullopt}));
}

TEST(PauseTest, ADosInterpreterThatIsNoProgramIsNotRun) {
  if (!testing_dos_program()) GTEST_SKIP() << "only DOS loads any file it is given as a program";
  // EXEC would load the batch file as a program image, which never returns.
  ScopedTempDir dir;
  write_file(dir / "pause.bat", "@echo interpreter\r\n");
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"x"}, .env = {"COMSPEC=C:\\PAUSE.BAT"}}),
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
    std::vector<std::string> command = dakro_command();
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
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
      char* env[] = {nullptr};
      execve(argv[0], argv.data(), env);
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
      // Ctrl-C is a key like any other, not the end of the run.
      {"Ctrl-C", "\x03"},
      // More than one read takes: what is left must not reach the shell.
      {"forty bytes at once", std::string(40, 'k')},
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
  // Every signal that ends a process unless it is caught: a grader's alarm
  // set before the run survives into it, and so do its timers.
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGALRM,
                              SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
  // An emulator of another processor keeps the real-time signals for itself.
  if (settings().emulator.empty()) signals.push_back(SIGRTMIN + 1);
  for (int signal_number : signals) {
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

// The state letter of process `pid` in /proc, or 0.
char process_state(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
  std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '\0' : stat[end + 2];
}

TEST(PauseTest, AStopGivesTheTerminalBackUntilTheRunGoesOn) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS has no pseudo-terminals";
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  before.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  ASSERT_EQ(tcsetattr(terminal, TCSANOW, &before), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  std::vector<std::string> command = dakro_command();
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  // As a shell with job control runs it: the session's leader waits while
  // the run is the foreground job in a process group of its own, which a
  // stop signal really stops.
  pid_t leader = fork();
  if (leader == 0) {
    (void)setsid();
    (void)ioctl(terminal, TIOCSCTTY, 0);
    pid_t run = fork();
    if (run == 0) {
      (void)setpgid(0, 0);
      (void)signal(SIGTTOU, SIG_IGN);
      (void)tcsetpgrp(terminal, getpid());
      (void)signal(SIGTTOU, SIG_DFL);
      (void)dup2(terminal, STDIN_FILENO);
      (void)dup2(terminal, STDOUT_FILENO);
      char* env[] = {nullptr};
      execve(argv[0], argv.data(), env);
      _exit(127);
    }
    (void)setpgid(run, run);
    (void)!write(report[1], &run, sizeof run);
    alarm(20);
    int status = 0;
    while (waitpid(run, &status, 0) == -1 && errno == EINTR) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  }
  (void)close(report[1]);
  pid_t run = -1;
  ASSERT_EQ(read(report[0], &run, sizeof run), static_cast<ssize_t>(sizeof run));
  EXPECT_EQ(escaped(read_until(controller, prompt)), escaped(usage_text + prompt));
  auto raw = [&] {
    termios now{};
    return tcgetattr(terminal, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0;
  };
  EXPECT_TRUE(within_five_seconds(raw)) << "the key wait took the terminal";
  EXPECT_EQ(kill(run, SIGTSTP), 0);
  EXPECT_TRUE(within_five_seconds([&] { return process_state(run) == 'T'; })) << "it stopped";
  termios stopped{};
  EXPECT_EQ(tcgetattr(terminal, &stopped), 0);
  EXPECT_EQ(stopped.c_lflag, before.c_lflag)
      << "the terminal is the shell's while the run is stopped";
  EXPECT_EQ(kill(run, SIGCONT), 0);
  EXPECT_TRUE(within_five_seconds(raw)) << "the key wait took the terminal again";
  EXPECT_EQ(write(controller, "x", 1), 1);
  int status = 0;
  EXPECT_EQ(waitpid(leader, &status, 0), leader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
  (void)close(report[0]);
  (void)close(controller);
  (void)close(terminal);
}

}  // namespace
