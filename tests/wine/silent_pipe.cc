// A Windows program that makes the named pipe it is given (\\.\pipe\NAME),
// says "listening" on standard output, lets one reader connect and then
// keeps the pipe open for the given number of seconds without writing a
// byte: a contestant's program that never answers.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HANDLE pipe = CreateNamedPipeA(argv[1], PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  (void)WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "listening\n", 10, &written, nullptr);
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
  Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
  return 0;
}
