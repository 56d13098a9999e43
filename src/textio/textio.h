// Text-mode streams with the DOS conventions (CR dropped and Ctrl-Z as the
// end on input, LF written out as CR LF), the one policy of which files a
// run may open and how, a judge's plain reports, and the exit step that ends
// a run.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "sys/sys.h"

namespace textio {

/// Bytes that a stream moves to or from its file at a time.
inline constexpr std::size_t buffer_size = 512;

/// A file or the console, read or written in text mode. Its state belongs to
/// the stream layer, which owns every stream from its opening until
/// finish_stream, close_stream or the exit step.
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

/// Why open_stream gave no stream: whose failure it was.
enum class OpenFailure {
  file,     // the file's own: it is missing, a directory, refused by its own
            // attributes, not one that may be read (see open_stream), or
            // refused by the system once a file of the same kind opened in
            // this run (so the call itself is allowed)
  machine,  // the machine's: no handle or memory left (the stream layer holds
            // three file streams at once, as many as a run opens), or the
            // call refused by a policy of the machine before any file of the
            // same kind opened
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
/// never calls it. Refused when it is a directory, a terminal or console.
/// Whatever else the caller hands over is read, even a file that another
/// stream of this run has open: what stands on standard input is the
/// caller's to give, never a contestant's.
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

/// True when a refill of `in` failed because the system had no memory or
/// handle left for the read: the machine's fault, not the file's.
bool failed_for_want_of_resources(const Stream& in);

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

/// Writes out and releases a stream, its handle included, for a process that
/// opens streams again and again (the tests, the fuzzer); a run of a program
/// never closes one, since the exit step releases them all.
bool close_stream(Stream& stream);

/// Writes out an output stream for the last time, with what the system still
/// holds of its writes (sys::finish_writing), and releases it. False when
/// any write-out has failed, the system's own among them; a file that this
/// run created and that then holds no byte is removed.
bool finish_stream(Stream& out);

/// Where a judge's program writes its report: standard output, standard
/// error, or a file that open_report opened. Its bytes go out as they are and
/// at once: the judges read LF line ends.
struct Report {
  sys::Handle handle;
};

/// The reports on standard output and standard error.
Report standard_output_report();
Report standard_error_report();

/// Opens `name` for a report: created when missing, emptied when it is an
/// ordinary file that is there already, written as it is when it is no
/// ordinary file (a device or a pipe a judge names). False, printing nothing,
/// when none of that can be done.
bool open_report(const char* name, Report& report);

/// Writes every byte of `text` to `report`. False when the system refused
/// part of it.
bool write_report(Report report, std::string_view text);

/// Releases an output stream that the run ends without writing to: what it
/// holds is dropped, and a file that this run created and that holds no byte
/// is removed. A file that another run's record reached meanwhile stays, and
/// so does one the system will not remove while another program has it open.
void abandon_stream(Stream& out);

/// Flushes the standard streams, writes out the file streams that are still
/// open in the order of their slots (the order in which they were opened, as
/// long as none was closed before) and ends the process with the low byte of
/// `status`; the end of the process releases their handles.
[[noreturn]] void exit_step(int status);

}  // namespace textio
