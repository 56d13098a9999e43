// A Windows program that stands for a person who presses Ctrl-C at the
// console while the checker runs: it starts the program it is given on its
// own console and, once the program is where the mode says, sends Ctrl-C to
// every program of that console. Then it writes to the file it is given the
// program's exit status and the console's input mode before and after.
//   control_event key REPORT PROGRAM: the program runs with no arguments and
//     no COMSPEC, so that it waits for a key on the console itself; Ctrl-C
//     comes once the console's input mode has changed.
//   control_event pipe REPORT PROGRAM EXPECTED PIPE: the program checks the
//     named pipe PIPE (\\.\pipe\NAME), which this program makes, against
//     EXPECTED; Ctrl-C comes once the program has read the pipe's first byte
//     and waits for more, the pipe held open.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// This program goes on when the event comes: it still has to report.
BOOL WINAPI go_on(DWORD) { return TRUE; }

bool start(char* command, char* environment, PROCESS_INFORMATION& child) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  return CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, environment, nullptr, &startup,
                        &child) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool key = argc == 4 && std::strcmp(argv[1], "key") == 0;
  bool pipe = argc == 6 && std::strcmp(argv[1], "pipe") == 0;
  if (!key && !pipe) return 2;
  if (!SetConsoleCtrlHandler(go_on, TRUE)) return 1;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0, now = 0;
  if (!GetConsoleMode(input, &before)) return 1;
  char command[3 * MAX_PATH];
  int length =
      key ? std::snprintf(command, sizeof command, "\"%s\"", argv[3])
          : std::snprintf(command, sizeof command, "\"%s\" %s %s", argv[3], argv[4], argv[5]);
  if (length < 0 || length >= static_cast<int>(sizeof command)) return 2;
  char environment[] = "MARK=control_event\0";
  PROCESS_INFORMATION child{};
  HANDLE server = INVALID_HANDLE_VALUE;
  if (pipe) {
    server = CreateNamedPipeA(argv[5], PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                              4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return 1;
  }
  if (!start(command, environment, child)) return 1;
  if (key) {
    // The key wait has taken the console once its mode has changed.
    for (int tries = 0; tries < 2000 && GetConsoleMode(input, &now) && now == before; ++tries)
      Sleep(10);
  } else {
    DWORD written = 0;
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
    if (!WriteFile(server, "4", 1, &written, nullptr) || written != 1) return 1;
    // Until the byte is read, and a while after it.
    for (int tries = 0; tries < 2000; ++tries) {
      DWORD waiting = 1;
      if (!PeekNamedPipe(server, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) break;
      Sleep(10);
    }
    Sleep(300);
  }
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 1;
  DWORD status = 0;
  if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
    (void)TerminateProcess(child.hProcess, 100);
    (void)WaitForSingleObject(child.hProcess, INFINITE);
  }
  (void)GetExitCodeProcess(child.hProcess, &status);
  (void)GetConsoleMode(input, &now);
  if (server != INVALID_HANDLE_VALUE) (void)CloseHandle(server);
  FILE* report = std::fopen(argv[2], "w");
  if (report == nullptr) return 1;
  std::fprintf(report, "status %lu, mode %04lx then %04lx\n", status, before, now);
  return std::fclose(report) == 0 ? 0 : 1;
}
