// Faults put into the system calls of the streams.
#include "unit/faults.h"

#include <algorithm>

#include "sys/sys.h"

namespace dakro_test {

namespace {

ScopedFaults* active = nullptr;

// Decides what the next call of `plan`'s kind does: a result to give at once,
// or done, meaning the system's call is made with at most `size` bytes.
sys::Result next(CallPlan& plan, std::size_t& size) {
  ++plan.calls;
  if (plan.interrupted > 0) {
    --plan.interrupted;
    return sys::Result::interrupted;
  }
  if (plan.failing > 0) {
    --plan.failing;
    return sys::Result::failed;
  }
  if (plan.working == 0) return sys::Result::failed;
  if (plan.working > 0) --plan.working;
  size = std::min(size, plan.most);
  return sys::Result::done;
}

sys::Result faulty_read(sys::Handle handle, unsigned char* bytes, std::size_t size,
                        std::size_t& count) {
  sys::Result result = next(active->reads, size);
  return result == sys::Result::done ? sys::system_calls.read(handle, bytes, size, count) : result;
}

sys::Result faulty_write(sys::Handle handle, const unsigned char* bytes, std::size_t size,
                         std::size_t& count) {
  sys::Result result = next(active->writes, size);
  return result == sys::Result::done ? sys::system_calls.write(handle, bytes, size, count) : result;
}

sys::Result counted_open_for_appending(const char* name, sys::Handle& handle) {
  ++active->appending_opens;
  return sys::system_calls.open_for_appending(name, handle);
}

sys::Result counted_create_for_appending(const char* name, sys::Handle& handle) {
  ++active->creates;
  active->before_create();
  return sys::system_calls.create_for_appending(name, handle);
}

}  // namespace

ScopedFaults::ScopedFaults() {
  active = this;
  sys::calls = {sys::system_calls.open_for_reading, counted_open_for_appending,
                counted_create_for_appending, faulty_read, faulty_write};
}

ScopedFaults::~ScopedFaults() {
  sys::calls = sys::system_calls;
  active = nullptr;
}

}  // namespace dakro_test
