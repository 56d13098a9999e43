// The operating system on Windows: file handles, CreateProcess and the console.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "sys/sys.h"
#include "sys/windows/interrupts.h"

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
    case ERROR_PATH_NOT_FOUND:
      return Result::missing;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return Result::no_resources;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Result::exists;
    // A policy of the machine, not the file's own permissions.
    case ERROR_ACCESS_DISABLED_BY_POLICY:
    case ERROR_PRIVILEGE_NOT_HELD:
      return Result::refused;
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

// Append access without write access makes the system put every write at the
// end of the file as it is then, so runs sharing one score file never
// overwrite each other's records. Read access lets write take its turn. A
// read-only file or a directory refuses it.
constexpr DWORD append_access =
    FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

bool is_pipe(HANDLE file) { return GetFileType(file) == FILE_TYPE_PIPE; }

// kernel32 tells a file's index only together with its volume's serial, and
// Wine asks a volume of its mount manager, another process: a round trip that
// costs more than all the other calls of a run. ntdll, loaded in every
// process, tells the index alone; it is looked up rather than imported, so
// that the loader still binds kernel32 alone.
bool index_of(HANDLE file, std::uint64_t& index) {
  using Query = NTSTATUS(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);
  static Query query = nullptr;
  if (query == nullptr)
    query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  IO_STATUS_BLOCK io;
  FILE_INTERNAL_INFORMATION internal;
  if (query == nullptr || query(file, &io, &internal, sizeof internal, FileInternalInformation) < 0)
    return false;
  index = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
  return true;
}

bool serial_of(HANDLE file, DWORD& serial) {
  return GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) !=
         0;
}

// Where the system tells no volume (Wine on a file system without a serial,
// such as a fresh tmpfs, whose files share indexes with another's), two files
// of one index are one when their full paths, links followed, are one: the
// volume part is 0 then, as for the first of the index, and else one that
// no other file has, the handle's own above bit 63.
bool same_path(HANDLE file, HANDLE first, std::uint64_t& volume) {
  static wchar_t first_path[most_units];
  DWORD length = GetFinalPathNameByHandleW(file, wide_name, most_units, FILE_NAME_NORMALIZED);
  DWORD first_length =
      GetFinalPathNameByHandleW(first, first_path, most_units, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= most_units || first_length == 0 || first_length >= most_units)
    return false;
  bool same = length == first_length && std::equal(wide_name, wide_name + length, first_path);
  volume = same ? 0 : std::uint64_t{1} << 63 | static_cast<std::uint64_t>(to_handle(file));
  return true;
}

// Two files can only be one when their indexes are equal, so a volume is
// asked only then, of the file and of the first open file of its index. A
// run describes four files at most; past the table's end, every file's
// volume is asked.
struct FirstOfIndex {
  std::uint64_t index;
  HANDLE file;
  DWORD serial;
  bool serial_asked;
};
FirstOfIndex firsts[8];
std::size_t first_count = 0;

// The volume part of the identity of `file`, whose index is `index`: 0 for
// the volume of the first open file of that index, else its own volume's
// serial above bit 32. So identities tell files apart as the serials would.
bool volume_part(HANDLE file, std::uint64_t index, std::uint64_t& volume) {
  volume = 0;
  FirstOfIndex* end = firsts + first_count;
  FirstOfIndex* first =
      std::find_if(firsts, end, [&](const FirstOfIndex& f) { return f.index == index; });
  bool seen = first != end;
  if (!seen && first_count < std::size(firsts)) {
    *first = {index, file, 0, false};
    ++first_count;
    return true;
  }
  DWORD serial;
  bool told = serial_of(file, serial);
  if (told && seen && !first->serial_asked) {
    told = serial_of(first->file, first->serial);
    first->serial_asked = told;
  }
  if (!told) return seen && first->file != nullptr && same_path(file, first->file, volume);
  if (seen && serial == first->serial) return true;
  volume = std::uint64_t{1} << 32 | serial;
  return true;
}

// A closed handle may be given to a later open, so it is never asked: a
// first file closed before another of its index came is forgotten, and one
// whose serial was asked stays without its handle, the serial standing for it.
void forget(HANDLE file) {
  FirstOfIndex* end = firsts + first_count;
  FirstOfIndex* first =
      std::find_if(firsts, end, [&](const FirstOfIndex& f) { return f.file == file; });
  if (first == end) return;
  if (first->serial_asked)
    first->file = nullptr;
  else
    *first = firsts[--first_count];
}

