// The parts of the POSIX layer that POSIX leaves to each system, as any POSIX
// system has them: fstat alone, and each descriptor asked by its number.
#include <sys/stat.h>

#include <cerrno>

#include "sys/posix/calls.h"
#include "sys/posix/system.h"

namespace sys::posix {

Result read_elsewhere(Handle handle, const Identity& identity, bool& held) {
  held = false;
  return read_elsewhere_by_number(handle, identity, held);
}

std::uint64_t catch_further_signals(bool (*)(int, void (*)(int), bool), void (*)(int)) { return 0; }

long watch_signals(std::uint64_t) { return -ENOSYS; }

}  // namespace sys::posix

namespace sys {

Result file_status(Handle handle, FileStatus& status) {
  int fd = static_cast<int>(handle);
  // Nothing tells whether a file takes only appends, and no file is made up
  // as it is read.
  return posix::status_told(
      dakro_fstat(fd, &posix::info), fd, true, [](int) { return false; }, status);
}

}  // namespace sys
