// The start of the Windows program without a C run-time: the entry point the
// loader calls, the words of the command line and the hand-off to main.
#include <windows.h>

#include <cstddef>

#include "sys/windows/command_line.h"
#include "sys/windows/interrupts.h"

// main itself under another name: C++ lets no function of the program call
// main, and here no C run-time is there to do it.
extern "C" int run_main(int argc, char** argv) asm("main");

namespace {

// The command line is taken as the system holds it, in UTF-16, and handed to
// main in UTF-8, so that a name means exactly the file it names whatever the
// code page: the ANSI command line would turn letters it cannot show into
// lookalikes or question marks.
char text[sys::command_line_text_room];
// A word takes at least one unit and the blank after it.
constexpr int most_words = sys::command_line_units / 2;
char* words[most_words + 1];

}  // namespace

extern "C" {

// Laid down by the linker: -1, the constructors, then a null.
extern void (*__CTOR_LIST__[])();  // NOLINT(bugprone-reserved-identifier)

// GCC's code for Windows calls this at the start of main, to run the global
// constructors as the C run-time would: the last one first.
void __main() {  // NOLINT(bugprone-reserved-identifier)
  std::size_t count = 0;
  while (__CTOR_LIST__[count + 1] != nullptr) ++count;
  for (; count > 0; --count) __CTOR_LIST__[count]();
}

// Named as the entry point at the link. The program imports kernel32 alone and
// has no C run-time, so nothing runs between the loader and main.
[[noreturn]] void dakro_windows_start() {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  sys::handle_interrupts();
  const auto* line = reinterpret_cast<const char16_t*>(GetCommandLineW());
  int count = sys::split_command_line(line, text, words, most_words);
  words[count] = nullptr;
  ExitProcess(static_cast<UINT>(run_main(count, words)));
}

}  // extern "C"
