// The usage path: the pause through the command interpreter, the key wait on
// a terminal, and no wait at all for a script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "dos/dos_programs.h"
#include "e2e/backend.h"
#include "e2e/run_dakro.h"
#include "support/spawn.h"

namespace {

using namespace dakro_test;

const std::string prompt = "Press any key to continue . . . ";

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
  ScopedTempDir dir;
  std::string interpreter = place_interpreter(dir);
  // The caller ignores the signals that the checker itself keeps from ending
  // its run; the interpreter still gets them with their default actions, and
  // the console file holds the usage text before the interpreter starts.
  RunOutcome outcome =
      run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter, "MARK=inherited"},
                                .process = {.ignored_signals = {SIGPIPE, SIGXFSZ}}});
  EXPECT_EQ(outcome, (RunOutcome{251, usage_text + "interpreter\n", std::nullopt}));
  std::string report = read_file(interpreter + ".report").value_or("");
  EXPECT_EQ(report.substr(0, report.find('\n')), "/c|pause|inherited|");
  EXPECT_NE(report.find("\nopen 012\n"), std::string::npos) << report;
  EXPECT_EQ(escaped(report.substr(report.find("console ") + 8)), escaped(usage_text));
  expect_defaults(report, {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT});
}

TEST(PauseTest, TheInterpreterFindsEveryStandardHandleOpen) {
  if (!null_device_can_be_hidden()) GTEST_SKIP() << "hiding the null device needs root";
  for (bool without_null_device : {false, true}) {
    SCOPED_TRACE(without_null_device ? "no null device" : "with the null device");
    ScopedTempDir dir;
    std::string interpreter = place_interpreter(dir);
    EXPECT_EQ(run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter},
                                        .console = Console::closed,
                                        .process = {.without_null_device = without_null_device}}),
              (RunOutcome{251, "", std::nullopt}));
    std::string report = read_file(interpreter + ".report").value_or("");
    EXPECT_NE(report.find("\nopen 012\n"), std::string::npos) << report;
  }
}

TEST(PauseTest, TheInterpreterFindsOpenTheStandardHandlesClosedAtTheStart) {
  struct Case {
    const char* name;
    // Bit n for standard handle n.
    unsigned closed;
  } cases[] = {
      // As `dakro x 2>&-` leaves it: only the last of the three.
      {"standard error", 4},
      {"standard input and error", 5},
      {"all three", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::string interpreter = place_interpreter(dir);
    std::vector<std::string> command = dakro_command();
    command.push_back("x");
    std::string console = dir / "console";
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_NE(out, -1);
    std::array<int, 3> handles = {null_device, out, kept};
    for (std::size_t fd = 0; fd < handles.size(); ++fd)
      if ((c.closed >> fd & 1) != 0) handles[fd] = closed;
    pid_t child = spawn({.argv = command,
                         .env = std::vector<std::string>{"COMSPEC=" + interpreter},
                         .dir = dir.path(),
                         .handles = handles,
                         .prepare = alarm_after(20)});
    (void)close(out);
    int status = wait_for(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
    std::string report = read_file(interpreter + ".report").value_or("");
    EXPECT_NE(report.find("\nopen 012\n"), std::string::npos) << report;
  }
}

TEST(PauseTest, OnlyCOMSPECNamesTheInterpreter) {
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
                (RunOutcome{251, usage_text + (c.runs ? " /c pause" : ""), std::nullopt}));
      continue;
    }
    std::string interpreter = place_interpreter(dir);
    RunOutcome outcome = run_dakro(dir, Invocation{.env = {c.variable + "=" + interpreter}});
    EXPECT_EQ(outcome.console, usage_text + (c.runs ? "interpreter\n" : ""));
    EXPECT_EQ(read_file(interpreter + ".report").has_value(), c.runs);
  }
}

