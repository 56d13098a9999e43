// The checker under the machine's own failures: closed standard handles, a
// descriptor limit, no /dev, system calls refused by a policy, a umask that
// takes the owner's write access. Both Linux programs (without and over the
// C library) must behave alike, and no failure of the machine may cost a
// contestant a score.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_outcome.h"
#include "support/spawn.h"

namespace {

using dakro_test::CopiesForEveryone;
using dakro_test::end;
using dakro_test::escaped;
using dakro_test::hide_devices;
using dakro_test::hide_proc;
using dakro_test::kept;
using dakro_test::null_device;
using dakro_test::read_file;
using dakro_test::refuse_calls;
using dakro_test::RunOutcome;
using dakro_test::ScopedTempDir;
using dakro_test::spawn;
using dakro_test::wait_for;
using dakro_test::write_file;

// The two Linux programs of this build, copied where every user may run
// them: some rows run them as nobody, who may not enter the build tree.
const CopiesForEveryone copies;
const std::string copied[] = {copies.copy(DAKRO_BUILT_PROGRAM), copies.copy(DAKRO_OVER_C_LIBRARY)};
const char* const programs[] = {copied[0].c_str(), copied[1].c_str()};

struct Conditions {
  /// Standard handles closed when the checker starts: bit n for handle n.
  unsigned closed = 0;
  /// RLIMIT_NOFILE, or -1 for none.
  long descriptor_limit = -1;
  /// /dev covered by an empty file system, so there is no null device.
  bool without_devices = false;
  /// /proc covered by an empty file system, so the checker cannot list its
  /// own descriptors by their names.
  bool without_proc = false;
  /// A file (a path) that the checker is handed open for reading on
  /// descriptor 9, as a grader hands over a FIFO; empty for none.
  std::string handed = {};
  /// System calls that a seccomp filter refuses with `refused_error`; an error
  /// of 0 makes them answer 0 at once without doing anything.
  std::vector<long> refused_calls = {};
  int refused_error = EPERM;
  /// Where not -1, the calls are refused only when their first argument is
  /// this descriptor.
  long refused_descriptor = -1;
  /// The umask of the run, or -1 to keep the test's.
  int umask = -1;
  /// Run as the user and group nobody (65534), without privileges, when the
  /// test runs as the superuser; the directory must let them write.
  bool unprivileged = false;
  /// The program's addresses as its file asks, without randomisation.
  bool fixed_addresses = false;
};

constexpr uid_t nobody = 65534;

// Where a handed file is put, as a shell puts `<(...)` above the standard
// handles.
constexpr int handed_descriptor = 9;

// Leaves the superuser's privileges for those of the user and group nobody.
// The calls are the kernel's own, which change only the calling process: a
// child that shares the harness's memory must not ask the C library, which
// would make every thread of the harness change with it.
bool become_nobody() {
  return syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setgid, nobody) == 0 &&
         syscall(SYS_setuid, nobody) == 0;
}

// Empty when a run as nobody (Conditions::unprivileged) can start `program`;
// else what to change.
std::string why_nobody_cannot_run(const char* program) {
  if (geteuid() != 0) return "";
  int status = wait_for(
      spawn({.body = [program] { return become_nobody() && access(program, X_OK) == 0 ? 0 : 1; }}));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return std::string("nobody cannot run ") + program +
         ": TMPDIR must name a folder that every user may enter";
}

