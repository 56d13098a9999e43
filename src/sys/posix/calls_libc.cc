// The POSIX layer's calls through the C library.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include "sys/posix/calls.h"

// POSIX leaves declaring it to the program; glibc also declares it.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

// Turns the C library's -1 into the negated errno, which must be read before another call can
// change it: a missing file gives -1 with ENOENT (2), so -2. Other values pass unchanged.
long result_of(long result) { return result == -1 ? -errno : result; }

}  // namespace

extern "C" {

long dakro_open(const char* name, int flags, unsigned mode) {
  return result_of(open(name, flags, static_cast<mode_t>(mode)));
}

long dakro_read(int fd, void* bytes, std::size_t size) { return result_of(read(fd, bytes, size)); }

long dakro_write(int fd, const void* bytes, std::size_t size) {
  return result_of(write(fd, bytes, size));
}

long dakro_close(int fd) { return result_of(close(fd)); }

long dakro_fstat(int fd, struct stat* info) { return result_of(fstat(fd, info)); }

long dakro_lstat(const char* name, struct stat* info) { return result_of(lstat(name, info)); }

long dakro_fchmod(int fd, unsigned mode) {
  return result_of(fchmod(fd, static_cast<mode_t>(mode)));
}

long dakro_lseek(int fd, long offset, int whence) { return result_of(lseek(fd, offset, whence)); }

long dakro_ftruncate(int fd, long size) { return result_of(ftruncate(fd, size)); }

long dakro_unlink(const char* name) { return result_of(unlink(name)); }

long dakro_file_size_limit(unsigned long long* limit) {
  // Starts zeroed, so a failed getrlimit leaves 0 in `limit`; callers must look at the result
  // before the number.
  struct rlimit bound {};
  long result = result_of(getrlimit(RLIMIT_FSIZE, &bound));
  *limit = bound.rlim_cur;
  return result;
}

long dakro_descriptor_limit(unsigned long long* limit) {
  struct rlimit bound {};
  long result = result_of(getrlimit(RLIMIT_NOFILE, &bound));
  *limit = bound.rlim_cur;
  return result;
}

long dakro_fcntl(int fd, int command, long argument) {
  return result_of(fcntl(fd, command, argument));
}

long dakro_poll_input(int fd, int milliseconds) {
  struct pollfd input {
    fd, POLLIN, 0
  };
  // With one entry poll returns 1 or 0. A hang-up counts as ready though only POLLIN is asked for.
  return result_of(poll(&input, 1, milliseconds));
}

long dakro_clock_gettime(int clock, struct timespec* now) {
  return result_of(clock_gettime(clock, now));
}

long dakro_nanosleep(const struct timespec* pause) { return result_of(nanosleep(pause, nullptr)); }

long dakro_tcgetattr(int fd, struct termios* settings) {
  return result_of(tcgetattr(fd, settings));
}

long dakro_tcsetattr(int fd, bool flush, const struct termios* settings) {
  return result_of(tcsetattr(fd, flush ? TCSAFLUSH : TCSANOW, settings));
}

long dakro_signal(int signal, void (*handler)(int), bool once, void (**previous)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Without SA_RESTART a caught signal makes a blocked read or poll fail with EINTR, which the key
  // wait's loops expect. Without SA_NODEFER the signal stays blocked while its handler runs, so
  // one raised there waits for the return or an explicit unblocking.
  action.sa_flags = once ? static_cast<int>(SA_RESETHAND) : 0;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  long result = result_of(sigaction(signal, &action, &before));
  // On failure `previous` keeps what the caller put there.
  if (result == 0 && previous != nullptr) *previous = before.sa_handler;
  return result;
}

long dakro_poll_either(int first, int second) {
  struct pollfd inputs[] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  long result = result_of(poll(inputs, 2, -1));
  // The first descriptor wins when both are ready, so a key is taken before a watched signal. With
  // no time limit poll never returns 0, so 2 means that only `second` is ready.
  return result < 0 ? result : inputs[0].revents != 0 ? 1 : 2;
}

long dakro_raise(int signal) { return result_of(kill(getpid(), signal)); }

long dakro_fork() { return result_of(fork()); }

// Comes back only on failure; the forked child then exits with 127.
long dakro_execve(const char* program, const char* const* args, char* const* environment) {
  // execve takes non-const strings for historical reasons only.
  return result_of(execve(program, const_cast<char* const*>(args), environment));
}

long dakro_wait(long child) {
  int status;
  // The child's exit status is dropped; success gives its process number.
  return result_of(waitpid(static_cast<pid_t>(child), &status, 0));
}

// Skips atexit handlers and stdio flushing, so a forked child cannot write out buffers copied from
// its parent.
[[noreturn]] void dakro_exit(int status) { _exit(status); }

char* const* dakro_environment() { return environ; }
}
