// A Windows program that makes the named pipe it is given (\\.\pipe\NAME),
// says "listening" on standard output and lets one reader connect. It sends
// the bytes it is given after the number of seconds, if any, and waits until
// they are read; then it keeps the pipe open for those seconds without
// writing a byte more and closes its end: a contestant's program that never
// answers, or one that answers and ends. Given a number of milliseconds after
// the bytes, it stays silent that long before it sends them.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) return 2;
  HANDLE pipe = CreateNamedPipeA(argv[1], PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "listening\n", 10, &written, nullptr);
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
  if (argc == 5) Sleep(static_cast<DWORD>(std::atoi(argv[4])));
  if (argc >= 4) {
    DWORD size = static_cast<DWORD>(std::strlen(argv[3]));
    if (!WriteFile(pipe, argv[3], size, &written, nullptr) || written != size) return 1;
    // The reader has every byte before the end, whatever the system does
    // with bytes left in a pipe whose writer is gone.
    (void)FlushFileBuffers(pipe);
  }
  Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
  (void)CloseHandle(pipe);
  return 0;
}
