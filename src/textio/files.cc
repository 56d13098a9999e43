// Which files a run may open and how: the answer files, the score file and
// a judge's report files, and whose failure a failed open is.
#include "textio/files.h"

#include "textio/waits.h"

namespace textio::files {

namespace {

// Whose failure an answer was. A refusal, though the file's own permissions
// allow the call, is a policy of the machine or a file that only some may
// open: the file's once an open of the same kind went through in this run.
OpenFailure failure_of(sys::Result result, bool same_call_went_through) {
  switch (result) {
    case sys::Result::no_resources:
      return OpenFailure::machine;
    case sys::Result::refused:
      return same_call_went_through ? OpenFailure::file : OpenFailure::machine;
    default:
      return OpenFailure::file;
  }
}

// A file that comes back with the number of standard output shows that
// standard output was closed: it moves above the standard handles and
// placeholders fill them, so that no console text can reach it. A file on
// standard input or error may stay: nothing is written there, and the
// interpreter's child gets none of the files. With the handles open, as in
// every ordinary run, this costs no call.
sys::Result keep_off_standard_output(sys::Handle& handle) {
  if (handle != sys::standard_output_handle()) return sys::Result::done;
  fill_closed_standard_handles();
  sys::Handle copy;
  sys::Result moved = sys::duplicate(handle, copy);
  sys::close(handle);
  // A refused move is the machine's doing, never the file's.
  if (moved == sys::Result::refused) return sys::Result::no_resources;
  if (moved != sys::Result::done) return moved;
  handle = copy;
  fill_closed_standard_handles();
  return sys::Result::done;
}

// One of the system's opens, made patiently, and the file it opened kept off
// standard output.
sys::Result open_off_standard_output(sys::Result (*open)(const char*, sys::Handle&),
                                     const char* name, sys::Handle& handle) {
  sys::Result opened = waits::open(open, name, handle);
  return opened == sys::Result::done ? keep_off_standard_output(handle) : opened;
}

// What no input stream reads, however it came: a directory, a terminal,
// which waits for a person, and a file that the system makes up as it is
// read (a stream of another reader, or made for the reader alone).
bool never_read(const sys::FileStatus& status) {
  return status.kind == sys::Kind::directory || status.kind == sys::Kind::terminal ||
         status.kind == sys::Kind::generated;
}

// An answer file is read only when reading it can neither borrow another
// file of this run (the expected answer, the score file, whose bytes it
// would hand over) nor wait on something outside it (never_read), nor take
// what a pipe's writer sends to its reader: standard input belongs to
// whoever runs the checker, and a pipe that the checker was not handed for
// reading (a FIFO, another program's pipe through its folder of descriptors,
// a link to a descriptor of the checker's own) is another's. A device that
// never waits (the null device) holds nobody's input. `done` when it may be
// read, `failed` when not, and `no_resources` when the system could not tell.
sys::Result may_be_read(const char* name, sys::Handle handle, const sys::FileStatus& status) {
  if (never_read(status) || open_in_this_run(status.identity)) return sys::Result::failed;
  if (status.kind == sys::Kind::ordinary || status.kind == sys::Kind::device)
    return sys::Result::done;
  sys::FileStatus input;
  if (sys::file_status(sys::standard_input_handle(), input) == sys::Result::done &&
      sys::same_file(input.identity, status.identity))
    return sys::Result::failed;
  if (status.kind != sys::Kind::pipe) return sys::Result::done;
  bool handed = false;
  sys::Result told = sys::handed_over(name, handle, status.identity, handed);
  if (told != sys::Result::done) return told;
  return handed ? sys::Result::done : sys::Result::failed;
}

}  // namespace

// When another run creates the file between the two opens, it is opened
// once more as it exists. A name that neither opens nor can be created (a
// link to nowhere) is refused rather than tried for ever.
sys::Result open_or_create(const char* name, sys::Handle& handle, bool& created) {
  for (int round = 0;; ++round) {
    created = false;
    sys::Result opened = open_off_standard_output(sys::open_for_appending, name, handle);
    if (opened != sys::Result::missing || round > 0) return opened;
    created = true;
    sys::Result made = waits::open(sys::create_for_appending, name, handle);
    if (made == sys::Result::done) {
      made = keep_off_standard_output(handle);
      // A file this run made and cannot use is not left behind.
      if (made != sys::Result::done) (void)sys::remove(name);
      return made;
    }
    if (made != sys::Result::exists) return made;
  }
}

bool open_answer(const char* name, Opened& file, OpenFailure& why) {
  sys::Result opened = open_off_standard_output(sys::open_for_reading, name, file.handle);
  if (opened != sys::Result::done) {
    why = failure_of(opened, answer_opened_in_this_run());
    return false;
  }
  sys::Result told = sys::file_status(file.handle, file.status);
  if (told == sys::Result::done) told = may_be_read(name, file.handle, file.status);
  if (told == sys::Result::done) return true;
  why = failure_of(told, answer_opened_in_this_run());
  sys::close(file.handle);
  return false;
}

bool take_standard_input(Opened& file, OpenFailure& why) {
  file.handle = sys::standard_input_handle();
  sys::Result told = sys::file_status(file.handle, file.status);
  why =
      told == sys::Result::done ? OpenFailure::file : failure_of(told, answer_opened_in_this_run());
  return told == sys::Result::done && !never_read(file.status);
}

bool open_score(const char* name, Opened& file, OpenFailure& why) {
  sys::Result opened = open_or_create(name, file.handle, file.created);
  if (opened != sys::Result::done) {
    why = failure_of(opened, false);
    return false;
  }
  sys::Result told = sys::file_status(file.handle, file.status);
  if (file.created) {
    // A file this run made is the score file whatever the system tells of it.
    if (told != sys::Result::done) file.status = {};
    return true;
  }
  // Whoever runs the checker, a file that grants no write access counts as
  // read-only: the one place that refuses it, on every system. A record is
  // kept only in an ordinary file: the null device or another device would
  // swallow it, and a lost score never passes for a score.
  if (told == sys::Result::done && file.status.writable && file.status.kind == sys::Kind::ordinary)
    return true;
  why = told == sys::Result::done ? OpenFailure::file : failure_of(told, false);
  sys::close(file.handle);
  return false;
}

void close_created(sys::Handle handle, const char* name) {
  std::uint64_t at = 0, size = 0;
  bool empty = sys::position_and_size(handle, at, size) && size == 0;
  sys::close(handle);
  if (empty) (void)sys::remove(name);
}

std::size_t write_all(sys::Handle handle, const unsigned char* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    std::size_t count = 0;
    sys::Result result = waits::write(handle, bytes + written, size - written, count);
    if (result != sys::Result::done || count == 0) break;
    written += count;
  }
  return written;
}

}  // namespace textio::files