// Runs `program` with `args` in `dir` as `run` says, standard output and
// error on a console file when they are open, under a deadline of twenty
// seconds.
RunOutcome run_checker(const char* program, const ScopedTempDir& dir,
                       const std::vector<std::string>& args, const Conditions& run) {
  std::string console = dir / "console";
  int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out == -1) {
    ADD_FAILURE() << "no console file";
    return {};
  }
  // Without /dev there is no null device for standard input either.
  std::array<int, 3> handles = {run.without_devices ? out : null_device, out, out};
  for (std::size_t fd = 0; fd < handles.size(); ++fd)
    if ((run.closed >> fd & 1) != 0) handles[fd] = dakro_test::closed;
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t child = spawn({.argv = argv,
                       .env = std::vector<std::string>{},
                       .dir = dir.path(),
                       .handles = handles,
                       .prepare =
                           [&run] {
                             if (run.without_devices && !hide_devices()) return false;
                             if (run.without_proc && !hide_proc()) return false;
                             if (!run.handed.empty()) {
                               int fd = open(run.handed.c_str(), O_RDONLY | O_NONBLOCK);
                               if (fd == -1 || dup2(fd, handed_descriptor) != handed_descriptor)
                                 return false;
                               if (fd != handed_descriptor) (void)close(fd);
                             }
                             if (run.umask >= 0) (void)umask(static_cast<mode_t>(run.umask));
                             if (run.fixed_addresses && personality(ADDR_NO_RANDOMIZE) == -1)
                               return false;
                             if (run.unprivileged && geteuid() == 0 && !become_nobody())
                               return false;
                             if (run.descriptor_limit >= 0) {
                               rlimit limit{static_cast<rlim_t>(run.descriptor_limit),
                                            static_cast<rlim_t>(run.descriptor_limit)};
                               if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
                             }
                             alarm(20);
                             // Last: the policy may refuse what the steps above call.
                             return run.refused_calls.empty() ||
                                    refuse_calls(run.refused_calls, run.refused_error,
                                                 run.refused_descriptor);
                           },
                       .handed = run.handed.empty() ? -1 : handed_descriptor});
  (void)close(out);
  int status = wait_for(child);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status),
          read_file(console).value_or(""), read_file(dir / "punctaj.txt")};
}

// One run of `program` in a fresh directory with two equal answers.
RunOutcome graded(const char* program, const Conditions& run) {
  ScopedTempDir dir;
  write_file(dir / "a.ok", "42");
  write_file(dir / "a.out", "42");
  return run_checker(program, dir, {"a.ok", "a.out"}, run);
}

bool root() { return geteuid() == 0; }

TEST(MachineTest, NoDescriptorForTheTestedFileIsNoFaultOfTheContestant) {
  // Standard handles, the expected answer and the score file fill five
  // descriptors: none is left for the tested file. The run records nothing,
  // and a score file that it made itself goes with it.
  struct Case {
    const char* name;
    std::optional<std::string> before, after;
  } cases[] = {
      {"no score file yet", std::nullopt, std::nullopt},
      {"an empty score file that was there", "", ""},
      {"a score file with a record", "\r\n10", "\r\n10"},
  };
  for (const char* program : programs)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      ScopedTempDir dir;
      write_file(dir / "a.ok", "42");
      write_file(dir / "a.out", "42");
      if (c.before) write_file(dir / "punctaj.txt", *c.before);
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, {.descriptor_limit = 5}),
                (RunOutcome{253, "\a\aEroare : nu pot accesa fisier puntaj!\r\n", c.after}));
    }
}

TEST(MachineTest, BothLinuxProgramsAgreeWhateverHandlesAndDescriptorsAreLeft) {
  // Every combination of closed standard handles and tight descriptor
  // limits, with and without a null device: both programs give the same
  // status, console and record, and a score of 0 only ever comes from the
  // tested file itself, which here holds the right answer.
  std::vector<bool> device_cases = {false};
  if (root()) device_cases.push_back(true);
  for (bool without_devices : device_cases)
    for (unsigned closed = 0; closed < 8; ++closed)
      for (long limit = 0; limit <= 6; ++limit) {
        Conditions run{
            .closed = closed, .descriptor_limit = limit, .without_devices = without_devices};
        SCOPED_TRACE("closed " + std::to_string(closed) + ", limit " + std::to_string(limit) +
                     (without_devices ? ", no /dev" : ""));
        RunOutcome native = graded(programs[0], run);
        EXPECT_EQ(native, graded(programs[1], run));
        EXPECT_NE(native.score, std::optional<std::string>("\r\n0"))
            << "the machine's failure cost the contestant the test";
        if (native.status == 0) {
          EXPECT_EQ(native.score, std::optional<std::string>("\r\n10"));
        }
      }
}

TEST(MachineTest, ARefusedCallNeverPutsConsoleTextIntoTheScoreFile) {
  // Descriptors 0 and 1 closed: the first file lands on 0, the score file on
  // 1, and moving it off standard output is refused by the policy.
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    for (int error : {EPERM, ENOSYS}) {
      RunOutcome outcome =
          graded(program, {.closed = 3, .refused_calls = {SYS_fcntl}, .refused_error = error});
      EXPECT_TRUE(outcome.status != 0 || outcome.score == std::optional<std::string>("\r\n10"))
          << ::testing::PrintToString(outcome);
      // A score file that the run made and could not use does not stay.
      EXPECT_TRUE(outcome.status != 253 || !outcome.score) << ::testing::PrintToString(outcome);
      if (outcome.score) {
        EXPECT_EQ(outcome.score->find("puncte"), std::string::npos) << escaped(*outcome.score);
      }
    }
  }
}

