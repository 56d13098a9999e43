// What the checker needs of the operating system, one folder per system
// behind this header. Each call does one thing and says how it went; the
// rules built on them (text conventions, retries, how long to wait, which
// files may be used, when a record is taken back) live above, once for
// every system. A call that would have to wait says so instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

/// A file descriptor (POSIX), a DOS file handle or a Windows handle.
using Handle = std::intptr_t;

/// How one call went.
enum class Result {
  done,          // it did what was asked
  interrupted,   // a signal came first and nothing was done: the call may be made again
  would_wait,    // a read found no byte yet on a pipe or device whose writer is still there;
                 // wait_for_input waits for one
  busy,          // another program holds what the call needs (the file, or the turn at
                 // writing it) and may let it go: nothing was done, the call may be made again
  missing,       // no file has that name
  exists,        // the file to be created exists already
  no_resources,  // the system could not do it now: no handle or memory left
  refused,       // not permitted, though the file's own permissions allow it: a policy of the
                 // machine that refuses the call, or a file that only some may open (DOS
                 // has neither)
  failed,        // anything else
};

/// Opens an existing file, or a device, read-only, without waiting for a
/// writer or a carrier to appear. `busy` while another program has the file
/// open and lets nobody else read it (Windows).
Result open_for_reading(const char* name, Handle& handle);

/// Opens an existing file for appending: each write goes to the end of the
/// file as it is at that moment, so that runs appending to one file never
/// overwrite each other. The handle may read as well where the system needs
/// that for the turn at writing (Windows). `busy` while another program has
/// the file open and lets nobody else write it (Windows).
Result open_for_appending(const char* name, Handle& handle);

/// Creates a new, ordinary file, writable by its owner whatever the process's
/// settings say of new files, opened as open_for_appending opens one;
/// `exists` when something has the name already.
Result create_for_appending(const char* name, Handle& handle);

/// Reads up to `size` bytes; `count` says how many came, 0 at the end.
Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count);

/// Waits at most `milliseconds` for a byte (or the end) to come on a pipe or
/// device: one whose read said `would_wait`, or one whose reads block (a
/// pipe opened elsewhere, as standard input is), so that the read after it
/// finds a byte or the end at once. `done` when one came (or the system
/// cannot tell, DOS), `would_wait` when none came in that time, or at once
/// where the system cannot wait for the handle, only look at it (an
/// anonymous pipe on Windows), `interrupted` when a signal came first.
Result wait_for_input(Handle handle, int milliseconds);

/// Writes up to `size` bytes where the handle stands, or at the end of the
/// file for a handle opened for appending; `count` says how many went. Where
/// appending is not one step of the system's (Windows under Wine), runs
/// writing to one file take turns, and a write whose turn another program
/// holds is `busy`.
Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count);

/// Milliseconds since a moment of the system's choosing, for the bounds of
/// waits: only differences between two readings mean anything, and a later
/// reading is never smaller than an earlier one.
std::uint64_t milliseconds();

/// Lets about `milliseconds` pass, or fewer when a signal comes.
void sleep(int milliseconds);

/// What kind of thing an open handle reads or writes.
enum class Kind {
  ordinary,   // a file on a disk
  directory,  // never opened as a file where the system knows better
  terminal,  // a console, terminal, serial or printer port: something a person or a line types into
  device,    // a device that never waits: the null device, a source of zeros or random bytes
  pipe,      // a pipe or FIFO, whose bytes come when its writer sends them
  generated,  // a file that the system makes up as it is read and whose size it does not
              // tell (a file of /proc or /sys, such as the kernel's log): what it gives is
              // taken from another reader or made for this one alone
  other,      // a socket, or what the system cannot tell
};

/// Which file an open handle is, as far as the system can tell.
struct Identity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  /// False where the system cannot tell which file a handle is.
  bool known = false;
};

