// The waits of the opens and of the calls that another program keeps busy.
#include "textio/waits.h"

namespace textio::waits {

bool BusyWait::again(int pause_ms) {
  std::uint64_t now = sys::milliseconds();
  if (!was_busy_) {
    first_busy_ = now;
    was_busy_ = true;
  } else if (now - first_busy_ >= busy_bound_ms) {
    return false;
  }
  sys::sleep(pause_ms);
  return true;
}

sys::Result open(sys::Result (*open)(const char*, sys::Handle&), const char* name,
                 sys::Handle& handle) {
  return patiently(open_pause_ms, [&] { return open(name, handle); });
}

}  // namespace textio::waits
