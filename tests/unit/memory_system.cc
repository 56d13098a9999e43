// The in-memory system layer: every call of sys.h over the table of files.
#include "unit/memory_system.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace memory_system {

namespace {

// One opening of a file. The file is shared with the table of names and with other openings, so it
// outlives `remove`; the position, the mode and `in_use` belong to this handle alone.
struct Open {
  std::shared_ptr<File> file;
  // Copied from the name's entry and told by file_status as the identity, so openings through two
  // names of one file show the same one.
  std::uint64_t index = 0;
  std::size_t position = 0;
  // Read only by position_and_size: `write` adds at the end whatever the mode.
  bool appending = false;
  bool in_use = true;
};

struct State {
  std::map<std::string, std::pair<std::shared_ptr<File>, std::uint64_t>> names;
  std::uint64_t next_index = 1;
  // Handle n is opens[n]; 0, 1 and 2 are the standard ones.
  std::vector<Open> opens;
  std::uint64_t clock = 1000000;
  Counts counts;
  int interrupted_waits = 0;
};

// Built empty at the first call. The three standard handles exist only after `reset`, which must
// therefore run before set_standard_input.
State& state() {
  static State the_state;
  return the_state;
}

// The result points into the vector of openings, so a later push_back may leave it dangling.
// Closed and out-of-range handles both give nullptr.
Open* open_of(sys::Handle handle) {
  State& s = state();
  auto at = static_cast<std::size_t>(handle);
  return at < s.opens.size() && s.opens[at].in_use ? &s.opens[at] : nullptr;
}

// Moves a pipe's arrivals that are due into its bytes.
void deliver(File& file) {
  // Arrivals still to come move to the front and due ones to the back, each group in its listed
  // order. At clock 300, arrivals at 200, 300 and 400 leave 400 in the list and add the texts of
  // 200 and 300, in that order.
  auto due = std::stable_partition(file.arrivals.begin(), file.arrivals.end(),
                                   [](const auto& a) { return a.first > state().clock; });
  for (auto a = due; a != file.arrivals.end(); ++a) file.bytes += a->second;
  file.arrivals.erase(due, file.arrivals.end());
}

// Holds only once the last arrival has been delivered; with no bytes left either, the pipe is at
// its end.
bool writer_gone(const File& file) { return file.arrivals.empty() && !file.writer_stays; }

sys::Result open_name(const std::string& name, bool appending, sys::Handle& handle) {
  State& s = state();
  auto found = s.names.find(name);
  if (found == s.names.end()) return sys::Result::missing;
  File& file = *found->second.first;
  // Each open uses up one listed answer and leaves `handle` untouched: with {busy, busy} the third
  // open goes through.
  if (!file.opens_before.empty()) {
    sys::Result answer = file.opens_before.front();
    file.opens_before.erase(file.opens_before.begin());
    return answer;
  }
  s.opens.push_back({found->second.first, found->second.second, 0, appending, true});
  handle = static_cast<sys::Handle>(s.opens.size() - 1);
  return sys::Result::done;
}

}  // namespace

void reset() {
  // Drops the table's files too, so references from `add` or `file` must not be used after this.
  state() = State{};
  File console{sys::Kind::terminal};
  // Each handle gets a File of its own, so output and error do not mix. The indexes 1000 to 1002
  // keep clear of those that `add` counts up from 1.
  for (int i = 0; i < 3; ++i)
    state().opens.push_back({std::make_shared<File>(i == 0 ? File{sys::Kind::device} : console),
                             1000 + static_cast<std::uint64_t>(i), 0, i > 0, true});
}

File& add(const std::string& name, File file) {
  State& s = state();
  auto shared = std::make_shared<File>(std::move(file));
  // A name already in the table moves to the new file; handles open on the old file keep it.
  s.names[name] = {shared, s.next_index++};
  return *shared;
}

void add_name(const std::string& name, const std::string& existing) {
  state().names[name] = state().names.at(existing);
}

File& file(const std::string& name) { return *state().names.at(name).first; }

