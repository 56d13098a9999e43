// How the streams make the system's calls: which answers are asked again,
// and how long the checker waits for something outside the run. Every bound
// on a wait and every retry of a call lives here, once for every system; the
// system layers only answer `interrupted`, `busy` or `would_wait`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "sys/sys.h"

namespace textio::waits {

// How long a call may find its file held by another program. A crowd of runs
// each hold the turn at the score file for the moment of one small write; a
// file held longer is another program's (a spreadsheet showing the scores),
// which may let it go in a moment, and the record would be lost, but waiting
// for it must not hang the run.
inline constexpr std::uint64_t busy_bound_ms = 5000;
// How soon a busy call is made again: a turn at writing comes within a
// moment, a file held by another program rather later.
inline constexpr int turn_pause_ms = 1;
inline constexpr int open_pause_ms = 10;

// How long a pipe or device may keep a reader waiting for its next byte: a
// writer that keeps it open and sends nothing must not hang the run.
inline constexpr int input_wait_ms = 10000;

// Whether a call that answered `busy` may be made again: after `pause_ms`,
// until busy_bound_ms have passed since its first busy answer (`first`: this
// is that answer). The clock is read only once a call is busy, so a run that
// never waits never asks it. One call of the run waits at a time.
bool again_after_busy(bool first, int pause_ms);

// Makes `call` until it answers neither `interrupted` nor `busy`, and gives
// its last answer. A signal that comes before a call has done anything
// leaves nothing to undo: the call is made again at once. A busy one is made
// again as again_after_busy allows.
template <typename Call>
sys::Result patiently(int pause_ms, Call call) {
  bool first_busy = true;
  sys::Result result;
  do result = call();
  while (result != sys::Result::done &&
         (result == sys::Result::interrupted ||
          (result == sys::Result::busy &&
           again_after_busy(std::exchange(first_busy, false), pause_ms))));
  return result;
}

// One of the system's opens, made patiently.
inline sys::Result open(sys::Result (*open)(const char*, sys::Handle&), const char* name,
                        sys::Handle& handle) {
  return patiently(open_pause_ms, [&] { return open(name, handle); });
}

inline sys::Result write(sys::Handle handle, const unsigned char* bytes, std::size_t size,
                         std::size_t& count) {
  return patiently(turn_pause_ms, [&] { return sys::write(handle, bytes, size, count); });
}

// A read of a pipe or device with nothing yet waits for its next byte at most
// input_wait_ms, and answers `would_wait` when none came. A handle whose reads
// block (`blocks`: a pipe that was opened elsewhere) is waited for before the
// read, which then finds a byte or the end at once.
inline sys::Result read(sys::Handle handle, unsigned char* bytes, std::size_t size,
                        std::size_t& count, bool blocks) {
  if (blocks && !sys::wait_for_input(handle, input_wait_ms)) return sys::Result::would_wait;
  for (;;) {
    sys::Result result =
        patiently(turn_pause_ms, [&] { return sys::read(handle, bytes, size, count); });
    if (result != sys::Result::would_wait || !sys::wait_for_input(handle, input_wait_ms))
      return result;
  }
}

}  // namespace textio::waits