TEST(MachineTest, AFileStatusCallThatIsMissingOrRefusedHasAnotherThatTellsAsMuch) {
  // A kernel without statx answers ENOSYS; an older container's policy
  // refuses it with EPERM. Either way fstat tells what the run needs, and
  // the score file, whose attributes are then unknown, is written as one
  // that takes only appends: its room is checked first.
  for (const char* program : programs)
    for (int error : {ENOSYS, EPERM}) {
      SCOPED_TRACE(std::string(program) + (error == EPERM ? ", refused" : ", missing"));
      ScopedTempDir dir;
      write_file(dir / "a.ok", "42");
      write_file(dir / "a.out", "42");
      write_file(dir / "b.out", "43");
      Conditions run{.refused_calls = {SYS_statx}, .refused_error = error};
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, run),
                (RunOutcome{0, "\r\n10 puncte", "\r\n10"}));
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "b.out"}, run),
                (RunOutcome{0, "\r\n0 puncte", "\r\n10\r\n0"}));
      // The tested file is still known for the expected answer by its status.
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.ok"}, run),
                (RunOutcome{255, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n",
                            "\r\n10\r\n0\r\n0"}));
    }
}

TEST(MachineTest, AReadThatTheMachineCannotMakeIsNoFaultOfTheContestant) {
  // The expected answer is descriptor 3, the score file 4, the tested file 5.
  struct Case {
    const char* name;
    long descriptor;
    int error;
    RunOutcome outcome;
  } cases[] = {
      // The run records nothing, and the score file it made goes with it.
      {"no memory for the tested file's read",
       5,
       ENOMEM,
       {253, "\a\aEroare : nu pot accesa fisier puntaj!\r\n", std::nullopt}},
      // A read that fails on the file's own account is the file's.
      {"the tested file's read fails",
       5,
       EIO,
       {255, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n", "\r\n0"}},
      // Nothing to grade against, whatever the reason; the score file is open
      // by then.
      {"no memory for the expected answer's read",
       3,
       ENOMEM,
       {252, "\a\aEroare : lipsa fisier evaluator!\r\n", ""}},
      {"the expected answer's read fails",
       3,
       EIO,
       {252, "\a\aEroare : lipsa fisier evaluator!\r\n", ""}},
  };
  for (const char* program : programs)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.name);
      EXPECT_EQ(graded(program, {.refused_calls = {SYS_read},
                                 .refused_error = c.error,
                                 .refused_descriptor = c.descriptor}),
                c.outcome);
    }
}

TEST(MachineTest, WithoutProcAFifoIsReadOnlyWhenItWasHandedOver) {
  // Without /proc, as on a POSIX system without such a folder, the checker
  // asks its descriptors one by one whether one of them reads the FIFO.
  if (!root()) GTEST_SKIP() << "covering /proc needs root";
  for (const char* program : programs)
    for (bool handed : {false, true}) {
      SCOPED_TRACE(std::string(program) + (handed ? ", handed over" : ", named by the contestant"));
      ScopedTempDir dir;
      write_file(dir / "a.ok", "42");
      std::string fifo = dir / "a.out";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
      // The test holds the FIFO open for reading and writing, with the answer
      // in it, for the whole run.
      int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_NE(held, -1);
      ASSERT_EQ(write(held, "42\n", 3), 3);
      Conditions run{.without_proc = true, .handed = handed ? fifo : ""};
      const RunOutcome read{0, "\r\n10 puncte", "\r\n10"};
      const RunOutcome refused{255, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n", "\r\n0"};
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, run), handed ? read : refused);
      (void)close(held);
    }
}

TEST(MachineTest, NothingRunsAfterTheEndEvenWhenItsCallIsRefused) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    EXPECT_EQ(graded(program, {.refused_calls = {SYS_exit_group}}),
              (RunOutcome{0, "\r\n10 puncte", "\r\n10"}));
  }
}

