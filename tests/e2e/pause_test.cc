// The usage path: the pause through the command interpreter, the key wait on
// a terminal, and no wait at all for a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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
  // Records its arguments, its environment and what the console file held
  // when it started, then writes to the console it shares with the checker.
  write_file(interpreter,
             "#!/bin/sh\n"
             "printf '%s|' \"$@\" \"$MARK\" > \"$0.args\"\n"
             "cp /proc/$$/fd/1 \"$0.console\"\n"
             "printf 'interpreter\\n'\n");
  chmod(interpreter.c_str(), 0755);
  Outcome outcome = run_dakro(
      dir, Invocation{.env = {"COMSPEC=" + interpreter, "MARK=inherited", "PATH=/usr/bin:/bin"}});
  EXPECT_EQ(outcome, (Outcome{251, usage_text + "interpreter\n", std::nullopt}));
  EXPECT_EQ(read_file(interpreter + ".args"), "/c|pause|inherited|");
  EXPECT_EQ(escaped(read_file(interpreter + ".console").value_or("")), escaped(usage_text));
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

TEST(PauseTest, WithoutAnInterpreterATerminalWaitsForOneKey) {
  SKIP_UNDER_WINE();
  if (testing_dos_program()) GTEST_SKIP() << "DOS has no pseudo-terminals";
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios settings{};
  tcgetattr(terminal, &settings);
  // The terminal must not add CRs of its own: the bytes are the checker's.
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(terminal, TCSANOW, &settings);
  std::string program = dakro_program();

  pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    char* argv[] = {program.data(), nullptr};
    char* env[] = {nullptr};
    execve(argv[0], argv, env);
    _exit(127);
  }
  std::string shown = read_until(controller, prompt);
  EXPECT_EQ(escaped(shown), escaped(usage_text + prompt));
  // The prompt stands a moment before the terminal is switched for the key.
  termios waiting{};
  within_five_seconds([&] {
    tcgetattr(terminal, &waiting);
    return (waiting.c_lflag & (ECHO | ICANON)) == 0;
  });
  EXPECT_EQ(waiting.c_lflag & (ECHO | ICANON), 0u) << "the key is read without echo";

  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "it waits for the key";
  EXPECT_EQ(write(controller, "x", 1), 1);
  EXPECT_EQ(read_until(controller, "\r\n"), "\r\n");
  if (!within_five_seconds([&] { return waitpid(child, &status, WNOHANG) == child; })) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the key did not end the wait";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251);

  termios after{};
  tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag, settings.c_lflag) << "the terminal is given back as it was";
  close(controller);
  close(terminal);
}

}  // namespace
