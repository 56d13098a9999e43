// The operating system on POSIX through its C library: file descriptors,
// posix_spawn and termios.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "sys/sys.h"

// POSIX leaves declaring it to the program; glibc also declares it.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace sys {

namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

Result failure() {
  switch (errno) {
    case EINTR:
      return Result::interrupted;
    case ENOENT:
      return Result::missing;
    case EEXIST:
      return Result::exists;
    default:
      return Result::failed;
  }
}

Result opened(int fd, Handle& handle) {
  if (fd == -1) return failure();
  handle = fd;
  return Result::done;
}

constexpr int append_flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;

Result open_for_reading(const char* name, Handle& handle) {
  return opened(open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC), handle);
}

Result open_for_appending(const char* name, Handle& handle) {
  return opened(open(name, append_flags), handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  return opened(open(name, append_flags | O_CREAT | O_EXCL, 0666), handle);
}

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  ssize_t got = ::read(fd_of(handle), bytes, size);
  if (got < 0) return failure();
  count = static_cast<std::size_t>(got);
  return Result::done;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  ssize_t went = ::write(fd_of(handle), bytes, size);
  if (went < 0) return failure();
  count = static_cast<std::size_t>(went);
  return Result::done;
}

bool file_status(Handle handle, struct stat& info) { return fstat(fd_of(handle), &info) == 0; }

}  // namespace

const Calls system_calls = {open_for_reading, open_for_appending, create_for_appending, read,
                            write};
Calls calls = system_calls;

bool prepare_standard_handles() {
  bool output_usable = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open by now, so the null device lands on `fd`.
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd == -1) {
      if (fd == STDOUT_FILENO) output_usable = false;
      continue;
    }
    if (null_fd != fd) {
      (void)dup2(null_fd, fd);
      (void)::close(null_fd);
    }
  }
  // A closed pipe on standard output must cost the messages, not the score,
  // and a file-size limit is an error to report, like a full disk, not a kill.
  (void)signal(SIGPIPE, SIG_IGN);
  (void)signal(SIGXFSZ, SIG_IGN);
  return output_usable;
}

Handle standard_output_handle() { return STDOUT_FILENO; }

bool is_character_device(Handle handle) {
  struct stat info {};
  return file_status(handle, info) && S_ISCHR(info.st_mode);
}

FileStatus file_status(Handle handle) {
  struct stat info {};
  FileStatus status;
  if (!file_status(handle, info)) return status;
  status.directory = S_ISDIR(info.st_mode);
  if (S_ISREG(info.st_mode) && info.st_size > 0)
    status.size = static_cast<std::uint64_t>(info.st_size);
  return status;
}

bool grants_write_access(Handle handle) {
  struct stat info {};
  return file_status(handle, info) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

void take_back(Handle handle, std::size_t count) {
  // Appended bytes end where this handle now stands; when that is still the
  // end of the file, nothing came after them.
  off_t at = lseek(fd_of(handle), 0, SEEK_CUR);
  struct stat info {};
  if (at == -1 || !file_status(handle, info) || !S_ISREG(info.st_mode) || info.st_size != at ||
      static_cast<std::size_t>(at) < count)
    return;
  (void)ftruncate(fd_of(handle), at - static_cast<off_t>(count));
}

void close(Handle handle) { (void)::close(fd_of(handle)); }

const char* environment_variable(const char* name) { return std::getenv(name); }

void run_and_wait(const char* program, const char* const* args) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return;
  // The child gets the defaults back of the signals the checker ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  (void)posix_spawnattr_setsigdefault(&attributes, &defaults);
  (void)posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child;
  // posix_spawn takes non-const strings for historical reasons only.
  int failed =
      posix_spawn(&child, program, nullptr, &attributes, const_cast<char* const*>(args), environ);
  (void)posix_spawnattr_destroy(&attributes);
  if (failed != 0) return;
  int status;
  while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

namespace {

// The terminal as the key wait found it, for the handlers below.
struct termios terminal_before_key {};

// The signals that end a run in the middle of the key wait by default.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The terminal must not stay without echo and line editing in the user's
// shell: it is given back, and the signal then ends the run as it would have.
void give_back_terminal(int signal_number) {
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_key);
  // SA_RESETHAND has put the default action back by now.
  (void)raise(signal_number);
}

}  // namespace

void wait_for_key() {
  if (tcgetattr(STDIN_FILENO, &terminal_before_key) != 0) return;
  struct sigaction giving_back {};
  giving_back.sa_handler = give_back_terminal;
  giving_back.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&giving_back.sa_mask);
  for (int signal_number : ending_signals) sigaddset(&giving_back.sa_mask, signal_number);
  struct sigaction before[std::size(ending_signals)] = {};
  for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
    // A signal the caller ignores stays ignored.
    if (sigaction(ending_signals[i], nullptr, &before[i]) == 0 && before[i].sa_handler != SIG_IGN)
      (void)sigaction(ending_signals[i], &giving_back, nullptr);
  }

  struct termios raw = terminal_before_key;
  // Ctrl-C counts as a key too, so the terminal is always given back as it was.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    // One key may send several bytes (an arrow key, a character of several
    // bytes): all that has come is taken, and what is left of it dropped,
    // so none of it reaches the program that reads the terminal next.
    unsigned char key[32];
    while (::read(STDIN_FILENO, key, sizeof key) == -1 && errno == EINTR) {
    }
    (void)tcflush(STDIN_FILENO, TCIFLUSH);
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before_key);
  }
  for (std::size_t i = 0; i < std::size(ending_signals); ++i)
    if (before[i].sa_handler != SIG_IGN) (void)sigaction(ending_signals[i], &before[i], nullptr);
}

[[noreturn]] void end_process(int status) { _exit(status); }

}  // namespace sys
