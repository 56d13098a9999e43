// Text-mode streams with the DOS conventions: CR dropped and Ctrl-Z as the
// end on input, LF written out as CR LF, and the exit step that ends a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace textio {

/// What read_byte returns when a stream has no more bytes to give.
inline constexpr int end_of_input = -1;

/// Bytes that a stream moves to or from its file at a time.
inline constexpr std::size_t buffer_size = 512;

/// A file or the console, read or written in text mode. The layer owns every
/// stream from its opening until close_stream or the exit step.
struct Stream {
  std::intptr_t handle = -1;
  /// Input: the bytes not yet delivered, already free of CR and Ctrl-Z.
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
  /// Output: how many bytes of `buffer` wait to be written out.
  std::size_t pending = 0;
  /// One byte of room in front of the input, so a byte can always be given
  /// back right after it was read.
  unsigned char buffer[1 + buffer_size] = {};
  bool in_use = false;
  bool buffered = false;
  bool at_end = false;
  bool failed = false;
};

/// Looks at the standard handles before the run: a closed one is opened on the
/// null device, so that no file opened later takes its number and receives
/// console text, and a reader of standard output that went away cannot end
/// the run before its score is written. Standard output becomes unbuffered on
/// a character device and buffered anywhere else.
void prepare_standard_streams();

/// Standard output, the only standard stream the checker writes.
Stream& standard_output();

/// Opens `name` with mode "r" (it must exist and be a readable file) or "a"
/// (created when missing, written at its end, never truncated; a read-only
/// file is refused). Returns nullptr on any failure, printing nothing.
Stream* open_stream(const char* name, const char* mode);

/// Reads the next block of an input stream; read_byte calls it.
int refill_and_read(Stream& in);

/// The next byte of an input stream (0 to 255), or end_of_input for good.
inline int read_byte(Stream& in) {
  if (in.next != in.end) return *in.next++;
  return refill_and_read(in);
}

/// Gives one byte back to an input stream; the next read_byte delivers it.
/// end_of_input is not a byte and is ignored.
inline void unread_byte(Stream& in, int byte) {
  if (byte == end_of_input || in.next == in.buffer) return;
  *--in.next = static_cast<unsigned char>(byte);
}

/// The bytes that read_byte delivers next without going to the file: the rest
/// of the block in hand, so that a caller can take a run of them at once.
inline std::span<const unsigned char> buffered_input(const Stream& in) { return {in.next, in.end}; }

/// Consumes the first `count` bytes of buffered_input.
inline void skip_input(Stream& in, std::size_t count) { in.next += count; }

/// Hands bytes to an output stream. A buffered stream keeps them until its
/// buffer is full or it is flushed; an unbuffered one writes them at once.
/// Either way every LF reaches the file as CR LF. Failures only mark the
/// stream as failed.
void write_text(Stream& out, std::string_view text);

/// Writes out what an output stream holds. False when any of the stream's
/// reads or writes has failed since it was opened; what could not be written
/// is dropped, so it is never written later in pieces.
bool flush_stream(Stream& out);

/// Writes out what standard output holds.
void flush_standard_streams();

/// Writes out and releases a stream. Returns what flush_stream returns.
bool close_stream(Stream& stream);

/// Flushes the standard streams, closes the file streams in the order they
/// were opened and ends the process with the low byte of `status`.
[[noreturn]] void exit_step(int status);

}  // namespace textio
