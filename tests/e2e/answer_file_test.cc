// What the tested file may be when a contestant's program decides what it
// is: a link to another file of the run, a FIFO, a terminal, the checker's
// own standard input. None may lend it an answer or keep the run waiting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_dakro.h"
#include "support/spawn.h"

namespace {

using namespace dakro_test;

const RunOutcome unusable{255, no_tested_text, "\r\n0"};

// Gives the file `target` of `dir` the second name a.out, a hard or a symbolic link.
void second_name(const ScopedTempDir& dir, const std::string& target, bool hard) {
  ASSERT_EQ(hard ? link((dir / target).c_str(), (dir / "a.out").c_str())
                 : symlink(target.c_str(), (dir / "a.out").c_str()),
            0);
}

TEST(AnswerFileTest, AnotherFileOfTheRunLendsNoAnswer) {
  struct Case {
    const char* name;
    // What a.out is a second name of, or empty for the expected answer named
    // twice; how it is linked.
    std::string target;
    bool hard;
    bool native_only;
  } cases[] = {
      {"the expected answer named twice", "", false, false},
      // What a contestant's program can leave: the answer under its own name.
      {"a hard link to the expected answer", "a.ok", true, false},
      {"a symbolic link to the expected answer", "a.ok", false, true},
      // The score file's last record reads as the answer.
      {"a hard link to the score file", "punctaj.txt", true, false},
      {"a symbolic link to the score file", "punctaj.txt", false, true},
      // The checker's own descriptor of the expected answer, which the
      // contestant's program could not read itself.
      {"a link to the checker's descriptor of the expected answer", "/proc/self/fd/3", false, true},
      {"a link to the same through /dev/fd", "/dev/fd/3", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.native_only && testing_windows_program()) {
      std::cout << "not run on this system: " << c.name << ": needs links of the native system\n";
      continue;
    }
    // No program can give a file of a DOS disk a second name: only the
    // grader's own command line could (the next test's rows).
    if (!c.target.empty() && testing_dos_program()) {
      std::cout << "not run on this system: " << c.name << ": DOS disks have no links\n";
      continue;
    }
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "punctaj.txt", "\r\n42");
    std::string tested = "a.ok";
    if (!c.target.empty()) {
      ASSERT_NO_FATAL_FAILURE(second_name(dir, c.target, c.hard));
      tested = "a.out";
    }
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", tested}}),
              (RunOutcome{255, no_tested_text, "\r\n42\r\n0"}));
  }
}

TEST(AnswerFileTest, EveryNameOfAFileOfTheRunIsThatFile) {
  // The names are written as DOS and Windows write them, with backslashes.
  struct Case {
    const char* name;
    std::string tested;
    // Only where names ignore case; only on DOS, where a name is cut to 8.3
    // and C: is the run's drive.
    bool any_case;
    bool dos_only;
  } cases[] = {
      {"the expected answer through the current folder", ".\\a.ok", false, false},
      {"the expected answer through a folder and back", "x\\..\\a.ok", false, false},
      {"the expected answer in capitals", "A.OK", true, false},
      {"the score file", "punctaj.txt", false, false},
      {"the score file through the current folder", ".\\PUNCTAJ.TXT", true, false},
      {"the score file with an extension cut to 8.3", "PUNCTAJ.TXTX", true, true},
      {"the expected answer on the current folder of drive C:", "C:A.OK", true, true},
      {"the expected answer from the root of drive C:", "c:\\a.ok", true, true},
      {"the score file on drive C: cut to 8.3", "C:PUNCTAJ.TXTX", true, true},
  };
  std::vector<ScopedTempDir> dirs(std::size(cases));
  std::vector<RunIn> runs;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if ((c.any_case && !testing_dos_program() && !testing_windows_program()) ||
        (c.dos_only && !testing_dos_program())) {
      std::cout << "not run on this system: " << c.name << "\n";
      continue;
    }
    std::string tested = c.tested;
    if (!testing_dos_program() && !testing_windows_program())
      std::replace(tested.begin(), tested.end(), '\\', '/');
    write_file(dirs[i] / "a.ok", "42");
    write_file(dirs[i] / "punctaj.txt", "\r\n42");
    ASSERT_TRUE(std::filesystem::create_directory(dirs[i] / "x"));
    Invocation run{.args = {"a.ok", tested}};
    // Under DOSBox a run that starts alone has its directory as drive C:.
    if (c.dos_only) {
      EXPECT_EQ(run_dakro(dirs[i], run), (RunOutcome{255, no_tested_text, "\r\n42\r\n0"}))
          << c.name;
      continue;
    }
    runs.push_back({&dirs[i], run});
    names.push_back(c.name);
  }
  std::vector<RunOutcome> outcomes = run_dakro_together(runs);
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    EXPECT_EQ(outcomes[i], (RunOutcome{255, no_tested_text, "\r\n42\r\n0"})) << names[i];
}

