// The calls of Linux's own that the Linux parts of the POSIX layer make, as
// the POSIX calls are made (posix/calls.h): a count, a descriptor or 0 when
// it went, the negated error number when it did not. One set goes straight
// to the kernel (calls_kernel.cc), the other through glibc (calls_glibc.cc).
#pragma once

#include <cstddef>
#include <cstdint>

struct statx;

extern "C" {

/// statx of the open file `fd` with its type, mode, inode and size, which
/// also tells the file's attributes (STATX_ATTR_APPEND: the file takes only
/// appends); -ENOSYS where the kernel has no statx.
long dakro_statx(int fd, struct statx* told);
/// The next entries of the open folder `fd`, as the kernel's getdents64 gives
/// them; 0 at the end.
long dakro_list_folder(int fd, void* entries, std::size_t size);
/// The type of the file system that holds the open file `fd` (fstatfs's
/// f_type).
long dakro_file_system_type(int fd, unsigned long* type);
/// Blocks the signals whose bits are set, as dakro_block_signals does, and
/// opens a descriptor that has input while one of them is pending
/// (signalfd): how a program waits for the signals that a C library keeps for
/// itself and takes no handler for.
long dakro_watch_signals(std::uint64_t signals);
}
