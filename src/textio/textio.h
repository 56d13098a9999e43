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

/// Makes the standard handles safe before anything is written: a reader of
/// standard output that went away, or a file-size limit, cannot end the run
/// before its score is written. Standard output becomes unbuffered on a
/// character device, buffered anywhere else.
void prepare_standard_streams();

/// Puts a placeholder (the null device where there is one) on every closed
/// standard handle, so that a program started now finds all three open.
void fill_closed_standard_handles();

/// Standard output, the only standard stream the checker writes; set up by
/// prepare_standard_streams.
Stream& standard_output();

/// Why open_stream gave no stream.
enum class OpenFailure {
  unusable,  // the file is missing, a directory, refused by its own attributes,
             // or not one that may be read (see open_stream)
  system,    // the system could not open it now: no handle or memory left (the
             // stream layer holds three file streams at once, as many as a run
             // opens)
  refused,   // not permitted, though the file's own permissions allow it: a policy
             // of the machine that refuses the call, or a file that only some may
             // open; which, the caller tells from whether the same call went
             // through before
};

/// Opens `name` with mode "r" or "a". "r": the file must exist and be one that
/// reading can neither borrow another file of this run nor make wait on
/// something outside it, so not a directory, a terminal or console, a file
/// that another stream of this run has open, nor (unless it is an ordinary
/// file) the checker's own standard input; a pipe that sends nothing for ten
/// seconds ends its input as unreadable. "a": created when missing (writable
/// by its owner), written at its end, never truncated; a file that grants no
/// write access is refused, and so is a name that neither opens nor can be
/// created; a file that another program holds is waited for five seconds at
/// most, as each write-out waits for its turn. A file that comes back in
/// the place of a closed standard output is moved off it, so that no
/// console text can reach it. Returns nullptr on any failure, printing
/// nothing, with the reason in `why` when it is given.
Stream* open_stream(const char* name, const char* mode, OpenFailure* why = nullptr);

/// Opens standard input as a text-mode input stream, for a program that is
/// handed its answer there (a file or a pipe) rather than by name; dakro
/// never calls it. Refused as open_stream refuses a file for "r": a
/// directory, a terminal or console, or a file that another stream of this
/// run has open.
Stream* open_standard_input(OpenFailure* why = nullptr);

/// The bytes of an input stream that come next without going to the file:
/// the rest of the block in hand, already free of CR and cut at a Ctrl-Z
/// (unless refill_untranslated read it), so that a reader takes a run of them
/// at once.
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

/// Reads the next block as refill does, but hands it over as it came: until
/// translate_input, buffered_input may hold CRs and a Ctrl-Z with bytes
/// after it. For a reader that passes over most bytes without needing to
/// know (every byte of both is at least 0x21) and translates where it stops,
/// so that each block is looked through once. `more` whenever a read brought
/// bytes.
Refill refill_untranslated(Stream& in);

/// Drops the CRs of what refill_untranslated left in buffered_input and cuts
/// it at a Ctrl-Z, which ends the input; true when there was such a block,
/// false (and nothing done) when buffered_input was translated already. What
/// remains may be empty: the next refill reads on.
bool translate_input(Stream& in);

/// Hands bytes to an output stream. A buffered stream keeps them until its
/// buffer is full or it is flushed; an unbuffered one writes them at once.
/// Either way every LF reaches the file as CR LF, never split between two
/// write-outs. Failures only mark the stream as failed.
void write_text(Stream& out, std::string_view text);

/// Writes out what an output stream holds. False when any write-out has
/// failed since the stream was opened. What could not be written is dropped,
/// so it is never written later in pieces, and on a stream opened with "a"
/// the part of it that reached the file is taken back where the file still
/// ends with it and the system can cut a file short.
bool flush_stream(Stream& out);

/// Writes out what standard output holds.
void flush_standard_streams();

/// Writes out and releases a stream. Returns what flush_stream returns.
bool close_stream(Stream& stream);

/// Writes out an output stream for the last time, with what the system still
/// holds of its writes (sys::finish_writing), and releases it. False when
/// any write-out has failed, the system's own among them.
bool finish_stream(Stream& out);

/// Flushes the standard streams, writes out the file streams that are still
/// open in the order of their slots (the order in which they were opened, as
/// long as none was closed before) and ends the process with the low byte of
/// `status`; the end of the process releases their handles.
[[noreturn]] void exit_step(int status);

}  // namespace textio