void set_standard_input(const std::string& name) {
  auto& [shared, index] = state().names.at(name);
  state().opens[0] = {shared, index, 0, false, true};
}

std::uint64_t now() { return state().clock; }

void interrupt_waits(int count) { state().interrupted_waits = count; }

Counts& counts() { return state().counts; }

}  // namespace memory_system

namespace sys {

using memory_system::File;
using memory_system::state;

Result open_for_reading(const char* name, Handle& handle) {
  return memory_system::open_name(name, false, handle);
}

Result open_for_appending(const char* name, Handle& handle) {
  return memory_system::open_name(name, true, handle);
}

// The added file has no listed answers, so the open that follows goes through at once.
Result create_for_appending(const char* name, Handle& handle) {
  if (state().names.count(name) != 0) return Result::exists;
  memory_system::add(name, File{});
  return memory_system::open_name(name, true, handle);
}

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  memory_system::Open* open = memory_system::open_of(handle);
  if (open == nullptr) return Result::failed;
  ++state().counts.reads;
  File& file = *open->file;
  if (file.kind == Kind::pipe) {
    // A read of a pipe takes a moment of the clock, as any call does.
    ++state().clock;
    memory_system::deliver(file);
    // An empty pipe whose writer is gone skips this branch and reads 0 bytes with `done`, which is
    // how the end is told.
    if (file.bytes.empty() && !memory_system::writer_gone(file)) {
      if (!file.reads_block) return Result::would_wait;
      // A real read would wait here, for ever should nothing come.
      ++state().counts.blocking_reads;
      if (file.arrivals.empty()) return Result::failed;
      // Jumps to the first arrival listed, so a pipe's arrivals have to be listed in rising order
      // of time.
      state().clock = file.arrivals.front().first;
      memory_system::deliver(file);
    }
    count = std::min(size, file.bytes.size());
    std::copy_n(file.bytes.begin(), count, bytes);
    // A pipe's bytes are used up for every handle on it, whereas other files only move the
    // position of the handle read.
    file.bytes.erase(0, count);
    return Result::done;
  }
  // After a truncate the position may lie past the end, where the unsigned difference would wrap
  // round to a huge count.
  count =
      open->position < file.bytes.size() ? std::min(size, file.bytes.size() - open->position) : 0;
  std::copy_n(file.bytes.begin() + static_cast<long>(open->position), count, bytes);
  open->position += count;
  return Result::done;
}

Result wait_for_input(Handle handle, int milliseconds) {
  memory_system::Open* open = memory_system::open_of(handle);
  ++state().counts.waits;
  if (milliseconds < 0) {
    ++state().counts.unbounded_waits;
    return Result::would_wait;
  }
  // An unknown handle also counts as ready; the read that follows reports the failure.
  if (open == nullptr || open->file->kind != Kind::pipe) return Result::done;
  File& file = *open->file;
  // The millisecond spent lets time pass even for a caller that simply waits again.
  if (state().interrupted_waits > 0) {
    --state().interrupted_waits;
    ++state().clock;
    return Result::interrupted;
  }
  memory_system::deliver(file);
  if (!file.bytes.empty() || memory_system::writer_gone(file)) return Result::done;
  if (file.only_looked_at) {
    // Looked at again and again with no time passing, a real run would spin
    // for ever: that fails here.
    return ++state().counts.looks > 1000000 ? Result::failed : Result::would_wait;
  }
  // With the clock at 1000 and an arrival at 1300, a wait of 500 ends at 1300 with `done`, and a
  // wait of 200 ends at 1200 with `would_wait`. The bytes themselves are moved by the next read.
  std::uint64_t until = state().clock + static_cast<std::uint64_t>(milliseconds);
  if (!file.arrivals.empty() && file.arrivals.front().first <= until) {
    state().clock = file.arrivals.front().first;
    return Result::done;
  }
  state().clock = until;
  return Result::would_wait;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  memory_system::Open* open = memory_system::open_of(handle);
  if (open == nullptr) return Result::failed;
  ++state().counts.writes;
  File& file = *open->file;
  if (!file.writes_before.empty()) {
    Result answer = file.writes_before.front();
    file.writes_before.erase(file.writes_before.begin());
    return answer;
  }
  count = size;
  // With room for 2, a write of 4 bytes takes 2 and still answers `done`; the caller must look at
  // `count`. The next write finds no room and fails.
  if (file.room >= 0) count = std::min(size, static_cast<std::size_t>(file.room));
  if (file.room >= 0) file.room -= static_cast<long>(count);
  if (count == 0 && size > 0) return Result::failed;
  file.bytes.append(reinterpret_cast<const char*>(bytes), count);
  return Result::done;
}

