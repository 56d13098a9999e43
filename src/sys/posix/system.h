// What the POSIX layer's body asks of the system it runs on where POSIX
// leaves it to each system: Linux answers in sys/linux/sys_linux.cc, every
// other POSIX system in sys/posix/portable.cc.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "sys/sys.h"

namespace sys::posix {

/// Where the calls of the layer write what they tell of a file: in the data
/// that every run touches, rather than in a frame of the stack, which a call
/// made that deep could take onto a page that the run touches for nothing
/// else. No two calls of the layer use it at the same time.
extern struct stat info;

/// The status of the open file `fd` into `info`, as fstat tells it, and
/// whether the file takes only appends: true where the system cannot tell.
/// 0, or the negated error number.
long status_of(int fd, bool& takes_only_appends);

/// True when the ordinary file `fd`, of no size as `info` tells it, is one
/// that the system makes up as it is read.
bool made_up_as_read(int fd);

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
