// Runs the built checker in a fresh directory and collects what it left.
#include "e2e/run_dakro.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

// The DOS suite names the emulator and the time bound's program.
#if !defined(DAKRO_DOSBOX)
#define DAKRO_DOSBOX "dosbox"
#define DAKRO_TIMEOUT "timeout"
#endif

namespace dakro_test {

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", console " << escaped(outcome.console) << ", score "
       << (outcome.score ? escaped(*outcome.score) : "absent") << "}";
}

std::string dakro_program() {
  const char* chosen = std::getenv("DAKRO_PROGRAM");
  return chosen != nullptr ? chosen : DAKRO_BUILT_PROGRAM;
}

bool testing_windows_program() {
#if defined(DAKRO_TESTING_WINDOWS_PROGRAM)
  return true;
#else
  return false;
#endif
}

bool testing_dos_program() {
#if defined(DAKRO_TESTING_DOS_PROGRAM)
  return true;
#else
  return false;
#endif
}

std::string why_names_cannot_exist(const std::vector<std::string>& names) {
  if (!testing_dos_program()) return "";
  for (const std::string& name : names) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos ||
        name.find_first_of(" \t\"/") != std::string::npos ||
        // Letters beyond ASCII depend on the code page DOS was set up with.
        std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; }))
      return "DOS has no name such as \"" + name + "\"";
  }
  return "";
}

bool address_space_can_be_bounded() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  // DOSBox runs without XMS and EMS, so a DOS program has at most the
  // conventional memory, far less than any bound the tests set. An emulator
  // reserves room for its translated code first.
  return !testing_windows_program() && std::getenv("DAKRO_EMULATOR") == nullptr;
#endif
}

namespace {

// In a mount namespace of this process's own, made private first so that
// nothing done here reaches the rest of the system, covers /dev with an empty
// file system.
bool hide_devices() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/dev", "tmpfs", 0, nullptr) == 0;
}

}  // namespace

