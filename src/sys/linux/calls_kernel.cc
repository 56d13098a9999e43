// The POSIX layer's calls on Linux x86-64 and aarch64 without a C library:
// each is the kernel's own call, made directly.
#include <asm/ioctls.h>
#include <asm/unistd.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "sys/linux/calls_linux.h"
#include "sys/linux/start_linux.h"
#include "sys/posix/calls.h"

namespace {

long arg(const void* pointer) { return reinterpret_cast<long>(pointer); }

#if defined(__aarch64__)
// One system call: the number in x8, the arguments in x0 to x4, the result
// in x0. A failure comes back as -errno.
long kernel(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  register long x8 asm("x8") = number;
  register long x0 asm("x0") = a;
  register long x1 asm("x1") = b;
  register long x2 asm("x2") = c;
  register long x3 asm("x3") = d;
  register long x4 asm("x4") = e;
  asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
  return x0;
}
#else
// One system call: the number in rax, the arguments in rdi, rsi, rdx, r10
// and r8; the kernel uses rcx and r11. A failure comes back as -errno.
long kernel(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
  long result;
  register long r10 asm("r10") = d;
  register long r8 asm("r8") = e;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
               : "rcx", "r11", "memory");
  return result;
}
#endif

// The terminal settings as the kernel's TCGETS and TCSETS take them: the C
// library's have more control characters and the speeds after them.
struct KernelTerminal {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
};

// The signal action as the kernel takes it; the kernel reads every field.
struct KernelAction {
  void (*handler)(int);
  // cppcheck-suppress unusedStructMember
  unsigned long flags;
  // cppcheck-suppress unusedStructMember
  void (*restorer)();
  unsigned long mask;
};

#if defined(__aarch64__)
// The kernel returns from a handler through its own code (the vDSO's).
unsigned long handler_flags(bool once) { return once ? SA_RESETHAND : 0ul; }
#else
// The kernel's flag for a handler that returns through `restorer`, which the
// C library keeps to itself.
constexpr unsigned long returns_through_restorer = 0x04000000;

unsigned long handler_flags(bool once) {
  return returns_through_restorer | (once ? SA_RESETHAND : 0ul);
}
#endif

}  // namespace

#if defined(__aarch64__)
constexpr void (*dakro_signal_return)() = nullptr;
#else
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
#endif

namespace {

// aarch64 has only the newer forms of some calls: openat, ppoll, clone.
#if defined(__aarch64__)
long open_file(const char* name, int flags, unsigned mode) {
  return kernel(__NR_openat, AT_FDCWD, arg(name), flags, mode);
}

long poll_files(struct pollfd* files, long count, int milliseconds) {
  struct timespec bound {
    milliseconds / 1000, milliseconds % 1000 * 1000000L
  };
  return kernel(__NR_ppoll, arg(files), count, milliseconds < 0 ? 0 : arg(&bound), 0, 0);
}

long fork_process() { return kernel(__NR_clone, SIGCHLD, 0, 0, 0, 0); }

// An undefined instruction: the process ends by a fault.
[[noreturn]] void fault() {
  for (;;) asm volatile("udf #0");
}
#else
long open_file(const char* name, int flags, unsigned mode) {
  return kernel(__NR_open, arg(name), flags, mode);
}

long poll_files(struct pollfd* files, long count, int milliseconds) {
  return kernel(__NR_poll, arg(files), count, milliseconds);
}

long fork_process() { return kernel(__NR_fork); }

// A privileged instruction: the process ends by a fault.
[[noreturn]] void fault() {
  for (;;) asm volatile("hlt");
}
#endif

}  // namespace

