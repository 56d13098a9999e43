# The floor of a DOS run: a .COM that only ends. What a run of it costs is
# COMMAND.COM's and DOS's: the batch line, EXEC and the end. Not part of the
# program. Assembled by bench/run with GNU as and linked as a flat binary.
  .code16
  .text
  .globl _start
_start:
  movw $0x4C00, %ax
  int $0x21
