// Runs the built checker in a fresh directory and collects what it left.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_outcome.h"

namespace dakro_test {

/// The checker's messages as they reach a file, every LF turned into CR LF.
inline const std::string usage_text =
    "\a\aEroare !\r\n\r\nSintaxa:\r\n\t dakro.exe fis.ok fis.tst \r\n\r\n\r\n";
inline const std::string no_expected_text = "\a\aEroare : lipsa fisier evaluator!\r\n";
inline const std::string no_score_text = "\a\aEroare : nu pot accesa fisier puntaj!\r\n";
inline const std::string no_tested_text = "\r\n0 puncte Eroare : lipsa fisier de evaluat! \r\n";
inline const std::string equal_text = "\r\n10 puncte";
inline const std::string different_text = "\r\n0 puncte";

/// What Wine's command interpreter prints for "pause" when standard input is
/// the null device.
inline const std::string wine_pause_prompt = "Press any key to continue... ";

/// What DOSBox's command interpreter prints for "pause" when standard input
/// is the null device.
inline const std::string dosbox_pause_prompt = "Press any key to continue.\r\n";

/// What FreeCom, FreeDOS's command interpreter, prints for "pause" into a
/// standard output redirected to a file: nothing (on the screen it shows
/// "Press any key to continue . . ."); with standard input from NUL it
/// returns at once.
inline const std::string freecom_pause_prompt = "";

/// The cluster size of the FreeDOS runs' drive C:. On a disk without a free
/// cluster a file still grows to the end of its last cluster.
constexpr std::size_t dos_cluster_size = 2048;

/// True when the suite runs against the Windows program under Wine. Wine
/// always names its own command interpreter in COMSPEC.
bool testing_windows_program();

/// True when the suite runs against the DOS program, under DOSBox or
/// FreeDOS, where each run is an emulated PC started on a batch file. DOS
/// always sets COMSPEC, and the environment of a run is what the DOS shell
/// has with `env` set on top.
bool testing_dos_program();

/// Empty when every one of `names` (arguments or file names) can exist on the
/// system under test; else why not. DOS knows only 8.3 names without blanks.
std::string why_names_cannot_exist(const std::vector<std::string>& names);

/// False where a bound on the checker's address space cannot be set: the
/// sanitizers' shadow memory and Wine's own reservations do not fit one.
bool address_space_can_be_bounded();

/// True when a run can be given a /dev of its own (Invocation's
/// without_null_device): it needs root.
bool null_device_can_be_hidden();

/// The console after the usage path with no terminal: the usage text and, for
/// the Windows and DOS programs, what the interpreter's pause printed after it.
std::string usage_console();

/// Where the checker's standard output goes.
enum class Console {
  file,         // a file, so the stream is buffered; its bytes are collected
  appended,     // the same file appended to, keeping what it held before the run
  closed,       // standard input and output are closed descriptors
  broken_pipe,  // a pipe whose reader is gone
};

/// What a FreeDOS run has as drive B:.
enum class DriveB {
  none,             // no such drive
  empty,            // a drive without a disk
  write_protected,  // a disk that the drive refuses to write, with the files of the run
};

/// What the process that starts the program is given: the native program's
/// and Wine's, which starts the Windows program.
struct ProcessSetup {
  /// A bound on the checker's address space in bytes, or 0 for none.
  unsigned long memory_limit = 0;
  /// A bound on the size of any file the checker writes in bytes, or 0 for
  /// none; the signal for going past it has its default action, as in a shell.
  unsigned long file_size_limit = 0;
  /// Runs the checker in a mount namespace of its own whose /dev is empty, so
  /// that no null device can take the place of a closed standard handle.
  bool without_null_device = false;
  /// Signals the caller ignores when it starts the checker, as some shells
  /// and language run-times leave them.
  std::vector<int> ignored_signals = {};
  /// A bound on the descriptors the checker may have open (RLIMIT_NOFILE),
  /// or 0 for none.
  unsigned long descriptor_limit = 0;
  /// A descriptor from which the child reads one byte before it starts the
  /// checker, so that many runs can be let go at once; -1 for none.
  int start_gate = -1;
  /// A file (a path) that the child opens for reading, without waiting for a
  /// FIFO's writer, on handed_descriptor before it starts the checker, as a
  /// grader hands over a pipe (`dakro t.ok <(./solution)`); empty for none.
  std::string handed = {};
};

/// The DOS session of a run under DOSBox or FreeDOS.
struct DosSession {
  /// Command lines that the run's batch file runs before the checker, in the
  /// same DOS session and with the run's directory current.
  std::vector<std::string> before = {};
  /// Command lines that the batch file runs after the checker's status is
  /// written back, in the same session and current directory.
  std::vector<std::string> after = {};
};

/// The disks of a DOSBox run.
struct DosboxDisks {
  /// A floppy image with a FAT file system that the run gets as its drive C:
  /// in place of the directory, through DOSBox's own FAT code rather than
  /// the host's files; empty for none.
  std::string disk_image = {};
};

/// The disks of a FreeDOS run.
struct FreedosDisks {
  /// The disk that holds the run's directory has no free cluster when the
  /// run starts; the console is on another disk.
  bool full_disk = false;
  /// DOS attributes of files of the run's directory, by name: any of r
  /// (read-only), h (hidden) and s (system). A file that grants no write
  /// access has the read-only attribute anyway.
  std::map<std::string, std::string> dos_attributes = {};
  /// Drive B:, a second floppy drive that fails as a disk fails (DOS asks
  /// its critical-error handler then).
  DriveB drive_b = DriveB::none;
  /// FreeDOS only: a key typed at the PC's keyboard (as QEMU's monitor names
  /// it: ctrl-c, ctrl-pause) once the PC has read `typed_after` bytes of
  /// drive C:, which holds the run's directory; empty for none.
  std::string typed_key = {};
  std::uint64_t typed_after = 0;
};

/// How to run the checker, and the directory it runs in: what every back
/// end gives a run, then each back end's own settings, which the others
/// leave aside.
struct Invocation {
  std::vector<std::string> args = {};
  /// The whole environment of the run.
  std::vector<std::string> env = {};
  Console console = Console::file;
  /// Native and Wine.
  ProcessSetup process = {};
  /// DOSBox and FreeDOS.
  DosSession dos = {};
  DosboxDisks dosbox = {};
  FreedosDisks freedos = {};
};

/// The descriptor on which a run gets the file of ProcessSetup::handed.
inline constexpr int handed_descriptor = 9;

/// A run that was started and is not yet waited for.
struct StartedRun {
  int pid = -1;
  /// Where its standard output goes when the console is a file.
  std::string console_path;
  /// When the harness stops waiting and ends the run.
  std::chrono::steady_clock::time_point deadline;
};

/// Starts the checker from `dir` with standard input on the null device and
/// standard output as `run.console` says, a file at `console_path`.
StartedRun start_dakro(const ScopedTempDir& dir, const Invocation& run,
                       const std::string& console_path);

/// Waits for a started run: its status, console bytes and the score file of
/// `dir` as it is then. A run still going at its deadline is ended and
/// fails the test.
RunOutcome finish_dakro(const ScopedTempDir& dir, const StartedRun& started);

/// The words that start the checker under test on this machine (its path,
/// after an emulator command for a program of another system).
std::vector<std::string> dakro_command();

/// The words that start one of the small Windows programs that stand for
/// other programs on a grader's machine (tests/wine/NAME.cc: hold_lock,
/// hold_open, silent_pipe); nothing where the suite has none.
std::vector<std::string> windows_helper_command(const std::string& name);

/// The checker started from `dir` with standard input on the null device.
RunOutcome run_dakro(const ScopedTempDir& dir, const Invocation& run);

/// The same in a fresh directory that holds `files` (name to bytes).
RunOutcome run_dakro(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& files = {},
                     const std::vector<std::string>& env = {});

/// A run in a fresh directory that holds `files` (name to bytes).
struct FreshRun {
  std::vector<std::string> args;
  std::map<std::string, std::string> files = {};
};

/// A run from a directory of its own that the caller has filled.
struct RunIn {
  const ScopedTempDir* dir;
  Invocation run;
};

/// The outcomes of `runs`, in their order, the runs started together as
/// far as the back end allows (runs_at_once): runs that share nothing then
/// cost about one run's time where each run is an emulator's start. Under
/// DOSBox, runs that set no environment, run nothing before the checker and
/// take no disk image go in one start.
std::vector<RunOutcome> run_dakro_together(const std::vector<RunIn>& runs);
std::vector<RunOutcome> run_dakro_together(const std::vector<FreshRun>& runs);

/// A row of a table of runs: its name, its run (a FreshRun or a RunIn) and
/// the outcome that the run must have.
template <typename Run>
struct Row {
  std::string name;
  Run run;
  RunOutcome outcome;
};

/// Runs the rows of a table together (run_dakro_together) and checks each
/// one's outcome, a failure naming its row. A row with a name (an argument,
/// a file of a FreshRun) that cannot exist on the system under test is not
/// run there, and a line says so.
void expect_rows(const std::vector<Row<FreshRun>>& rows);
void expect_rows(const std::vector<Row<RunIn>>& rows);

}  // namespace dakro_test