TEST(AnswerFileTest, AFileOfTheSameNameInAnotherFolderIsAnotherFile) {
  struct Case {
    const char* name;
    std::string tested;
  } cases[] = {
      {"the expected answer's name", "a.ok"},
      {"the score file's name", "punctaj.txt"},
  };
  std::vector<ScopedTempDir> dirs(std::size(cases));
  std::vector<RunIn> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    write_file(dirs[i] / "a.ok", "42");
    write_file(dirs[i] / "punctaj.txt", "\r\n42");
    ASSERT_TRUE(std::filesystem::create_directory(dirs[i] / "x"));
    write_file(dirs[i] / ("x/" + cases[i].tested), "42");
    std::string separator = testing_dos_program() || testing_windows_program() ? "\\" : "/";
    runs.push_back({&dirs[i], {.args = {"a.ok", "x" + separator + cases[i].tested}}});
  }
  std::vector<RunOutcome> outcomes = run_dakro_together(runs);
  for (std::size_t i = 0; i < outcomes.size(); ++i)
    EXPECT_EQ(outcomes[i], (RunOutcome{0, equal_text, "\r\n42\r\n10"})) << cases[i].name;
}

TEST(AnswerFileTest, AScoreFileCreatedByTheRunIsNoAnswer) {
  // The score file that the run has just created holds nothing, as the
  // expected answer does.
  EXPECT_EQ(run_dakro({"a.ok", "punctaj.txt"}, {{"a.ok", ""}}),
            (RunOutcome{255, no_tested_text, "\r\n0"}));
}

TEST(AnswerFileTest, FilesOfTheSameNumberOnTwoDisksAreTwoFiles) {
  // The first file made on a fresh disk of this kind gets the same number on
  // each: only the disk tells the two apart.
  ScopedTempDir dir;
  ASSERT_EQ(mkdir((dir / "one").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "two").c_str(), 0755), 0);
  MemoryDisk one(dir / "one", 65536), two(dir / "two", 65536);
  if (!one.mounted() || !two.mounted()) GTEST_SKIP() << "mounting a file system needs root";
  write_file(dir / "one/a.ok", "42");
  write_file(dir / "two/a.out", "42");
  struct stat expected {
  }, tested{};
  ASSERT_EQ(stat((dir / "one/a.ok").c_str(), &expected), 0);
  ASSERT_EQ(stat((dir / "two/a.out").c_str(), &tested), 0);
  if (expected.st_ino != tested.st_ino) GTEST_SKIP() << "the two disks numbered their files apart";
  EXPECT_EQ(run_dakro(dir, {.args = {"one/a.ok", "two/a.out"}}),
            (RunOutcome{0, equal_text, "\r\n10"}));
}

// A FIFO as the tested file, with a writer that opened it first and holds it
// open for `writer_seconds` after sending `bytes` (-1: no writer ever opens
// it), then a blank every `blank_ms` (0: none) while it stays; with
// `silent_ms`, it sends the bytes that long after the run has opened the FIFO
// and found it empty; handed over to the checker on a descriptor of its own
// or only named.
struct FifoCase {
  const char* name;
  int writer_seconds;
  std::string bytes;
  bool handed;
  RunOutcome outcome;
  int silent_ms = 0;
  int blank_ms = 0;
  /// A bound on the checker's descriptors, or 0 for none.
  unsigned long descriptor_limit = 0;
  /// The tested file as the command line names it.
  std::string tested = "a.out";
};

