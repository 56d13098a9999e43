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
struct statx;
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
/// statx of the open file `fd` with its type, mode, inode and size, which
/// also tells the file's attributes (STATX_ATTR_APPEND: the file takes only
/// appends); -ENOSYS where the system has no statx.
long dakro_statx(int fd, struct statx* told);
long dakro_fchmod(int fd, unsigned mode);
long dakro_lseek(int fd, long offset, int whence);
long dakro_ftruncate(int fd, long size);
/// The soft limit on the size of a file the process writes (RLIMIT_FSIZE);
/// RLIM_INFINITY for none.
long dakro_file_size_limit(unsigned long long* limit);
/// The soft limit on the descriptors the process may have open
/// (RLIMIT_NOFILE); RLIM_INFINITY for none.
long dakro_descriptor_limit(unsigned long long* limit);
/// The type of the file system that holds the open file `fd`, as Linux's
/// fstatfs tells it (f_type); -ENOSYS where the system tells none.
long dakro_file_system_type(int fd, unsigned long* type);
/// fcntl with an integer argument: F_DUPFD_CLOEXEC, F_GETFL, F_SETFL.
long dakro_fcntl(int fd, int command, long argument);
/// The next entries of the open folder `fd`, as the kernel's getdents64 gives
/// them; 0 at the end.
long dakro_list_folder(int fd, void* entries, std::size_t size);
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
/// Blocks the signals whose bits are set, as dakro_block_signals does, and
/// opens a descriptor that has input while one of them is pending (Linux's
/// signalfd): how a program waits for the signals that a C library keeps for
/// itself and takes no handler for.
long dakro_watch_signals(std::uint64_t signals);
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