// A console control event (Ctrl-C, Ctrl-Break, the console closed) comes on
// a thread of its own. Until the record begins to go out, it ends the run
// with 253, a run that could not be checked, and no record: the system's
// own handler ends a run with a status that some grading scripts read as a
// score (Wine's with 0). Once the record is on its way, the run goes on to its
// end with it. The two threads agree through one word, which each changes
// only from running.
enum : LONG { running, recording, interrupted };
LONG volatile run_state = running;

// The console input mode that the key wait took, given back by an event
// that ends the run during the wait.
HANDLE key_wait_input = nullptr;
DWORD key_wait_mode = 0;
LONG volatile console_taken = 0;

constexpr UINT interrupted_status = 253;

BOOL WINAPI on_control_event(DWORD) {
  if (InterlockedCompareExchange(&run_state, interrupted, running) != running) {
    // The record is going out: the run ends by itself, soon. A handler that
    // returns would let the system end the run at a close of its console.
    for (;;) Sleep(INFINITE);
  }
  if (InterlockedCompareExchange(&console_taken, 0, 0) != 0)
    (void)SetConsoleMode(key_wait_input, key_wait_mode);
  ExitProcess(interrupted_status);
}

// Called by a write to a file of the run's own (the score file) before it
// writes: from then on an event lets the run end with its record. Should an
// event have come first, the run is being ended, and the write must wait for
// that.
void begin_record() {
  if (InterlockedCompareExchange(&run_state, recording, running) == interrupted)
    for (;;) Sleep(INFINITE);
}

}  // namespace

void handle_interrupts() { (void)SetConsoleCtrlHandler(on_control_event, TRUE); }

Result open_for_reading(const char* name, Handle& handle) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened.
  HANDLE file = open_file(name, GENERIC_READ, OPEN_EXISTING);
  // Another program holds it open and lets nobody else read it.
  if (!usable(file) && GetLastError() == ERROR_SHARING_VIOLATION) return Result::busy;
  return opened(file, handle);
}

Result open_for_appending(const char* name, Handle& handle) {
  HANDLE file = open_file(name, append_access, OPEN_EXISTING);
  // Another program (a spreadsheet showing the scores) holds it open without
  // letting others write.
  if (!usable(file) && GetLastError() == ERROR_SHARING_VIOLATION) return Result::busy;
  return opened(file, handle);
}

Result create_for_appending(const char* name, Handle& handle) {
  return opened(open_file(name, append_access, CREATE_NEW), handle);
}

namespace {

// A pipe that does not tell what waits in it (a FIFO under Wine) is read by a
// thread of its own, so that the checker can stop waiting for it: one read at
// a time into this block, whose bytes the reads hand over once it is done.
struct BlindRead {
  HANDLE file = nullptr;  // the pipe whose read is under way or done
  HANDLE done = nullptr;  // an event, set once the read has ended
  unsigned char block[512];
  DWORD got = 0;
  DWORD handed = 0;
  bool failed = false;
};
BlindRead blind;

DWORD WINAPI read_blindly(void*) {
  blind.failed = !ReadFile(blind.file, blind.block, sizeof blind.block, &blind.got, nullptr);
  // The writing end was closed: that is the end of the input.
  if (blind.failed && GetLastError() == ERROR_BROKEN_PIPE) blind.failed = false;
  if (blind.failed) blind.got = 0;
  SetEvent(blind.done);
  return 0;
}

// A read of `file`, a pipe that does not tell what waits in it: the bytes of
// the thread's read once it is done, `would_wait` while it is under way.
Result read_blind_pipe(HANDLE file, unsigned char* bytes, std::size_t size, std::size_t& count) {
  if (blind.file != file) {
    if (blind.done == nullptr) blind.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (blind.done == nullptr || !ResetEvent(blind.done)) return Result::no_resources;
    blind.file = file;
    blind.got = blind.handed = 0;
    HANDLE thread = CreateThread(nullptr, 0, read_blindly, nullptr, 0, nullptr);
    if (thread == nullptr) {
      blind.file = nullptr;
      return Result::no_resources;
    }
    CloseHandle(thread);
  }
  if (WaitForSingleObject(blind.done, 0) != WAIT_OBJECT_0) return Result::would_wait;
  if (blind.failed) return Result::failed;
  count = std::min<std::size_t>(size, blind.got - blind.handed);
  CopyMemory(bytes, blind.block + blind.handed, count);
  blind.handed += static_cast<DWORD>(count);
  // All handed over: the next read starts the thread's next one.
  if (blind.handed == blind.got && count > 0) blind.file = nullptr;
  return Result::done;
}

}  // namespace