void check_fifo_case(const FifoCase& c) {
  SCOPED_TRACE(c.name);
  ScopedTempDir dir, outside;
  write_file(dir / "a.ok", "42");
  std::string fifo = dir / "a.out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  pid_t writer = -1;
  // The writer is there before the checker opens the FIFO: a reader of the
  // test's own lets its open go through, and it says when it has opened. A
  // late writer is told when the run has the FIFO open too, so that its
  // bytes never meet a FIFO without a reader.
  int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(holder, -1);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  if (c.writer_seconds >= 0) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    writer = spawn({.body = [&] {
      (void)close(holder);
      int fd = open(fifo.c_str(), O_WRONLY);
      auto send = [&] {
        if (fd != -1 && !c.bytes.empty()) (void)!write(fd, c.bytes.data(), c.bytes.size());
      };
      if (c.silent_ms == 0) send();
      (void)!write(ready[1], "r", 1);
      char said;
      if (c.silent_ms > 0 && read(go[0], &said, 1) == 1) {
        usleep(static_cast<useconds_t>(c.silent_ms) * 1000);
        send();
      }
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(c.writer_seconds);
      while (std::chrono::steady_clock::now() < until) {
        usleep(static_cast<useconds_t>(c.blank_ms > 0 ? c.blank_ms * 1000 : 100 * 1000));
        if (c.blank_ms > 0) (void)!write(fd, " ", 1);
      }
      return 0;
    }});
    (void)close(ready[1]);
    char said;
    ASSERT_EQ(read(ready[0], &said, 1), 1) << "the writer did not open the FIFO";
    (void)close(ready[0]);
  }
  if (c.silent_ms == 0) (void)close(holder);
  auto start = std::chrono::steady_clock::now();
  StartedRun run = start_dakro(
      dir,
      {.args = {"a.ok", c.tested},
       .process = {.descriptor_limit = c.descriptor_limit, .handed = c.handed ? fifo : ""}},
      outside / "console");
  if (c.silent_ms > 0) {
    EXPECT_TRUE(holds_open_or_ended(run.pid, fifo));
    (void)close(holder);
    EXPECT_EQ(write(go[1], "g", 1), 1);
  }
  EXPECT_EQ(finish_dakro(dir, run), c.outcome);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(14))
      << "the run outlasted the bound on a pipe's read";
  (void)close(go[0]);
  (void)close(go[1]);
  end(writer);
}

TEST(AnswerFileTest, AFifoEndsWithoutWaitingForEver) {
  const FifoCase cases[] = {
      // Handed over by the grader, as `dakro t.ok <(./solution)` does. No
      // writer: the end of the input, no token.
      {"no writer", -1, "", true, {0, different_text, "\r\n0"}},
      // A slow writer within the bound is read as usual.
      {"a writer that sends the answer and stays", 15, "42\n", true, {0, equal_text, "\r\n10"}},
      // The run finds the FIFO empty and must wait for the answer.
      {"a writer that sends the answer after a moment",
       15,
       "42\n",
       true,
       {0, equal_text, "\r\n10"},
       200},
      // Only named: whatever its writer sends goes to another reader.
      {"a named FIFO with a writer that sends the answer", 15, "42\n", false, unusable},
      {"a named FIFO without a writer", -1, "", false, unusable},
      // The standard handles, the handed FIFO and the three files use up six
      // descriptors: none is left to list the checker's own, so it cannot
      // tell whether it was handed the FIFO, and that is the machine's.
      // The run records nothing, and the score file it made goes with it.
      {"a FIFO handed over when no descriptor is left to list those held",
       15,
       "42\n",
       true,
       {253, no_score_text, std::nullopt},
       0,
       0,
       6},
      // Named by its descriptor, it needs no listing.
      {"a FIFO handed over as its descriptor when no descriptor is left",
       15,
       "42\n",
       true,
       {0, equal_text, "\r\n10"},
       0,
       0,
       6,
       "/dev/fd/" + std::to_string(handed_descriptor)},
  };
  for (const FifoCase& c : cases) check_fifo_case(c);
}

TEST(BoundTest, AFifoIsGivenUpTenSecondsAfterItsOpen) {
  const FifoCase cases[] = {
      {"a silent writer", 15, "", true, unusable},
      // What the bound leaves readable: an answer that comes within it.
      {"a writer that sends the answer and stays", 15, "42\n", true, {0, equal_text, "\r\n10"}},
      // Blanks never settle the verdict; the bound is on the whole read.
      {"a writer that sends a blank every second", 15, "", true, unusable, 0, 1000},
      {"a writer that sends a blank every 5 ms", 15, "", true, unusable, 0, 5},
  };
  for (const FifoCase& c : cases) check_fifo_case(c);
}

