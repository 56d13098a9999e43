// The wait for a call that another program keeps busy.
#include "textio/waits.h"

namespace textio::waits {

namespace {

// When the call that waits now first answered `busy`.
std::uint64_t first_busy_at = 0;

}  // namespace

bool again_after_busy(bool first, int pause_ms) {
  std::uint64_t now = sys::milliseconds();
  if (first)
    first_busy_at = now;
  else if (now - first_busy_at >= busy_bound_ms)
    return false;
  sys::sleep(pause_ms);
  return true;
}

}  // namespace textio::waits