Result read(Handle handle, unsigned char* bytes, std::size_t size, std::size_t& count) {
  // A pipe whose writer is there but has sent nothing would hold the read.
  HANDLE file = handle_of(handle);
  DWORD waiting = 0;
  if (is_pipe(file)) {
    if (!PeekNamedPipe(file, nullptr, 0, nullptr, &waiting, nullptr)) {
      if (GetLastError() != ERROR_BROKEN_PIPE) return read_blind_pipe(file, bytes, size, count);
    } else if (waiting == 0) {
      return Result::would_wait;
    }
  }
  DWORD got = 0;
  if (!ReadFile(file, bytes, static_cast<DWORD>(size), &got, nullptr)) {
    // The writing end of a pipe was closed: that is the end of the input.
    if (GetLastError() != ERROR_BROKEN_PIPE) return Result::failed;
    got = 0;
  }
  count = got;
  return Result::done;
}

Result wait_for_input(Handle handle, int milliseconds) {
  if (blind.file == handle_of(handle))
    return WaitForSingleObject(blind.done, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0
               ? Result::done
               : Result::would_wait;
  // An anonymous pipe cannot be waited for, only looked at. A broken pipe
  // has come to its end, which a read then finds.
  DWORD waiting = 0;
  return !PeekNamedPipe(handle_of(handle), nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0
             ? Result::done
             : Result::would_wait;
}

Result write(Handle handle, const unsigned char* bytes, std::size_t size, std::size_t& count) {
  HANDLE file = handle_of(handle);
  count = 0;
  if (file != GetStdHandle(STD_OUTPUT_HANDLE) && file != GetStdHandle(STD_ERROR_HANDLE))
    begin_record();
  // Not every implementation of the system appends in one step (Wine finds
  // the end, then writes), so runs writing to one file also take turns: each
  // holds a lock on one byte far past any data for the moment of its write.
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x7FFFFFFF;
  bool on_disk = GetFileType(file) == FILE_TYPE_DISK;
  bool turn_taken = on_disk && LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                                          0, 1, 0, &turn);
  // A file system without locks is written as it allows.
  if (on_disk && !turn_taken && GetLastError() == ERROR_LOCK_VIOLATION) return Result::busy;
  DWORD went = 0;
  bool written = WriteFile(file, bytes, static_cast<DWORD>(size), &went, nullptr);
  if (turn_taken) (void)UnlockFileEx(file, 0, 1, 0, &turn);
  count = went;
  return written ? Result::done : Result::failed;
}

std::uint64_t milliseconds() { return GetTickCount64(); }

void sleep(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void prepare_standard_handles() {
  // A broken pipe is an ordinary write error here.
}

Handle standard_input_handle() { return to_handle(GetStdHandle(STD_INPUT_HANDLE)); }

Handle standard_output_handle() { return to_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }

Handle standard_error_handle() { return to_handle(GetStdHandle(STD_ERROR_HANDLE)); }

bool fill_closed_standard_handle() {
  // A closed standard handle is none at all: the null device becomes it.
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (usable(GetStdHandle(which))) continue;
    HANDLE placeholder = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!usable(placeholder)) return false;
    if (SetStdHandle(which, placeholder)) return true;
    (void)CloseHandle(placeholder);
    return false;
  }
  return false;
}

// A pipe is reached by its name only when its server made it for readers:
// another program's own handles have no name to open.
Result handed_over(const char*, Handle, const Identity&, bool& handed) {
  handed = true;
  return Result::done;
}

