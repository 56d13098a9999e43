// A Windows program that stands for the program that reads the console after
// the checker: it runs the program it is given, with no arguments and an
// environment without COMSPEC, so that the program pauses on the console
// itself, and waits for it. Then it writes to the file it is given the
// program's exit status and how many key presses it left in the console's
// input unread.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  char command[MAX_PATH + 2];
  if (std::snprintf(command, sizeof command, "\"%s\"", argv[2]) >= static_cast<int>(sizeof command))
    return 2;
  char environment[] = "MARK=next\0";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, environment, nullptr, &startup,
                      &child))
    return 1;
  (void)WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  (void)GetExitCodeProcess(child.hProcess, &status);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  INPUT_RECORD records[256];
  DWORD count = 0;
  int keys = 0;
  if (PeekConsoleInputA(input, records, 256, &count))
    for (DWORD i = 0; i < count; ++i)
      if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) ++keys;
  FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 1;
  std::fprintf(report, "status %lu, keys left %d\n", status, keys);
  return std::fclose(report) == 0 ? 0 : 1;
}
