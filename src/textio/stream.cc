// The text-mode streams: the slot table, the input and output translations
// and the exit step.
#include <cstdint>
#include <cstring>

#include "sys/sys.h"
#include "textio/textio.h"

namespace textio {

struct Stream {
  // Nothing but zeros here, so the table of streams costs no bytes of the
  // program file; reset gives each stream its handle. The buffer comes last:
  // a run that moves a few bytes touches only the start of each slot it uses.
  sys::Handle handle = 0;
  /// Input: the bytes not yet delivered, already free of CR and Ctrl-Z.
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
  /// Output: how many bytes of `buffer` wait to be written out.
  std::size_t pending = 0;
  /// Input from an ordinary file whose size was known at its opening: the
  /// bytes of it not yet read; 0 when the size was not known.
  std::uint64_t unread = 0;
  bool in_use = false;
  bool buffered = false;
  /// Output that goes nowhere: standard output with no handle behind it.
  bool sink = false;
  bool appending = false;
  /// Input: nothing more comes from the file.
  bool at_end = false;
  /// Output: a write-out failed.
  bool failed = false;
  unsigned char buffer[buffer_size] = {};
};

namespace {

constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;
// Ctrl-Z: a DOS text file ends at this byte, whatever follows it.
constexpr unsigned char end_of_file_mark = 0x1A;

// Slot 0 is standard output; the file streams take the first free slot after it.
constexpr std::size_t slot_count = 20;
Stream slots[slot_count];
// The slots below this one have been taken at some time since the start; no
// slot at or above it is read. So the exit step reads no page of the table
// that no run has touched, and no field of a slot is read before reset has
// written it: the table need not start as zeros (the DOS start-up leaves it
// as it finds it). In the initialised data, beside the start of the table,
// rather than alone somewhere in the zeroed data.
std::size_t slots_taken = 1;

Stream* free_file_slot() {
  for (std::size_t i = 1; i < slots_taken; ++i)
    if (!slots[i].in_use) return &slots[i];
  return slots_taken < slot_count ? &slots[slots_taken++] : nullptr;
}

// Field by field, leaving the buffer's old bytes, which are never read before
// they are written: clearing them would cost more than the rest of a run.
void reset(Stream& stream, sys::Handle handle, bool buffered) {
  stream.handle = handle;
  stream.next = stream.end = stream.buffer;
  stream.pending = 0;
  stream.unread = 0;
  stream.in_use = true;
  stream.buffered = buffered;
  stream.sink = false;
  stream.appending = false;
  stream.at_end = false;
  stream.failed = false;
}

// A signal that comes before a call has done anything leaves nothing to
// undo: the call is simply made again.
template <typename Call>
sys::Result unless_interrupted(Call call) {
  sys::Result result;
  do result = call();
  while (result == sys::Result::interrupted);
  return result;
}

bool open_for_reading(const char* name, sys::Handle& handle, std::uint64_t& size) {
  if (unless_interrupted([&] { return sys::calls.open_for_reading(name, handle); }) !=
      sys::Result::done)
    return false;
  sys::FileStatus status = sys::file_status(handle);
  size = status.size;
  // A directory holds no text to read.
  if (!status.directory) return true;
  sys::close(handle);
  return false;
}

bool open_for_appending(const char* name, sys::Handle& handle) {
  // Opened as it exists, else created; when another run creates it in
  // between, it is opened once more as it exists. A name that neither opens
  // nor can be created (a link to nowhere) is refused rather than tried for
  // ever.
  for (int round = 0; round < 2; ++round) {
    sys::Result opened =
        unless_interrupted([&] { return sys::calls.open_for_appending(name, handle); });
    if (opened == sys::Result::done) {
      // Whoever runs the checker, a file that grants no write access counts
      // as read-only.
      if (sys::grants_write_access(handle)) return true;
      sys::close(handle);
      return false;
    }
    if (opened != sys::Result::missing || round > 0) return false;
    // Created here, so it is ours and ordinary whatever the process's
    // settings leave of its write access.
    sys::Result created =
        unless_interrupted([&] { return sys::calls.create_for_appending(name, handle); });
    if (created == sys::Result::done) return true;
    if (created != sys::Result::exists) return false;
  }
  return false;
}

// Drops every CR and cuts the block at a Ctrl-Z. Returns the new length.
std::size_t translate_input(unsigned char* bytes, std::size_t count, bool& ended) {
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

// Writes every byte, going on after interrupted and short writes. Returns how
// many went; fewer than `size` when the system refused the rest.
std::size_t write_all(sys::Handle handle, const unsigned char* bytes, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    std::size_t count = 0;
    sys::Result result;
    do result = sys::calls.write(handle, bytes + written, size - written, count);
    while (result == sys::Result::interrupted);
    if (result != sys::Result::done || count == 0) break;
    written += count;
  }
  return written;
}

// Writes `count` bytes with every LF as CR LF, in one system write per block
// so that a short record reaches an appended file in a single piece.
bool write_translated(const Stream& out, const unsigned char* bytes, std::size_t count) {
  unsigned char translated[2 * buffer_size];
  while (count > 0) {
    std::size_t take = count < buffer_size ? count : buffer_size;
    std::size_t size = 0;
    for (std::size_t i = 0; i < take; ++i) {
      if (bytes[i] == lf) translated[size++] = cr;
      translated[size++] = bytes[i];
    }
    std::size_t written = write_all(out.handle, translated, size);
    if (written < size) {
      // Part of a record must not stay in the score file as another score.
      if (out.appending && written > 0) sys::take_back(out.handle, written);
      return false;
    }
    bytes += take;
    count -= take;
  }
  return true;
}

}  // namespace

void prepare_standard_streams() {
  bool usable = sys::prepare_standard_handles();
  sys::Handle handle = sys::standard_output_handle();
  reset(slots[0], handle, usable && !sys::is_character_device(handle));
  slots[0].sink = !usable;
}

Stream& standard_output() { return slots[0]; }

Stream* open_stream(const char* name, const char* mode) {
  sys::Handle handle;
  std::uint64_t size = 0;
  bool appending = std::strcmp(mode, "a") == 0;
  if (appending ? !open_for_appending(name, handle)
                : std::strcmp(mode, "r") != 0 || !open_for_reading(name, handle, size))
    return nullptr;
  // Like running out of handles: the file is closed again and the open fails.
  Stream* stream = free_file_slot();
  if (stream == nullptr) {
    sys::close(handle);
    return nullptr;
  }
  reset(*stream, handle, true);
  stream->appending = appending;
  stream->unread = size;
  return stream;
}

Refill refill(Stream& in) {
  unsigned char* block = in.buffer;
  in.next = in.end = block;
  while (!in.at_end) {
    std::size_t count = 0;
    sys::Result result;
    do result = sys::calls.read(in.handle, block, buffer_size, count);
    while (result == sys::Result::interrupted);
    if (result != sys::Result::done) {
      in.at_end = true;
      return Refill::failed;
    }
    if (count == 0) break;
    // Once a file of known size is read whole, the next read could only find
    // its end, so it is not made.
    if (in.unread > 0) {
      in.unread -= count < in.unread ? count : in.unread;
      if (in.unread == 0) in.at_end = true;
    }
    std::size_t kept = translate_input(block, count, in.at_end);
    if (kept > 0) {
      in.end = block + kept;
      return Refill::more;
    }
  }
  in.at_end = true;
  return Refill::end;
}

std::span<const unsigned char> buffered_input(const Stream& in) { return {in.next, in.end}; }

void skip_input(Stream& in, std::size_t count) { in.next += count; }

void write_text(Stream& out, std::string_view text) {
  if (out.sink) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t count = text.size();
  if (!out.buffered) {
    if (!write_translated(out, bytes, count)) out.failed = true;
    return;
  }
  while (count > 0) {
    if (out.pending == buffer_size) (void)flush_stream(out);
    std::size_t take = buffer_size - out.pending;
    if (take > count) take = count;
    std::memcpy(out.buffer + out.pending, bytes, take);
    out.pending += take;
    bytes += take;
    count -= take;
  }
}

bool flush_stream(Stream& out) {
  if (out.pending > 0 && !write_translated(out, out.buffer, out.pending)) out.failed = true;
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

[[noreturn]] void exit_step(int status) {
  flush_standard_streams();
  // The end of the process releases every handle; closing them first would
  // only cost a call each.
  for (std::size_t i = 1; i < slots_taken; ++i)
    if (slots[i].in_use) (void)flush_stream(slots[i]);
  sys::end_process(status & 0xFF);
}

}  // namespace textio
