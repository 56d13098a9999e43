// The operating system on Windows: file handles, CreateProcess and the console.
#include <windows.h>

#include <cstdlib>
#include <initializer_list>

#include "sys/sys.h"

namespace sys {

namespace {

HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle to_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Other programs may read, write, rename or delete a file while the checker
// has it open, as they could with the files of a DOS program.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Result failure() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
      return Result::missing;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Result::exists;
    default:
      return Result::failed;
  }
}

Result opened(HANDLE file, Handle& handle) {
  if (!usable(file)) return failure();
  handle = to_handle(file);
  return Result::done;
}

Result open_for_reading(const char* name, Handle& handle) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
  return opened(CreateFileA(name, GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

// Append access without write access makes the system put every write at the
// end of the file as it is then, so runs sharing one score file never
// overwrite each other's records. Read access lets write take its turn. A
// read-only file or a directory refuses it.
constexpr DWORD append_access =
    FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

Result open_for_appending(const char* name, Handle& handle) {
  return opened(CreateFileA(name, append_access, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  return opened(CreateFileA(name, append_access, share_all, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  DWORD got = 0;
  if (!ReadFile(handle_of(handle), bytes, static_cast<DWORD>(size), &got, nullptr)) {
    // The writing end of a pipe was closed: that is the end of the input.
    if (GetLastError() != ERROR_BROKEN_PIPE) return Result::failed;
    got = 0;
  }
  count = got;
  return Result::done;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  HANDLE file = handle_of(handle);
  // Not every implementation of the system appends in one step (Wine finds
  // the end, then writes), so runs writing to one file also take turns: each
  // holds a lock on one byte far past any data for the moment of its write.
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x7FFFFFFF;
  bool turn_taken = GetFileType(file) == FILE_TYPE_DISK &&
                    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
  DWORD went = 0;
  bool written = WriteFile(file, bytes, static_cast<DWORD>(size), &went, nullptr);
  if (turn_taken) (void)UnlockFileEx(file, 0, 1, 0, &turn);
  count = went;
  return written ? Result::done : Result::failed;
}

}  // namespace

const Calls system_calls = {open_for_reading, open_for_appending, create_for_appending, read,
                            write};
Calls calls = system_calls;

bool prepare_standard_handles() {
  // A broken pipe is an ordinary write error here, so only closed handles
  // need the null device.
  bool output_usable = true;
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : standard) {
    if (usable(GetStdHandle(which))) continue;
    HANDLE null_device = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (usable(null_device))
      (void)SetStdHandle(which, null_device);
    else if (which == STD_OUTPUT_HANDLE)
      output_usable = false;
  }
  return output_usable;
}

Handle standard_output_handle() { return to_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool is_character_device(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_CHAR; }

FileStatus file_status(Handle handle) {
  FileStatus status;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle_of(handle), &info))
    return status;
  status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!status.directory)
    status.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  return status;
}

bool grants_write_access(Handle handle) {
  // A device has no attributes to tell, and nothing forbids writing it.
  BY_HANDLE_FILE_INFORMATION info;
  return !GetFileInformationByHandle(handle_of(handle), &info) ||
         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void take_back(Handle, std::size_t) {
  // An append-only handle cannot cut its file short.
}

void close(Handle handle) { (void)CloseHandle(handle_of(handle)); }

const char* environment_variable(const char* name) { return std::getenv(name); }

void run_and_wait(const char* program, const char* const* args) {
  // A Windows program gets one command line; the arguments here need no
  // quoting but the program's path, which may hold spaces.
  char command_line[32768];
  std::size_t length = 0;
  auto add = [&](const char* text, bool quoted) {
    std::size_t text_length = static_cast<std::size_t>(lstrlenA(text));
    if (length + text_length + 4 > sizeof command_line) return false;
    if (length > 0) command_line[length++] = ' ';
    if (quoted) command_line[length++] = '"';
    CopyMemory(command_line + length, text, text_length);
    length += text_length;
    if (quoted) command_line[length++] = '"';
    command_line[length] = '\0';
    return true;
  };
  if (!add(args[0], true)) return;
  for (const char* const* arg = args + 1; *arg != nullptr; ++arg)
    if (!add(*arg, false)) return;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The interpreter can only use the standard handles if it inherits them.
  for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    (void)SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(program, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &child))
    return;
  (void)WaitForSingleObject(child.hProcess, INFINITE);
  (void)CloseHandle(child.hThread);
  (void)CloseHandle(child.hProcess);
}

bool input_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void wait_for_key() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved;
  if (!GetConsoleMode(input, &saved)) return;
  // No line editing, no echo, and Ctrl-C read as a key, so the console is
  // always given back as it was.
  if (!SetConsoleMode(input, 0)) return;
  char key;
  DWORD count;
  (void)ReadConsoleA(input, &key, 1, &count, nullptr);
  (void)SetConsoleMode(input, saved);
}

[[noreturn]] void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace sys
