// An in-memory system layer, linked in place of a real one: files kept in a
// table by name, answering as each system's layer answers (busy, would_wait,
// refused, read-only, append-only, one file under several names), on a clock
// that only its waits, its sleeps and the reads of its pipes move.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sys/sys.h"

namespace memory_system {

/// One file of the table, shared by every name it has.
struct File {
  sys::Kind kind = sys::Kind::ordinary;
  /// What it holds; for a pipe, what waits in it when it is opened.
  std::string bytes = {};
  /// A pipe's later bytes: each comes at its moment of the clock.
  std::vector<std::pair<std::uint64_t, std::string>> arrivals = {};
  /// A pipe whose writer stays after its last arrival.
  bool writer_stays = false;
  /// A pipe whose reads block while nothing waits (one opened elsewhere, as
  /// standard input is), where the others answer `would_wait`.
  bool reads_block = false;
  /// A pipe that the system cannot wait for, only look at (an anonymous pipe
  /// on Windows): a wait for it answers at once.
  bool only_looked_at = false;
  /// The size that file_status tells, where it differs from the bytes' (0:
  /// DOS tells none).
  bool size_untold = false;
  bool writable = true;
  bool takes_only_appends = false;
  /// Answers of the opens before the one that goes through: busy (Windows:
  /// another program holds it), refused (a policy), no_resources.
  std::vector<sys::Result> opens_before = {};
  /// Answers of the writes before the ones that go through (busy: another
  /// run holds the turn).
  std::vector<sys::Result> writes_before = {};
  /// How many bytes of a write at the end the file takes at most before a
  /// full disk or a limit refuses the rest; -1 for no bound.
  long room = -1;
  /// Whether room_at_end tells a bound beforehand.
  bool room_told = false;
  /// Whether the pipe may be handed over (handed_over's answer).
  sys::Result handed_answer = sys::Result::done;
  bool handed = true;
};

/// Forgets every file, handle and count, and sets the clock back.
void reset();

/// Makes `name` a name of a new file.
File& add(const std::string& name, File file);

/// Makes `name` another name of the file of `existing` (a DOS true name, a
/// hard link).
void add_name(const std::string& name, const std::string& existing);

/// The file of `name`; it must exist.
File& file(const std::string& name);

/// Makes standard input the file of `name`.
void set_standard_input(const std::string& name);

/// The clock of the layer, in milliseconds.
std::uint64_t now();

/// Makes the next `count` waits for input end at once, interrupted by a
/// signal (each takes a millisecond).
void interrupt_waits(int count);

/// What the layer saw.
struct Counts {
  int reads = 0;
  /// Reads made on a pipe whose reads block while nothing waited in it: a
  /// real read would have waited there without a bound.
  int blocking_reads = 0;
  /// Waits asked for a time that is no bound at all (0 or less), or made
  /// while nothing could come.
  int unbounded_waits = 0;
  int waits = 0;
  /// Waits that answered at once, without waiting, that nothing came.
  int looks = 0;
  int writes = 0;
  int truncates = 0;
};
Counts& counts();

}  // namespace memory_system