bool null_device_can_be_hidden() {
  pid_t child = fork();
  if (child == 0) _exit(hide_devices() ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string usage_console() {
  if (testing_windows_program()) return usage_text + wine_pause_prompt;
  if (testing_dos_program()) return usage_text + dosbox_pause_prompt;
  return usage_text;
}

namespace {

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

// DOSBox's machine: a 386 as fast as the host allows, no sound, no serial
// ports, no memory beyond the conventional.
const char* const dosbox_settings =
    "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncputype=386\n"
    "cycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[serial]\n"
    "serial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[dos]\nxms=false\nems=false\numb=false\n";

// The batch file that runs the checker from C: (the case's directory) with
// standard input on NUL and standard output on E:\NAME (`console`, on the
// drive of the directory that holds it), then writes the ERRORLEVEL it left
// to E:\NAME.ST: DOSBox's own exit status says nothing of it.
std::string batch_file(const Invocation& run, const std::string& console) {
  std::string batch = "@echo off\r\n";
  for (const std::string& setting : run.env) batch += "set " + setting + "\r\n";
  batch += "E:\\DAKRO.EXE";
  for (const std::string& arg : run.args) batch += " " + arg;
  batch += " <NUL >E:\\" + console + "\r\n";
  for (int level = 255; level >= 0; --level)
    batch += "if errorlevel " + std::to_string(level) + " goto s" + std::to_string(level) + "\r\n";
  for (int level = 255; level >= 0; --level)
    batch += ":s" + std::to_string(level) + "\r\necho " + std::to_string(level) + ">E:\\" +
             console + ".ST\r\ngoto end\r\n";
  return batch + ":end\r\n";
}

// DOSBox gives a file that the program creates an upper-case name on the
// host; it gets the name back that the tests use, which DOS finds as well.
void lower_case_score_file(const ScopedTempDir& dir) {
  std::error_code ignored;
  if (std::filesystem::exists(dir / "PUNCTAJ.TXT", ignored))
    std::filesystem::rename(dir / "PUNCTAJ.TXT", dir / "punctaj.txt", ignored);
}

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
  write_file(outside + "/" + name + ".bat", batch_file(run, name));
  write_file(outside + "/dosbox.cnf", dosbox_settings);
  std::filesystem::copy_file(dakro_program(), outside + "/DAKRO.EXE",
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
  std::vector<std::string> argv{"timeout", "-k", "5", "60"};
  if (root)
    argv.insert(argv.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  argv.insert(argv.end(), {DAKRO_DOSBOX, "-conf", outside + "/dosbox.cnf", "-c",
                           "mount c \"" + dir.path() + "\"", "-c", "mount e \"" + outside + "\"",
                           "-c", "c:", "-c", "call E:\\" + name + ".bat", "-c", "exit"});
  std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + outside,
                               "PATH=/usr/bin:/bin"};
  std::vector<char*> argv_list = c_strings(argv);
  std::vector<char*> env_list = c_strings(env);
  pid_t child = fork();
  if (child == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    (void)dup2(null_fd, STDIN_FILENO);
    (void)dup2(null_fd, STDOUT_FILENO);
    (void)dup2(null_fd, STDERR_FILENO);
    execve(DAKRO_TIMEOUT, argv_list.data(), env_list.data());
    _exit(127);
  }
  return {child, console_path};
}

}  // namespace

StartedRun start_dakro(const ScopedTempDir& dir, const Invocation& run,
                       const std::string& console_path) {
  if (testing_dos_program()) return start_dosbox(dir, run, console_path);
  std::vector<std::string> argv{dakro_program()};
  // A program built for another machine runs under its emulator.
  if (const char* emulator = std::getenv("DAKRO_EMULATOR")) argv.insert(argv.begin(), emulator);
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<std::string> env = run.env;
  std::vector<char*> argv_list = c_strings(argv);
  std::vector<char*> env_list = c_strings(env);

  int broken[2] = {-1, -1};
  if (run.console == Console::broken_pipe) {
    if (pipe(broken) != 0) return {};
    (void)close(broken[0]);
  }
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    char byte;
    if (run.start_gate != -1 && read(run.start_gate, &byte, 1) != 1) _exit(127);
    // Close on exec: the checker gets no descriptor of the harness's own.
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    (void)dup2(null_fd, STDIN_FILENO);
    switch (run.console) {
      case Console::file:
        (void)dup2(open(console_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644),
                   STDOUT_FILENO);
        break;
      case Console::appended:
        (void)dup2(open(console_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644),
                   STDOUT_FILENO);
        break;
      case Console::closed:
        (void)close(STDIN_FILENO);
        (void)close(STDOUT_FILENO);
        break;
      case Console::broken_pipe:
        (void)dup2(broken[1], STDOUT_FILENO);
        break;
    }
    if (run.memory_limit != 0) {
      rlimit limit{run.memory_limit, run.memory_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (run.file_size_limit != 0) {
      rlimit limit{run.file_size_limit, run.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_DFL);
    }
    if (run.without_null_device && !hide_devices()) _exit(127);
    for (int signal_number : run.ignored_signals) (void)signal(signal_number, SIG_IGN);
    // The checker starts with the standard handles only, whatever the test
    // runner left open, so a bound on its descriptors means the same anywhere.
    (void)close_range(3, ~0U, 0);
    if (run.descriptor_limit != 0) {
      rlimit limit{run.descriptor_limit, run.descriptor_limit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execve(argv_list[0], argv_list.data(), env_list.data());
    _exit(127);
  }
  if (broken[1] != -1) close(broken[1]);
  return {child, console_path};
}

Outcome finish_dakro(const ScopedTempDir& dir, const StartedRun& started) {
  Outcome outcome;
  // A run that never started has nothing to wait for: waiting for any child
  // instead would take another run's status.
  if (started.pid <= 0) {
    ADD_FAILURE() << "the checker could not be started";
    return outcome;
  }
  int status = 0;
  while (waitpid(started.pid, &status, 0) == -1 && errno == EINTR) {
  }
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  if (testing_dos_program()) {
    // DOSBox itself ends with 0; 124 and up are the time bound's.
    if (outcome.status == 0) {
      std::string level = read_file(started.console_path + ".st").value_or("");
      outcome.status = level.empty() ? -1 : std::atoi(level.c_str());
    }
    lower_case_score_file(dir);
  }
  outcome.console = read_file(started.console_path).value_or("");
  outcome.score = read_file(dir / "punctaj.txt");
  return outcome;
}

Outcome run_dakro(const ScopedTempDir& dir, const Invocation& run) {
  ScopedTempDir outside;
  return finish_dakro(dir, start_dakro(dir, run, outside / "console"));
}

Outcome run_dakro(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files,
                  const std::vector<std::string>& env) {
  ScopedTempDir dir;
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
  return run_dakro(dir, Invocation{.args = args, .env = env});
}

}  // namespace dakro_test
