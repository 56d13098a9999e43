/* The lower bound of the benchmark: a program whose entry point only ends the
 * process, with no C library. What a run of it costs is the kernel's: exec,
 * the mapping of the program, exit. Built -nostdlib -static. Not part of the
 * program. */
void _start(void) { __asm__ volatile("mov $231, %eax\n\txor %edi, %edi\n\tsyscall"); }
