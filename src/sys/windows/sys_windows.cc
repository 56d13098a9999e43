// The operating system on Windows: file handles, CreateProcess and the console.
#include <windows.h>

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

// Names come in UTF-8 (see start_windows.cc) and go to the wide functions in
// UTF-16. One name is converted at a time, so one buffer serves.
constexpr int most_units = 32768;
wchar_t wide_name[most_units];

bool to_wide(const char* text, wchar_t* wide, int size) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, size) > 0;
}

// The name in UTF-16, as given when it is short; past MAX_PATH, where the
// plain form stops, as a full path with the prefix that lifts that limit.
const wchar_t* wide_path(const char* name) {
  if (!to_wide(name, wide_name, most_units)) return nullptr;
  // Room in front of the full path for the longest prefix.
  static wchar_t prefixed[8 + most_units];
  wchar_t* full = prefixed + 8;
  DWORD length = GetFullPathNameW(wide_name, most_units, full, nullptr);
  if (length < MAX_PATH || length >= most_units) return wide_name;
  if (full[0] == L'\\' && full[1] == L'\\') {
    // A device or prefixed path stays as it is; \\server\share becomes
    // \\?\UNC\server\share.
    if (full[2] == L'?' || full[2] == L'.') return full;
    full -= 6;
    CopyMemory(full, L"\\\\?\\UNC", 7 * sizeof(wchar_t));
  } else {
    full -= 4;
    CopyMemory(full, L"\\\\?\\", 4 * sizeof(wchar_t));
  }
  return full;
}

HANDLE open_file(const char* name, DWORD access, DWORD disposition) {
  const wchar_t* path = wide_path(name);
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share_all, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Result opened(HANDLE file, Handle& handle) {
  if (!usable(file)) return failure();
  handle = to_handle(file);
  return Result::done;
}

Result open_for_reading(const char* name, Handle& handle) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
  return opened(open_file(name, GENERIC_READ, OPEN_EXISTING), handle);
}

// Append access without write access makes the system put every write at the
// end of the file as it is then, so runs sharing one score file never
// overwrite each other's records. Read access lets write take its turn. A
// read-only file or a directory refuses it.
constexpr DWORD append_access =
    FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

Result open_for_appending(const char* name, Handle& handle) {
  return opened(open_file(name, append_access, OPEN_EXISTING), handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  return opened(open_file(name, append_access, CREATE_NEW), handle);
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

// How long a write waits for its turn. A crowd of runs each hold the turn for
// the moment of one small write; a lock held longer is another program's, and
// waiting for it must not hang the run.
constexpr ULONGLONG turn_wait_ms = 5000;

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  HANDLE file = handle_of(handle);
  count = 0;
  // Not every implementation of the system appends in one step (Wine finds
  // the end, then writes), so runs writing to one file also take turns: each
  // holds a lock on one byte far past any data for the moment of its write.
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x7FFFFFFF;
  bool turn_taken = false;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    ULONGLONG give_up = GetTickCount64() + turn_wait_ms;
    while (!(turn_taken = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                     1, 0, &turn))) {
      // A file system without locks is written as it allows.
      if (GetLastError() != ERROR_LOCK_VIOLATION) break;
      if (GetTickCount64() >= give_up) return Result::failed;
      Sleep(1);
    }
  }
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

// GetFileInformationByHandle would also ask for the volume's serial number,
// which costs Wine a look at the volume on every call.
FileStatus file_status(Handle handle) {
  FileStatus status;
  FILE_STANDARD_INFO info;
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(handle_of(handle), FileStandardInfo, &info, sizeof info))
    return status;
  status.directory = info.Directory != 0;
  if (!status.directory) status.size = static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
  return status;
}

bool grants_write_access(Handle handle) {
  // A device has no attributes to tell, and nothing forbids writing it.
  FILE_BASIC_INFO info;
  return !GetFileInformationByHandleEx(handle_of(handle), FileBasicInfo, &info, sizeof info) ||
         (info.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void take_back(Handle, std::size_t) {
  // An append-only handle cannot cut its file short.
}

void close(Handle handle) { (void)CloseHandle(handle_of(handle)); }

const char* environment_variable(const char* name) {
  // Taken in UTF-16 and given in UTF-8, like the command line.
  static wchar_t wide_value[most_units];
  static char value[3 * most_units];
  if (!to_wide(name, wide_name, most_units)) return nullptr;
  DWORD length = GetEnvironmentVariableW(wide_name, wide_value, most_units);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
  if (length >= most_units ||
      WideCharToMultiByte(CP_UTF8, 0, wide_value, -1, value, sizeof value, nullptr, nullptr) == 0)
    return nullptr;
  return value;
}

void run_and_wait(const char* program, const char* const* args) {
  // A Windows program gets one command line; the arguments here need no
  // quoting but the program's path, which may hold spaces.
  static wchar_t command_line[most_units];
  static wchar_t wide_program[most_units];
  if (!to_wide(program, wide_program, most_units)) return;
  int length = 0;
  auto add = [&](const char* text, bool quoted) {
    // The worst case: a separator, two quotes and the end.
    int room = most_units - length - 4;
    if (room <= 0) return false;
    if (length > 0) command_line[length++] = L' ';
    if (quoted) command_line[length++] = L'"';
    int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, command_line + length, room);
    if (size <= 0) return false;
    length += size - 1;
    if (quoted) command_line[length++] = L'"';
    command_line[length] = L'\0';
    return true;
  };
  if (!add(args[0], true)) return;
  for (const char* const* arg = args + 1; *arg != nullptr; ++arg)
    if (!add(*arg, false)) return;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The interpreter can only use the standard handles if it inherits them.
  for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    (void)SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(wide_program, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &child))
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
  // What is left of that key (the rest of a character of several bytes) must
  // not reach the interpreter.
  (void)FlushConsoleInputBuffer(input);
  (void)SetConsoleMode(input, saved);
}

[[noreturn]] void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace sys
