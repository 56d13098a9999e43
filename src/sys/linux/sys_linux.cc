// The parts of the POSIX layer that are Linux's own: statx, which also tells
// a file's attributes; the file systems that make their files up as they are
// read; the process's folder of its descriptors; the real-time signals and
// signalfd.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "sys/linux/calls_linux.h"
#include "sys/posix/calls.h"
#include "sys/posix/system.h"

namespace sys::posix {

namespace {

// Where statx tells what it tells, beside `info`.
struct statx told;

// The file systems whose files the kernel makes up as they are read.
constexpr unsigned long proc_file_system = 0x9fa0;
constexpr unsigned long sys_file_system = 0x62656572;

// The status of the open file `fd` into `info`, as fstat tells it, and
// whether the file takes only appends: true where the kernel cannot tell.
long status_of(int fd, bool& takes_only_appends) {
  takes_only_appends = true;
  long result = dakro_statx(fd, &told);
  // Where the kernel lacks statx or a policy refuses it, fstat tells the rest.
  if (result == -ENOSYS || result == -EPERM) return dakro_fstat(fd, &info);
  if (result < 0) return result;
  // The device number as fstat gives it.
  info.st_dev = (told.stx_dev_minor & 0xFFu) | static_cast<dev_t>(told.stx_dev_major) << 8 |
                static_cast<dev_t>(told.stx_dev_minor & ~0xFFu) << 12;
  info.st_ino = told.stx_ino;
  info.st_mode = told.stx_mode;
  info.st_size = static_cast<off_t>(told.stx_size);
  // Unless the kernel tells the attribute, the file may take only appends.
  takes_only_appends = ((told.stx_attributes | ~told.stx_attributes_mask) & STATX_ATTR_APPEND) != 0;
  return 0;
}

// True when the ordinary file `fd`, of no size as `info` tells it, is one
// that the kernel makes up as it is read.
bool made_up_as_read(int fd) {
  // Only a file system without a disk (device major 0) can be one, so a file
  // on a disk costs no call.
  unsigned long type = 0;
  return (info.st_dev >> 8 & 0xFFF) == 0 && fd != created &&
         dakro_file_system_type(fd, &type) == 0 &&
         (type == proc_file_system || type == sys_file_system);
}

}  // namespace

Result read_elsewhere(Handle handle, const Identity& identity, bool& held) {
  // The descriptors are the names in the process's own folder of them; each
  // but `handle`, the folder's own and the standard ones is asked. Without
  // the folder (no /proc), each number is.
  held = false;
  long folder = dakro_open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (folder == -EMFILE || folder == -ENFILE || folder == -ENOMEM) return Result::no_resources;
  if (folder < 0) return read_elsewhere_by_number(handle, identity, held);
  Result result = Result::done;
  unsigned char entries[1024];
  while (!held) {
    long got = dakro_list_folder(static_cast<int>(folder), entries, sizeof entries);
    if (got <= 0) {
      if (got < 0) result = got == -ENOMEM ? Result::no_resources : Result::failed;
      break;
    }
    for (long at = 0; !held && at < got;) {
      // An entry as getdents64 gives it: inode, offset, its length, type, name.
      unsigned short length;
      std::memcpy(&length, entries + at + 16, sizeof length);
      long fd = 0;
      const unsigned char* digit = entries + at + 19;
      for (; *digit >= '0' && *digit <= '9'; ++digit) fd = fd * 10 + (*digit - '0');
      if (*digit == '\0' && digit != entries + at + 19 && fd > 2 && fd != handle && fd != folder)
        held = reads(fd, identity);
      at += length;
    }
  }
  (void)dakro_close(static_cast<int>(folder));
  return result;
}

std::uint64_t catch_further_signals(bool (*catch_one)(int, void (*)(int), bool),
                                    void (*handler)(int)) {
  // Linux numbers its real-time signals from 32 to 64; glibc keeps 32 and 33
  // for its threads and takes no handler for them.
  std::uint64_t kept = 0;
  for (int signal_number = 32; signal_number <= 64; ++signal_number)
    if (!catch_one(signal_number, handler, true)) kept |= std::uint64_t{1} << (signal_number - 1);
  return kept;
}

long watch_signals(std::uint64_t signals) { return dakro_watch_signals(signals); }

}  // namespace sys::posix

namespace sys {

Result file_status(Handle handle, FileStatus& status) {
  int fd = static_cast<int>(handle);
  bool takes_only_appends = true;
  long told = posix::status_of(fd, takes_only_appends);
  return posix::status_told(told, fd, takes_only_appends, posix::made_up_as_read, status);
}

}  // namespace sys
