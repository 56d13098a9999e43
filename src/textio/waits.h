// How the streams make the system's calls: which answers are asked again,
// and how long the checker waits for something outside the run. Every bound
// on a wait and every retry of a call that opens, reads or writes a file
// lives here, once for every system; the system layers only answer
// `interrupted`, `busy` or `would_wait`. Only the waits for a person or a
// program that no bound fits, the key wait and the wait for the pause's
// interpreter, make their calls again after a signal within the layer.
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

// How long the whole read of an answer file that is not an ordinary file (a
// pipe, a FIFO, a device) may take, counted from its open: a writer left
// behind that keeps it open, silent or sending a blank now and then, must not
// hang the run.
inline constexpr int input_bound_ms = 10000;

// How many answers in a row a call may give that ask for it again at once (a
// signal came first; a file's read found nothing though the file said it had
// something): a system that always answers so must not keep the run busy for
// ever. Far more than a storm of signals or a pipe's wake-ups ever give.
inline constexpr int again_at_once_bound = 1000;

// Whether a call that answered `busy` may be made again: after `pause_ms`,
// until busy_bound_ms have passed since its first busy answer (`first`: this
// is that answer). The clock is read only once a call is busy, so a run that
// never waits never asks it. One call of the run waits at a time.
bool again_after_busy(bool first, int pause_ms);

// Makes `call` until it answers neither `interrupted` nor `busy`, and gives
// its last answer. A signal that comes before a call has done anything
// leaves nothing to undo: the call is made again at once, again_at_once_bound
// times in a row at most, and then its `interrupted` stands as a failure. A
// busy one is made again as again_after_busy allows.
template <typename Call>
sys::Result patiently(int pause_ms, Call call) {
  bool first_busy = true;
  int interruptions = 0;
  sys::Result result;
  do result = call();
  while (result != sys::Result::done &&
         (result == sys::Result::interrupted
              ? ++interruptions < again_at_once_bound
              : result == sys::Result::busy &&
                    again_after_busy(std::exchange(first_busy, false), pause_ms)));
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

// The moment by which the whole read of a file opened now must be done, for
// read(): none (0) for an ordinary file, whose bytes are all there, and no
// reading of the clock for it.
inline std::uint64_t read_bound(bool ordinary) {
  return ordinary ? 0 : sys::milliseconds() + input_bound_ms;
}

// How soon a pipe that the system cannot wait for, only look at (an
// anonymous pipe on Windows), is looked at again.
inline constexpr int look_pause_ms = 10;

// A read of a stream whose read must be done by `done_by` (0: no bound). A
// pipe or device with nothing yet is waited for until then, and `would_wait`
// stands once that moment has passed, or again_at_once_bound times in a row
// a read found nothing where the system said a byte had come, or a signal
// cut a wait short. A handle whose reads block (`blocks`: a pipe that was
// opened elsewhere, bounded as every pipe is) is waited for before each
// read, which then finds a byte or the end at once.
inline sys::Result read(sys::Handle handle, unsigned char* bytes, std::size_t size,
                        std::size_t& count, std::uint64_t done_by, bool blocks) {
  bool wait_first = blocks;
  for (int again = 0;;) {
    std::uint64_t now = done_by != 0 ? sys::milliseconds() : 0;
    if (done_by != 0 && now >= done_by) return sys::Result::would_wait;
    if (wait_first) {
      sys::Result waited = sys::wait_for_input(handle, static_cast<int>(done_by - now));
      if (waited == sys::Result::would_wait) {
        if (sys::milliseconds() >= done_by) return waited;
        sys::sleep(look_pause_ms);
        continue;
      }
      if (waited == sys::Result::interrupted && ++again < again_at_once_bound) continue;
      if (waited != sys::Result::done) return waited;
    }
    sys::Result result =
        patiently(turn_pause_ms, [&] { return sys::read(handle, bytes, size, count); });
    if (result != sys::Result::would_wait || ++again >= again_at_once_bound) return result;
    // An ordinary file that answers so waits for nothing: the bound on empty
    // reads alone ends it.
    wait_first = done_by != 0;
  }
}

}  // namespace textio::waits
