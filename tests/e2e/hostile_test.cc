// What a contestant's program may write: huge, endless, binary or device
// output as the tested file, each under a bound on the checker's memory, and
// many runs at once on one score file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "e2e/backend.h"
#include "e2e/run_dakro.h"
#include "support/spawn.h"

namespace {

using namespace dakro_test;

// Memory growth must fail the test, not the machine. Where no bound can be
// set, the same runs go unbounded and only their outcome is checked.
unsigned long memory_bound() { return address_space_can_be_bounded() ? 64ul << 20 : 0; }

// Each run starts without a score file, so its record stands alone.
RunOutcome run_bounded(const ScopedTempDir& dir, const std::string& expected,
                       const std::string& tested) {
  (void)std::filesystem::remove(dir / "punctaj.txt");
  return run_dakro(dir, {.args = {expected, tested}, .process = {.memory_limit = memory_bound()}});
}

// Writes `head` and a mebibyte of `byte`, then leaves a hole up to `size`
// bytes in all: the token is settled in the first block, and the file costs
// a mebibyte of disk where the file system keeps holes.
void write_long_file(const std::string& path, const std::string& head, char byte,
                     unsigned long size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_NE(fd, -1);
  std::string start = head + std::string(1 << 20, byte);
  ASSERT_EQ(write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  (void)close(fd);
}

TEST(HostileTest, AGibibyteTokenIsReadNoFurtherThanTheVerdict) {
  constexpr unsigned long size = 1ul << 30;
  ScopedTempDir dir;
  struct statvfs disk {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &disk), 0);
  if (disk.f_bavail * disk.f_frsize < size) GTEST_SKIP() << "less than 1 GiB of free disk";
  write_file(dir / "a.ok", "42");
  ASSERT_NO_FATAL_FAILURE(write_long_file(dir / "a.out", "42", 'x', size));
  EXPECT_EQ(run_bounded(dir, "a.ok", "a.out"), (RunOutcome{0, different_text, "\r\n0"}));
}

TEST(HostileTest, AnEndlessStreamEndsWithZeroPointsAndABrokenPipe) {
  ScopedTempDir dir, outside;
  write_file(dir / "a.ok", "42");
  std::string fifo = dir / "a.out";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A reader of the test's own lets the writer's open go through before the
  // checker runs: a FIFO without a writer is an empty file to the checker.
  int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_NE(holder, -1);
  // A contestant's program that never stops writing bytes without a blank.
  pid_t writer = spawn({.body = [&] {
    (void)close(holder);
    signal(SIGPIPE, SIG_DFL);
    int fd = open(fifo.c_str(), O_WRONLY);
    std::string block(4096, 'x');
    if (write(fd, "42", 2) != 2) return 1;
    for (;;)
      if (write(fd, block.data(), block.size()) < 0) return 1;
  }});
  pollfd written{holder, POLLIN, 0};
  ASSERT_EQ(poll(&written, 1, 5000), 1) << "the writer did not start";
  // Handed over to the checker, as the grader's shell does.
  StartedRun started = start_dakro(
      dir, {.args = {"a.ok", "a.out"}, .process = {.memory_limit = memory_bound(), .handed = fifo}},
      outside / "console");
  // Once the checker reads the FIFO (or is done), it is the only reader.
  EXPECT_TRUE(holds_open_or_ended(started.pid, fifo));
  (void)close(holder);
  EXPECT_EQ(finish_dakro(dir, started), (RunOutcome{0, different_text, "\r\n0"}));
  int status = wait_for(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE)
      << "the writer learns that nobody reads any more";
}

TEST(HostileTest, RandomBytes) {
  ScopedTempDir dir;
  std::mt19937_64 generator(20261222);
  std::string noise(16 << 20, '\0');
  for (std::size_t at = 0; at < noise.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t bytes = generator();
    std::memcpy(&noise[at], &bytes, sizeof bytes);
  }
  write_file(dir / "noise", noise);
  write_file(dir / "noise.out", noise);
  write_file(dir / "a.ok", "42");
  ScopedTempDir again;
  for (const char* name : {"noise", "noise.out", "a.ok"})
    ASSERT_EQ(link((dir / name).c_str(), (again / name).c_str()), 0);
  expect_rows(std::vector<Row<RunIn>>{
      {"noise as the tested file",
       {&dir, {.args = {"a.ok", "noise"}, .process = {.memory_limit = memory_bound()}}},
       {0, different_text, "\r\n0"}},
      {"noise as both answers",
       {&again, {.args = {"noise", "noise.out"}, .process = {.memory_limit = memory_bound()}}},
       {0, equal_text, "\r\n10"}},
  });
}

TEST(HostileTest, DevicesThatNeverEnd) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "empty.ok", "");
  // NUL bytes only: the tested token is empty, which only an empty expected
  // answer matches.
  EXPECT_EQ(run_bounded(dir, "a.ok", "/dev/zero"), (RunOutcome{0, different_text, "\r\n0"}));
  EXPECT_EQ(run_bounded(dir, "empty.ok", "/dev/zero"), (RunOutcome{0, equal_text, "\r\n10"}));
  EXPECT_EQ(run_bounded(dir, "a.ok", "/dev/urandom"), (RunOutcome{0, different_text, "\r\n0"}));
}

