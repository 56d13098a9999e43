// The programs that give dakro's verdict inside other judges, each run as its
// judge runs it: the same verdict as dakro on every pair of answer files, and
// each judge's own convention of arguments, files, statuses and messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/left_out.h"
#include "support/spawn.h"

namespace {

using dakro_test::end;
using dakro_test::escaped;
using dakro_test::read_file;
using dakro_test::refuse_calls;
using dakro_test::Scoped;
using dakro_test::ScopedTempDir;
using dakro_test::spawn;
using dakro_test::wait_for;
using dakro_test::write_file;

/// Where a program's standard input comes from.
struct Input {
  enum Kind { null_device, path, bytes_in_pipe, bytes_then_silence } kind = null_device;
  /// The file opened (relative to the run's directory), or the bytes that a
  /// pipe sends before it closes (or, with bytes_then_silence, before its
  /// writer falls silent and keeps it open until the run ends).
  std::string text = {};
};

/// What one run showed.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
  bool operator==(const Ran&) const = default;
};

void PrintTo(const Ran& ran, std::ostream* out) {
  *out << "{status " << ran.status << ", out " << escaped(ran.out) << ", err " << escaped(ran.err)
       << "}";
}

// Opens what standard input is to be, without waiting for a FIFO's writer;
// reads then wait as a judge's would.
int open_input(const std::string& dir, const Input& input) {
  std::filesystem::path name =
      input.kind == Input::path ? std::filesystem::path(dir) / input.text : "/dev/null";
  int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A bound on a run's address space: where one is set (0: none), a program
// that held a token in memory would fail its row.
unsigned long memory_limit = 0;
// A bound on the descriptors a run may have open (0: none), so that the
// machine has none left for a file.
unsigned long descriptor_limit = 0;
// A descriptor whose reads fail with EIO (-1: none), so that an answer
// opens and then cannot be read.
long failing_reads = -1;

// Runs `args` from `dir` and collects its status and both outputs. Every run
// has a deadline: a program that hangs fails its row.
Ran run(const std::string& dir, const std::vector<std::string>& args, const Input& input = {}) {
  ScopedTempDir capture;
  std::string out_path = capture / "out", err_path = capture / "err";
  int pipe_ends[2] = {-1, -1};
  bool piped = input.kind == Input::bytes_in_pipe || input.kind == Input::bytes_then_silence;
  if (piped && pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  int in = piped ? pipe_ends[0] : open_input(dir, input);
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = -1;
  if (in >= 0 && out >= 0 && err >= 0) {
    unsigned long limit = memory_limit, descriptors = descriptor_limit;
    long failing = failing_reads;
    pid = spawn({.argv = args, .dir = dir, .handles = {in, out, err}, .prepare = [=] {
                   struct rlimit bound = {limit, limit}, open = {descriptors, descriptors};
                   return (limit == 0 || setrlimit(RLIMIT_AS, &bound) == 0) &&
                          (descriptors == 0 || setrlimit(RLIMIT_NOFILE, &open) == 0) &&
                          (failing < 0 || refuse_calls({SYS_read}, EIO, failing));
                 }});
  }
  for (int fd : {in, out, err})
    if (fd >= 0) close(fd);
  if (pid < 0) {
    if (piped) close(pipe_ends[1]);
    ADD_FAILURE() << args[0] << " could not be started";
    return {};
  }
  pid_t writer = -1;
  if (piped) {
    // A child of its own writes: the program may stop reading once its
    // verdict is known, which breaks the writer's pipe, not the suite's.
    writer = spawn({.body = [&] {
      for (std::size_t done = 0; done < input.text.size();) {
        ssize_t went = write(pipe_ends[1], input.text.data() + done, input.text.size() - done);
        if (went <= 0) return 1;
        done += static_cast<std::size_t>(went);
      }
      return 0;
    }});
    if (input.kind == Input::bytes_in_pipe) close(pipe_ends[1]);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      end(pid);
      end(writer);
      if (input.kind == Input::bytes_then_silence) close(pipe_ends[1]);
      ADD_FAILURE() << args[0] << " did not end in time";
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (input.kind == Input::bytes_then_silence) close(pipe_ends[1]);
  (void)wait_for(writer);
  Ran ran;
  ran.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  ran.out = read_file(out_path).value_or("");
  ran.err = read_file(err_path).value_or("");
  return ran;
}

// The programs of this build, or those that DAKRO_PROGRAM and
// DAKRO_TESTLIB_PROGRAM, DAKRO_VALIDATOR_PROGRAM and DAKRO_CMS_PROGRAM name
// (the same programs over the C library, or the Windows testlib-style checker,
// which DAKRO_TESTLIB_EMULATOR then runs).
std::string program(const char* variable, const char* built) {
  const char* named = std::getenv(variable);
  return named != nullptr ? named : built;
}

const std::string dakro = program("DAKRO_PROGRAM", DAKRO_BUILT_PROGRAM);
const std::string validator = program("DAKRO_VALIDATOR_PROGRAM", DAKRO_VALIDATOR);
const std::string cms = program("DAKRO_CMS_PROGRAM", DAKRO_CMS);
const char* const testlib_emulator = std::getenv("DAKRO_TESTLIB_EMULATOR");

// The words that start the testlib-style checker with `args`.
std::vector<std::string> testlib(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (testlib_emulator != nullptr) words.push_back(testlib_emulator);
  words.push_back(program("DAKRO_TESTLIB_PROGRAM", DAKRO_TESTLIB));
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

/// What a judge made of a run.
enum class Verdict { accepted, rejected, not_checked };

std::ostream& operator<<(std::ostream& out, Verdict verdict) {
  const char* names[] = {"accepted", "rejected", "not checked"};
  return out << names[static_cast<int>(verdict)];
}

// dakro: 0 and 255 are scored runs, 10 points on "10 puncte".
Verdict dakro_verdict(const Ran& ran) {
  if (ran.status == 0 && ran.out == "\r\n10 puncte") return Verdict::accepted;
  return ran.status == 0 || ran.status == 255 ? Verdict::rejected : Verdict::not_checked;
}

// A testlib-style judge: ok 0; wrong answer 1 and presentation error 2 both
// reject; fail 3 (and anything else) is the checker's failure.
Verdict testlib_verdict(const Ran& ran) {
  if (ran.status == 0) return Verdict::accepted;
  return ran.status == 1 || ran.status == 2 ? Verdict::rejected : Verdict::not_checked;
}

Verdict validator_verdict(const Ran& ran) {
  if (ran.status == 42) return Verdict::accepted;
  return ran.status == 43 ? Verdict::rejected : Verdict::not_checked;
}

// CMS: exit 0 with the outcome as the first line of standard output; the
// contestant's stock message on the first line of standard error, and one
// line more for the administrators.
Verdict cms_verdict(const Ran& ran) {
  if (ran.status != 0) return Verdict::not_checked;
  const std::string admin = "ADMIN_MESSAGE: ";
  auto told = [&](const std::string& stock) {
    return ran.err.compare(0, stock.size() + admin.size(), stock + admin) == 0 &&
           ran.err.find('\n', stock.size()) == ran.err.size() - 1;
  };
  if (ran.out == "1.0\n" && told("translate:success\n")) return Verdict::accepted;
  if (ran.out == "0.0\n" && told("translate:wrong\n")) return Verdict::rejected;
  return Verdict::not_checked;
}

/// The runs of one pair in `dir`: the answer a.ok, the output `output`, each
/// program called as its judge calls it. The validator gets the output on
/// standard input, from the file (unless `validator_waits`: it would only
/// wait out its bound) and, when `also_piped` holds the output's bytes, from
/// a pipe.
struct Runs {
  Ran dakro, testlib;
  std::optional<Ran> validator;
  Ran validator_piped, cms;
  std::optional<std::string> judgemessage, judgemessage_piped;
};

Runs run_all(const ScopedTempDir& dir, const std::string& output,
             const std::optional<std::string>& also_piped = std::nullopt,
             bool validator_waits = false) {
  Runs runs;
  std::filesystem::create_directory(dir / "feedback");
  std::filesystem::remove(dir / "feedback/judgemessage.txt");
  runs.dakro = run(dir.path(), {dakro, "a.ok", output});
  std::filesystem::remove(dir / "punctaj.txt");
  runs.testlib = run(dir.path(), testlib({"in", output, "a.ok"}));
  if (!validator_waits) {
    runs.validator = run(dir.path(), {validator, "in", "a.ok", "feedback/"}, {Input::path, output});
    runs.judgemessage = read_file(dir / "feedback/judgemessage.txt");
  }
  if (also_piped) {
    std::filesystem::remove(dir / "feedback/judgemessage.txt");
    runs.validator_piped = run(dir.path(), {validator, "in", "a.ok", "feedback/"},
                               {Input::bytes_in_pipe, *also_piped});
    runs.judgemessage_piped = read_file(dir / "feedback/judgemessage.txt");
  }
  runs.cms = run(dir.path(), {cms, "in", "a.ok", output});
  return runs;
}

// Every program's verdict is dakro's, and dakro's is `expected`; the
// validator's is `validator_expected` where that is given.
void expect_agreement(const Runs& runs, Verdict expected, bool piped,
                      std::optional<Verdict> validator_expected = std::nullopt) {
  Verdict verdict = dakro_verdict(runs.dakro);
  EXPECT_EQ(verdict, expected) << ::testing::PrintToString(runs.dakro);
  EXPECT_EQ(testlib_verdict(runs.testlib), verdict) << ::testing::PrintToString(runs.testlib);
  if (runs.validator) {
    EXPECT_EQ(validator_verdict(*runs.validator), validator_expected.value_or(verdict))
        << ::testing::PrintToString(*runs.validator);
  }
  if (piped) {
    EXPECT_EQ(validator_verdict(runs.validator_piped), verdict)
        << ::testing::PrintToString(runs.validator_piped);
  }
  EXPECT_EQ(cms_verdict(runs.cms), verdict) << ::testing::PrintToString(runs.cms);
}

TEST(JudgesTest, EveryJudgeGivesDakrosVerdictAndTellsWhere) {
  const std::string long_run(600, 'x');
  const std::string longer_run(3u << 20, '7');
  struct Case {
    const char* name;
    std::string answer;
    std::string output;
    Verdict verdict;
    // The jury's message of the testlib-style checker and the validator.
    std::string message;
  } cases[] = {
      {"equal tokens", "42\n", "42", Verdict::accepted, "the first tokens are equal (length 2)"},
      // Blanks before the token, and what follows it, do not count.
      {"blanks before, more after", "42", "\n\t 42 junk", Verdict::accepted,
       "the first tokens are equal (length 2)"},
      {"the last byte differs", "42", "43", Verdict::rejected,
       "the first tokens differ at byte 2: expected '2', found '3'"},
      {"the output's token is longer", "42", "421", Verdict::rejected,
       "the first tokens differ at byte 3: expected the end of the token, found '1'"},
      {"the output's token is shorter", "421", "42\n1", Verdict::rejected,
       "the first tokens differ at byte 3: expected '1', found the end of the token"},
      {"case counts", "Da", "DA", Verdict::rejected,
       "the first tokens differ at byte 2: expected 'a', found 'A'"},
      // The judges' own comparators would keep a CR inside a token.
      {"a CR inside the token is dropped", "4\r2", "42\r\n", Verdict::accepted,
       "the first tokens are equal (length 2)"},
      {"Ctrl-Z ends the output", "42",
       "4\x1a"
       "2",
       Verdict::rejected,
       "the first tokens differ at byte 2: expected '2', found the end of the token"},
      {"NUL ends a token", std::string("42\0 7", 5), "42", Verdict::accepted,
       "the first tokens are equal (length 2)"},
      {"an empty output", "42", "", Verdict::rejected, "no token in the output"},
      {"an output of blanks and CRs", "42", " \r\n\r", Verdict::rejected, "no token in the output"},
      {"an output that starts with Ctrl-Z", "42",
       "\x1a"
       "42",
       Verdict::rejected, "no token in the output"},
      {"an output that starts with NUL", "42",
       std::string("\0"
                   "42",
                   3),
       Verdict::rejected, "no token in the output"},
      {"neither holds a token", "", " \n", Verdict::accepted, "neither file holds a token"},
      {"an empty answer against a token", "\n", "42", Verdict::rejected,
       "the first tokens differ at byte 1: expected the end of the token, found '4'"},
      // A contestant's bytes are never written as they are.
      {"high bytes", "\xff", "\xfe", Verdict::rejected,
       "the first tokens differ at byte 1: expected \\xff, found \\xfe"},
      {"control bytes", "4\x01", "4\x02", Verdict::rejected,
       "the first tokens differ at byte 2: expected \\x01, found \\x02"},
      {"a quote and a backslash", "a'", "a\\", Verdict::rejected,
       "the first tokens differ at byte 2: expected \\x27, found \\x5c"},
      // DEL is a control byte too: a judge may refuse a message with one.
      {"DEL", "4\x7f", "4~", Verdict::rejected,
       "the first tokens differ at byte 2: expected \\x7f, found '~'"},
      {"the place past the first block", long_run + "1", long_run + "2", Verdict::rejected,
       "the first tokens differ at byte 601: expected '1', found '2'"},
      {"long equal tokens", long_run, long_run, Verdict::accepted,
       "the first tokens are equal (length 600)"},
      // The message stays one short line however long the tokens are.
      {"a place megabytes into the token", longer_run + "1", longer_run + "2", Verdict::rejected,
       "the first tokens differ at byte 3145729: expected '1', found '2'"},
      {"the second token does not count", "42 7", "42 8", Verdict::accepted,
       "the first tokens are equal (length 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "1 2\n");
    write_file(dir / "a.ok", c.answer);
    write_file(dir / "a.out", c.output);
    Runs runs = run_all(dir, "a.out", c.output);
    expect_agreement(runs, c.verdict, true);
    std::string prefix = c.verdict == Verdict::accepted ? "ok " : "wrong answer ";
    EXPECT_EQ(runs.testlib,
              (Ran{c.verdict == Verdict::accepted ? 0 : 1, "", prefix + c.message + "\n"}));
    int status = c.verdict == Verdict::accepted ? 42 : 43;
    EXPECT_EQ(runs.validator, (Ran{status, "", ""}));
    EXPECT_EQ(runs.judgemessage, c.message + "\n");
    EXPECT_EQ(runs.validator_piped, (Ran{status, "", ""}));
    EXPECT_EQ(runs.judgemessage_piped, c.message + "\n");
    // The contestant gets the stock message, the administrators the jury's.
    EXPECT_EQ(runs.cms,
              (Ran{0, c.verdict == Verdict::accepted ? "1.0\n" : "0.0\n",
                   (c.verdict == Verdict::accepted ? "translate:success\n" : "translate:wrong\n") +
                       std::string("ADMIN_MESSAGE: ") + c.message + "\n"}));
  }
}

// The fuzzer's seed corpus: two little-endian bytes giving the length of the
// answer, the answer, then the output.
TEST(JudgesTest, TheFuzzCorpusGetsDakrosVerdictEverywhere) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DAKRO_FUZZ_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::string bytes = read_file(entry.path()).value_or("");
    ASSERT_GE(bytes.size(), 2u);
    std::size_t length = static_cast<unsigned char>(bytes[0]) |
                         static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
    ASSERT_LE(length, bytes.size() - 2);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", bytes.substr(2, length));
    write_file(dir / "a.out", bytes.substr(2 + length));
    Runs runs = run_all(dir, "a.out", bytes.substr(2 + length));
    Verdict verdict = dakro_verdict(runs.dakro);
    EXPECT_NE(verdict, Verdict::not_checked);
    expect_agreement(runs, verdict, true);
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

// Tokens far longer than a bound on each program's address space: each is
// read a block at a time, as dakro reads it.
TEST(JudgesTest, TokensLongerThanTheMemoryBound) {
  const std::string token(24u << 20, '7');
  struct Case {
    const char* name;
    std::string output;
    Verdict verdict;
  } cases[] = {
      {"equal", token, Verdict::accepted},
      {"the last byte differs", token.substr(1) + "8", Verdict::rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", token);
    write_file(dir / "a.out", c.output);
    memory_limit = 16ul << 20;
    Runs runs = run_all(dir, "a.out");
    memory_limit = 0;
    expect_agreement(runs, c.verdict, false);
  }
}

// What a contestant's program, or a careless grader, may make of the output
// file, and answers that cannot be read: every program refuses what dakro
// refuses, with dakro's verdict.
TEST(JudgesTest, HostileFilesGetDakrosVerdictEverywhere) {
  int controller = -1, terminal_fd = -1;
  ASSERT_EQ(openpty(&controller, &terminal_fd, nullptr, nullptr, nullptr), 0);
  std::string terminal_name = ttyname(terminal_fd);
  struct Case {
    const char* name;
    // Makes the files of the run; returns the output's name.
    std::string (*make)(const ScopedTempDir& dir, const std::string& terminal);
    Verdict verdict;
    // Links, FIFOs and devices of Linux, which a Windows program cannot have.
    bool linux_only = false;
    // On the validator's standard input it would only wait out the bound of
    // a silent pipe: its run is BoundTest's.
    bool validator_waits = false;
    // The validator's verdict, where it differs: what stands on its standard
    // input is the judge's to give, and only a named file can be made to be
    // the answer by a contestant.
    std::optional<Verdict> validator = std::nullopt;
  } cases[] = {
      {"the answer named twice",
       [](const ScopedTempDir&, const std::string&) { return std::string("a.ok"); },
       Verdict::rejected, false, false, Verdict::accepted},
      {"a hard link to the answer",
       [](const ScopedTempDir& dir, const std::string&) {
         (void)link((dir / "a.ok").c_str(), (dir / "a.out").c_str());
         return std::string("a.out");
       },
       Verdict::rejected, false, false, Verdict::accepted},
      {"a symbolic link to the answer",
       [](const ScopedTempDir& dir, const std::string&) {
         (void)symlink("a.ok", (dir / "a.out").c_str());
         return std::string("a.out");
       },
       Verdict::rejected, true, false, Verdict::accepted},
      // The descriptor of the answer in a program that opened it first.
      {"a link to the program's own descriptor of the answer",
       [](const ScopedTempDir& dir, const std::string&) {
         (void)symlink("/proc/self/fd/3", (dir / "a.out").c_str());
         return std::string("a.out");
       },
       Verdict::rejected, true},
      {"a directory",
       [](const ScopedTempDir& dir, const std::string&) {
         std::filesystem::create_directory(dir / "a.out");
         return std::string("a.out");
       },
       Verdict::rejected},
      // No writer ever comes: it reads as an empty file, at once.
      {"a FIFO without a writer",
       [](const ScopedTempDir& dir, const std::string&) {
         (void)mkfifo((dir / "a.out").c_str(), 0644);
         return std::string("a.out");
       },
       Verdict::rejected, true, true},
      {"a terminal", [](const ScopedTempDir&, const std::string& terminal) { return terminal; },
       Verdict::rejected, true},
      {"the null device",
       [](const ScopedTempDir&, const std::string&) { return std::string("/dev/null"); },
       Verdict::rejected, true},
      // Endless, and settled at its first byte.
      {"a source of zeros",
       [](const ScopedTempDir&, const std::string&) { return std::string("/dev/zero"); },
       Verdict::rejected, true},
      // Each program's own memory from its first page: the first read fails.
      {"an output whose read fails",
       [](const ScopedTempDir&, const std::string&) { return std::string("/proc/self/mem"); },
       Verdict::rejected, true},
      {"an answer that is a directory",
       [](const ScopedTempDir& dir, const std::string&) {
         std::filesystem::remove(dir / "a.ok");
         std::filesystem::create_directory(dir / "a.ok");
         write_file(dir / "a.out", "42");
         return std::string("a.out");
       },
       Verdict::not_checked},
      {"a missing answer",
       [](const ScopedTempDir& dir, const std::string&) {
         std::filesystem::remove(dir / "a.ok");
         write_file(dir / "a.out", "42");
         return std::string("a.out");
       },
       Verdict::not_checked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.linux_only && testlib_emulator != nullptr) {
      std::cout << "not run under Wine: " << c.name << ": a file only Linux can have\n";
      continue;
    }
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", "42");
    std::string output = c.make(dir, terminal_name);
    expect_agreement(run_all(dir, output, std::nullopt, c.validator_waits), c.verdict, false,
                     c.validator);
  }
  close(controller);
  close(terminal_fd);
}

// A failure of the machine, or an answer that cannot be read, is never the
// contestant's: each program says it cannot judge, as dakro ends with 253
// or 252, and scores nothing.
TEST(JudgesTest, WhatTheMachineOrTheJuryCannotDoIsNeverTheContestants) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Descriptors the run may have: the standard ones and one for the answer
    // leave none for the output.
    unsigned long descriptors;
    Ran ran;
    // A descriptor whose reads fail: the answer's, the first file opened.
    long failing_reads = -1;
  } cases[] = {
      {"testlib: no descriptor for the output",
       testlib({"in", "a.out", "a.ok"}),
       4,
       {3, "", "FAIL the machine could not open the output\n"}},
      {"CMS: no descriptor for the user output",
       {cms, "in", "a.ok", "a.out"},
       4,
       {1, "", "dakro-cms: the machine could not open the user output\n"}},
      // The answer opens, and its first read fails.
      {"testlib: an answer whose read fails",
       testlib({"in", "a.out", "a.ok"}),
       0,
       {3, "", "FAIL the expected answer cannot be read\n"},
       3},
      {"CMS: an answer whose read fails",
       {cms, "in", "a.ok", "a.out"},
       0,
       {1, "", "dakro-cms: the expected answer cannot be read\n"},
       3},
      {"validator: an answer whose read fails",
       {validator, "in", "a.ok", "feedback/"},
       0,
       {1, "", "dakro-validator: cannot read the answer file a.ok\n"},
       3},
      // An answer that is no file to read (the kernel makes it up as it is
      // read) is refused at its open.
      {"testlib: an answer that cannot be read",
       testlib({"in", "a.out", "/proc/self/mem"}),
       0,
       {3, "", "FAIL the expected answer cannot be read\n"}},
      {"CMS: an answer that cannot be read",
       {cms, "in", "/proc/self/mem", "a.out"},
       0,
       {1, "", "dakro-cms: the expected answer cannot be read\n"}},
      {"validator: an answer that cannot be read",
       {validator, "in", "/proc/self/mem", "feedback/"},
       0,
       {1, "", "dakro-validator: cannot read the answer file /proc/self/mem\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    std::filesystem::create_directory(dir / "feedback");
    descriptor_limit = c.descriptors;
    failing_reads = c.failing_reads;
    Ran ran = run(dir.path(), c.args, {Input::path, "a.out"});
    descriptor_limit = 0;
    failing_reads = -1;
    EXPECT_EQ(ran, c.ran);
  }
}

// An output whose writer sends the answer's token and then nothing, keeping
// it open: whether the token goes on is never told, so after ten seconds the
// output counts as one that cannot be read, for every program as for dakro.
TEST(BoundTest, AnOutputWhoseWriterFallsSilentIsGivenUpAfterTenSeconds) {
  ScopedTempDir dir;
  write_file(dir / "in", "");
  write_file(dir / "a.ok", "42");
  std::filesystem::create_directory(dir / "feedback");
  ASSERT_EQ(mkfifo((dir / "a.out").c_str(), 0644), 0);
  // The test is the FIFO's writer, so it never ends while the runs read it.
  int writer = open((dir / "a.out").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "42", 2), 2);
  // A FIFO that no writer ever opens, on the validator's standard input: a
  // read that waits for its first byte is not told that none will come.
  std::filesystem::create_directory(dir / "unwritten");
  ASSERT_EQ(mkfifo((dir / "b.out").c_str(), 0644), 0);
  auto started = std::chrono::steady_clock::now();
  // At once, so that the waits overlap.
  auto in_background = [&](std::vector<std::string> args, Input input = {}) {
    return std::async(std::launch::async,
                      [&dir, args, input] { return run(dir.path(), args, input); });
  };
  auto dakro_run = in_background({dakro, "a.ok", "a.out"});
  auto testlib_run = in_background(testlib({"in", "a.out", "a.ok"}));
  auto validator_run =
      in_background({validator, "in", "a.ok", "feedback/"}, {Input::bytes_then_silence, "42"});
  auto cms_run = in_background({cms, "in", "a.ok", "a.out"});
  auto unwritten_run =
      in_background({validator, "in", "a.ok", "unwritten/"}, {Input::path, "b.out"});
  Runs runs;
  runs.dakro = dakro_run.get();
  runs.testlib = testlib_run.get();
  runs.validator = validator_run.get();
  runs.cms = cms_run.get();
  Ran unwritten = unwritten_run.get();
  close(writer);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
  expect_agreement(runs, Verdict::rejected, false);
  EXPECT_EQ(runs.testlib, (Ran{2, "", "wrong output format the output cannot be read\n"}));
  EXPECT_EQ(read_file(dir / "feedback/judgemessage.txt"), "the output cannot be read\n");
  EXPECT_EQ(unwritten, (Ran{43, "", ""}));
  EXPECT_EQ(read_file(dir / "unwritten/judgemessage.txt"), "the output cannot be read\n");
}

// A testlib-style checker: its arguments, the missing files, the result file
// bare and in XML.
TEST(JudgesTest, TestlibConvention) {
  const std::string usage =
      "FAIL Program must be run with the following arguments: "
      "<input-file> <output-file> <answer-file> [<report-file> [<-appes>]]\n";
  const std::string see_file = "See file to check exit message\n";
  const std::string xml_head =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><result outcome = ";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output;  // the bytes of a.out; none when empty
    Ran ran;
    std::optional<std::string> result = std::nullopt;
    std::string answer = "42";
  } cases[] = {
      {"two arguments", {"in", "a.out"}, "42", {3, "", usage}},
      {"six arguments", {"in", "a.out", "a.ok", "r", "-appes", "x"}, "42", {3, "", usage}},
      {"a fifth argument that is not -appes",
       {"in", "a.out", "a.ok", "r", "-x"},
       "42",
       {3, "", usage}},
      // Its options of test set and group are passed over wherever they stand.
      {"test set and group",
       {"--testset", "a", "in", "a.out", "--group", "g", "a.ok"},
       "42",
       {0, "", "ok the first tokens are equal (length 2)\n"}},
      // The input is not needed for the verdict.
      {"a missing input",
       {"none", "a.out", "a.ok"},
       "42",
       {0, "", "ok the first tokens are equal (length 2)\n"}},
      {"a missing output",
       {"in", "none", "a.ok"},
       "",
       {2, "", "wrong output format the output cannot be read\n"}},
      {"a missing answer",
       {"in", "a.out", "none"},
       "42",
       {3, "", "FAIL the expected answer cannot be read\n"}},
      // The answer is the jury's: without it nothing can be judged.
      {"both missing",
       {"in", "none", "none2"},
       "",
       {3, "", "FAIL the expected answer cannot be read\n"}},
      // The message alone, as a testlib-style invoker reads it; standard
      // error as testlib writes it then.
      {"a bare result file",
       {"in", "a.out", "a.ok", "r.txt"},
       "43",
       {1, "", "\n" + see_file},
       "the first tokens differ at byte 2: expected '2', found '3'"},
      {"a bare result file of a presentation error",
       {"in", "none", "a.ok", "r.txt"},
       "",
       {2, "", "\n" + see_file},
       "the output cannot be read"},
      {"a bare result file of a failure",
       {"in", "a.out", "none", "r.txt"},
       "42",
       {3, "", "\n" + see_file},
       "the expected answer cannot be read"},
      {"an XML result, accepted",
       {"in", "a.out", "a.ok", "r.xml", "-appes"},
       "42",
       {0, "", see_file},
       xml_head + "\"accepted\">the first tokens are equal (length 2)</result>\n"},
      // XML's own bytes in the message are written as entities.
      {"an XML result with < and >",
       {"in", "a.out", "a.ok", "r.xml", "-APPES"},
       "4<",
       {1, "", see_file},
       xml_head + "\"wrong-answer\">the first tokens differ at byte 2: expected '&gt;', found "
                  "'&lt;'</result>\n",
       "4>"},
      {"an XML result with & and a double quote",
       {"in", "a.out", "a.ok", "r.xml", "-appes"},
       "4\"",
       {1, "", see_file},
       xml_head + "\"wrong-answer\">the first tokens differ at byte 2: expected '&amp;', found "
                  "'&quot;'</result>\n",
       "4&"},
      {"an XML presentation error",
       {"in", "none", "a.ok", "r.xml", "-appes"},
       "",
       {2, "", see_file},
       xml_head + "\"presentation-error\">the output cannot be read</result>\n"},
      {"an XML failure",
       {"in", "a.out", "none", "r.xml", "-appes"},
       "42",
       {3, "", see_file},
       xml_head + "\"fail\">the expected answer cannot be read</result>\n"},
      // A longer report of an earlier run leaves nothing behind.
      {"a result file that is there",
       {"in", "a.out", "a.ok", "old.txt"},
       "42",
       {0, "", "\n" + see_file},
       "the first tokens are equal (length 2)"},
      {"a result file that cannot be written",
       {"in", "a.out", "a.ok", "no/r.txt"},
       "42",
       {3, "", "FAIL cannot write the result file\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", c.answer);
    write_file(dir / "old.txt", std::string(200, 'o'));
    if (!c.output.empty()) write_file(dir / "a.out", c.output);
    EXPECT_EQ(run(dir.path(), testlib(c.args)), c.ran);
    if (c.result) {
      EXPECT_EQ(read_file(dir / c.args[3]), c.result);
    }
  }
}

// An output validator: its arguments, the feedback folder, the team's output
// on standard input.
TEST(JudgesTest, ValidatorConvention) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Input input;
    Ran ran;
    // judgemessage.txt in the folder feedback, when the run should write it.
    std::optional<std::string> judgemessage;
  } cases[] = {
      {"two arguments",
       {"in", "a.ok"},
       {Input::path, "a.out"},
       {1, "",
        "dakro-validator: usage: dakro-validator input_file answer_file feedback_dir "
        "[case_sensitive] [space_change_sensitive] < team_output\n"},
       std::nullopt},
      // A flag meant for another validator would be silently wrong here.
      {"arguments it does not know",
       {"in", "a.ok", "feedback/", "case_sensitive", "x"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: unknown arguments: x\n"},
       std::nullopt},
      // A flag of the format's default validator, which no judge's tool adds.
      {"one argument it does not know",
       {"in", "a.ok", "feedback/", "float_tolerance"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: unknown arguments: float_tolerance\n"},
       std::nullopt},
      {"a value of an argument it does not know",
       {"in", "a.ok", "feedback/", "float_tolerance", "1e-6", "space_change_sensitive"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: unknown arguments: float_tolerance 1e-6\n"},
       std::nullopt},
      // The judges' tools check that the answer itself is accepted, as
      // verifyproblem does, and bt validate with its two flags.
      {"the answer itself on standard input",
       {"in", "a.ok", "feedback/"},
       {Input::path, "a.ok"},
       {42, "", ""},
       "the first tokens are equal (length 2)\n"},
      {"the flags of the judges' tools",
       {"in", "a.ok", "feedback/", "case_sensitive", "space_change_sensitive"},
       {Input::path, "a.ok"},
       {42, "", ""},
       "the first tokens are equal (length 2)\n"},
      // Each flag alone, and the verdicts they do not change: case counts.
      {"case_sensitive",
       {"in", "a.ok", "feedback/", "case_sensitive"},
       {Input::path, "c.out"},
       {43, "", ""},
       "the first tokens differ at byte 1: expected '4', found 'x'\n"},
      {"space_change_sensitive",
       {"in", "a.ok", "feedback/", "space_change_sensitive"},
       {Input::path, "d.out"},
       {42, "", ""},
       "the first tokens are equal (length 2)\n"},
      {"a missing answer",
       {"in", "none", "feedback/"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: cannot read the answer file none\n"},
       std::nullopt},
      {"a missing feedback folder",
       {"in", "a.ok", "gone/"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: cannot write the feedback file gone/judgemessage.txt\n"},
       std::nullopt},
      {"a feedback folder that is a file",
       {"in", "a.ok", "a.out/"},
       {Input::path, "a.out"},
       {1, "", "dakro-validator: cannot write the feedback file a.out/judgemessage.txt\n"},
       std::nullopt},
      {"a feedback folder named without its separator",
       {"in", "a.ok", "feedback"},
       {Input::path, "a.out"},
       {42, "", ""},
       "the first tokens are equal (length 2)\n"},
      {"no output at all",
       {"in", "a.ok", "feedback/"},
       {},
       {43, "", ""},
       "no token in the output\n"},
      {"an output that is a directory",
       {"in", "a.ok", "feedback/"},
       {Input::path, "feedback"},
       {43, "", ""},
       "the output cannot be read\n"},
      // What an earlier run left in the folder goes.
      {"a judgemessage.txt that is there",
       {"in", "a.ok", "feedback/"},
       {Input::path, "b.out"},
       {43, "", ""},
       "the first tokens differ at byte 1: expected '4', found '7'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    write_file(dir / "b.out", "7");
    write_file(dir / "c.out", "x42");
    write_file(dir / "d.out", "\n\n  42  \r\n 7");
    std::filesystem::create_directory(dir / "feedback");
    write_file(dir / "feedback/judgemessage.txt", std::string(200, 'o'));
    std::vector<std::string> args = {validator};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(dir.path(), args, c.input), c.ran);
    if (c.judgemessage) {
      EXPECT_EQ(read_file(dir / "feedback/judgemessage.txt"), c.judgemessage);
    }
  }
}

// A CMS checker: a failure of evaluation is a status other than 0 with the
// reason on standard error, never an outcome.
TEST(JudgesTest, CmsConvention) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Ran ran;
  } cases[] = {
      {"two arguments",
       {"in", "a.ok"},
       {1, "", "dakro-cms: usage: dakro-cms input correct_output user_output\n"}},
      {"four arguments",
       {"in", "a.ok", "a.out", "x"},
       {1, "", "dakro-cms: usage: dakro-cms input correct_output user_output\n"}},
      {"a missing correct output",
       {"in", "none", "a.out"},
       {1, "", "dakro-cms: the expected answer cannot be read\n"}},
      // CMS itself scores a missing user output; should it run the checker
      // anyway, the output scores 0.
      {"a missing user output",
       {"in", "a.ok", "none"},
       {0, "0.0\n", "translate:wrong\nADMIN_MESSAGE: the output cannot be read\n"}},
      {"equal",
       {"in", "a.ok", "a.out"},
       {0, "1.0\n", "translate:success\nADMIN_MESSAGE: the first tokens are equal (length 2)\n"}},
      // A contestant's output still never reaches the contestant.
      {"different",
       {"in", "a.ok", "b.out"},
       {0, "0.0\n",
        "translate:wrong\nADMIN_MESSAGE: the first tokens differ at byte 1: expected '4', found "
        "'7'\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    write_file(dir / "in", "");
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    write_file(dir / "b.out", "7");
    std::vector<std::string> args = {cms};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(dir.path(), args), c.ran);
  }
}

}  // namespace

// The tests that only the Linux programs can have, left out of the suite
// that runs the Windows testlib-style checker under Wine beside them.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool linux_programs = testlib_emulator == nullptr;
#if defined(__SANITIZE_ADDRESS__)
  bool sanitized = true;
#else
  bool sanitized = false;
#endif
  // The other programs are the Linux ones in every suite: run with the
  // Windows checker, their rows would only be run twice.
  const char* linux_rows = "the Windows program is the testlib-style checker alone";
  dakro_test::leave_out_tests_not_here({
      {"JudgesTest.TokensLongerThanTheMemoryBound", linux_programs && !sanitized,
       "no bound on the address space fits Wine or the sanitizers' shadow memory"},
      {"BoundTest.AnOutputWhoseWriterFallsSilentIsGivenUpAfterTenSeconds", linux_programs,
       "needs FIFOs of the native system"},
      {"JudgesTest.ValidatorConvention", linux_programs, linux_rows},
      {"JudgesTest.WhatTheMachineOrTheJuryCannotDoIsNeverTheContestants",
       linux_programs && !sanitized,
       "descriptor limits and /proc fit neither Wine nor the sanitizers' run-time"},
      {"JudgesTest.CmsConvention", linux_programs, linux_rows},
  });
  return RUN_ALL_TESTS();
}
