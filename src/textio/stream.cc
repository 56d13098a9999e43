// The text-mode streams: the slot table, the input and output translations
// and the exit step.
#include <cstring>

#include "textio/sys.h"
#include "textio/textio.h"

namespace textio {

namespace {

constexpr unsigned char cr = 0x0D;
constexpr unsigned char lf = 0x0A;
// Ctrl-Z: a DOS text file ends at this byte, whatever follows it.
constexpr unsigned char end_of_file_mark = 0x1A;

// Slot 0 is standard output; the file streams follow in the order opened.
constexpr std::size_t slot_count = 20;
Stream slots[slot_count];

Stream* free_file_slot() {
  for (std::size_t i = 1; i < slot_count; ++i)
    if (!slots[i].in_use) return &slots[i];
  return nullptr;
}

void reset(Stream& stream, sys::Handle handle, bool buffered) {
  stream = Stream{};
  stream.handle = handle;
  stream.in_use = true;
  stream.buffered = buffered;
  stream.next = stream.end = stream.buffer + 1;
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

// Writes `count` bytes with every LF as CR LF, in one system write per block
// so that a short record reaches an appended file in a single piece.
bool write_translated(sys::Handle handle, const unsigned char* bytes, std::size_t count) {
  unsigned char out[2 * buffer_size];
  bool written = true;
  while (count > 0) {
    std::size_t take = count < buffer_size ? count : buffer_size;
    std::size_t size = 0;
    for (std::size_t i = 0; i < take; ++i) {
      if (bytes[i] == lf) out[size++] = cr;
      out[size++] = bytes[i];
    }
    written = sys::write_all(handle, out, size) && written;
    bytes += take;
    count -= take;
  }
  return written;
}

}  // namespace

void prepare_standard_streams() {
  sys::prepare_standard_handles();
  sys::Handle handle = sys::standard_output_handle();
  reset(slots[0], handle, !sys::is_character_device(handle));
}

Stream& standard_output() {
  if (!slots[0].in_use) prepare_standard_streams();
  return slots[0];
}

Stream* open_stream(const char* name, const char* mode) {
  sys::Handle handle;
  bool appending = std::strcmp(mode, "a") == 0;
  if (appending ? !sys::open_for_appending(name, handle)
                : std::strcmp(mode, "r") != 0 || !sys::open_for_reading(name, handle))
    return nullptr;
  // Like running out of handles: the file is closed again and the open fails.
  Stream* stream = free_file_slot();
  if (stream == nullptr) {
    sys::close(handle);
    return nullptr;
  }
  reset(*stream, handle, true);
  return stream;
}

int refill_and_read(Stream& in) {
  unsigned char* block = in.buffer + 1;
  while (!in.at_end) {
    long count = sys::read_some(in.handle, block, buffer_size);
    if (count <= 0) {
      in.at_end = true;
      in.failed = count < 0;
      break;
    }
    std::size_t kept = translate_input(block, static_cast<std::size_t>(count), in.at_end);
    if (kept > 0) {
      in.next = block;
      in.end = block + kept;
      return *in.next++;
    }
  }
  in.next = in.end = block;
  return end_of_input;
}

void write_text(Stream& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t count = text.size();
  if (!out.buffered) {
    if (!write_translated(out.handle, bytes, count)) out.failed = true;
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
  if (out.pending > 0 && !write_translated(out.handle, out.buffer, out.pending)) out.failed = true;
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
  for (std::size_t i = 1; i < slot_count; ++i)
    if (slots[i].in_use) (void)close_stream(slots[i]);
  sys::end_process(status & 0xFF);
}

}  // namespace textio