// Starts another program in `dir` with `args` and waits, at most a minute,
// until it says `word` on its standard output; its process, or -1 with a
// failure added when it did not say it.
pid_t start_and_hear(const ScopedTempDir& dir, const std::vector<std::string>& args,
                     const std::string& word) {
  int said[2];
  if (pipe2(said, O_CLOEXEC) != 0) return -1;
  pid_t other = spawn({.argv = args, .dir = dir.path(), .handles = {kept, said[1], kept}});
  (void)close(said[1]);
  std::string heard;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (heard.find(word) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{said[0], POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char block[64];
    ssize_t count = read(said[0], block, sizeof block);
    if (count <= 0) break;
    heard.append(block, static_cast<std::size_t>(count));
  }
  (void)close(said[0]);
  if (heard.find(word) != std::string::npos) return other;
  ADD_FAILURE() << args[0] << " did not say " << word;
  end(other);
  return -1;
}

// The command of a Windows helper program followed by `args`.
std::vector<std::string> with_args(std::vector<std::string> command,
                                   const std::vector<std::string>& args) {
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// A run with two equal answers and a score file that holds one record of 10,
// while another program, started as `holder` says in the run's directory,
// holds the score file once it has said `word`, checked to end as `expected`.
// With `let_go`, the other program is stopped a second after the run
// started, and the run must still have been waiting for the file then.
void check_graded_while_held(const std::vector<std::string>& holder, const std::string& word,
                             bool let_go, const RunOutcome& expected) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "a.out", "42");
  write_file(dir / "punctaj.txt", "\r\n10");
  pid_t other = start_and_hear(dir, holder, word);
  if (other <= 0) return;
  ScopedTempDir outside;
  StartedRun run = start_dakro(dir, {.args = {"a.ok", "a.out"}}, outside / "console");
  if (let_go) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(read_file(dir / "punctaj.txt"), "\r\n10") << "the run did not wait for the file";
    end(other);
  }
  EXPECT_EQ(finish_dakro(dir, run), expected);
  if (!let_go) end(other);
}

// Another program takes the lock by which runs take turns at each write, of
// the kind `kind`, for a minute.
void check_locked_score_file(const char* kind, bool let_go, const RunOutcome& expected) {
  std::vector<std::string> holder_command = windows_helper_command("hold_lock");
  ASSERT_FALSE(holder_command.empty()) << "no folder of Windows helpers";
  SCOPED_TRACE(kind);
  check_graded_while_held(with_args(holder_command, {"punctaj.txt", kind, "60"}), "locked", let_go,
                          expected);
}

// Another program opens the score file and lets nobody else write it, for a minute.
void check_score_file_held_open(bool let_go, const RunOutcome& expected) {
  std::vector<std::string> holder_command = windows_helper_command("hold_open");
  ASSERT_FALSE(holder_command.empty()) << "no folder of Windows helpers";
  check_graded_while_held(with_args(holder_command, {"punctaj.txt", "60"}), "opened", let_go,
                          expected);
}

