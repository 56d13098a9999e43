# Ends QEMU at once through its isa-debug-exit device at port F4h, so that a
# FreeDOS boot ends where its batch file does; QEMU then exits with 1. Not
# part of the program. Assembled by bench/run with GNU as.
  .code16
  .text
  .globl _start
_start:
  movw $0xF4, %dx
  movb $0, %al
  outb %al, %dx
  movw $0x4C00, %ax
  int $0x21
