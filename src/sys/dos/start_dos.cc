// The start of the DOS program: segments and stack, the zeroed data, the
// memory block cut to the program's own segment, the words of the command
// tail, and the hand-off to main.
#include "sys/dos/start_dos.h"

#include <cstddef>

#include "sys/dos/command_tail.h"

int main(int argc, char** argv);

extern "C" {
// Symbols of the link script.
extern void (*dakro_init_start[])();
extern void (*dakro_init_end[])();

int dakro_dos_start();
// Like every buffer below, written before it is read: left out of the zeroed
// data (see dos.ld), as clearing memory costs a DOS run more than its job.
[[gnu::section(".bss.unzeroed")]] char* dakro_argv[65];
}

namespace {

// The tail holds at most 126 bytes, so at most 63 words and their NULs.
[[gnu::section(".bss.unzeroed")]] char words[128];
// The program's path, found after the environment (DOS 3 and later).
[[gnu::section(".bss.unzeroed")]] char program_name[80];

// Not zeroed: the path may be missing or longer than the room.
void find_program_name() {
  program_name[0] = '\0';
  program_name[sizeof program_name - 1] = '\0';
  std::uint16_t segment = dakro_psp.environment;
  std::uint16_t at = 0;
  // Past the NAME=value strings and the empty one that ends them.
  while (sys::far_byte(segment, at) != 0 || sys::far_byte(segment, at + 1) != 0) ++at;
  at = static_cast<std::uint16_t>(at + 2);
  // A word that counts the strings that follow: one, the path.
  if (sys::far_byte(segment, at) != 1 || sys::far_byte(segment, at + 1) != 0) return;
  at = static_cast<std::uint16_t>(at + 2);
  for (std::size_t i = 0; i + 1 < sizeof program_name; ++i) {
    program_name[i] = static_cast<char>(sys::far_byte(segment, static_cast<std::uint16_t>(at + i)));
    if (program_name[i] == '\0') break;
  }
}

}  // namespace

// The words of the command tail become argv[1] on, after the program's path.
int dakro_dos_start() {
  for (auto** init = dakro_init_start; init != dakro_init_end; ++init) (*init)();
  find_program_name();
  dakro_argv[0] = program_name;
  std::size_t length = dakro_psp.tail_length;
  if (length > sizeof words - 1) length = sizeof words - 1;
  for (std::size_t i = 0; i < length; ++i) {
    // The tail ends with a CR, even where the length says otherwise.
    if (dakro_psp.tail[i] == '\r') {
      length = i;
      break;
    }
    words[i] = dakro_psp.tail[i];
  }
  int count = sys::split_command_tail(words, length, dakro_argv + 1, 63);
  dakro_argv[count + 1] = nullptr;
  return count + 1;
}

// DOS starts the program with CS = SS = the segment of the program segment
// prefix (the header's "tiny" layout), SP at the top of it and DS = ES = the
// same segment. The code runs with 32-bit registers whose upper halves must
// be zero, so ESP and EBP are set whole.
asm(R"(
  .section .text.start, "ax"
  .globl _start
_start:
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  movw %ax, %ss
  movl $0xFFFC, %esp
  xorl %ebp, %ebp
  cld
  movw $dakro_bss_start, %di
  movw $dakro_bss_end, %cx
  subw %di, %cx
  shrw $2, %cx
  xorl %eax, %eax
  rep stosl
  movw $0x1000, %bx
  movb $0x4A, %ah
  int $0x21
  calll dakro_dos_start
  pushl $dakro_argv
  pushl %eax
  calll main
  movb $0x4C, %ah
  int $0x21
  .text
)");
