// dakro-limit SECONDS [COMMAND [ARGUMENTS]]: runs COMMAND, as the rest of
// the command line writes it, in a job object with the standard handles of
// its own, and ends every process of the job when COMMAND ends or SECONDS
// have passed. Ends with COMMAND's status, 124 at the time limit, 125 for
// SECONDS that are no number above 0 or a job that cannot be made, 127 for a
// COMMAND that cannot be started. Without COMMAND it checks SECONDS alone.
// The Windows grading loop runs each solution through it: cmd has no bound
// on a program's time, and a process that a solution started would outlive
// it.
#include <windows.h>

#include <cstddef>
#include <string_view>

namespace {

namespace status {
inline constexpr int time_limit = 124;
inline constexpr int failed = 125;
inline constexpr int not_started = 127;
}  // namespace status

// The longest limit taken, a bit under 49 days: the wait counts
// milliseconds in 32 bits, and INFINITE is one of them.
constexpr DWORD most_seconds = 4'000'000;

void say(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  (void)WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

[[noreturn]] void fail(std::string_view text, int code) {
  say("dakro-limit: ");
  say(text);
  say("\r\n");
  ExitProcess(static_cast<UINT>(code));
}

// SECONDS in milliseconds: digits, with a fraction after a point (10, 1.5,
// .25), above 0; 0 for anything else. Less than a millisecond above 0 is
// one millisecond.
DWORD milliseconds(const char* text) {
  DWORD whole = 0;
  DWORD thousandths = 0;
  DWORD scale = 100;
  bool digits = false;
  bool point = false;
  bool above_zero = false;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at == '.' && !point) {
      point = true;
      continue;
    }
    if (*at < '0' || *at > '9') return 0;
    const auto digit = static_cast<DWORD>(*at - '0');
    digits = true;
    above_zero = above_zero || digit != 0;
    if (point) {
      thousandths += digit * scale;
      scale /= 10;
    } else if ((whole = whole * 10 + digit) > most_seconds) {
      return 0;
    }
  }
  if (!digits || !above_zero) return 0;
  const DWORD total = whole * 1000 + thousandths;
  return total == 0 ? 1 : total;
}

// Passes over one word of the command line as Windows splits it: quotes
// hold blanks, and the word ends at a blank outside them.
const wchar_t* after_word(const wchar_t* at) {
  while (*at == L' ' || *at == L'\t') ++at;
  bool quoted = false;
  for (; *at != L'\0'; ++at) {
    if (*at == L'"') {
      quoted = !quoted;
    } else if (!quoted && (*at == L' ' || *at == L'\t')) {
      break;
    }
  }
  while (*at == L' ' || *at == L'\t') ++at;
  return at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) fail("usage: dakro-limit SECONDS [COMMAND [ARGUMENTS]]", status::failed);
  const DWORD limit = milliseconds(argv[1]);
  if (limit == 0)
    fail("SECONDS must be a number of seconds above 0, such as 10 or 1.5", status::failed);
  if (argc == 2) return 0;

  // The command as written after SECONDS, which CreateProcessW may change.
  static wchar_t command[32768];
  const wchar_t* rest = after_word(after_word(GetCommandLineW()));
  for (std::size_t at = 0; (command[at] = rest[at]) != L'\0'; ++at) {
    if (at + 1 == sizeof command / sizeof command[0]) fail("command too long", status::failed);
  }

  // Every process that the command starts is in the job, and ends with it;
  // so does the job when this program is ended, its handle closed.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr ||
      !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    fail("cannot make a job object", status::failed);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &start, &process)) {
    fail("cannot start the command", status::not_started);
  }
  if (!AssignProcessToJobObject(job, process.hProcess)) {
    (void)TerminateProcess(process.hProcess, status::failed);
    fail("cannot put the command in a job object", status::failed);
  }
  (void)ResumeThread(process.hThread);
  DWORD code = status::time_limit;
  const DWORD waited = WaitForSingleObject(process.hProcess, limit);
  if (waited == WAIT_FAILED ||
      (waited == WAIT_OBJECT_0 && !GetExitCodeProcess(process.hProcess, &code))) {
    code = status::failed;
  }
  (void)TerminateJobObject(job, status::time_limit);
  return static_cast<int>(code);
}
