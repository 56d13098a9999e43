// The DOSBox back end: each run is a DOSBox started headless on a batch file,
// with the run's directory as drive C: and the console's as drive E:.
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "e2e/backend.h"

namespace dakro_test {

namespace {

// DOSBox's machine: a 386 as fast as the host allows, no sound, one serial
// port that goes nowhere (so that COM1 and AUX are devices, as on a PC), no
// memory beyond the conventional. Its speed is a fixed count of cycles above
// what the host can emulate, so that it runs flat out from its first
// instruction: `max` starts slow and works its way up, which a run of a
// second never outlasts.
const char* const dosbox_settings =
    "[sdl]\noutput=surface\n[dosbox]\nmemsize=1\n[cpu]\ncore=normal\ncputype=386\n"
    "cycles=fixed 200000\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[serial]\n"
    "serial1=dummy\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[dos]\nxms=false\nems=false\numb=false\n";

}  // namespace

namespace {

// Starts DOSBox with `outside` as drive E:, which holds the program and
// the batch files, running the DOS commands `commands` and then ending,
// under a time bound so that a wait for a key can never hang the suite. As
// the superuser DOSBox would write to files that grant no write access, so
// it runs as nobody then, which owns `dirs` and `outside`.
StartedRun launch_dosbox(const std::vector<std::string>& dirs, const std::string& outside,
                         const std::vector<std::string>& commands,
                         const std::string& console_path) {
  write_file(outside + "/dosbox.cnf", dosbox_settings);
  std::filesystem::copy_file(settings().program, outside + "/DAKRO.EXE",
                             std::filesystem::copy_options::overwrite_existing);
  // The library that takes DOSBox's start-up picture out goes beside the
  // program, where the user that DOSBox runs as can read it.
  std::string no_splash = outside + "/no_splash.so";
  std::filesystem::copy_file(settings().emulator_preload, no_splash,
                             std::filesystem::copy_options::overwrite_existing);
  bool root = geteuid() == 0;
  constexpr int nobody = 65534;
  if (root) {
    std::vector<std::string> owned = dirs;
    owned.push_back(outside);
    // A file the test made read-only stays the superuser's, so that nobody
    // may not write it either.
    for (const std::string& path : owned) {
      (void)chown(path.c_str(), nobody, nobody);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if ((entry.symlink_status().permissions() & std::filesystem::perms::owner_write) !=
            std::filesystem::perms::none)
          (void)lchown(entry.path().c_str(), nobody, nobody);
    }
  }
  // DOSBox spins on its clock while its emulated machine waits: at a low
  // priority that spin gives way to the tests that need a core, and
  // DOSBox still keeps time.
  std::vector<std::string> argv{settings().nice, "-n", "15", settings().timeout, "-k", "5", "60"};
  if (root)
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  argv.insert(argv.end(), {settings().emulator, "-conf", outside + "/dosbox.cnf", "-c",
                           "mount e \"" + outside + "\""});
  for (const std::string& command : commands) argv.insert(argv.end(), {"-c", command});
  argv.insert(argv.end(), {"-c", "exit"});
  std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + outside,
                               "PATH=/usr/bin:/bin", "LD_PRELOAD=" + no_splash};
  return start_emulator(std::move(argv), std::move(env), console_path);
}

// The batch file of a run whose console is E:\`name`, and its status file,
// made in `outside`. Files that exist keep their host names when DOS writes
// them.
void write_run_batch(const Invocation& run, const std::string& outside, const std::string& name) {
  write_file(outside + "/" + name, "");
  write_file(outside + "/" + name + ".st", "");
  write_file(outside + "/" + name + ".bat",
             dos_batch(run, "E:\\DAKRO.EXE", "E:\\" + name, "E:\\" + name + ".ST"));
}

}  // namespace

StartedRun start_dosbox(const ScopedTempDir& dir, const Invocation& run,
                        const std::string& console_path) {
  std::filesystem::path console(console_path);
  std::string outside = console.parent_path().string();
  std::string name = console.filename().string();
  write_run_batch(run, outside, name);
  std::string drive_c = run.dosbox.disk_image.empty()
                            ? "mount c \"" + dir.path() + "\""
                            : "imgmount c \"" + run.dosbox.disk_image + "\" -t floppy";
  return launch_dosbox({dir.path()}, outside, {drive_c, "c:", "call E:\\" + name + ".bat"},
                       console_path);
}

std::vector<StartedRun> start_dosbox_together(const std::vector<const ScopedTempDir*>& dirs,
                                              const std::vector<Invocation>& runs,
                                              const ScopedTempDir& outside) {
  // One start for all: each run has a drive of its own, with its directory
  // at the drive's root as a single run has it.
  std::string all = "@echo off\r\n";
  std::vector<StartedRun> started;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < runs.size() && i < dosbox_run_drives.size(); ++i) {
    std::string name = "R" + std::to_string(i);
    std::string drive(1, dosbox_run_drives[i]);
    write_run_batch(runs[i], outside.path(), name);
    all += "mount " + drive + " \"" + dirs[i]->path() + "\"\r\n" + drive + ":\r\ncall E:\\" + name +
           ".bat\r\n";
    started.push_back({-1, outside / name, {}});
    paths.push_back(dirs[i]->path());
  }
  write_file(outside / "ALL.BAT", all);
  StartedRun one = launch_dosbox(paths, outside.path(), {"call E:\\ALL.BAT"}, outside / "R0");
  for (StartedRun& run : started) run.pid = one.pid;
  return started;
}

int finish_dosbox(const ScopedTempDir& dir, const StartedRun& started, int emulator_status) {
  // DOSBox gives a file that the program creates an upper-case name on the
  // host; it gets the name back that the tests use, which DOS finds as well.
  std::error_code ignored;
  if (std::filesystem::exists(dir / "PUNCTAJ.TXT", ignored))
    std::filesystem::rename(dir / "PUNCTAJ.TXT", dir / "punctaj.txt", ignored);
  // DOSBox itself ends with 0; 124 and up are the time bound's.
  return emulator_status == 0 ? dos_status(started.console_path + ".st") : emulator_status;
}

}  // namespace dakro_test