std::uint64_t milliseconds() { return state().clock; }

// Only the clock moves, so bounds of many seconds are tested without real waiting.
void sleep(int milliseconds) { state().clock += static_cast<std::uint64_t>(milliseconds); }

Result file_status(Handle handle, FileStatus& status) {
  memory_system::Open* open = memory_system::open_of(handle);
  if (open == nullptr) return Result::failed;
  const File& file = *open->file;
  status = {};
  status.kind = file.kind;
  status.identity = {0, open->index, true};
  if (file.kind == Kind::ordinary && !file.size_untold) status.size = file.bytes.size();
  status.writable = file.writable;
  status.takes_only_appends = file.takes_only_appends;
  return Result::done;
}

bool is_character_device(Handle handle) {
  memory_system::Open* open = memory_system::open_of(handle);
  return open != nullptr &&
         (open->file->kind == Kind::terminal || open->file->kind == Kind::device);
}

bool position_and_size(Handle handle, std::uint64_t& position, std::uint64_t& size) {
  memory_system::Open* open = memory_system::open_of(handle);
  if (open == nullptr || open->file->kind != Kind::ordinary) return false;
  size = open->file->bytes.size();
  // An appending handle stands at the end, wherever its reads have got to.
  position = open->appending ? size : open->position;
  return true;
}

// False only when a bound is told and is too small: a told room of 2 refuses 4 bytes, a room of 4
// takes them. A bound that is not told shows up only in `write`.
bool room_at_end(Handle handle, std::uint64_t size) {
  memory_system::Open* open = memory_system::open_of(handle);
  return open == nullptr || !open->file->room_told || open->file->room < 0 ||
         size <= static_cast<std::uint64_t>(open->file->room);
}

// Failed calls are counted too. Cutting the file gives back none of the room that writes used up.
Result truncate(Handle handle, std::uint64_t size) {
  memory_system::Open* open = memory_system::open_of(handle);
  ++state().counts.truncates;
  if (open == nullptr || open->file->takes_only_appends) return Result::failed;
  open->file->bytes.resize(size);
  return Result::done;
}

void close(Handle handle) {
  memory_system::Open* open = memory_system::open_of(handle);
  // The entry stays in the vector, since erasing it would renumber the later handles.
  if (open != nullptr) open->in_use = false;
}

Result finish_writing(Handle) { return Result::done; }

// Only the name goes: other names and open handles still reach the file.
Result remove(const char* name) {
  return state().names.erase(name) == 1 ? Result::done : Result::missing;
}

Handle standard_input_handle() { return 0; }
Handle standard_output_handle() { return 1; }
Handle standard_error_handle() { return 2; }

void prepare_standard_handles() {}

bool fill_closed_standard_handle() { return false; }

Result handed_over(const char* name, Handle, const Identity&, bool& handed) {
  const File& file = memory_system::file(name);
  handed = file.handed;
  return file.handed_answer;
}

Result duplicate(Handle handle, Handle& copy) {
  memory_system::Open* open = memory_system::open_of(handle);
  if (open == nullptr) return Result::failed;
  // The copy starts at the same position but then moves on its own. `open` may dangle after this
  // line.
  state().opens.push_back(*open);
  copy = static_cast<Handle>(state().opens.size() - 1);
  return Result::done;
}

const char* environment_variable(const char*) { return nullptr; }

void run_and_wait(const char*, const char* const*) {}

bool input_is_terminal() { return false; }

void wait_for_key() {}

[[noreturn]] void end_process(int status) { std::_Exit(status); }

}  // namespace sys
