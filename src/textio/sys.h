// What the checker needs of the operating system, one file per system behind
// this header. Nothing here knows about text conventions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio::sys {

/// A file descriptor or a Windows handle.
using Handle = std::intptr_t;

/// Opens the null device on any standard handle that is closed and keeps a
/// vanished reader of standard output from killing the process.
void prepare_standard_handles();

/// The handle of standard output.
Handle standard_output_handle();

/// True when the handle is a character device (console, terminal, null device).
bool is_character_device(Handle handle);

/// Opens an existing file read-only. Fails on a directory.
bool open_for_reading(const char* name, Handle& handle);

/// Opens a file write-only with every write placed at its end, creating an
/// ordinary writable file when it is missing. Fails on a file that grants no
/// write access, whoever runs the checker.
bool open_for_appending(const char* name, Handle& handle);

/// Reads up to `size` bytes. Returns the count, 0 at the end, -1 on an error.
long read_some(Handle handle, unsigned char* bytes, std::size_t size);

/// Writes every byte, going on after interrupted and short writes. False when
/// the system refused part of them.
bool write_all(Handle handle, const unsigned char* bytes, std::size_t size);

/// Releases the handle.
void close(Handle handle);

/// Runs `program` (a path, used as it is) with `args`, a list that ends with
/// nullptr, sharing the environment and the standard handles, and waits for it
/// to end. Whatever happens is ignored.
void run_and_wait(const char* program, const char* const* args);

/// True when standard input is a terminal, so a person can press a key.
bool input_is_terminal();

/// Waits for one key press on the terminal of standard input, without echo,
/// and leaves the terminal as it was.
void wait_for_key();

/// Ends the process at once with `status` (0 to 255).
[[noreturn]] void end_process(int status);

}  // namespace textio::sys
