// The operating system on POSIX: file descriptors, posix_spawn and termios.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "textio/sys.h"

// POSIX leaves declaring it to the program; glibc also declares it.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace textio::sys {

namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

bool grants_write_access(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

void prepare_standard_handles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower numbers are open by now, so the null device lands on `fd`.
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd != -1 && null_fd != fd) {
      (void)dup2(null_fd, fd);
      (void)::close(null_fd);
    }
  }
  // A closed pipe on standard output must cost the messages, not the score.
  (void)signal(SIGPIPE, SIG_IGN);
}

Handle standard_output_handle() { return STDOUT_FILENO; }

bool is_character_device(Handle handle) {
  struct stat info {};
  return fstat(fd_of(handle), &info) == 0 && S_ISCHR(info.st_mode);
}

bool open_for_reading(const char* name, Handle& handle) {
  int fd;
  do fd = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    (void)::close(fd);
    return false;
  }
  handle = fd;
  return true;
}

bool open_for_appending(const char* name, Handle& handle) {
  constexpr int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    int fd = open(name, flags);
    if (fd != -1) {
      // The superuser may write any file; a file without write permission
      // still counts as read-only, as it does for everybody else.
      if (grants_write_access(fd)) {
        handle = fd;
        return true;
      }
      (void)::close(fd);
      return false;
    }
    if (errno == EINTR) continue;
    if (errno != ENOENT) return false;
    // Created here, so it is ours and ordinary whatever the umask leaves of
    // its write bits.
    fd = open(name, flags | O_CREAT | O_EXCL, 0666);
    if (fd != -1) {
      handle = fd;
      return true;
    }
    if (errno != EEXIST && errno != EINTR) return false;
    // Another run created it in between: open it as an existing file.
  }
}

long read_some(Handle handle, unsigned char* bytes, std::size_t size) {
  for (;;) {
    ssize_t count = read(fd_of(handle), bytes, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR) return -1;
  }
}

bool write_all(Handle handle, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t count = write(fd_of(handle), bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

void close(Handle handle) { (void)::close(fd_of(handle)); }

void run_and_wait(const char* program, const char* const* args) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return;
  // The child gets the default SIGPIPE back that the checker itself ignores.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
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

void wait_for_key() {
  struct termios saved {};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios raw = saved;
  // Ctrl-C counts as a key too, so the terminal is always given back as it was.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  unsigned char key;
  while (read(STDIN_FILENO, &key, 1) == -1 && errno == EINTR) {
  }
  (void)tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

[[noreturn]] void end_process(int status) { _exit(status); }

}  // namespace textio::sys
