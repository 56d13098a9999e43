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
// Before anything else the program takes two interrupts that DOS calls on
// its behalf. The critical-error interrupt (24h) comes when a disk or device
// fails: a write-protected or empty drive. The shell's handler would ask
// "Abort, Retry, Ignore, Fail?" and wait for a key, and Ignore or Abort would
// lose the record; the program's handler fails the call, so the run ends with
// that file's status. The Ctrl-C interrupt (23h) comes when DOS finds Ctrl-C
// or Ctrl-Break typed, at a console call or, with BREAK ON, at any call. The
// shell's handler would end the run with a status of its own, which a
// grading script reads as a scored run without a record, or ask whether to
// end the batch file; the program's handler ends the run with 253, a run
// that could not be checked, as long as no byte of the record has gone, and
// from then on lets DOS go on with the call, so that the run ends with its
// record. Both vectors are written directly, not through a DOS call: DOS
// could find Ctrl-C at that call, before the handler is there, and a call
// costs a run more than the two stores. DOS gives the caller its own handlers
// back from the program segment prefix when the program ends.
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
  movw %ax, %fs
  movw %cs, %ax
  shll $16, %eax
  movw $dakro_interrupted, %ax
  movl %eax, %fs:0x23 * 4
  movw $dakro_critical_error, %ax
  movl %eax, %fs:0x24 * 4
  calll dakro_dos_start
  pushl $dakro_argv
  pushl %eax
  calll main
  movb $0x4C, %ah
  int $0x21
dakro_critical_error:
  movb $3, %al
  iretw
dakro_interrupted:
  cmpb $0, %cs:dakro_record_begun
  jne 1f
  movw $0x4CFD, %ax
  int $0x21
1:
  iretw
  .text
)");
