// The blocking of signals through the C library, on the POSIX systems whose
// C library blocks every signal it is asked to (Linux's glibc does not).
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "sys/posix/calls.h"

extern "C" long dakro_block_signals(bool block, std::uint64_t signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int n = 1; n <= 64; ++n)
    if ((signals >> (n - 1) & 1) != 0) (void)sigaddset(&set, n);
  return sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr) == -1 ? -errno : 0;
}
