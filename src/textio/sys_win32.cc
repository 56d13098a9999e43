// The operating system on Windows: file handles, CreateProcess and the console.
#include <windows.h>

#include <initializer_list>

#include "textio/sys.h"

namespace textio::sys {

namespace {

HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

Handle to_handle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Other programs may read, write, rename or delete a file while the checker
// has it open, as they could with the files of a DOS program.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

void prepare_standard_handles() {
  // A broken pipe is an ordinary write error here, so only closed handles
  // need the null device.
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD which : standard) {
    if (usable(GetStdHandle(which))) continue;
    HANDLE null_device = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (usable(null_device)) (void)SetStdHandle(which, null_device);
  }
}

Handle standard_output_handle() { return to_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool is_character_device(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_CHAR; }

bool open_for_reading(const char* name, Handle& handle) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
  HANDLE file = CreateFileA(name, GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!usable(file)) return false;
  handle = to_handle(file);
  return true;
}

bool open_for_appending(const char* name, Handle& handle) {
  // Append access without write access makes the system put every write at
  // the end of the file as it is then, so runs sharing one score file never
  // overwrite each other's records. Read access lets write_all take its turn.
  // A read-only file or a directory refuses it.
  constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  HANDLE file =
      CreateFileA(name, access, share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!usable(file)) return false;
  // A system that lets a privileged user write a read-only file anyway (as a
  // POSIX superuser may) must still not have the checker write it. A device
  // has no attributes to tell.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    (void)CloseHandle(file);
    return false;
  }
  handle = to_handle(file);
  return true;
}

long read_some(Handle handle, unsigned char* bytes, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(handle_of(handle), bytes, static_cast<DWORD>(size), &count, nullptr))
    return static_cast<long>(count);
  // The writing end of a pipe was closed: that is the end of the input.
  return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool write_all(Handle handle, const unsigned char* bytes, std::size_t size) {
  HANDLE file = handle_of(handle);
  // Not every implementation of the system appends in one step (Wine finds
  // the end, then writes), so runs writing to one file also take turns: each
  // holds a lock on one byte far past any data for the moment of its write.
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x7FFFFFFF;
  bool turn_taken = GetFileType(file) == FILE_TYPE_DISK &&
                    LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
  bool written = true;
  while (size > 0) {
    DWORD count = 0;
    if (!WriteFile(file, bytes, static_cast<DWORD>(size), &count, nullptr) || count == 0) {
      written = false;
      break;
    }
    bytes += count;
    size -= count;
  }
  if (turn_taken) (void)UnlockFileEx(file, 0, 1, 0, &turn);
  return written;
}

void close(Handle handle) { (void)CloseHandle(handle_of(handle)); }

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

}  // namespace textio::sys
