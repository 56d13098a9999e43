// The text-mode streams: the slot table, the input and output translations
// and the exit step.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sys/sys.h"
#include "textio/files.h"
#include "textio/textio.h"
#include "textio/waits.h"

namespace textio {

struct Stream {
  // Every initialiser is zero, so the table of streams goes to the data that
  // the program file holds no bytes of; reset gives each stream its values
  // before any is read. The buffer comes last: a run that moves a few bytes
  // touches only the start of each slot it uses.
  sys::Handle handle = 0;
  /// Input: the bytes not yet delivered, already free of CR and Ctrl-Z.
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
  /// Output: how many bytes of `buffer` wait to be written out, their LFs
  /// already CR LF.
  std::size_t pending = 0;
  /// Input from an ordinary file whose size was known at its opening: the
  /// bytes of it not yet read; 0 when the size was not known.
  std::uint64_t unread = 0;
  /// Input: the bytes read from the file so far, counted as far as the size
  /// of a large read.
  std::size_t read_so_far = 0;
  /// Input: the moment by which the whole read must be done (waits::read),
  /// 0 for an ordinary file.
  std::uint64_t done_by = 0;
  /// Output: the name of the file, when this run created it.
  const char* created_name = nullptr;
  /// Which file the stream is, so that no other stream of the run reads it.
  sys::Identity identity;
  bool in_use = false;
  bool buffered = false;
  bool appending = false;
  /// Output: the file takes only appends, so a part of a record written
  /// cannot be taken back.
  bool uncuttable = false;
  /// Input: nothing more comes from the file.
  bool at_end = false;
  /// Input: the bytes not yet delivered came through refill_untranslated and
  /// may still hold CRs and a Ctrl-Z.
  bool untranslated = false;
  /// Input: a pipe that was opened elsewhere, whose reads may block, so each
  /// read waits for its byte first.
  bool blocking_pipe = false;
  /// Output: a write-out failed.
  bool failed = false;
  /// Input: a read failed for want of memory or a handle, the machine's fault.
  bool short_of_resources = false;
  unsigned char buffer[buffer_size] = {};
};

namespace {

constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;
// Ctrl-Z: a DOS text file ends at this byte, whatever follows it.
constexpr unsigned char end_of_file_mark = 0x1A;

// Slot 0 is standard output; the file streams take the first free slot after
// it. As many slots as a run has streams: the expected answer, the score file
// and the tested file besides.
constexpr std::size_t slot_count = 4;

// An ordinary file whose token goes on is read many blocks at a time, into a
// large block of its slot's own after the table, so that the next call comes
// that much later. Each read asks for as many bytes as the file has
// given so far, from one block up to the large block's size: a verdict that
// the first block settles costs what it did, one block read into the slot's
// buffer, and so does every other kind of input, read a block at a time. The
// large blocks' pages are touched only as far as a file reaches. CMake sets
// the size for each system: less where the program has a single segment for
// code, data, stack and these blocks.
constexpr std::size_t large_read_size = DAKRO_LARGE_READ_SIZE;
static_assert(large_read_size % buffer_size == 0);

// A byte each where a read is one block: the large blocks are not used there.
constexpr std::size_t large_block_size = large_read_size > buffer_size ? large_read_size : 1;
constexpr std::size_t large_block_alignment = large_block_size > 1 ? 64 : 1;

// The table and the large blocks in one object, the table first, so that the
// large blocks, which only a long token reaches, come after the table
// whatever order the compiler lays out objects in. (The DOS link script finds
// the table by the word "slots" in its name.)
struct SlotsAndLargeBlocks {
  Stream slots[slot_count];
  alignas(large_block_alignment) unsigned char large_blocks[slot_count - 1][large_block_size] = {};
};
// Nothing for the start-up to run.
constinit SlotsAndLargeBlocks slots_and_large_blocks;
constexpr auto& slots = slots_and_large_blocks.slots;
constexpr auto& large_blocks = slots_and_large_blocks.large_blocks;

// What the run has taken since its start, in the initialised data, which
// every run touches, rather than in a page of zeroed data that only it
// would make a run touch; every other variable that each run writes is in
// the table's object.
struct Taken {
  /// The slots below this one have been taken at some time; no slot at or
  /// above it is read. So the exit step reads no slot that the run has not
  /// touched, and no field of a slot is read before reset has written it: the
  /// table need not start as zeros (the DOS start-up leaves it as it finds
  /// it).
  std::size_t slots = 1;
  /// An answer file has opened by its name.
  bool answer_opened = false;
};
Taken taken;

Stream* free_file_slot() {
  for (std::size_t i = 1; i < taken.slots; ++i)
    if (!slots[i].in_use) return &slots[i];
  return taken.slots < slot_count ? &slots[taken.slots++] : nullptr;
}

// Field by field, leaving the buffer's old bytes, which are never read before
// they are written: clearing them would cost more than the rest of a run.
void reset(Stream& stream, sys::Handle handle, bool buffered) {
  stream.handle = handle;
  stream.next = stream.end = stream.buffer;
  stream.pending = 0;
  stream.unread = 0;
  stream.read_so_far = 0;
  stream.done_by = 0;
  stream.in_use = true;
  stream.buffered = buffered;
  stream.identity = {};
  stream.created_name = nullptr;
  stream.appending = false;
  stream.uncuttable = false;
  stream.at_end = false;
  stream.untranslated = false;
  stream.blocking_pipe = false;
  stream.failed = false;
  stream.short_of_resources = false;
}

// Takes back the last `count` bytes written through `handle` at the end of
// its file, when nothing has been written after them: part of a record must
// not stay in the score file as another score.
void take_back(sys::Handle handle, std::size_t count) {
  std::uint64_t at, size;
  if (!sys::position_and_size(handle, at, size) || at != size || at < count) return;
  (void)sys::truncate(handle, at - count);
}

// Drops every CR and cuts the block at a Ctrl-Z. Returns the new length.
std::size_t drop_crs_and_cut(unsigned char* bytes, std::size_t count, bool& ended) {
  if (const auto* mark =
          static_cast<const unsigned char*>(std::memchr(bytes, end_of_file_mark, count))) {
    count = static_cast<std::size_t>(mark - bytes);
    ended = true;
  }
  unsigned char* cr_at = static_cast<unsigned char*>(std::memchr(bytes, cr, count));
  if (cr_at == nullptr) return count;
  unsigned char* kept = cr_at;
  for (const unsigned char* b = cr_at + 1; b != bytes + count; ++b)
    if (*b != cr) *kept++ = *b;
  return static_cast<std::size_t>(kept - bytes);
}

// Where the next read of `in` goes, and how many bytes it asks for: never
// more than the blocks that hold the rest of the file's known size, so the
// bytes that come are the ones a block at a time would bring. An ordinary
// file whose size was not told (DOS tells none, to save two calls a file)
// grows its reads all the same: its last read finds the end.
unsigned char* next_read(Stream& in, std::size_t& size) {
  size = buffer_size;
  // The first two reads are a block each, whatever the file.
  if (large_read_size > buffer_size && in.read_so_far > buffer_size) {
    bool ordinary = in.done_by == 0;
    std::uint64_t left = in.unread > 0 ? in.unread : ordinary ? large_read_size : 0;
    std::uint64_t wanted = std::min<std::uint64_t>({in.read_so_far, large_read_size, left});
    auto blocks = static_cast<std::size_t>((wanted + buffer_size - 1) / buffer_size * buffer_size);
    if (blocks > buffer_size) {
      size = blocks;
      return large_blocks[&in - slots - 1];
    }
  }
  return in.buffer;
}

Stream* open_file_stream(const char* name, const char* mode, OpenFailure& why) {
  files::Opened file;
  bool appending = std::strcmp(mode, "a") == 0;
  if (!appending && std::strcmp(mode, "r") != 0) return nullptr;
  if (appending ? !files::open_score(name, file, why) : !files::open_answer(name, file, why))
    return nullptr;
  // Like running out of handles: the file is closed again and the open fails.
  Stream* stream = free_file_slot();
  if (stream == nullptr) {
    sys::close(file.handle);
    why = OpenFailure::machine;
    return nullptr;
  }
  reset(*stream, file.handle, true);
  stream->appending = appending;
  if (file.created) stream->created_name = name;
  stream->uncuttable = appending && file.status.takes_only_appends;
  stream->identity = file.status.identity;
  stream->unread = appending ? 0 : file.status.size;
  if (!appending) {
    stream->done_by = waits::read_bound(file.status.kind == sys::Kind::ordinary);
    taken.answer_opened = true;
  }
  return stream;
}

}  // namespace

bool files::open_in_this_run(const sys::Identity& identity) {
  return std::any_of(slots, slots + taken.slots, [&](const Stream& stream) {
    return stream.in_use && sys::same_file(stream.identity, identity);
  });
}

bool files::answer_opened_in_this_run() { return taken.answer_opened; }

void prepare_standard_streams() {
  sys::prepare_standard_handles();
  sys::Handle handle = sys::standard_output_handle();
  // Unbuffered on a character device, so each message stands at once.
  reset(slots[0], handle, !sys::is_character_device(handle));
}

void fill_closed_standard_handles() {
  while (sys::fill_closed_standard_handle()) {
  }
}

Stream& standard_output() { return slots[0]; }

Stream* open_stream(const char* name, const char* mode, OpenFailure* why) {
  OpenFailure unasked = OpenFailure::file;
  return open_file_stream(name, mode, why != nullptr ? *why : unasked);
}

namespace {

// The next block of `in`, translated or as it was read.
Refill refill_block(Stream& in, bool translated) {
  in.next = in.end = in.buffer;
  in.untranslated = false;
  while (!in.at_end) {
    std::size_t size = 0;
    unsigned char* block = next_read(in, size);
    in.next = in.end = block;
    std::size_t count = 0;
    // A pipe or device: its whole read has a time limit.
    sys::Result result = waits::read(in.handle, block, size, count, in.done_by, in.blocking_pipe);
    if (result != sys::Result::done) {
      in.at_end = true;
      in.short_of_resources = result == sys::Result::no_resources;
      return Refill::failed;
    }
    if (count == 0) break;
    if constexpr (large_read_size > buffer_size)
      if (in.read_so_far < large_read_size) in.read_so_far += count;
    // Once a file of known size is read whole, the next read could only find
    // its end, so it is not made.
    if (in.unread > 0) {
      in.unread -= count < in.unread ? count : in.unread;
      if (in.unread == 0) in.at_end = true;
    }
    if (!translated) {
      in.end = block + count;
      in.untranslated = true;
      return Refill::more;
    }
    std::size_t kept = drop_crs_and_cut(block, count, in.at_end);
    if (kept > 0) {
      in.end = block + kept;
      return Refill::more;
    }
  }
  in.at_end = true;
  return Refill::end;
}

}  // namespace

Refill refill(Stream& in) { return refill_block(in, true); }

Refill refill_untranslated(Stream& in) { return refill_block(in, false); }

bool translate_input(Stream& in) {
  if (!in.untranslated) return false;
  in.untranslated = false;
  in.end =
      in.next + drop_crs_and_cut(in.next, static_cast<std::size_t>(in.end - in.next), in.at_end);
  return true;
}

Stream* open_standard_input(OpenFailure* why) {
  OpenFailure unasked = OpenFailure::file;
  OpenFailure& failure = why != nullptr ? *why : unasked;
  files::Opened file;
  if (!files::take_standard_input(file, failure)) return nullptr;
  Stream* stream = free_file_slot();
  failure = OpenFailure::machine;
  if (stream == nullptr) return nullptr;
  reset(*stream, file.handle, true);
  stream->identity = file.status.identity;
  stream->blocking_pipe =
      file.status.kind == sys::Kind::pipe || file.status.kind == sys::Kind::other;
  stream->done_by = waits::read_bound(file.status.kind == sys::Kind::ordinary);
  // An upper bound: standard input may stand past the start of its file.
  stream->unread = file.status.size;
  return stream;
}

bool failed_for_want_of_resources(const Stream& in) { return in.short_of_resources; }

std::span<const unsigned char> buffered_input(const Stream& in) { return {in.next, in.end}; }

void skip_input(Stream& in, std::size_t count) { in.next += count; }

void write_text(Stream& out, std::string_view text) {
  // Translated as it goes into the buffer, which is what a write-out sends:
  // the program needs no second buffer on its stack, whose frame could reach
  // a page that nothing else touches.
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // A CR LF pair is never split between two write-outs.
    if (out.pending + (byte == lf ? 2 : 1) > buffer_size) (void)flush_stream(out);
    if (byte == lf) out.buffer[out.pending++] = cr;
    out.buffer[out.pending++] = byte;
  }
  if (!out.buffered) (void)flush_stream(out);
}