// Given up while the run waits: the record is written once the turn comes. A
// shared lock keeps the turn from the run as well: the checker's own lock
// must be exclusive.
TEST(HostileTest, AScoreFileLockedByAnotherProgramIsWrittenOnceLetGo) {
  for (const char* kind : {"exclusive", "shared"})
    check_locked_score_file(kind, true, {0, equal_text, "\r\n10\r\n10"});
}

// Held far longer than any run may wait for its turn.
TEST(BoundTest, AScoreFileLockedByAnotherProgramCostsTheRecordNotTheRun) {
  for (const char* kind : {"exclusive", "shared"})
    check_locked_score_file(kind, false, {253, equal_text + no_score_text, "\r\n10"});
}

// Closed while the run waits: the record is written once it opens.
TEST(HostileTest, AScoreFileThatAnotherProgramKeepsFromWritingIsWrittenOnceLetGo) {
  check_score_file_held_open(true, {0, equal_text, "\r\n10\r\n10"});
}

// A run waits as long for the file as for its turn at a write, no longer.
TEST(BoundTest, AScoreFileThatAnotherProgramKeepsFromWritingIsWaitedForAWhile) {
  check_score_file_held_open(false, {253, no_score_text, "\r\n10"});
}

// Another program opens the tested file and lets nobody else open it, for a
// minute: it is waited for as the score file is, and read once let go. Held
// longer, it is a file that cannot be read, as a pipe whose writer stays:
// whoever holds it (what the contestant's program left behind, most likely)
// keeps its answer from being read.
void check_tested_file_held_open(bool let_go, const RunOutcome& expected) {
  std::vector<std::string> holder_command = windows_helper_command("hold_open");
  ASSERT_FALSE(holder_command.empty()) << "no folder of Windows helpers";
  check_graded_while_held(with_args(holder_command, {"a.out", "60", "alone"}), "opened", let_go,
                          expected);
}

TEST(HostileTest, ATestedFileThatAnotherProgramHoldsIsReadOnceLetGo) {
  check_tested_file_held_open(true, {0, equal_text, "\r\n10\r\n10"});
}

TEST(BoundTest, ATestedFileThatAnotherProgramHoldsIsWaitedForAWhile) {
  check_tested_file_held_open(false, {255, no_tested_text, "\r\n10\r\n0"});
}

// A named pipe of the contestant's program as an answer file: its first
// bytes `sent`, if any, and how many seconds after that it keeps its end open
// without writing; before them, if `silent_ms` is given, that many
// milliseconds of silence.
struct NamedPipeCase {
  const char* name;
  bool tested;
  std::string sent;
  const char* seconds;
  RunOutcome outcome;
  const char* silent_ms = nullptr;
};

void check_named_pipe_case(const NamedPipeCase& c, int number) {
  std::vector<std::string> pipe_command = windows_helper_command("silent_pipe");
  ASSERT_FALSE(pipe_command.empty()) << "no folder of Windows helpers";
  SCOPED_TRACE(c.name);
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  const std::string pipe_name =
      "\\\\.\\pipe\\dakro-" + std::to_string(getpid()) + "-" + std::to_string(number);
  std::vector<std::string> writer_args = {pipe_name, c.seconds};
  if (!c.sent.empty()) writer_args.push_back(c.sent);
  if (c.silent_ms != nullptr) writer_args.push_back(c.silent_ms);
  pid_t writer = start_and_hear(dir, with_args(pipe_command, writer_args), "listening");
  if (writer > 0) {
    std::vector<std::string> args = {"a.ok", pipe_name};
    if (!c.tested) args = {pipe_name, "a.ok"};
    EXPECT_EQ(run_dakro(dir, {.args = args}), c.outcome);
  }
  end(writer);
}

// A pipe that its writer closed has come to its end, as a file does.
TEST(HostileTest, ANamedPipeEndsItsInputWhenItsWriterClosesIt) {
  check_named_pipe_case({"the answer, then closed", true, "42", "0", {0, equal_text, "\r\n10"}}, 0);
}

// Nothing yet is no end, and a moment's silence is well within the bound.
TEST(HostileTest, ANamedPipeSilentForAMomentIsWaitedFor) {
  check_named_pipe_case(
      {"silent for a moment, then the answer", true, "42", "1", {0, equal_text, "\r\n10"}, "200"},
      3);
}