extern "C" {

long dakro_open(const char* name, int flags, unsigned mode) { return open_file(name, flags, mode); }

long dakro_read(int fd, void* bytes, std::size_t size) {
  return kernel(__NR_read, fd, arg(bytes), static_cast<long>(size));
}

long dakro_write(int fd, const void* bytes, std::size_t size) {
  return kernel(__NR_write, fd, arg(bytes), static_cast<long>(size));
}

long dakro_close(int fd) { return kernel(__NR_close, fd); }

// The C library's struct stat on x86-64 is the kernel's own.
long dakro_fstat(int fd, struct stat* info) { return kernel(__NR_fstat, fd, arg(info)); }

long dakro_lstat(const char* name, struct stat* info) {
  return kernel(__NR_newfstatat, AT_FDCWD, arg(name), arg(info), AT_SYMLINK_NOFOLLOW);
}

long dakro_statx(int fd, struct statx* told) {
  return kernel(__NR_statx, fd, arg(""), AT_EMPTY_PATH,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, arg(told));
}

long dakro_fchmod(int fd, unsigned mode) { return kernel(__NR_fchmod, fd, mode); }

long dakro_lseek(int fd, long offset, int whence) { return kernel(__NR_lseek, fd, offset, whence); }

long dakro_ftruncate(int fd, long size) { return kernel(__NR_ftruncate, fd, size); }

long dakro_unlink(const char* name) { return kernel(__NR_unlinkat, AT_FDCWD, arg(name), 0); }

long dakro_file_size_limit(unsigned long long* limit) {
  // The soft limit comes first in what prlimit64 tells.
  unsigned long long bound[2] = {};
  long result = kernel(__NR_prlimit64, 0, RLIMIT_FSIZE, 0, arg(bound));
  *limit = bound[0];
  return result;
}

long dakro_descriptor_limit(unsigned long long* limit) {
  unsigned long long bound[2] = {};
  long result = kernel(__NR_prlimit64, 0, RLIMIT_NOFILE, 0, arg(bound));
  *limit = bound[0];
  return result;
}

long dakro_file_system_type(int fd, unsigned long* type) {
  // The type is the first word of what fstatfs tells; the rest is not asked.
  unsigned long told[16] = {};
  long result = kernel(__NR_fstatfs, fd, arg(told));
  *type = told[0];
  return result;
}

long dakro_fcntl(int fd, int command, long argument) {
  return kernel(__NR_fcntl, fd, command, argument);
}

long dakro_list_folder(int fd, void* entries, std::size_t size) {
  return kernel(__NR_getdents64, fd, arg(entries), static_cast<long>(size));
}

long dakro_poll_input(int fd, int milliseconds) {
  struct pollfd input {
    fd, POLLIN, 0
  };
  return poll_files(&input, 1, milliseconds);
}

long dakro_clock_gettime(int clock, struct timespec* now) {
  return kernel(__NR_clock_gettime, clock, arg(now));
}

long dakro_nanosleep(const struct timespec* pause) { return kernel(__NR_nanosleep, arg(pause), 0); }

long dakro_tcgetattr(int fd, struct termios* settings) {
  KernelTerminal got{};
  long result = kernel(__NR_ioctl, fd, TCGETS, arg(&got));
  if (result != 0) return result;
  *settings = {};
  settings->c_iflag = got.c_iflag;
  settings->c_oflag = got.c_oflag;
  settings->c_cflag = got.c_cflag;
  settings->c_lflag = got.c_lflag;
  settings->c_line = got.c_line;
  for (unsigned i = 0; i < sizeof got.c_cc; ++i) settings->c_cc[i] = got.c_cc[i];
  return 0;
}

long dakro_tcsetattr(int fd, bool flush, const struct termios* settings) {
  KernelTerminal set{settings->c_iflag, settings->c_oflag, settings->c_cflag,
                     settings->c_lflag, settings->c_line,  {}};
  for (unsigned i = 0; i < sizeof set.c_cc; ++i) set.c_cc[i] = settings->c_cc[i];
  return kernel(__NR_ioctl, fd, flush ? TCSETSF : TCSETS, arg(&set));
}

long dakro_signal(int signal, void (*handler)(int), bool once, void (**previous)(int)) {
  KernelAction action{handler, handler_flags(once), dakro_signal_return, 0};
  KernelAction before{};
  long result = kernel(__NR_rt_sigaction, signal, arg(&action), arg(&before), sizeof action.mask);
  if (result == 0 && previous != nullptr) *previous = before.handler;
  return result;
}

long dakro_block_signals(bool block, std::uint64_t signals) {
  return kernel(__NR_rt_sigprocmask, block ? SIG_BLOCK : SIG_UNBLOCK, arg(&signals), 0,
                sizeof signals);
}

long dakro_watch_signals(std::uint64_t signals) {
  long result = dakro_block_signals(true, signals);
  return result != 0 ? result
                     : kernel(__NR_signalfd4, -1, arg(&signals), sizeof signals, O_CLOEXEC);
}

long dakro_poll_either(int first, int second) {
  struct pollfd inputs[] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  long result = poll_files(inputs, 2, -1);
  return result < 0 ? result : inputs[0].revents != 0 ? 1 : 2;
}

long dakro_raise(int signal) { return kernel(__NR_kill, kernel(__NR_getpid), signal); }

long dakro_fork() { return fork_process(); }

long dakro_execve(const char* program, const char* const* args, char* const* environment) {
  return kernel(__NR_execve, arg(program), arg(args), arg(environment));
}

long dakro_wait(long child) { return kernel(__NR_wait4, child, 0, 0, 0); }

[[noreturn]] void dakro_exit(int status) {
  // Should a policy refuse the end of the process, the thread ends instead,
  // and should that be refused too, the privileged instruction ends it by a
  // fault: nothing of the program runs on.
  (void)kernel(__NR_exit_group, status);
  (void)kernel(__NR_exit, status);
  fault();
}

char* const* dakro_environment() { return sys::environment; }
}
