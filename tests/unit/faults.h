// Faults put into the system calls of the POSIX layer, between it and the C
// library, when the unit tests are linked: calls that are interrupted, come
// back short or fail, a given number of times, counted.
#pragma once

#include <cerrno>
#include <cstddef>
#include <functional>

namespace dakro_test {

/// What happens to the next calls of one kind, in order: first `interrupted`
/// calls are interrupted before they do anything, then `failing` calls fail
/// with `error`; the calls after them go through, each moving at most `most`
/// bytes, and once `working` of them have gone through (when it is not
/// negative) every later call fails with `error`. `calls` counts every call.
struct CallPlan {
  int interrupted = 0;
  int failing = 0;
  std::size_t most = static_cast<std::size_t>(-1);
  int working = -1;
  int error = EIO;
  int calls = 0;
};

/// Puts faulty calls in place of the system's for as long as it lives; the
/// system's own calls do the work of every call that is let through.
class ScopedFaults {
 public:
  ScopedFaults();
  ~ScopedFaults();
  ScopedFaults(const ScopedFaults&) = delete;
  ScopedFaults& operator=(const ScopedFaults&) = delete;

  CallPlan reads, writes, opens, statuses, truncates, duplicates;
  /// Runs before each attempt to create a file.
  std::function<void()> before_create = [] {};
  int appending_opens = 0;
  int creates = 0;
  int closes = 0;
};

}  // namespace dakro_test