TEST(MachineTest, APipeWhoseWaitRunsOutIsGivenUpThenAndThere) {
  // Every wait for input answers at once that nothing came in its time, as
  // the wait of a pipe silent for the whole bound does; the writer sends the
  // answer a second later, which a run that kept waiting would grade.
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    std::string fifo = dir / "a.out";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A reader of the test's own lets the writer's open go through, and
    // stays while the run lasts, so that the writer's bytes always find one.
    int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_NE(holder, -1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = spawn({.body = [&] {
      int fd = open(fifo.c_str(), O_WRONLY);
      (void)!write(ready[1], "r", 1);
      sleep(1);
      (void)!write(fd, "42\n", 3);
      sleep(20);
      return 0;
    }});
    (void)close(ready[1]);
    char said;
    ASSERT_EQ(read(ready[0], &said, 1), 1) << "the writer did not open the FIFO";
    (void)close(ready[0]);
    Conditions run{.refused_calls = {SYS_ppoll,
#ifdef SYS_poll
                                     SYS_poll, SYS_select,
#endif
                                     SYS_pselect6},
                   .refused_error = 0};
    EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, run),
              (RunOutcome{255, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n", "\r\n0"}));
    (void)close(holder);
    end(writer);
  }
}

// Starts `program` in `dir` with `args` under a file-size limit of `limit`
// bytes, traced by this process and stopped at each of its writes, its
// console in `console`: the process, stopped at its start.
pid_t start_traced_at_writes(const char* program, const ScopedTempDir& dir,
                             const std::vector<std::string>& args, unsigned long limit,
                             const std::string& console) {
  int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out == -1) ADD_FAILURE() << "no console file";
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t child =
      spawn({.argv = argv,
             .env = std::vector<std::string>{},
             .dir = dir.path(),
             .handles = {null_device, out, kept},
             .prepare = [limit] {
               rlimit size{limit, limit};
               (void)signal(SIGXFSZ, SIG_DFL);
               sock_filter filter[] = {
                   BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                   BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 0, 1),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
               };
               sock_fprog trace_writes{static_cast<unsigned short>(std::size(filter)), filter};
               alarm(20);
               return setrlimit(RLIMIT_FSIZE, &size) == 0 &&
                      ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 &&
                      prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &trace_writes) == 0;
             }});
  (void)close(out);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESECCOMP | PTRACE_O_EXITKILL) != 0)
    ADD_FAILURE() << "the run could not be traced";
  return child;
}

TEST(MachineTest, TakingBackAPartOfARecordSparesARecordAppendedMeanwhile) {
  // Run A's record meets the file-size limit after two bytes; A is held
  // before its next write, which fails, and meanwhile run B appends its own
  // record. A's file then no longer ends where A's bytes do, so A may cut
  // nothing: B's record stays, and B's 10 points with it.
  constexpr unsigned long limit = 1024;
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    ScopedTempDir dir, outside;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    const std::string old_score(limit - 2, '.');
    write_file(dir / "punctaj.txt", old_score);
    pid_t held = start_traced_at_writes(program, dir, {"a.ok", "a.out"}, limit, outside / "held");
    int writes = 0, status = 0;
    int delivered = 0;
    while (ptrace(PTRACE_CONT, held, nullptr, delivered) == 0 &&
           waitpid(held, &status, 0) == held && WIFSTOPPED(status)) {
      delivered = 0;
      if (status >> 8 != (SIGTRAP | PTRACE_EVENT_SECCOMP << 8)) {
        delivered = WSTOPSIG(status);
        continue;
      }
      // The first write went short at the limit; the second is about to fail.
      if (++writes == 2) {
        EXPECT_EQ(read_file(dir / "punctaj.txt"), old_score + "\r\n");
        EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, {}),
                  (RunOutcome{0, "\r\n10 puncte", old_score + "\r\n\r\n10"}));
      }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 253) << status;
    EXPECT_EQ(read_file(outside / "held"),
              "\r\n10 puncte\a\aEroare : nu pot accesa fisier puntaj!\r\n");
    std::string score = read_file(dir / "punctaj.txt").value_or("");
    EXPECT_EQ(score.compare(0, old_score.size(), old_score), 0) << "the old records stay";
    EXPECT_EQ(escaped(score.substr(std::min(score.size(), old_score.size()))),
              escaped("\r\n\r\n10"))
        << "A's two bytes and B's record after the old records";
  }
}

