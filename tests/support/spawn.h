// Child processes of the tests: each set up as its test says, then running a
// program or a function of the test's own.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dakro_test {

/// What a standard handle of a child can be besides a descriptor of the
/// harness's: left as the harness has it, closed, or on the null device.
inline constexpr int kept = -1;
inline constexpr int closed = -2;
inline constexpr int null_device = -3;

/// How a child process starts. Its steps come in this order: its session
/// or process group, its directory, its standard handles, `prepare`, its
/// wait at `start_gate`, then its program or `body`.
struct Child {
  /// The program (a path) and its arguments; empty for a child that runs
  /// `body` instead.
  std::vector<std::string> argv = {};
  /// The whole environment of the program; the harness's own when not given.
  std::optional<std::vector<std::string>> env = std::nullopt;
  /// The directory the child starts in; the harness's when empty.
  std::string dir = {};
  /// Its standard input, output and error: a descriptor of the harness's, or
  /// kept, closed or null_device.
  std::array<int, 3> handles = {kept, kept, kept};
  /// A terminal that becomes the controlling terminal of a session of the
  /// child's own, or -1.
  int terminal = -1;
  /// A process group of the child's own, so that what it starts can be ended
  /// with it (a session of its own has one anyway).
  bool own_group = false;
  /// The child's last steps before its program: limits, signals, a mount
  /// namespace. A child with a program shares the harness's memory until the
  /// program starts, while the harness waits for it: these steps only make
  /// calls of the system, and never wait for the harness. False ends the
  /// child with status 127.
  std::function<bool()> prepare = {};
  /// A descriptor from which the child reads one byte before its program
  /// starts, so that many children can be let go at once; -1 for none. Such
  /// a child, and one that runs `body`, is a copy of the harness, which goes
  /// on at once.
  int start_gate = -1;
  /// A descriptor above the standard ones that the program keeps, as the
  /// prepare step left it (a file handed to it); every other one is closed
  /// when the program starts. -1 for none.
  int handed = -1;
  /// What a child without a program does: its result is the child's exit
  /// status.
  std::function<int()> body = {};
};

/// A `prepare` that bounds the child's time: SIGALRM ends its program after
/// `seconds`.
std::function<bool()> alarm_after(unsigned seconds);

/// A `prepare` step that covers /dev with an empty file system in a mount
/// namespace of the child's own, made private first so that nothing reaches
/// the rest of the system: no null device can then take the place of a
/// closed standard handle. Needs root; false where it cannot be done.
bool hide_devices();

/// The same for /proc: no folder of the process's descriptors, no status of
/// its files there.
bool hide_proc();

/// A `prepare` step, the last (the policy may refuse what the steps after it
/// call): a seccomp filter lets through every system call but `calls`,
/// which fail with `error`; where `descriptor` is not -1, only the calls made
/// on that descriptor.
bool refuse_calls(const std::vector<long>& calls, int error, long descriptor = -1);

/// Starts `child`: its process, or -1 when none could be made. A program
/// starts with no descriptor of the harness's but its standard handles (a
/// bound on its descriptors means the same anywhere); a body keeps them all.
/// A program that cannot be started ends the child with status 127.
pid_t spawn(const Child& child);

/// Waits for the process `pid` to end: its wait status, or -1 (also when
/// `pid` is no process).
int wait_for(pid_t pid);

/// True once the process `pid` holds `path` open, or has ended; waits at most
/// five seconds for either.
bool holds_open_or_ended(pid_t pid, const std::string& path);

/// Ends the process `pid` at once, and waits for it; nothing when `pid` is
/// no process.
void end(pid_t pid);

}  // namespace dakro_test
