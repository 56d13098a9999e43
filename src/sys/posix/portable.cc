// The parts of the POSIX layer that POSIX leaves to each system, as any POSIX
// system has them: fstat alone, and each descriptor asked by its number.
#include <sys/stat.h>

#include <cerrno>

#include "sys/posix/calls.h"
#include "sys/posix/system.h"

namespace sys::posix {

long status_of(int fd, bool& takes_only_appends) {
  // Nothing tells whether a file takes only appends.
  takes_only_appends = true;
  return dakro_fstat(fd, &info);
}

bool made_up_as_read(int) { return false; }

Result read_elsewhere(Handle handle, const Identity& identity, bool& held) {
  held = false;
  return read_elsewhere_by_number(handle, identity, held);
}

std::uint64_t catch_further_signals(bool (*)(int, void (*)(int), bool), void (*)(int)) { return 0; }

long watch_signals(std::uint64_t) { return -ENOSYS; }

}  // namespace sys::posix
