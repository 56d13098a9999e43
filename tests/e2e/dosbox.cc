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
// memory beyond the conventional.
const char* const dosbox_settings =
    "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncputype=386\n"
    "cycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[serial]\n"
    "serial1=dummy\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[dos]\nxms=false\nems=false\numb=false\n";

}  // namespace

// Starts DOSBox on the batch file, under a time bound so that a wait for a
// key can never hang the suite. As the superuser DOSBox would write to files
// that grant no write access, so it runs as nobody then, which owns the
// directories.
StartedRun start_dosbox(const ScopedTempDir& dir, const Invocation& run,
                        const std::string& console_path) {
  std::filesystem::path console(console_path);
  std::string outside = console.parent_path().string();
  std::string name = console.filename().string();
  // Files that exist keep their host names when DOS writes them.
  write_file(console_path, "");
  write_file(console_path + ".st", "");
  write_file(outside + "/" + name + ".bat",
             dos_batch(run, "E:\\DAKRO.EXE", "E:\\" + name, "E:\\" + name + ".ST"));
  write_file(outside + "/dosbox.cnf", dosbox_settings);
  std::filesystem::copy_file(settings().program, outside + "/DAKRO.EXE",
                             std::filesystem::copy_options::overwrite_existing);
  bool root = geteuid() == 0;
  constexpr int nobody = 65534;
  if (root) {
    // A file the test made read-only stays the superuser's, so that nobody
    // may not write it either.
    for (const std::string& path : {dir.path(), outside}) {
      (void)chown(path.c_str(), nobody, nobody);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if ((entry.symlink_status().permissions() & std::filesystem::perms::owner_write) !=
            std::filesystem::perms::none)
          (void)lchown(entry.path().c_str(), nobody, nobody);
    }
  }
  std::vector<std::string> argv{settings().timeout, "-k", "5", "60"};
  if (root)
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  std::string drive_c = run.disk_image.empty() ? "mount c \"" + dir.path() + "\""
                                               : "imgmount c \"" + run.disk_image + "\" -t floppy";
  argv.insert(argv.end(), {settings().emulator, "-conf", outside + "/dosbox.cnf", "-c", drive_c,
                           "-c", "mount e \"" + outside + "\"", "-c", "c:", "-c",
                           "call E:\\" + name + ".bat", "-c", "exit"});
  std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + outside,
                               "PATH=/usr/bin:/bin"};
  return start_emulator(std::move(argv), std::move(env), console_path);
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
