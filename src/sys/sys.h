// What the checker needs of the operating system, one file per system behind
// this header. Each call does one thing and says how it went; the rules built
// on them (text conventions, retries, which files may be used) live above.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

/// A file descriptor or a Windows handle.
using Handle = std::intptr_t;

/// How one call went.
enum class Result {
  done,         // it did what was asked
  interrupted,  // a signal came first and nothing was done: the call may be made again
  missing,      // no file has that name
  exists,       // the file to be created exists already
  failed,       // anything else
};

/// The calls that open, read and write files. Everything goes through
/// `calls`, which holds `system_calls` unless a test has put others in their
/// place to make a call fail, come back short or be interrupted.
struct Calls {
  /// Opens an existing file, or a device, read-only.
  Result (*open_for_reading)(const char* name, Handle& handle);
  /// Opens an existing file write-only, each write placed at the file's end
  /// as it is at that moment.
  Result (*open_for_appending)(const char* name, Handle& handle);
  /// Creates a new, ordinary, writable file opened as open_for_appending
  /// opens one; `exists` when something has the name already.
  Result (*create_for_appending)(const char* name, Handle& handle);
  /// Reads up to `size` bytes; `count` says how many came, 0 at the end.
  Result (*read)(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count);
  /// Writes up to `size` bytes; `count` says how many went.
  Result (*write)(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count);
};
extern const Calls system_calls;
extern Calls calls;

/// Makes the standard handles safe before anything is opened: a closed one
/// is put on the null device, so that no file opened later takes its place,
/// and a vanished reader of standard output cannot end the process. False
/// when standard output was closed and could not be put anywhere: then
/// nothing may be written to it.
bool prepare_standard_handles();

/// The handle of standard output.
Handle standard_output_handle();

/// True when the handle is a character device (console, terminal, null device).
bool is_character_device(Handle handle);

/// What the system tells of an open file.
struct FileStatus {
  bool directory = false;
  /// The bytes an ordinary file holds now; 0 for anything else, and for the
  /// files a system makes up as they are read, which it says hold 0 too.
  std::uint64_t size = 0;
};

/// The status of the open file behind the handle; the defaults above when
/// the system cannot tell.
FileStatus file_status(Handle handle);

/// True when the open file's own attributes let it be written (a device has
/// none that forbid it), whatever privileges the process has.
bool grants_write_access(Handle handle);

/// Takes back the last `count` bytes that were just written through `handle`
/// at the end of its file, when nothing has been written after them; used for
/// a record that did not go out whole. Does nothing when it cannot tell.
void take_back(Handle handle, std::size_t count);

/// Releases the handle.
void close(Handle handle);

/// The value of the environment variable `name` (exact name), or nullptr.
const char* environment_variable(const char* name);

/// Runs `program` (a path, used as it is) with `args`, a list that ends with
/// nullptr and starts with the program's name, sharing the environment and
/// the standard handles, and waits for it to end. Whatever happens is ignored.
void run_and_wait(const char* program, const char* const* args);

/// True when standard input is a terminal, so a person can press a key.
bool input_is_terminal();

/// Waits for one key press on the terminal of standard input, without echo,
/// and leaves the terminal as it was.
void wait_for_key();

/// Ends the process at once with `status` (0 to 255).
[[noreturn]] void end_process(int status);

}  // namespace sys
