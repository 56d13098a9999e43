// The operating system on Linux x86-64 without a C library: the kernel's
// calls made directly, with the kernel's own types and numbers.
#include <asm/errno.h>
#include <asm/ioctls.h>
#include <asm/signal.h>
#include <asm/stat.h>
#include <asm/termbits.h>
#include <asm/unistd.h>
#include <linux/fcntl.h>

#include "sys/linux/start_linux.h"
#include "sys/sys.h"

namespace sys {

namespace {

long arg(const void* pointer) { return reinterpret_cast<long>(pointer); }

// One system call: the number in rax, the arguments in rdi, rsi, rdx and r10;
// the kernel uses rcx and r11. A failure comes back as -errno.
long kernel(long number, long a = 0, long b = 0, long c = 0, long d = 0) {
  long result;
  register long r10 asm("r10") = d;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
               : "rcx", "r11", "memory");
  return result;
}

bool failed(long result) { return result < 0 && result > -4096; }

Result failure(long result) {
  switch (-result) {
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

void close_fd(long fd) { (void)kernel(__NR_close, fd); }

// Puts the null device on every closed standard handle: the kernel gives an
// open the lowest free number, so opens land on them in turn until one comes
// back above them. Where there is no null device (a bare chroot), the root
// directory, opened for reading, holds the place instead: nothing can be
// written to it, and no file opened later lands there.
void fill_standard_handles() {
  for (;;) {
    long filler = kernel(__NR_open, arg("/dev/null"), O_RDWR);
    if (failed(filler)) filler = kernel(__NR_open, arg("/"), O_RDONLY | O_DIRECTORY);
    if (failed(filler)) return;
    if (filler > 2) {
      close_fd(filler);
      return;
    }
  }
}

// A file that opens as 1 shows that standard output was closed: it moves
// above the standard handles and the null device fills the gaps, so no
// console text can reach it. A file on 0 or 2 may stay, as nothing is written
// there and the interpreter's child gets none of the files. With the handles
// open, as in every ordinary run, this costs no call.
long above_standard_handles(long fd) {
  if (fd != 1) return fd;
  long moved = kernel(__NR_fcntl, fd, F_DUPFD_CLOEXEC, 3);
  close_fd(fd);
  fill_standard_handles();
  return moved;
}

Result opened(long fd, Handle& handle) {
  fd = above_standard_handles(fd);
  if (failed(fd)) return failure(fd);
  handle = fd;
  return Result::done;
}

constexpr long append_flags = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;

Result open_for_reading(const char* name, Handle& handle) {
  return opened(kernel(__NR_open, arg(name), O_RDONLY | O_NOCTTY | O_CLOEXEC), handle);
}

Result open_for_appending(const char* name, Handle& handle) {
  return opened(kernel(__NR_open, arg(name), append_flags), handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  return opened(kernel(__NR_open, arg(name), append_flags | O_CREAT | O_EXCL, 0666), handle);
}

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  long got = kernel(__NR_read, handle, arg(bytes), static_cast<long>(size));
  if (failed(got)) return failure(got);
  count = static_cast<std::size_t>(got);
  return Result::done;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  long went = kernel(__NR_write, handle, arg(bytes), static_cast<long>(size));
  if (failed(went)) return failure(went);
  count = static_cast<std::size_t>(went);
  return Result::done;
}

bool status_of(Handle handle, struct stat& info) {
  return !failed(kernel(__NR_fstat, handle, arg(&info)));
}

constexpr unsigned file_type = 0170000;
constexpr unsigned regular_file = 0100000;
constexpr unsigned directory = 0040000;
constexpr unsigned character_device = 0020000;
constexpr unsigned anyone_may_write = 0222;
// SEEK_CUR, which the kernel's headers keep to themselves.
constexpr long seek_from_here = 1;

constexpr unsigned long signal_bit(int signal_number) { return 1ul << (signal_number - 1); }

// Held back rather than ignored, which takes one call instead of two: a write
// to a vanished reader then fails with EPIPE, one past the file-size limit
// with EFBIG, and the signal stays pending, never delivered, until the end.
constexpr unsigned long held_back = signal_bit(SIGPIPE) | signal_bit(SIGXFSZ);

void hold_back_signals(int how) {
  unsigned long mask = held_back;
  (void)kernel(__NR_rt_sigprocmask, how, arg(&mask), 0, sizeof mask);
}

}  // namespace

const Calls system_calls = {open_for_reading, open_for_appending, create_for_appending, read,
                            write};
Calls calls = {open_for_reading, open_for_appending, create_for_appending, read, write};

bool prepare_standard_handles() {
  // Closed standard handles are found by the opens themselves, at no cost
  // while they are open; see above_standard_handles.
  hold_back_signals(SIG_BLOCK);
  return true;
}

Handle standard_output_handle() { return 1; }

bool is_character_device(Handle handle) {
  struct stat info {};
  return status_of(handle, info) && (info.st_mode & file_type) == character_device;
}

FileStatus file_status(Handle handle) {
  struct stat info {};
  FileStatus status;
  if (!status_of(handle, info)) return status;
  status.directory = (info.st_mode & file_type) == directory;
  if ((info.st_mode & file_type) == regular_file && info.st_size > 0)
    status.size = static_cast<std::uint64_t>(info.st_size);
  return status;
}

bool grants_write_access(Handle handle) {
  struct stat info {};
  return status_of(handle, info) && (info.st_mode & anyone_may_write) != 0;
}

void take_back(Handle handle, std::size_t count) {
  // Appended bytes end where this handle now stands; when that is still the
  // end of the file, nothing came after them.
  long at = kernel(__NR_lseek, handle, 0, seek_from_here);
  struct stat info {};
  if (failed(at) || !status_of(handle, info) || (info.st_mode & file_type) != regular_file ||
      static_cast<long>(info.st_size) != at || static_cast<std::size_t>(at) < count)
    return;
  (void)kernel(__NR_ftruncate, handle, at - static_cast<long>(count));
}

void close(Handle handle) { close_fd(handle); }

const char* environment_variable(const char* name) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const char* a = name;
    const char* b = *entry;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == '\0' && *b == '=') return b + 1;
  }
  return nullptr;
}

