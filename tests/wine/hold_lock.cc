// A Windows program that holds, on the file it is given, a lock of the given
// kind (exclusive or shared) on the byte by which runs of the checker take
// turns at each write (one byte at offset 0x7FFFFFFF00000000), says "locked"
// on standard output and keeps it for the given number of seconds.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  DWORD kind = 0;
  if (std::strcmp(argv[2], "exclusive") == 0)
    kind = LOCKFILE_EXCLUSIVE_LOCK;
  else if (std::strcmp(argv[2], "shared") != 0)
    return 2;
  HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED turn{};
  turn.OffsetHigh = 0x7FFFFFFF;
  if (file == INVALID_HANDLE_VALUE || !LockFileEx(file, kind, 0, 1, 0, &turn)) return 1;
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "locked\n", 7, &written, nullptr);
  Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
  return 0;
}