TEST(PauseTest, AKeyboardInterruptWhileTheInterpreterPausesIsTheInterpreters) {
  ScopedTempDir dir;
  std::string interpreter = dir / "interpreter";
  // Ctrl-C and Ctrl-\ at the keyboard reach the checker as well as the
  // interpreter that is pausing; this one sends them to the checker itself.
  write_file(interpreter, "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\n");
  ASSERT_EQ(chmod(interpreter.c_str(), 0755), 0);
  EXPECT_EQ(run_dakro(dir, Invocation{.env = {"COMSPEC=" + interpreter, "PATH=/usr/bin:/bin"}}),
            (RunOutcome{251, usage_text, std::nullopt}));
}

TEST(PauseTest, ADosInterpreterGetsTheCommandAfterTheUsageTextStands) {
  struct Case {
    const char* name;
    std::string program;
    std::string file_name = "STAND_IN.COM";
  } cases[] = {
      // The command tail comes with the CR after it that the length leaves out.
      {"a stand-in that writes its command tail", tail_com},
      // The checker keeps no more memory than its own segment, and nothing of
      // it lies in the block that the interpreter gets and uses.
      {"a stand-in that first fills the whole block it gets", fill_com},
      // An interpreter may be a program of either kind.
      {"a stand-in of the .EXE kind", stand_in_exe, "STAND_IN.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / c.file_name, c.program);
    EXPECT_EQ(
        run_dakro(dir, Invocation{.args = {"only.ok"}, .env = {"COMSPEC=C:\\" + c.file_name}}),
        (RunOutcome{251, usage_text + " /c pause", std::nullopt}));
  }
}

TEST(PauseTest, TheDosKeyWaitTakesTheWholeKey) {
  // KEY.COM presses the key before the checker waits on the console with no
  // interpreter to run; NEXT.COM then reads what the console holds.
  struct Case {
    const char* name;
    unsigned char scan, character;
  } cases[] = {
      {"a letter", 0x1E, 'a'},
      // It comes as two bytes, 0 and the key's scan code.
      {"F1, a key without a character", 0x3B, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "key.com", key_com(c.scan, c.character));
    write_file(dir / "next.com", next_key_com);
    // What the checker and NEXT.COM show goes to the score file, which the
    // checker does not open on its way to the pause: it is the one file of
    // drive C: that every DOS back end brings back.
    EXPECT_EQ(
        run_dakro(dir, {.env = {"COMSPEC="},
                        .dos = {.before = {"C:\\KEY.COM", dos_checker_path() + " >C:\\PUNCTAJ.TXT",
                                           "C:\\NEXT.COM >>C:\\PUNCTAJ.TXT"}}}),
        (RunOutcome{251, usage_text, usage_text + prompt + "\r\nz"}));
  }
}

TEST(PauseTest, TheWindowsKeyWaitLeavesNothingOfTheKeysToTheNextProgram) {
  std::vector<std::string> command = windows_helper_command("next_in_console");
  ASSERT_FALSE(command.empty()) << "no folder of Windows helpers";
  // Wine makes a console of the terminal that its program starts on. The
  // helper runs the checker on it with no interpreter named, so that the
  // checker waits for a key itself; forty keys come at once, and the
  // checker must take them all from the helper, which reads the console next.
  ScopedTempDir dir;
  std::string program = "Z:" + settings().program;
  std::replace(program.begin(), program.end(), '/', '\\');
  command.insert(command.end(), {"report.txt", program});
  int controller = -1, terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  pid_t child = spawn({.argv = command,
                       .env = std::vector<std::string>{},
                       .dir = dir.path(),
                       .handles = {terminal, terminal, terminal},
                       .terminal = terminal,
                       .prepare = alarm_after(60)});
  (void)close(terminal);
  // What Wine draws on the terminal is read away, so that it never fills.
  std::string shown;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  bool ended = false, pressed = false;
  while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{controller, POLLIN, 0};
    char block[256];
    ssize_t count = poll(&ready, 1, 10) > 0 ? read(controller, block, sizeof block) : 0;
    if (count > 0) shown.append(block, static_cast<std::size_t>(count));
    if (!pressed && shown.find("continue . . .") != std::string::npos) {
      pressed = true;
      std::string keys(40, 'k');
      EXPECT_EQ(write(controller, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
  }
  if (!ended) end(child);
  (void)close(controller);
  ASSERT_TRUE(ended) << "the run did not end: " << escaped(shown);
  EXPECT_TRUE(pressed) << "no prompt on the console: " << escaped(shown);
  EXPECT_EQ(read_file(dir / "report.txt"), "status 251, keys left 0\r\n");
}

// Runs the Windows helper `command` from `dir` on a new pseudo-terminal, of
// which Wine makes the console of the helper and of what it starts, reading
// away what Wine draws there, until it ends or 40 seconds have passed. False
// when it did not end.
bool run_on_wine_console(std::vector<std::string> command, const ScopedTempDir& dir) {
  int controller = -1, terminal = -1;
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) return false;
  pid_t child = spawn({.argv = std::move(command),
                       .env = std::vector<std::string>{},
                       .dir = dir.path(),
                       .handles = {terminal, terminal, terminal},
                       .terminal = terminal,
                       .prepare = alarm_after(60)});
  (void)close(terminal);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  int status = 0;
  bool ended = false;
  while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{controller, POLLIN, 0};
    char block[256];
    if (poll(&ready, 1, 10) > 0) (void)!read(controller, block, sizeof block);
  }
  if (!ended) end(child);
  (void)close(controller);
  return ended;
}

// The checker under test as the Windows helpers name it, by its Wine path.
std::string windows_program() {
  std::string program = "Z:" + settings().program;
  std::replace(program.begin(), program.end(), '/', '\\');
  return program;
}

TEST(PauseTest, TheWindowsInterpreterInheritsEveryStandardHandle) {
  // The helper starts the checker with no standard error and itself as the
  // interpreter: the null device that takes the place of standard error is
  // opened not to be inherited, and the interpreter gets it all the same,
  // as it gets standard input and output.
  std::vector<std::string> command = windows_helper_command("interpreter_handles");
  ASSERT_FALSE(command.empty()) << "no folder of Windows helpers";
  ScopedTempDir dir;
  std::string report = "Z:" + (dir / "report.txt");
  std::replace(report.begin(), report.end(), '/', '\\');
  command.insert(command.end(), {report, windows_program()});
  int status = wait_for(spawn({.argv = command,
                               .env = std::vector<std::string>{},
                               .dir = dir.path(),
                               .handles = {null_device, null_device, null_device},
                               .prepare = alarm_after(60)}));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
  EXPECT_EQ(read_file(dir / "report.txt"), "iii\r\n") << "i: the interpreter has the handle";
}

TEST(PauseTest, ACtrlCDuringTheWindowsKeyWaitGivesTheConsoleBackFirst) {
  // The helper sends Ctrl-C to its console once the checker, with no
  // interpreter named, has taken it for the key: the event ends the run as
  // an interrupted one, with the console's input mode as it was before.
  std::vector<std::string> command = windows_helper_command("control_event");
  ASSERT_FALSE(command.empty()) << "no folder of Windows helpers";
  ScopedTempDir dir;
  command.insert(command.end(), {"key", "report.txt", windows_program()});
  ASSERT_TRUE(run_on_wine_console(command, dir)) << "the run did not end";
  std::string report = read_file(dir / "report.txt").value_or("");
  std::size_t mode = report.find("mode ");
  ASSERT_NE(mode, std::string::npos) << escaped(report);
  EXPECT_EQ(report.substr(0, mode), "status 253, ");
  EXPECT_EQ(report.substr(mode + 5, 4), report.substr(mode + 15, 4))
      << "the input mode after the run is the one before it: " << escaped(report);
}

TEST(HostileTest, ACtrlCWhileAPipeIsReadEndsTheRunUnchecked) {
  // The tested file is a named pipe that has sent the first byte of a token
  // and stays open; Ctrl-C comes while the checker waits for the rest.
  std::vector<std::string> command = windows_helper_command("control_event");
  ASSERT_FALSE(command.empty()) << "no folder of Windows helpers";
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "punctaj.txt", "\r\n10");
  command.insert(command.end(),
                 {"pipe", "report.txt", windows_program(), "a.ok", "\\\\.\\pipe\\dakro_ctrl_c"});
  ASSERT_TRUE(run_on_wine_console(command, dir)) << "the run did not end";
  std::string report = read_file(dir / "report.txt").value_or("");
  EXPECT_EQ(report.substr(0, 11), "status 253,") << escaped(report);
  EXPECT_EQ(read_file(dir / "punctaj.txt"), "\r\n10") << "no record, the old ones kept";
}