/// True when both identities are known and name the same file.
inline bool same_file(const Identity& a, const Identity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

/// What the system tells of an open file.
struct FileStatus {
  Kind kind = Kind::other;
  Identity identity;
  /// The bytes an ordinary file holds now; 0 for anything else, for the
  /// files a system makes up as they are read, which it says hold 0 too, and
  /// where a handle does not tell it without moving (DOS): 0 is no size.
  std::uint64_t size = 0;
  /// False when the file's own attributes forbid writing it (a read-only
  /// file, or one that grants nobody write access), whatever privileges the
  /// process has. Where a handle does not tell it (DOS), as the file's name
  /// told it when the file was opened.
  bool writable = true;
  /// True when the file takes only appends (an attribute that even the
  /// superuser's writes obey): nothing written can be cut off again. True of
  /// every ordinary file where the system cannot tell (a policy that refuses
  /// the call that would), so that nothing is written that could not be
  /// taken back.
  bool takes_only_appends = false;
};

/// The status of the open file behind the handle; `failed` when the system
/// cannot tell.
Result file_status(Handle handle, FileStatus& status);

/// True when the handle is a character device (console, terminal, null
/// device), which is all that standard output's buffering asks; cheaper than
/// file_status, which tells the devices apart.
bool is_character_device(Handle handle);

/// Where the handle stands in its ordinary file, and that file's size now;
/// false for anything else, or when the system cannot tell.
bool position_and_size(Handle handle, std::uint64_t& position, std::uint64_t& size);

/// False when `size` more bytes at the end of the ordinary file behind the
/// handle would pass a limit that the system tells beforehand (the file-size
/// limit of the process), so that a write of them would be cut short; true
/// where the system tells none.
bool room_at_end(Handle handle, std::uint64_t size);

/// Cuts the ordinary file behind the handle to `size` bytes.
Result truncate(Handle handle, std::uint64_t size);

/// Releases the handle.
void close(Handle handle);

/// Removes the file `name`, which the process holds no handle of. Where the
/// system tells that another program has the file open (Windows), the file
/// stays and the answer is `failed`.
Result remove(const char* name);

/// The last step of writing through a handle: makes the system write out
/// what it still holds of those writes in buffers of its own (DOS does so
/// when the file is closed, and only then finds a disk that refuses them),
/// so that a write-out that fails now is told, while the program can still
/// say so. `failed` when the writes did not reach the file. Where each write
/// is the file's at once, nothing is done. The handle is not used again.
Result finish_writing(Handle handle);

/// The handles of standard input, standard output and standard error.
Handle standard_input_handle();
Handle standard_output_handle();
Handle standard_error_handle();

/// Makes the standard handles safe before anything is written: a reader of
/// standard output that went away, or a file-size limit, must make a write
/// fail rather than end the process.
void prepare_standard_handles();

/// Puts a placeholder in the place of the first standard handle (input,
/// output, error) that is closed: something that takes no text, the null
/// device, or where there is none, a handle that nothing can be written to.
/// False when none is closed, or no placeholder can be opened. Where opens
/// take the lowest free number (POSIX, DOS), a file opened while a standard
/// handle is closed takes its number, and so does the placeholder.
bool fill_closed_standard_handle();

/// Whether the caller handed the process the pipe behind `handle`, opened by
/// `name`, for reading (`handed`): `name` names a descriptor of the process
/// above the standard ones (`/dev/fd/N`, `/proc/self/fd/N`) open for reading,
/// or `name` is the FIFO itself, not a link, and the process holds it through
/// such a descriptor other than `handle`. A link that reaches a descriptor,
/// and a descriptor held only for writing, is no handing over. `no_resources`
/// when the system could not tell for want of a handle or memory. Where no
/// other program's handles can be reached by a name (Windows, DOS), `done`
/// and true.
Result handed_over(const char* name, Handle handle, const Identity& identity, bool& handed);

/// A second handle of the same open file: the lowest free number (POSIX,
/// DOS), a new handle (Windows).
Result duplicate(Handle handle, Handle& copy);

/// The value of the environment variable `name`, or nullptr: the exact name
/// (POSIX, DOS), the name in any case (Windows). The value may be held in a
/// buffer of the system layer that the next call reuses.
const char* environment_variable(const char* name);

/// Runs `program` (a path, used as it is; on DOS only a .COM or .EXE file)
/// with `args`, a list that ends with nullptr and starts with the program's
/// name, sharing the environment and the standard handles, and waits for it
/// to end, as a command run from a shell: with the signals as the checker's
/// caller left them, and those that prepare_standard_handles holds back at
/// their defaults. The program gets the standard handles as they are (a
/// caller that wants none closed fills them first,
/// fill_closed_standard_handle). A keyboard interrupt meanwhile is the
/// program's, not the checker's. Whatever happens is ignored; a signal that
/// cuts the wait short does not end it, as no bound on a program's run fits
/// every pause.
void run_and_wait(const char* program, const char* const* args);

/// True when standard input is a terminal, so a person can press a key.
bool input_is_terminal();

/// Waits for one key press on the terminal of standard input, without echo,
/// and leaves the terminal as it was, also when a signal ends or stops the
/// wait; one that ends neither goes on with it, for a person has no bound.
void wait_for_key();

/// Ends the process at once with `status` (0 to 255); nothing runs after it.
[[noreturn]] void end_process(int status);

}  // namespace sys
