// The calls that the POSIX system layer makes, each as the kernel makes it:
// a count, a descriptor or 0 when it went, the negated error number (as in
// <cerrno>) when it did not. One set goes through the C library, the other,
// on Linux x86-64, straight to the kernel. They have C names so that a test
// can put faulty ones between the layer and them when it links.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct stat;
struct termios;
struct timespec;

extern "C" {

long dakro_open(const char* name, int flags, unsigned mode);
long dakro_read(int fd, void* bytes, std::size_t size);
long dakro_write(int fd, const void* bytes, std::size_t size);
long dakro_close(int fd);
long dakro_fstat(int fd, struct stat* info);
/// The status of the link `name` itself, where it is one (lstat).
long dakro_lstat(const char* name, struct stat* info);
long dakro_fchmod(int fd, unsigned mode);
long dakro_lseek(int fd, long offset, int whence);
long dakro_ftruncate(int fd, long size);
long dakro_unlink(const char* name);
/// The soft limit on the size of a file the process writes (RLIMIT_FSIZE);
/// RLIM_INFINITY for none.
long dakro_file_size_limit(unsigned long long* limit);
/// The soft limit on the descriptors the process may have open
/// (RLIMIT_NOFILE); RLIM_INFINITY for none.
long dakro_descriptor_limit(unsigned long long* limit);

/// fcntl with an integer argument: F_DUPFD_CLOEXEC, F_GETFL, F_SETFL.
long dakro_fcntl(int fd, int command, long argument);
/// Waits at most `milliseconds` for input on `fd`: 1 when some came (or the
/// end), 0 when none did, -EINTR when a signal came first.
long dakro_poll_input(int fd, int milliseconds);

long dakro_clock_gettime(int clock, struct timespec* now);
/// Sleeps for `pause`, or less when a signal comes.
long dakro_nanosleep(const struct timespec* pause);

long dakro_tcgetattr(int fd, struct termios* settings);
/// Sets the terminal now, or after dropping input not yet read when `flush`.
long dakro_tcsetattr(int fd, bool flush, const struct termios* settings);

/// The handler of `signal` becomes `handler` (or SIG_DFL, SIG_IGN), reset to
/// the default once it runs when `once`; `previous` receives the one before.
long dakro_signal(int signal, void (*handler)(int), bool once, void (**previous)(int));
/// Blocks (or unblocks) the signals whose bits are set: bit n-1 for signal n,
/// also those that a C library keeps for itself.
long dakro_block_signals(bool block, std::uint64_t signals);
/// Waits for input (or the end) on `first` or `second`: 1 when `first` has
/// some, else 2.
long dakro_poll_either(int first, int second);
long dakro_raise(int signal);

long dakro_fork();
long dakro_execve(const char* program, const char* const* args, char* const* environment);
/// Waits for the child to end; EINTR when a signal came first.
long dakro_wait(long child);
[[noreturn]] void dakro_exit(int status);

/// The environment: NAME=value strings, ending with nullptr.
char* const* dakro_environment();
}
