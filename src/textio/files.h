// Which files a run may open and how, for every program: the answer files,
// the score file and a judge's report files, and whether a failed open is
// the file's or the machine's. The streams and the reports open and write
// their files through it, and only through it.
#pragma once

#include <cstddef>

#include "sys/sys.h"
#include "textio/textio.h"

namespace textio::files {

/// A file that the policy let a run open, with what the system told of it.
struct Opened {
  sys::Handle handle = 0;
  sys::FileStatus status;
  /// The run created the file (the score file or a report that was missing).
  bool created = false;
};

/// Opens `name` as an answer file, as open_stream does for "r". False, with
/// the reason in `why`, when the policy or the system refuses it; nothing is
/// left open then.
bool open_answer(const char* name, Opened& file, OpenFailure& why);

/// Takes standard input as an answer, as open_standard_input does. False,
/// with the reason in `why`, when it may not be read: a directory or a
/// terminal.
bool take_standard_input(Opened& file, OpenFailure& why);

/// Opens `name` as the score file, as open_stream does for "a". False, with
/// the reason in `why`, when it cannot be used; nothing is left open then.
bool open_score(const char* name, Opened& file, OpenFailure& why);

/// Opens `name` for appending as it exists, else creates it (`created`
/// then holds), made patiently and kept off standard output: the score file's
/// open and a report's. Gives the last open's answer.
sys::Result open_or_create(const char* name, sys::Handle& handle, bool& created);

/// Releases the handle of a file that this run created as `name`, and removes
/// the file when it holds no byte: a run that leaves no record in the score
/// file it made leaves no score file. A file with a byte in it (another
/// run's record among them) stays, and so does one that the system will not
/// remove while another program has it open.
void close_created(sys::Handle handle, const char* name);

/// Writes every byte where `handle` stands, going on after short writes and
/// waiting for a turn another program holds. Returns how many went; fewer
/// than `size` when the system refused the rest.
std::size_t write_all(sys::Handle handle, const unsigned char* bytes, std::size_t size);

/// Told by the streams: true when a stream of this run has the file of
/// `identity` open.
bool open_in_this_run(const sys::Identity& identity);

/// Told by the streams: true once an answer file has opened by its name in
/// this run, so that the system lets the run open one.
bool answer_opened_in_this_run();

}  // namespace textio::files