TEST(BoundTest, ANamedPipeWhoseWriterFallsSilentIsGivenUpAfterTenSeconds) {
  const NamedPipeCase cases[] = {
      // After ten seconds without a byte the pipe counts as unreadable.
      {"silent, as the tested file", true, "", "60", {255, no_tested_text, "\r\n0"}},
      // Nothing to grade against; the score file was opened already.
      {"silent, as the expected answer", false, "", "60", {252, no_expected_text, ""}},
  };
  for (const NamedPipeCase& c : cases) check_named_pipe_case(c, static_cast<int>(&c - cases) + 1);
}

TEST(HostileTest, TheConsoleIsNeverReadAsAnAnswerFile) {
  // Wine makes a console of the terminal its program starts on; reading
  // con.out would then wait for a key that nobody presses.
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  int controller = -1, terminal = -1;
  ASSERT_EQ(openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  std::vector<std::string> command = dakro_command();
  command.insert(command.end(), {"a.ok", "con.out"});
  pid_t child = spawn({.argv = command,
                       .env = std::vector<std::string>{},
                       .dir = dir.path(),
                       .handles = {terminal, terminal, terminal},
                       .terminal = terminal});
  (void)close(terminal);
  // What Wine draws on the terminal is read away, so that it never fills.
  int status = 0;
  bool ended = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{controller, POLLIN, 0};
    char block[256];
    if (poll(&ready, 1, 10) > 0 && read(controller, block, sizeof block) < 0) usleep(10000);
  }
  if (!ended) end(child);
  (void)close(controller);
  ASSERT_TRUE(ended) << "the run waits for the console";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
  EXPECT_EQ(escaped(read_file(dir / "punctaj.txt").value_or("absent")), escaped("\r\n0"));
}

// Starts `runs` runs at once in a fresh directory without a score file, so
// that they also race to create it, and checks every record.
void run_a_crowd(int runs) {
  ScopedTempDir dir, consoles;
  write_file(dir / "a.ok", "42");
  write_file(dir / "right", "42");
  write_file(dir / "wrong", "43");
  // Each run waits for a byte of its own; the checker gets none of the ends.
  int gate[2];
  ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
  std::vector<StartedRun> started;
  for (int i = 0; i < runs; ++i) {
    Invocation run{.args = {"a.ok", i % 2 == 0 ? "right" : "wrong"},
                   .process = {.start_gate = gate[0]}};
    started.push_back(start_dakro(dir, run, consoles / std::to_string(i)));
  }
  // Every run starts now, and one of them creates the score file.
  std::string go(static_cast<std::size_t>(runs), 'g');
  ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
  (void)close(gate[0]);
  (void)close(gate[1]);
  for (int i = 0; i < runs; ++i) {
    RunOutcome outcome = finish_dakro(dir, started[static_cast<std::size_t>(i)]);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.console, i % 2 == 0 ? equal_text : different_text);
  }
  std::string score = read_file(dir / "punctaj.txt").value_or("");
  EXPECT_EQ(score.size(), static_cast<std::size_t>(runs / 2 * 4 + runs / 2 * 3));
  // Cut into records, every one is whole: CR LF and 10 or 0.
  int full = 0, none = 0;
  std::size_t at = 0;
  while (at < score.size()) {
    if (score.compare(at, 4, "\r\n10") == 0) {
      ++full;
      at += 4;
    } else if (score.compare(at, 3, "\r\n0") == 0) {
      ++none;
      at += 3;
    } else {
      ADD_FAILURE() << "a torn record at byte " << at << ": " << escaped(score.substr(at, 8));
      break;
    }
  }
  EXPECT_EQ(full, runs / 2);
  EXPECT_EQ(none, runs / 2);
}

TEST(HostileTest, RunsStartedAtOnceKeepEveryRecordWhole) {
  // Wine starts slowly and in series; a smaller crowd still overlaps there.
  // The race to create the score file is lost rarely, so it is run often.
  const int runs = testing_windows_program() ? 20 : 200;
  const int crowds = testing_windows_program() ? 2 : 10;
  for (int crowd = 0; crowd < crowds; ++crowd) {
    SCOPED_TRACE("crowd " + std::to_string(crowd));
    run_a_crowd(runs);
    if (HasFailure()) return;
  }
}

}  // namespace
