// The operating system on POSIX: file descriptors, fork and exec, termios;
// every call made through the call layer of posix/calls.h.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iterator>

#include "sys/posix/calls.h"
#include "sys/posix/system.h"
#include "sys/sys.h"

namespace sys {

struct stat posix::info;
struct termios posix::settings;
long posix::created = -1;

using posix::info;
using posix::settings;

namespace {

int fd_of(Handle handle) { return static_cast<int>(handle); }

bool failed(long result) { return result < 0; }

}  // namespace

Result posix::failure(long result) {
  switch (-result) {
    case EINTR:
      return Result::interrupted;
    case EAGAIN:
      return Result::would_wait;
    case ENOENT:
    case ENOTDIR:
      return Result::missing;
    case EEXIST:
      return Result::exists;
    // Limits of the process or the machine.
    case EMFILE:
    case ENFILE:
    case ENOMEM:
      return Result::no_resources;
    // Calls that a policy refuses, and files that only some may open (a
    // file's own permissions give EACCES instead).
    case ENOSYS:
    case EPERM:
      return Result::refused;
    default:
      return Result::failed;
  }
}

namespace {

using posix::failure;

Result done_unless_failed(long result) { return failed(result) ? failure(result) : Result::done; }

Result opened(long fd, Handle& handle) {
  if (failed(fd)) return failure(fd);
  handle = fd;
  return Result::done;
}

// A FIFO is opened without waiting for a writer, or a reader, and a terminal
// line without waiting for its carrier; none of them becomes the controlling
// terminal. An ordinary file's writes do not care.
constexpr int read_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int append_flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr unsigned long signal_bit(int signal_number) { return 1ul << (signal_number - 1); }

// Held back rather than ignored, which takes one call instead of two: a write
// to a vanished reader then fails with EPIPE, one past the file-size limit
// with EFBIG, and the signal stays pending, never delivered, until the end.
constexpr unsigned long held_back = signal_bit(SIGPIPE) | signal_bit(SIGXFSZ);

}  // namespace

Result open_for_reading(const char* name, Handle& handle) {
  return opened(dakro_open(name, read_flags, 0), handle);
}

Result open_for_appending(const char* name, Handle& handle) {
  return opened(dakro_open(name, append_flags, 0), handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  Result created = opened(dakro_open(name, append_flags | O_CREAT | O_EXCL, 0666), handle);
  if (created != Result::done) return created;
  posix::created = handle;
  // A umask that takes the owner's write access would make the next run
  // refuse the file this run made; the other bits stay as the umask says.
  if (!failed(dakro_fstat(fd_of(handle), &info)) && (info.st_mode & S_IWUSR) == 0)
    (void)dakro_fchmod(fd_of(handle), (info.st_mode & 07777) | S_IWUSR);
  return Result::done;
}

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  long got = dakro_read(fd_of(handle), bytes, size);
  if (failed(got)) return failure(got);
  count = static_cast<std::size_t>(got);
  return Result::done;
}

Result wait_for_input(Handle handle, int milliseconds) {
  long ready = dakro_poll_input(fd_of(handle), milliseconds);
  if (failed(ready)) return failure(ready);
  return ready > 0 ? Result::done : Result::would_wait;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  long went = dakro_write(fd_of(handle), bytes, size);
  if (failed(went)) return failure(went);
  count = static_cast<std::size_t>(went);
  return Result::done;
}

// Nothing here answers busy; the clock and the sleep serve the bounds above.
std::uint64_t milliseconds() {
  struct timespec now {};
  (void)dakro_clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void sleep(int milliseconds) {
  struct timespec pause {
    milliseconds / 1000, milliseconds % 1000 * 1000000L
  };
  (void)dakro_nanosleep(&pause);
}

bool is_character_device(Handle handle) {
  return !failed(dakro_fstat(fd_of(handle), &info)) && S_ISCHR(info.st_mode);
}

bool position_and_size(Handle handle, std::uint64_t& position, std::uint64_t& size) {
  long at = dakro_lseek(fd_of(handle), 0, SEEK_CUR);
  if (failed(at) || failed(dakro_fstat(fd_of(handle), &info)) || !S_ISREG(info.st_mode))
    return false;
  position = static_cast<std::uint64_t>(at);
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool room_at_end(Handle handle, std::uint64_t size) {
  unsigned long long limit = 0;
  std::uint64_t at = 0, now = 0;
  if (failed(dakro_file_size_limit(&limit)) || limit == RLIM_INFINITY ||
      !position_and_size(handle, at, now))
    return true;
  return now + size <= limit;
}

Result truncate(Handle handle, std::uint64_t size) {
  return done_unless_failed(dakro_ftruncate(fd_of(handle), static_cast<long>(size)));
}

void close(Handle handle) {
  if (handle == posix::created) posix::created = -1;
  (void)dakro_close(fd_of(handle));
}

Result remove(const char* name) { return done_unless_failed(dakro_unlink(name)); }

// A write is in the file once it returns: the end of the process releases
// the handle.
Result finish_writing(Handle) { return Result::done; }

Handle standard_input_handle() { return 0; }

Handle standard_output_handle() { return 1; }

Handle standard_error_handle() { return 2; }

void prepare_standard_handles() { (void)dakro_block_signals(true, held_back); }

bool fill_closed_standard_handle() {
  // Not closed on exec: a placeholder holds a standard handle's place for a
  // program started later too. An open takes the lowest free number, which is
  // the first closed standard handle's when one is closed.
  long placeholder = dakro_open("/dev/null", O_RDWR, 0);
  // Without a null device (a bare chroot) the root directory, opened for
  // reading, holds the place: nothing can be written to it.
  if (failed(placeholder) && failure(placeholder) != Result::no_resources &&
      failure(placeholder) != Result::refused)
    placeholder = dakro_open("/", O_RDONLY | O_DIRECTORY, 0);
  if (failed(placeholder)) return false;
  if (placeholder <= 2) return true;
  (void)dakro_close(fd_of(placeholder));
  return false;
}

bool posix::reads(long fd, const Identity& identity) {
  long mode = dakro_fcntl(static_cast<int>(fd), F_GETFL, 0);
  return !failed(mode) && (mode & O_ACCMODE) != O_WRONLY &&
         !failed(dakro_fstat(static_cast<int>(fd), &info)) &&
         static_cast<std::uint64_t>(info.st_dev) == identity.volume &&
         static_cast<std::uint64_t>(info.st_ino) == identity.index;
}

namespace {

// Descriptors looked at one by one: as far as the descriptor limit, and no
// further than this.
constexpr unsigned long long descriptors_looked_at = 65536;

}  // namespace

Result posix::read_elsewhere_by_number(Handle handle, const Identity& identity, bool& held) {
  unsigned long long limit = 0;
  if (failed(dakro_descriptor_limit(&limit)) || limit > descriptors_looked_at)
    limit = descriptors_looked_at;
  for (long fd = 3; !held && static_cast<unsigned long long>(fd) < limit; ++fd)
    held = fd != handle && reads(fd, identity);
  return Result::done;
}

namespace {

// The number N of a name that is the caller's own name of a descriptor,
// /dev/fd/N or /proc/self/fd/N, or -1.
long descriptor_named(const char* name) {
  static constexpr const char* folders[] = {"/dev/fd/", "/proc/self/fd/"};
  for (const char* folder : folders) {
    const char* digit = name;
    while (*folder != '\0' && *digit == *folder) ++digit, ++folder;
    if (*folder != '\0') continue;
    const char* first = digit;
    long fd = 0;
    for (; *digit >= '0' && *digit <= '9' && fd < 1000000000; ++digit)
      fd = fd * 10 + (*digit - '0');
    return *digit == '\0' && digit != first ? fd : -1;
  }
  return -1;
}

}  // namespace

Result handed_over(const char* name, Handle handle, const Identity& identity, bool& handed) {
  handed = false;
  // The caller named the descriptor itself: it alone is asked.
  long named = descriptor_named(name);
  if (named >= 0) {
    handed = named > 2 && named != handle && posix::reads(named, identity);
    return Result::done;
  }
  // Otherwise the name must be the FIFO's own, not a link (which could reach
  // any descriptor of the process, the grading loop's own among them): the
  // same FIFO as the one opened, which some descriptor of the process reads.
  if (failed(dakro_lstat(name, &info)) || !S_ISFIFO(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_dev) != identity.volume ||
      static_cast<std::uint64_t>(info.st_ino) != identity.index)
    return Result::done;
  return posix::read_elsewhere(handle, identity, handed);
}

Result duplicate(Handle handle, Handle& copy) {
  return opened(dakro_fcntl(fd_of(handle), F_DUPFD_CLOEXEC, 0), copy);
}

const char* environment_variable(const char* name) {
  for (char* const* entry = dakro_environment(); entry != nullptr && *entry != nullptr; ++entry) {
    const char* a = name;
    const char* b = *entry;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == '\0' && *b == '=') return b + 1;
  }
  return nullptr;
}

namespace {

// Ctrl-C and Ctrl-\ at the keyboard reach the interpreter and the checker
// alike; while the interpreter runs they are its business, as for a command
// run from a shell.
constexpr int keyboard_signals[] = {SIGINT, SIGQUIT};

}  // namespace

void run_and_wait(const char* program, const char* const* args) {
  void (*before[std::size(keyboard_signals)])(int) = {};
  for (std::size_t i = 0; i < std::size(keyboard_signals); ++i)
    (void)dakro_signal(keyboard_signals[i], SIG_IGN, false, &before[i]);
  long child = dakro_fork();
  if (child == 0) {
    // The child starts as it would from a shell: the keyboard's signals as
    // the checker's caller left them, the two the checker holds back with
    // their default actions, even where the caller ignored them.
    for (std::size_t i = 0; i < std::size(keyboard_signals); ++i)
      (void)dakro_signal(keyboard_signals[i], before[i], false, nullptr);
    (void)dakro_signal(SIGPIPE, SIG_DFL, false, nullptr);
    (void)dakro_signal(SIGXFSZ, SIG_DFL, false, nullptr);
    (void)dakro_block_signals(false, held_back);
    (void)dakro_execve(program, args, dakro_environment());
    dakro_exit(127);
  }
  if (!failed(child))
    while (dakro_wait(child) == -EINTR) {
    }
  for (std::size_t i = 0; i < std::size(keyboard_signals); ++i)
    (void)dakro_signal(keyboard_signals[i], before[i], false, nullptr);
}

bool input_is_terminal() { return !failed(dakro_tcgetattr(0, &settings)); }

[[noreturn]] void end_process(int status) { dakro_exit(status); }

}  // namespace sys