Result duplicate(Handle handle, Handle& copy) {
  HANDLE process = GetCurrentProcess();
  HANDLE duplicated;
  if (!DuplicateHandle(process, handle_of(handle), process, &duplicated, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return failure();
  copy = to_handle(duplicated);
  return Result::done;
}

Result file_status(Handle handle, FileStatus& status) {
  HANDLE file = handle_of(handle);
  status = {};
  switch (GetFileType(file)) {
    case FILE_TYPE_PIPE:
      status.kind = Kind::pipe;
      return Result::done;
    case FILE_TYPE_CHAR: {
      // The console and the serial ports answer their own questions; the
      // null device answers neither. Opening a port never waits for a line
      // (Wine opens the device without blocking), so asking here is soon
      // enough.
      DWORD mode;
      DCB line{};
      line.DCBlength = sizeof line;
      status.kind =
          GetConsoleMode(file, &mode) || GetCommState(file, &line) ? Kind::terminal : Kind::device;
      return Result::done;
    }
    case FILE_TYPE_DISK:
      break;
    default:
      return Result::done;
  }
  FILE_BASIC_INFO basic;
  LARGE_INTEGER size;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileSizeEx(file, &size))
    return failure();
  // Two files are one only when the system says so: where it cannot tell a
  // volume (Wine on a file system without a serial, such as a fresh tmpfs,
  // whose files share indexes with another's), the identity is unknown, and
  // the file is taken for a file of its own.
  std::uint64_t index, volume;
  if (index_of(file, index) && volume_part(file, index, volume))
    status.identity = {volume, index, true};
  status.writable = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = Kind::directory;
  } else {
    status.kind = Kind::ordinary;
    status.size = static_cast<std::uint64_t>(size.QuadPart);
  }
  return Result::done;
}

bool is_character_device(Handle handle) { return GetFileType(handle_of(handle)) == FILE_TYPE_CHAR; }

bool position_and_size(Handle handle, std::uint64_t& position, std::uint64_t& size) {
  // After a write through an append-only handle, its pointer stands where
  // that write ended.
  LARGE_INTEGER at{}, length{};
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK ||
      !SetFilePointerEx(handle_of(handle), {}, &at, FILE_CURRENT) ||
      !GetFileSizeEx(handle_of(handle), &length))
    return false;
  position = static_cast<std::uint64_t>(at.QuadPart);
  size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

// No limit on a file's size is told beforehand.
bool room_at_end(Handle, std::uint64_t) { return true; }

Result truncate(Handle handle, std::uint64_t size) {
  // An append-only handle cannot cut its file short: a second handle of the
  // same file, with write access, does it. Only a record that failed halfway
  // needs one, so no ordinary run pays for it.
  HANDLE cutter = ReOpenFile(handle_of(handle), FILE_WRITE_DATA, share_all, 0);
  if (!usable(cutter)) return failure();
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  Result result = SetFilePointerEx(cutter, end, nullptr, FILE_BEGIN) && SetEndOfFile(cutter)
                      ? Result::done
                      : failure();
  (void)CloseHandle(cutter);
  return result;
}

void close(Handle handle) {
  forget(handle_of(handle));
  (void)CloseHandle(handle_of(handle));
}

// A write is in the file once it returns: the end of the process releases
// the handle.
Result finish_writing(Handle) { return Result::done; }

Result remove(const char* name) {
  // Opened for removal and shared with nobody: a file that another program
  // has open, another run appending to it among them, stays.
  const wchar_t* path = wide_path(name);
  HANDLE file = path == nullptr ? INVALID_HANDLE_VALUE
                                : CreateFileW(path, DELETE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (!usable(file)) return Result::failed;
  (void)CloseHandle(file);
  return Result::done;
}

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
  // Known before the mode changes, so that a control event that ends the run
  // during the wait gives the console back as it was.
  key_wait_input = input;
  key_wait_mode = saved;
  (void)InterlockedExchange(&console_taken, 1);
  // No line editing, no echo, and Ctrl-C read as a key, so the console is
  // always given back as it was.
  if (SetConsoleMode(input, 0)) {
    char key;
    DWORD count;
    (void)ReadConsoleA(input, &key, 1, &count, nullptr);
    // What is left of that key (the rest of a character of several bytes)
    // must not reach the interpreter.
    (void)FlushConsoleInputBuffer(input);
    (void)SetConsoleMode(input, saved);
  }
  (void)InterlockedExchange(&console_taken, 0);
}

[[noreturn]] void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace sys
