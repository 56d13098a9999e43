// The start of the Linux program without a C library: the entry point the
// kernel jumps to (on x86-64 or aarch64), the constructors, the hand-off to
// main and the end.
#include "sys/linux/start_linux.h"

#include <asm/unistd.h>

namespace sys {
// In the initialised data, whose page every run touches, rather than alone on
// the last page of the zeroed data, where writing it costs a page fault.
[[gnu::section(".data")]] char** environment = nullptr;
}  // namespace sys

extern "C" {
// Laid down by the linker around the table of constructors.
extern void (*__init_array_start[])();  // NOLINT(bugprone-reserved-identifier)
extern void (*__init_array_end[])();    // NOLINT(bugprone-reserved-identifier)

void dakro_before_main(long* stack);
}

#define DAKRO_TEXT(x) #x
#define DAKRO_NUMBER(x) DAKRO_TEXT(x)

// The kernel leaves argc at the stack pointer, then the argument pointers
// and a null, then the environment's pointers and a null. C++ lets no
// function of the program call main, so the entry point does.
#if defined(__aarch64__)
// The stack pointer comes aligned to 16 bytes, as calls need it; x19 keeps
// the start of the stack across the first call.
asm(R"(
  .pushsection .text
  .globl _start
  .type _start, @function
_start:
  mov x29, #0
  mov x30, #0
  mov x19, sp
  mov x0, sp
  bl dakro_before_main
  ldr w0, [x19]
  add x1, x19, #8
  bl main
  mov x8, #)" DAKRO_NUMBER(__NR_exit_group) R"(
  svc #0
  udf #0
  .popsection
)");
#else
asm(R"(
  .pushsection .text
  .globl _start
  .type _start, @function
_start:
  xor %ebp, %ebp
  mov %rsp, %rbx
  mov %rsp, %rdi
  and $-16, %rsp
  call dakro_before_main
  mov (%rbx), %edi
  lea 8(%rbx), %rsi
  call main
  mov %eax, %edi
  mov $)" DAKRO_NUMBER(__NR_exit_group) R"(, %eax
  syscall
  hlt
  .popsection
)");
#endif

void dakro_before_main(long* stack) {
  auto** argv = reinterpret_cast<char**>(stack + 1);
  sys::environment = argv + stack[0] + 1;
  for (auto** init = __init_array_start; init != __init_array_end; ++init) (*init)();
}
