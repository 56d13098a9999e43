// A Windows program that opens the file it is given as a spreadsheet opens
// the file it shows: for reading, letting other programs read it but not
// write it, or, with a third argument "alone", letting nobody else open it at
// all, as a program still writing its output may. It says "opened" on
// standard output and keeps the file open for the given number of seconds.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "alone") == 0)) return 2;
  DWORD sharing = argc == 4 ? 0 : FILE_SHARE_READ;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "opened\n", 7, &written, nullptr);
  Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
  return 0;
}