TEST(MachineTest, AScoreFileMadeUnderAnyUmaskCanBeWrittenByTheNextRun) {
  struct Case {
    const char* name;
    int umask;
    unsigned mode;
  } cases[] = {
      // The owner's write access comes back; the group and others keep what
      // the umask says.
      {"a umask that takes the owner's write access", 0277, 0600},
      // A new file asks for everyone's read and write access, so that the
      // umask alone decides: a group that shares the folder may write it.
      {"a umask that leaves the group's write access", 002, 0664},
      {"no umask", 0, 0666},
  };
  for (const char* program : programs)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.name);
      ScopedTempDir dir;
      write_file(dir / "a.ok", "42");
      write_file(dir / "a.out", "42");
      Conditions run{.umask = c.umask};
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, run).status, 0);
      EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"}, run),
                (RunOutcome{0, "\r\n10 puncte", "\r\n10\r\n10"}));
      struct stat info {};
      ASSERT_EQ(stat((dir / "punctaj.txt").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, c.mode);
    }
}

TEST(MachineTest, AConsoleThatCannotTakeTheMessageYetCostsNotTheRecord) {
  // Standard output is a pipe that nobody reads and that is full already: the
  // record must be in the score file while the message waits, so that a
  // grader's time limit that ends the run then loses no score.
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    ScopedTempDir dir;
    write_file(dir / "a.ok", "42");
    write_file(dir / "a.out", "42");
    int console[2];
    ASSERT_EQ(pipe2(console, O_NONBLOCK), 0);
    std::string filler(4096, '.');
    while (write(console[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(console[1], F_SETFL, 0), 0);
    ASSERT_EQ(fcntl(console[0], F_SETFL, 0), 0);
    pid_t child = spawn({.argv = {program, "a.ok", "a.out"},
                         .env = std::vector<std::string>{},
                         .dir = dir.path(),
                         .handles = {kept, console[1], kept},
                         .prepare = dakro_test::alarm_after(20)});
    (void)close(console[1]);
    std::optional<std::string> score;
    for (int tries = 0; tries < 500 && score != std::optional<std::string>("\r\n10"); ++tries) {
      usleep(10 * 1000);
      score = read_file(dir / "punctaj.txt");
    }
    EXPECT_EQ(score, std::optional<std::string>("\r\n10")) << "the record waited for the console";
    std::string shown;
    char block[65536];
    for (ssize_t got; (got = read(console[0], block, sizeof block)) > 0;)
      shown.append(block, static_cast<std::size_t>(got));
    (void)close(console[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(escaped(shown.substr(shown.find_last_of('.') + 1)), escaped("\r\n10 puncte"));
  }
}

// The first mapping of `program` when it starts at the addresses its file
// asks for, as /proc names it ("400000-403000"): the program is stopped at
// its start and its map read. Empty when that fails.
std::string first_mapping(const char* program) {
  pid_t child = spawn({.argv = {program}, .env = std::vector<std::string>{}, .prepare = [] {
                         (void)personality(ADDR_NO_RANDOMIZE);
                         return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
                       }});
  int status = 0;
  std::string range;
  if (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    // The map writes each address with at least eight digits; the folder's
    // names have no leading zeros.
    std::string map = read_file("/proc/" + std::to_string(child) + "/maps").value_or("");
    char* end = nullptr;
    unsigned long long from = std::strtoull(map.c_str(), &end, 16);
    if (end != nullptr && *end == '-') {
      unsigned long long to = std::strtoull(end + 1, nullptr, 16);
      std::ostringstream name;
      name << std::hex << from << '-' << to;
      range = name.str();
    }
  }
  (void)kill(child, SIGKILL);
  (void)waitpid(child, &status, 0);
  return range;
}

TEST(MachineTest, AnOpenRefusedOnlyForTheTestedFileIsTheContestants) {
  // Without privileges, the checker's own mapped files refuse to open
  // (EPERM), though the expected answer's open, the same call, went through
  // just before: the refusal is the tested file's, not the machine's.
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    if (std::string reason = why_nobody_cannot_run(program); !reason.empty())
      GTEST_SKIP() << reason;
    std::string range = first_mapping(program);
    ASSERT_FALSE(range.empty());
    ScopedTempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    write_file(dir / "a.ok", "42");
    ASSERT_EQ(symlink(("/proc/self/map_files/" + range).c_str(), (dir / "a.out").c_str()), 0);
    EXPECT_EQ(run_checker(program, dir, {"a.ok", "a.out"},
                          {.unprivileged = true, .fixed_addresses = true}),
              (RunOutcome{255, "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n", "\r\n0"}));
  }
}

}  // namespace