void run_and_wait(const char* program, const char* const* args) {
  long child = kernel(__NR_fork);
  if (failed(child)) return;
  if (child == 0) {
    // The child starts as it would from a shell: the signals the checker
    // holds back are delivered again, with their default actions even where
    // the checker's caller ignored them, and no standard handle is missing.
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    constexpr int held_back_numbers[] = {SIGPIPE, SIGXFSZ};
    for (int signal_number : held_back_numbers)
      (void)kernel(__NR_rt_sigaction, signal_number, arg(&by_default), 0,
                   sizeof by_default.sa_mask);
    hold_back_signals(SIG_UNBLOCK);
    fill_standard_handles();
    (void)kernel(__NR_execve, arg(program), arg(args), arg(environment));
    (void)kernel(__NR_exit_group, 127);
  }
  long waited;
  do waited = kernel(__NR_wait4, child, 0, 0, 0);
  while (waited == -EINTR);
}

bool input_is_terminal() {
  struct termios settings {};
  return !failed(kernel(__NR_ioctl, 0, TCGETS, arg(&settings)));
}

namespace {

struct termios saved_terminal {};

// The signals that end a wait for a key. Each gives the terminal back and then
// ends the run as it would have: SA_RESETHAND has put back the default, and
// the signal sent again is delivered once the handler returns.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void give_back_terminal() { (void)kernel(__NR_ioctl, 0, TCSETS, arg(&saved_terminal)); }

void end_wait(int signal_number) {
  give_back_terminal();
  (void)kernel(__NR_kill, kernel(__NR_getpid), signal_number);
}

}  // namespace

// Without a C library a handler needs its own way back: the kernel returns
// through sa_restorer, which must make the rt_sigreturn call.
extern "C" void dakro_signal_return();
asm(R"(
  .pushsection .text
  .type dakro_signal_return, @function
dakro_signal_return:
  mov $15, %eax
  syscall
  hlt
  .popsection
)");
static_assert(__NR_rt_sigreturn == 15);

void wait_for_key() {
  if (failed(kernel(__NR_ioctl, 0, TCGETS, arg(&saved_terminal)))) return;
  struct sigaction action {};
  action.sa_handler = end_wait;
  action.sa_flags = SA_RESTORER | SA_RESETHAND;
  action.sa_restorer = dakro_signal_return;
  for (int signal_number : ending_signals) {
    struct sigaction before {};
    (void)kernel(__NR_rt_sigaction, signal_number, arg(&action), arg(&before),
                 sizeof action.sa_mask);
    // A signal the caller ignores stays ignored.
    if (before.sa_handler == SIG_IGN)
      (void)kernel(__NR_rt_sigaction, signal_number, arg(&before), 0, sizeof action.sa_mask);
  }
  struct termios raw = saved_terminal;
  // Ctrl-C counts as a key too, so the terminal is always given back as it was.
  raw.c_lflag &= ~static_cast<unsigned>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (failed(kernel(__NR_ioctl, 0, TCSETS, arg(&raw)))) return;
  // One read takes every byte that one key sends, and giving the terminal
  // back drops whatever of it is still waiting, so none reaches the shell.
  unsigned char key[32];
  long got;
  do got = kernel(__NR_read, 0, arg(key), sizeof key);
  while (got == -EINTR);
  (void)kernel(__NR_ioctl, 0, TCSETSF, arg(&saved_terminal));
}

[[noreturn]] void end_process(int status) {
  (void)kernel(__NR_exit_group, status);
  __builtin_unreachable();
}

}  // namespace sys
