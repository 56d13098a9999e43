// Linux's own calls of the POSIX layer through glibc, and the blocking of
// signals, which glibc's own call does not do for every signal.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>

#include "sys/linux/calls_linux.h"
#include "sys/posix/calls.h"

namespace {

long result_of(long result) { return result == -1 ? -errno : result; }

// The kernel's set of 64 signals, in words as the kernel has them: glibc's
// sigset_t leaves out the two signals that it keeps for itself, 32 and 33.
struct KernelSignalSet {
  unsigned long words[64 / (8 * sizeof(unsigned long))];
};

KernelSignalSet kernel_set(std::uint64_t signals) {
  KernelSignalSet set{};
  for (std::size_t i = 0; i < std::size(set.words); ++i)
    set.words[i] = static_cast<unsigned long>(signals >> (i * 8 * sizeof(unsigned long)));
  return set;
}

}  // namespace

extern "C" {

long dakro_statx(int fd, struct statx* told) {
  return result_of(
      statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, told));
}

long dakro_list_folder(int fd, void* entries, std::size_t size) {
  return result_of(getdents64(fd, entries, size));
}

long dakro_file_system_type(int fd, unsigned long* type) {
  struct statfs told {};
  long result = result_of(fstatfs(fd, &told));
  *type = static_cast<unsigned long>(told.f_type);
  return result;
}

long dakro_block_signals(bool block, std::uint64_t signals) {
  KernelSignalSet set = kernel_set(signals);
  return result_of(
      syscall(SYS_rt_sigprocmask, block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr, sizeof set));
}

long dakro_watch_signals(std::uint64_t signals) {
  long result = dakro_block_signals(true, signals);
  if (result != 0) return result;
  KernelSignalSet set = kernel_set(signals);
  return result_of(syscall(SYS_signalfd4, -1, &set, sizeof set, O_CLOEXEC));
}
}