// The grading loop's own input, a pipe that the loop reads its test names
// from, reached through its folder of descriptors: the checker was not handed
// it, so it is never read, and the loop finds every byte still there.
TEST(AnswerFileTest, AnotherProgramsPipeIsNeverRead) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "t1");
  int list[2];
  ASSERT_EQ(pipe(list), 0);
  ASSERT_EQ(write(list[1], "t1\nt2\n", 6), 6);
  std::string reached = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(list[0]);
  ASSERT_EQ(symlink(reached.c_str(), (dir / "a.out").c_str()), 0);
  EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", "a.out"}}), unusable);
  (void)close(list[1]);
  char left[8];
  EXPECT_EQ(read(list[0], left, sizeof left), 6);
  (void)close(list[0]);
}

// Standard output is a pipe to the grader's log, which holds what was written
// into it before the run: the checker was handed it for writing, so a link
// to its own standard output never reads those bytes.
TEST(AnswerFileTest, APipeHandedForWritingIsNeverRead) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "a.out").c_str()), 0);
  int log[2];
  ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
  ASSERT_EQ(write(log[1], "42\n", 3), 3);
  std::vector<std::string> command = dakro_command();
  command.insert(command.end(), {"a.ok", "a.out"});
  pid_t child = spawn(
      {.argv = command, .dir = dir.path(), .handles = {null_device, log[1], kept}, .prepare = [] {
         alarm(20);
         return true;
       }});
  (void)close(log[1]);
  int status = wait_for(child);
  std::string logged;
  char block[256];
  for (ssize_t got; (got = read(log[0], block, sizeof block)) > 0;)
    logged.append(block, static_cast<std::size_t>(got));
  (void)close(log[0]);
  EXPECT_EQ((RunOutcome{WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status), logged,
                        read_file(dir / "punctaj.txt")}),
            (RunOutcome{255, "42\n" + no_tested_text, "\r\n0"}));
}

// A pipe at descriptor 3 of the checker, put there by its caller: a grading
// loop's list of tests (`3< <(ls tests)`), read by the loop, or a log that
// the caller writes (`3> >(logger)`). Only the caller can hand it over, by
// naming the descriptor itself; a link made by the contestant's program
// reaches the descriptor all the same, and a pipe held for writing is for
// the caller's writes. What the pipe holds must still be there after a run
// that does not read it.
TEST(AnswerFileTest, APipeIsReadOnlyWhenTheCallerNamesItsDescriptorForReading) {
  struct Case {
    const char* name;
    // The tested file as the command line names it, and where a.out links.
    std::string tested;
    std::string link;
    // The checker holds the pipe's reading end, else its writing end.
    bool reading;
    RunOutcome outcome;
  } cases[] = {
      {"the caller names its descriptor", "/dev/fd/3", "", true, {0, equal_text, "\r\n10"}},
      {"the caller names it in the process's folder",
       "/proc/self/fd/3",
       "",
       true,
       {0, equal_text, "\r\n10"}},
      {"a link to the descriptor of the loop's list", "a.out", "/dev/fd/3", true, unusable},
      {"a link to the same in the process's folder", "a.out", "/proc/self/fd/3", true, unusable},
      {"a link to the descriptor of the caller's log", "a.out", "/dev/fd/3", false, unusable},
      {"the caller names the descriptor of its log", "/dev/fd/3", "", false, unusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir, outside;
    write_file(dir / "a.ok", "42");
    if (!c.link.empty()) {
      ASSERT_EQ(symlink(c.link.c_str(), (dir / "a.out").c_str()), 0);
    }
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    ASSERT_EQ(write(pipe_ends[1], "42\n", 3), 3);
    int held = pipe_ends[c.reading ? 0 : 1];
    // The test keeps the other end; a reading end's writer is gone by the
    // run, so a run that reads it finds its end after the answer.
    if (c.reading) (void)close(pipe_ends[1]);
    std::vector<std::string> command = dakro_command();
    command.insert(command.end(), {"a.ok", c.tested});
    std::string console = outside / "console";
    int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_NE(out, -1);
    pid_t child = spawn({.argv = command,
                         .dir = dir.path(),
                         .handles = {null_device, out, kept},
                         .prepare =
                             [held] {
                               alarm(20);
                               return held == 3 ? fcntl(3, F_SETFD, 0) == 0 : dup2(held, 3) == 3;
                             },
                         .handed = 3});
    (void)close(out);
    int status = wait_for(child);
    EXPECT_EQ((RunOutcome{WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status),
                          read_file(console).value_or(""), read_file(dir / "punctaj.txt")}),
              c.outcome);
    if (c.outcome.status != 0) {
      char left[8];
      ASSERT_EQ(fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK), 0);
      EXPECT_EQ(read(pipe_ends[0], left, sizeof left), 3) << "the pipe lost its bytes";
    }
    if (!c.reading) (void)close(pipe_ends[1]);
    (void)close(pipe_ends[0]);
  }
}

