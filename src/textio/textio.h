// Text-mode streams with the DOS conventions: CR dropped and Ctrl-Z as the
// end on input, LF written out as CR LF, and the exit step that ends a run.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace textio {

/// Bytes that a stream moves to or from its file at a time.
inline constexpr std::size_t buffer_size = 512;

/// A file or the console, read or written in text mode. Its state belongs to
/// the stream layer, which owns every stream from its opening until
/// close_stream or the exit step.
struct Stream;

/// Makes the standard handles safe before anything is opened: a closed one is
/// put on the null device, so that no file opened later takes its place and
/// receives console text, and a reader of standard output that went away
/// cannot end the run before its score is written. Standard output becomes
/// unbuffered on a character device, buffered anywhere else, and a sink that
/// writes nothing when it was closed and nothing could take its place.
void prepare_standard_streams();

/// Standard output, the only standard stream the checker writes; set up by
/// prepare_standard_streams.
Stream& standard_output();

/// Opens `name` with mode "r" (it must exist and not be a directory) or "a"
/// (created when missing, written at its end, never truncated; a file that
/// grants no write access is refused, and so is a name that neither opens nor
/// can be created). Returns nullptr on any failure, printing nothing.
Stream* open_stream(const char* name, const char* mode);

/// The bytes of an input stream that come next without going to the file:
/// the rest of the block in hand, already free of CR and cut at a Ctrl-Z, so
/// that a reader takes a run of them at once.
std::span<const unsigned char> buffered_input(const Stream& in);

/// Consumes the first `count` bytes of buffered_input.
void skip_input(Stream& in, std::size_t count);

/// What refill found.
enum class Refill {
  more,    // buffered_input holds bytes again
  end,     // the input has ended, for good
  failed,  // the file could not be read; from now on the input has ended
};

/// Reads the next block of an input stream once buffered_input is used up.
Refill refill(Stream& in);

/// Hands bytes to an output stream. A buffered stream keeps them until its
/// buffer is full or it is flushed; an unbuffered one writes them at once.
/// Either way every LF reaches the file as CR LF. Failures only mark the
/// stream as failed.
void write_text(Stream& out, std::string_view text);

/// Writes out what an output stream holds. False when any write-out has
/// failed since the stream was opened. What could not be written is dropped,
/// so it is never written later in pieces, and on a stream opened with "a"
/// the part of it that reached the file is taken back where nothing was
/// written after it.
bool flush_stream(Stream& out);

/// Writes out what standard output holds.
void flush_standard_streams();

/// Writes out and releases a stream. Returns what flush_stream returns.
bool close_stream(Stream& stream);

/// Flushes the standard streams, writes out the file streams that are still
/// open in the order of their slots (the order in which they were opened, as
/// long as none was closed before) and ends the process with the low byte of
/// `status`; the end of the process releases their handles.
[[noreturn]] void exit_step(int status);

}  // namespace textio
