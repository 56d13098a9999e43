// Faults put into the system calls of the streams: calls that are
// interrupted, come back short or fail, a given number of times, counted.
#pragma once

#include <cstddef>
#include <functional>

namespace dakro_test {

/// What happens to the next calls of one kind (reads or writes), in order:
/// first `interrupted` calls are interrupted before they do anything, then
/// `failing` calls fail; the calls after them go through, each moving at most
/// `most` bytes, and once `working` of them have gone through (when it is not
/// negative) every later call fails. `calls` counts every call.
struct CallPlan {
  int interrupted = 0;
  int failing = 0;
  std::size_t most = static_cast<std::size_t>(-1);
  int working = -1;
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

  CallPlan reads, writes;
  /// Runs before each attempt to create a file for appending.
  std::function<void()> before_create = [] {};
  int appending_opens = 0;
  int creates = 0;
};

}  // namespace dakro_test
