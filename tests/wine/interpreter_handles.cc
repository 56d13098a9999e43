// A Windows program that stands for the command interpreter of a pause and
// for the grader that starts the checker with standard error closed.
//   interpreter_handles REPORT PROGRAM: runs PROGRAM with no arguments, with
//     standard input from the null device, this program's standard output
//     and no standard error, and with COMSPEC naming this program, and ends
//     with its exit status.
//   interpreter_handles /c pause: as that interpreter, writes to the file
//     that REPORT names, for each of its standard input, output and error,
//     i when it has the handle and the handle is inheritable, - when the
//     handle is not inheritable and x when it has none.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "/c") == 0) {
    char report_name[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("REPORT", report_name, sizeof report_name);
    if (length == 0 || length >= sizeof report_name) return 2;
    char flags[4] = "xxx";
    int i = 0;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      DWORD information = 0;
      HANDLE standard = GetStdHandle(which);
      if (standard != nullptr && standard != INVALID_HANDLE_VALUE &&
          GetHandleInformation(standard, &information))
        flags[i] = (information & HANDLE_FLAG_INHERIT) != 0 ? 'i' : '-';
      ++i;
    }
    FILE* report = std::fopen(report_name, "w");
    if (report == nullptr) return 1;
    std::fprintf(report, "%s\n", flags);
    return std::fclose(report) == 0 ? 0 : 1;
  }
  if (argc != 3) return 2;
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 2;
  char environment[3 * MAX_PATH];
  int size = std::snprintf(environment, sizeof environment, "COMSPEC=%s%cREPORT=%s%c", self, 0,
                           argv[1], 0);
  if (size < 0 || size + 1 >= static_cast<int>(sizeof environment)) return 2;
  environment[size] = '\0';
  char command[MAX_PATH + 2];
  if (std::snprintf(command, sizeof command, "\"%s\"", argv[2]) >= static_cast<int>(sizeof command))
    return 2;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);
  if (nothing == INVALID_HANDLE_VALUE) return 1;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = nullptr;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, environment, nullptr, &startup,
                      &child))
    return 1;
  (void)WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  (void)GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