// A file that the kernel makes up as it is read and whose size it does not
// tell is a stream of another reader (the kernel's log, whose reader would
// lose its messages) or made for the reader alone: never an answer.
TEST(AnswerFileTest, AFileThatTheKernelMakesUpAsItIsReadIsNeverRead) {
  struct Case {
    const char* name;
    const char* target;
    const char* first_token;
  } cases[] = {
      {"the process's own status", "/proc/self/status", "Name:"},
      {"the kernel's version", "/proc/version", "Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "a.ok", c.first_token);
    ASSERT_EQ(symlink(c.target, (dir / "a.out").c_str()), 0);
    EXPECT_EQ(run_dakro(dir, {.args = {"a.ok", "a.out"}}), unusable);
    EXPECT_EQ(run_dakro(dir, {.args = {"a.out", "a.ok"}}),
              (RunOutcome{252, no_expected_text, "\r\n0"}));
  }
}

// The null device as the tested file while the checker's standard input is
// the null device too, as the grading loop of examples/ runs it: a device that
// never waits holds nobody's input, so it is read as an empty file.
TEST(AnswerFileTest, TheNullDeviceIsAnEmptyFileWhateverStandardInputIs) {
  const std::map<std::string, std::string> files{{"a.ok", "42"}, {"empty.ok", ""}};
  expect_rows(std::vector<Row<FreshRun>>{
      {"against an answer", {{"a.ok", "/dev/null"}, files}, {0, different_text, "\r\n0"}},
      {"against an empty answer", {{"empty.ok", "/dev/null"}, files}, {0, equal_text, "\r\n10"}},
  });
}

TEST(AnswerFileTest, ATerminalIsNeverRead) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  ASSERT_EQ(symlink("/dev/tty", (dir / "a.out").c_str()), 0);
  int controller, terminal;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  // Typed before the run: a checker that read its terminal would grade it.
  ASSERT_EQ(write(controller, "42\n", 3), 3);
  std::vector<std::string> command = dakro_command();
  command.insert(command.end(), {"a.ok", "a.out"});
  std::string console = dir / "console";
  int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_NE(out, -1);
  pid_t child = spawn({.argv = command,
                       .dir = dir.path(),
                       .handles = {kept, out, kept},
                       .terminal = terminal,
                       .prepare = alarm_after(20)});
  (void)close(out);
  int status = wait_for(child);
  ASSERT_NE(status, -1);
  (void)close(controller);
  (void)close(terminal);
  EXPECT_EQ((RunOutcome{WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status),
                        read_file(console).value_or(""), read_file(dir / "punctaj.txt")}),
            unusable);
}

TEST(AnswerFileTest, AGradingLoopKeepsItsInput) {
  // A loop that reads its test names from standard input, which the checker
  // shares; each contestant's output is a link to the checker's standard
  // input. The loop must still see all three names.
  ScopedTempDir dir;
  for (const char* test : {"t1", "t2", "t3"}) {
    write_file(dir / (std::string(test) + ".ok"), "t2");
    ASSERT_EQ(symlink("/dev/stdin", (dir / (std::string(test) + ".out")).c_str()), 0);
  }
  std::string checker;
  for (const std::string& word : dakro_command()) checker += "'" + word + "' ";
  std::string loop = "cd '" + dir.path() +
                     "' && printf 't1\\nt2\\nt3\\n' | while read t; do timeout 20 " + checker +
                     "$t.ok $t.out > /dev/null; done; true";
  ASSERT_EQ(std::system(loop.c_str()), 0);
  EXPECT_EQ(escaped(read_file(dir / "punctaj.txt").value_or("")), escaped("\r\n0\r\n0\r\n0"));
}

}  // namespace
