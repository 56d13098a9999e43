// Faults put into the system calls of the POSIX layer. The unit tests are
// linked with --wrap for each call below, so that the layer's calls come here
// first and the C library's own (__real_...) do the work.
#include "unit/faults.h"

#include <fcntl.h>

#include <algorithm>

#include "sys/posix/calls.h"

extern "C" {
long __real_dakro_open(const char* name, int flags, unsigned mode);
long __real_dakro_read(int fd, void* bytes, std::size_t size);
long __real_dakro_write(int fd, const void* bytes, std::size_t size);
long __real_dakro_close(int fd);
long __real_dakro_fstat(int fd, struct stat* info);
long __real_dakro_statx(int fd, struct statx* told);
long __real_dakro_ftruncate(int fd, long size);
long __real_dakro_fcntl(int fd, int command, long argument);
}

namespace dakro_test {

namespace {

ScopedFaults* active = nullptr;

// Decides what the next call of `plan`'s kind does: an error to give at once,
// or 0, meaning the system's call is made with at most `size` bytes.
long next(CallPlan& plan, std::size_t& size) {
  ++plan.calls;
  if (plan.interrupted > 0) {
    --plan.interrupted;
    return -EINTR;
  }
  if (plan.failing > 0) {
    --plan.failing;
    return -plan.error;
  }
  if (plan.working == 0) return -plan.error;
  if (plan.working > 0) --plan.working;
  size = std::min(size, plan.most);
  return 0;
}

long next(CallPlan& plan) {
  std::size_t size = 0;
  return next(plan, size);
}

}  // namespace

ScopedFaults::ScopedFaults() { active = this; }

ScopedFaults::~ScopedFaults() { active = nullptr; }

}  // namespace dakro_test

using dakro_test::active;
using dakro_test::next;

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier)
long __wrap_dakro_open(const char* name, int flags, unsigned mode) {
  if (active == nullptr) return __real_dakro_open(name, flags, mode);
  if ((flags & O_CREAT) != 0) {
    ++active->creates;
    active->before_create();
  } else if ((flags & O_APPEND) != 0) {
    ++active->appending_opens;
  }
  long fault = next(active->opens);
  return fault != 0 ? fault : __real_dakro_open(name, flags, mode);
}

long __wrap_dakro_read(int fd, void* bytes, std::size_t size) {
  if (active == nullptr) return __real_dakro_read(fd, bytes, size);
  long fault = next(active->reads, size);
  return fault != 0 ? fault : __real_dakro_read(fd, bytes, size);
}

long __wrap_dakro_write(int fd, const void* bytes, std::size_t size) {
  if (active == nullptr) return __real_dakro_write(fd, bytes, size);
  long fault = next(active->writes, size);
  return fault != 0 ? fault : __real_dakro_write(fd, bytes, size);
}

long __wrap_dakro_close(int fd) {
  if (active != nullptr) ++active->closes;
  return __real_dakro_close(fd);
}

long __wrap_dakro_fstat(int fd, struct stat* info) {
  long fault = active == nullptr ? 0 : next(active->statuses);
  return fault != 0 ? fault : __real_dakro_fstat(fd, info);
}

long __wrap_dakro_statx(int fd, struct statx* told) {
  long fault = active == nullptr ? 0 : next(active->statuses);
  return fault != 0 ? fault : __real_dakro_statx(fd, told);
}

long __wrap_dakro_ftruncate(int fd, long size) {
  long fault = active == nullptr ? 0 : next(active->truncates);
  return fault != 0 ? fault : __real_dakro_ftruncate(fd, size);
}

long __wrap_dakro_fcntl(int fd, int command, long argument) {
  long fault = active == nullptr ? 0 : next(active->duplicates);
  return fault != 0 ? fault : __real_dakro_fcntl(fd, command, argument);
}
// NOLINTEND(bugprone-reserved-identifier)
}