TEST(PauseTest, TheSystemsOwnInterpreterPausesAfterTheUsageText) {
  // The interpreter that the system names in COMSPEC, reading its key from
  // the null device: Wine's cmd.exe and DOSBox's COMMAND.COM print their
  // prompts after the usage text, which the checker wrote out before starting
  // them; FreeCom shows its prompt on the screen alone, so a console
  // redirected to a file holds the usage text alone, and the run ends.
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"only.ok"}}),
            (RunOutcome{251, usage_console(), std::nullopt}));
}

TEST(PauseTest, AnInterpreterThatCannotRunIsIgnored) {
  ScopedTempDir dir;
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"x"}, .env = {"COMSPEC=" + (dir / "missing")}}),
            (RunOutcome{251, usage_text, std::nullopt}));
}

TEST(PauseTest, ADosInterpreterThatIsNoProgramIsNotRun) {
  // EXEC would load the batch file as a program image, which never returns.
  ScopedTempDir dir;
  write_file(dir / "pause.bat", "@echo interpreter\r\n");
  EXPECT_EQ(run_dakro(dir, Invocation{.args = {"x"}, .env = {"COMSPEC=C:\\PAUSE.BAT"}}),
            (RunOutcome{251, usage_text, std::nullopt}));
}

// Asks `done` every hundredth of a second until it says yes or five seconds
// have passed. Returns its last answer.
bool within_five_seconds(const std::function<bool()>& done) {
  for (int tries = 0; tries < 500; ++tries) {
    if (done()) return true;
    usleep(10 * 1000);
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

// Opens a pseudo-terminal that adds no CR of its own before an LF, so that
// the bytes that come out are the checker's; `settings` are its settings then.
// False when it could not be made so.
bool open_terminal(int& controller, int& terminal, termios& settings) {
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0 ||
      tcgetattr(terminal, &settings) != 0)
    return false;
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return tcsetattr(terminal, TCSANOW, &settings) == 0;
}

// The checker run with the wrong number of names and no interpreter, on a
// new pseudo-terminal that is its controlling terminal, until it waits for
// the key with echo and line editing off; started with `ignored` ignored, as
// a caller such as nohup leaves a signal, unless it is 0.
// Ignores `signal_number` through the kernel's own call, which also takes
// the signals that glibc keeps for itself (32 and 33).
bool ignore(int signal_number) {
  struct {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  } action{SIG_IGN, 0, nullptr, 0};
  return syscall(SYS_rt_sigaction, signal_number, &action, nullptr, sizeof action.mask) == 0;
}

class KeyWait {
 public:
  explicit KeyWait(int ignored = 0) {
    if (!open_terminal(controller_, terminal_, before_)) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    child_ = spawn({.argv = dakro_command(),
                    .env = std::vector<std::string>{},
                    .handles = {terminal_, terminal_, kept},
                    .terminal = terminal_,
                    .prepare = [ignored] {
                      if (ignored != 0 && !ignore(ignored)) return false;
                      // A run ended by SIGQUIT leaves no core file behind.
                      rlimit no_core{0, 0};
                      return setrlimit(RLIMIT_CORE, &no_core) == 0;
                    }});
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
    if (!ended_) end(child_);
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

TEST(PauseTest, OnlyATerminalOnStandardInputIsWaitedOn) {
  struct Case {
    const char* name;
    // Which of standard input and output is the terminal; the other is the
    // null device or a file.
    bool input_on_terminal;
    // What the terminal and the file show.
    std::string on_terminal, in_file;
  } cases[] = {
      // A person at the keyboard whose output goes to a file.
      {"input from the terminal, output to a file", true, "", usage_text + prompt + "\r\n"},
      // A script whose output a person watches: nobody can press the key.
      {"input from the null device, output to the terminal", false, usage_text, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    int controller, terminal;
    termios settings{};
    ASSERT_TRUE(open_terminal(controller, terminal, settings));
    std::string console = dir / "console";
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_NE(out, -1);
    pid_t child = spawn({.argv = dakro_command(),
                         .env = std::vector<std::string>{},
                         .handles = {c.input_on_terminal ? terminal : null_device,
                                     c.input_on_terminal ? out : terminal, kept},
                         .terminal = terminal,
                         .prepare = alarm_after(20)});
    (void)close(out);
    if (c.input_on_terminal) {
      EXPECT_TRUE(within_five_seconds([&] {
        termios now{};
        return tcgetattr(terminal, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0;
      })) << "the run waits for the key";
      EXPECT_EQ(write(controller, "x", 1), 1);
    }
    int status = 0;
    bool ended = within_five_seconds([&] { return waitpid(child, &status, WNOHANG) == child; });
    EXPECT_TRUE(ended) << "the run ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
    // The run has ended: all it wrote waits on the terminal.
    std::string shown;
    char block[256];
    for (pollfd ready{controller, POLLIN, 0}; poll(&ready, 1, 100) > 0;) {
      ssize_t count = read(controller, block, sizeof block);
      if (count <= 0) break;
      shown.append(block, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(escaped(shown), escaped(c.on_terminal));
    EXPECT_EQ(escaped(read_file(console).value_or("")), escaped(c.in_file));
    if (!ended) end(child);
    (void)close(controller);
    (void)close(terminal);
  }
}

TEST(PauseTest, ASignalThatEndsTheKeyWaitGivesTheTerminalBackFirst) {
  // Every signal that ends a process unless it is caught: a grader's alarm
  // set before the run survives into it, and so do its timers.
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGALRM,
                              SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
  // An emulator of another processor keeps the real-time signals for itself.
  // glibc keeps the first two, 32 and 33, for its threads and takes no
  // handler for them: the program over the C library must end the same.
  // SIGRTMAX, the last, is 64 on Linux.
  if (settings().emulator.empty()) signals.insert(signals.end(), {SIGRTMIN + 1, 32, 33, SIGRTMAX});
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
  std::vector<int> signals = {SIGHUP};
  // 32 and 33, which the program over the C library watches rather than
  // catches: the wait goes on, the terminal taken again for the key.
  if (settings().emulator.empty()) signals.insert(signals.end(), {32, 33});
  for (int signal_number : signals) {
    SCOPED_TRACE(strsignal(signal_number));
    KeyWait run(signal_number);
    ASSERT_TRUE(run.waiting());
    run.send(signal_number);
    // One key, no line end, once the run has had a moment to see the signal:
    // only a terminal taken again for the key ends the wait with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(write(run.controller(), "x", 1), 1);
    std::optional<int> status = run.ended();
    ASSERT_TRUE(status) << "the key did not end the wait";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 251)
        << "the ignored signal stays ignored; the key ends the wait";
    run.expect_given_back();
  }
}

// The state letter of process `pid` in /proc, or 0.
char process_state(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
  std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '\0' : stat[end + 2];
}

TEST(PauseTest, AStopGivesTheTerminalBackUntilTheRunGoesOn) {
  int controller, terminal;
  termios before{};
  ASSERT_TRUE(open_terminal(controller, terminal, before));
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // As a shell with job control runs it: the session's leader waits while
  // the run is the foreground job in a process group of its own, which a
  // stop signal really stops.
  const Child job{.argv = dakro_command(),
                  .env = std::vector<std::string>{},
                  .handles = {terminal, terminal, kept},
                  .own_group = true,
                  .prepare = [terminal] {
                    (void)signal(SIGTTOU, SIG_IGN);
                    (void)tcsetpgrp(terminal, getpid());
                    (void)signal(SIGTTOU, SIG_DFL);
                    return true;
                  }};
  pid_t leader = spawn({.terminal = terminal, .body = [&] {
                          pid_t run = spawn(job);
                          (void)setpgid(run, run);
                          (void)!write(report[1], &run, sizeof run);
                          alarm(20);
                          int status = wait_for(run);
                          return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
                        }});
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
  int status = wait_for(leader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
  (void)close(report[0]);
  (void)close(controller);
  (void)close(terminal);
}

TEST(PauseTest, ARunStartedInTheBackgroundWaitsOnceInTheForeground) {
  int controller, terminal;
  termios before{};
  ASSERT_TRUE(open_terminal(controller, terminal, before));
  int report[2], foreground[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(foreground), 0);
  // As "dakro &" and then "fg" in a shell with job control: the run starts
  // in a process group of its own that is not the terminal's, and the
  // session's leader makes it the foreground job and lets it go on when a
  // byte comes on `foreground`.
  const Child job{.argv = dakro_command(),
                  .env = std::vector<std::string>{},
                  .handles = {terminal, terminal, kept},
                  .own_group = true};
  pid_t leader = spawn({.terminal = terminal, .body = [&] {
                          pid_t run = spawn(job);
                          (void)setpgid(run, run);
                          (void)!write(report[1], &run, sizeof run);
                          alarm(20);
                          char go;
                          if (read(foreground[0], &go, 1) == 1) {
                            (void)signal(SIGTTOU, SIG_IGN);
                            (void)tcsetpgrp(terminal, run);
                            (void)kill(-run, SIGCONT);
                          }
                          int status = wait_for(run);
                          return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
                        }});
  (void)close(report[1]);
  (void)close(foreground[0]);
  pid_t run = -1;
  ASSERT_EQ(read(report[0], &run, sizeof run), static_cast<ssize_t>(sizeof run));
  EXPECT_EQ(escaped(read_until(controller, prompt)), escaped(usage_text + prompt));
  EXPECT_TRUE(within_five_seconds([&] { return process_state(run) == 'T'; }))
      << "a background job stops when it would change the terminal";
  termios stopped{};
  EXPECT_EQ(tcgetattr(terminal, &stopped), 0);
  EXPECT_EQ(stopped.c_lflag, before.c_lflag) << "the terminal stays the shell's";
  EXPECT_EQ(write(foreground[1], "g", 1), 1);
  auto raw = [&] {
    termios now{};
    return tcgetattr(terminal, &now) == 0 && (now.c_lflag & (ECHO | ICANON)) == 0;
  };
  EXPECT_TRUE(within_five_seconds(raw)) << "in the foreground the key wait takes the terminal";
  // Long enough for a run that would not wait to have ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(process_state(run), 'S') << "it waits for the key";
  EXPECT_EQ(write(controller, "x", 1), 1);
  int status = 0;
  EXPECT_EQ(waitpid(leader, &status, 0), leader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 251) << status;
  termios after{};
  EXPECT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "echo, line editing and signals come back";
  (void)close(report[0]);
  (void)close(foreground[1]);
  (void)close(controller);
  (void)close(terminal);
}

}  // namespace
