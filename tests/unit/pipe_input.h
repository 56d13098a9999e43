// Answer files that come through a pipe instead of from a disk, for the
// tests that hold both read paths to the same bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "textio/textio.h"

namespace dakro_test {

/// A stream opened by name, as the checker opens its files, on a pipe that
/// holds `bytes` (up to a mebibyte) and whose writer is gone: it reads them a
/// block at a time, then the end. nullptr when the pipe cannot hold them.
inline textio::Stream* open_pipe_holding(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) return nullptr;
  textio::Stream* in = nullptr;
  int room = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes.size()) + 1);
  if (room >= 0 && static_cast<std::size_t>(room) >= bytes.size() &&
      write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
    in = textio::open_stream(("/proc/self/fd/" + std::to_string(ends[0])).c_str(), "r");
  (void)close(ends[0]);
  (void)close(ends[1]);
  return in;
}

}  // namespace dakro_test