// Not copied into each caller: a run flushes a stream once or twice, and a
// copy in each would only make the program larger.
[[gnu::noinline]] bool flush_stream(Stream& out) {
  // One system write for the whole buffer, so that a short record reaches an
  // appended file in a single piece. Where the part of it that a limit would
  // let through could not be taken back, the room is checked first, and
  // nothing is written without it.
  std::size_t written =
      out.uncuttable && out.pending > 0 && !sys::room_at_end(out.handle, out.pending)
          ? 0
          : files::write_all(out.handle, out.buffer, out.pending);
  if (written < out.pending) {
    out.failed = true;
    if (out.appending && written > 0) take_back(out.handle, written);
  }
  out.pending = 0;
  return !out.failed;
}

void flush_standard_streams() { (void)flush_stream(standard_output()); }

bool close_stream(Stream& stream) {
  bool written = flush_stream(stream);
  if (&stream != &slots[0]) sys::close(stream.handle);
  stream.in_use = false;
  return written;
}

bool finish_stream(Stream& out) {
  bool written = flush_stream(out);
  out.in_use = false;
  if (!written && out.created_name != nullptr) {
    files::close_created(out.handle, out.created_name);
    return false;
  }
  // Even after a failed flush: the system may hold part of the writes.
  bool finished = sys::finish_writing(out.handle) == sys::Result::done;
  return written && finished;
}

void abandon_stream(Stream& out) {
  out.pending = 0;
  out.in_use = false;
  if (out.created_name != nullptr) files::close_created(out.handle, out.created_name);
}

[[noreturn]] void exit_step(int status) {
  flush_standard_streams();
  // The end of the process releases every handle; closing them first would
  // only cost a call each.
  for (std::size_t i = 1; i < taken.slots; ++i)
    if (slots[i].in_use) (void)flush_stream(slots[i]);
  sys::end_process(status & 0xFF);
}

}  // namespace textio
