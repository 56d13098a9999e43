// The back ends of the end-to-end harness: how a run of the checker is made
// natively, under Wine, DOSBox or FreeDOS, chosen when the suite runs.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/run_dakro.h"

namespace dakro_test {

/// The way runs are made. Native and Wine start the program (through an
/// emulator command when one is named); DOSBox and FreeDOS start an emulated
/// DOS machine for each run.
enum class Backend { native, wine, dosbox, freedos };

/// What the environment of the suite chose, read once:
/// - DAKRO_BACKEND: native (also when unset), wine, dosbox or freedos;
/// - DAKRO_PROGRAM: the checker (else the one this build made);
/// - DAKRO_EMULATOR: for native and Wine, a program that runs the checker
///   given its path and arguments; for DOSBox and FreeDOS, the emulator
///   (dosbox, qemu-system-i386);
/// - DAKRO_EMULATOR_PRELOAD: for DOSBox, the library preloaded into it that
///   takes its start-up picture out;
/// - DAKRO_TIMEOUT: the `timeout` program around each emulator;
/// - DAKRO_NICE: the `nice` program, which starts DOSBox at a low priority;
/// - DAKRO_WINDOWS_HELPERS: the folder of the small Windows programs that
///   stand for other programs on a grader's machine;
/// - DAKRO_BOOT_IMAGE, DAKRO_MTOOLS, DAKRO_MKFS_FAT: FreeDOS's boot floppy,
///   which is copied and never written, mtools and mkfs.fat.
struct Settings {
  Backend backend = Backend::native;
  std::string program, emulator, emulator_preload, timeout, nice, windows_helpers, boot_image,
      mtools, mkfs_fat;
};
const Settings& settings();

/// How long the harness waits for a run before it ends it: a run that hangs
/// fails its row instead of the suite.
std::chrono::seconds run_deadline();

/// The drives that the runs made in one DOSBox start get, one each: E: is
/// the consoles', Z: DOSBox's own.
inline constexpr std::string_view dosbox_run_drives = "CDFGHIJKLMNOPQRSTUVWXY";

/// How many runs of one table go at once: DOSBox makes them one after
/// another in one start, and the starts of a longer table run side by side,
/// so that its longest runs do not all wait for one DOSBox (fewer than the
/// drive letters); an emulated PC under QEMU keeps a core busy.
std::size_t runs_at_once();

/// A DOS batch file (CR LF line ends) that sets `run.env`, runs the lines of
/// `run.dos.before`, runs `program` with `run.args`, standard input from NUL and
/// standard output to the DOS path `console`, then writes the ERRORLEVEL it
/// left to the DOS path `status`.
std::string dos_batch(const Invocation& run, const std::string& program, const std::string& console,
                      const std::string& status);

/// The status that `status_path` holds as written by dos_batch, or -1.
int dos_status(const std::string& status_path);

/// Starts the emulator command `argv` with the environment `env` and its
/// standard handles on the null device, for a DOS run whose console is at
/// `console_path`.
StartedRun start_emulator(std::vector<std::string> argv, std::vector<std::string> env,
                          const std::string& console_path);

/// DOSBox: starts a run of the DOS program on `dir` (drive C:), its console
/// at `console_path`; finish_dosbox turns DOSBox's end into the run's status
/// and brings the score file back under the tests' name.
StartedRun start_dosbox(const ScopedTempDir& dir, const Invocation& run,
                        const std::string& console_path);
int finish_dosbox(const ScopedTempDir& dir, const StartedRun& started, int emulator_status);

/// DOSBox: starts the runs `runs`, one after another in one DOSBox start, each
/// on the directory of `dirs` with its index as a drive of its own, their
/// consoles and batch files in `outside`; as many as there are drives for
/// them (runs_at_once). Every run started has the one DOSBox as its process.
std::vector<StartedRun> start_dosbox_together(const std::vector<const ScopedTempDir*>& dirs,
                                              const std::vector<Invocation>& runs,
                                              const ScopedTempDir& outside);

/// FreeDOS on QEMU: drive C: is a FAT16 image of `dir` made for this run;
/// finish_freedos turns QEMU's end into the run's status and copies the
/// console and the score file back out of the images.
StartedRun start_freedos(const ScopedTempDir& dir, const Invocation& run,
                         const std::string& console_path);
int finish_freedos(const ScopedTempDir& dir, const StartedRun& started, int emulator_status);

/// Runs one of mtools' commands (`settings().mtools`) with `args` on a FAT
/// image, with the plain 8.3 names of DOS, its output to `output` when given:
/// its exit status, or -1.
int run_mtools(const std::string& command, std::vector<std::string> args,
               std::string* output = nullptr);

/// Empty when FreeDOS's boot image and tools are there; else why not.
std::string why_freedos_cannot_run();

}  // namespace dakro_test
