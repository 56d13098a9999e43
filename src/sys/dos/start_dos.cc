// The start of the DOS program: segments and stack, the zeroed data, the
// words of the command tail, and the hand-off to main.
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

// What argv[0] points to. No part of the program asks its own path, and
// finding it after the environment would cost a scan of the whole
// environment, a byte at a time through another segment, on every run.
char no_program_name[] = "";

}  // namespace

// The words of the command tail become argv[1] on. They are split where DOS
// put the tail, in the program segment prefix: copying it out first would
// cost a loop over every byte of it.
int dakro_dos_start() {
  for (auto** init = dakro_init_start; init != dakro_init_end; ++init) (*init)();
  dakro_argv[0] = no_program_name;
  // The tail ends with a CR, even where the length says otherwise. At most
  // 126 bytes are taken, so the NUL after the last word still lands inside
  // the prefix.
  std::size_t length = dakro_psp.tail_length;
  if (length > sizeof dakro_psp.tail - 1) length = sizeof dakro_psp.tail - 1;
  for (std::size_t i = 0; i < length; ++i) {
    if (dakro_psp.tail[i] == '\r') {
      length = i;
      break;
    }
  }
  int count = sys::split_command_tail(dakro_psp.tail, length, dakro_argv + 1, 63);
  dakro_argv[count + 1] = nullptr;
  return count + 1;
}

// DOS starts the program with CS = SS = the segment of the program segment
// prefix (the header's "tiny" layout), SP at the top of it and DS = ES = the
// same segment. The code runs with 32-bit registers whose upper halves must
// be zero, so ESP and EBP are set whole.
//
// Before anything else the program takes the critical-error interrupt
// (24h), which DOS calls when a disk or device fails: a write-protected or
// empty drive. The shell's handler would ask "Abort, Retry, Ignore, Fail?"
// and wait for a key, and Ignore or Abort would lose the record; the
// program's handler fails the call, so the run ends with that file's status.
// DOS gives the caller its own handler back from the program segment prefix
// when the program ends.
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
  movw $0x2524, %ax
  movw $dakro_critical_error, %dx
  int $0x21
  calll dakro_dos_start
  pushl $dakro_argv
  pushl %eax
  calll main
  movb $0x4C, %ah
  int $0x21
dakro_critical_error:
  movb $3, %al
  iretw
  .text
)");
