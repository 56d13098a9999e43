// What the POSIX layer's body asks of the system it runs on where POSIX
// leaves it to each system: Linux answers in sys/linux/sys_linux.cc, every
// other POSIX system in sys/posix/portable.cc.
#pragma once

#include <sys/stat.h>
#include <termios.h>

#include <cstdint>

#include "sys/posix/calls.h"
#include "sys/sys.h"

namespace sys::posix {

/// Where the calls of the layer write what they tell of a file: in the data
/// that every run touches, rather than in a frame of the stack, which a call
/// made that deep could take onto a page that the run touches for nothing
/// else. No two calls of the layer use it at the same time.
extern struct stat info;

/// Where the terminal's settings are told, beside the file's status.
extern struct termios settings;

/// The descriptor of the file that create_for_appending made, -1 for none:
/// no file the run made itself is one that the system makes up as it is
/// read, which costs no question.
extern long created;

/// What a call that failed with the negated error number `result` answers.
Result failure(long result);

/// The status of the open file `fd` for each system's file_status, once the
/// system's own call has told it into `info` (`told`: 0, or the negated
/// error number): whether the file takes only appends as the system tells
/// it, and `made_up_as_read`, true of an ordinary file of no size that the
/// system makes up as it is read. Inline, so that a run's three questions
/// cost no more calls than the system's own.
inline Result status_told(long told, int fd, bool takes_only_appends, bool (*made_up_as_read)(int),
                          FileStatus& status) {
  if (told < 0) return failure(told);
  constexpr unsigned anyone_may_write = S_IWUSR | S_IWGRP | S_IWOTH;
  status = {};
  status.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino), true};
  status.writable = (info.st_mode & anyone_may_write) != 0;
  if (S_ISREG(info.st_mode)) {
    status.kind = Kind::ordinary;
    status.takes_only_appends = takes_only_appends;
    if (info.st_size > 0)
      status.size = static_cast<std::uint64_t>(info.st_size);
    else if (made_up_as_read(fd))
      status.kind = Kind::generated;
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = Kind::directory;
  } else if (S_ISFIFO(info.st_mode)) {
    status.kind = Kind::pipe;
  } else if (S_ISCHR(info.st_mode)) {
    // Terminals and serial lines answer the terminal's own question.
    status.kind = dakro_tcgetattr(fd, &settings) < 0 ? Kind::device : Kind::terminal;
  }
  return Result::done;
}

/// True when `fd` is open for reading on the file of `identity`.
bool reads(long fd, const Identity& identity);

/// Whether a descriptor above the standard ones, other than `handle`, is open
/// for reading on the file of `identity` (`held`), each number below the
/// descriptor limit asked in turn.
Result read_elsewhere_by_number(Handle handle, const Identity& identity, bool& held);

/// The same, as quickly as the system can tell it; `no_resources` when it
/// cannot for want of a descriptor or memory.
Result read_elsewhere(Handle handle, const Identity& identity, bool& held);

/// Sets `handler`, to run once, for each of the system's signals beyond the
/// classic ones that end a process by default (Linux's real-time signals),
/// through `catch_one` (false: the signal takes no handler); returns those
/// that take none, bit n-1 for signal n.
std::uint64_t catch_further_signals(bool (*catch_one)(int, void (*)(int), bool),
                                    void (*handler)(int));

/// Blocks the signals of `signals` and opens a descriptor that has input
/// while one of them is pending; the negated error number where the system
/// has no such descriptor.
long watch_signals(std::uint64_t signals);

}  // namespace sys::posix
