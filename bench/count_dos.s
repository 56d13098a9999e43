# Counts the INT 21h calls of one DOS program: COUNT PROGRAM ARGS... takes
# the interrupt, starts PROGRAM with the rest of its own command tail, gives
# the interrupt back and prints how many calls PROGRAM made, its end (4Ch)
# among them. Not part of the program. Assembled by bench/run with GNU as and
# linked as a flat binary.
  .code16
  .text
  .globl _start
_start:
  movw $stack_top, %sp
  # Only this .COM's own memory stays taken, so the program gets the rest.
  movb $0x4A, %ah
  movw $(image_end - _start + 0x100 + 15) / 16, %bx
  int $0x21
  # The program's name: the first word of the tail, ended with a NUL; the
  # rest of the tail, from the blank after the name, is the program's tail.
  movw $0x81, %si
  movw $name, %di
1:
  lodsb
  cmpb $' ', %al
  je 1b
2:
  cmpb $'\r', %al
  je 3f
  cmpb $' ', %al
  je 3f
  stosb
  lodsb
  jmp 2b
3:
  movb $0, (%di)
  decw %si
  movw $tail + 1, %di
  xorw %cx, %cx
4:
  lodsb
  stosb
  cmpb $'\r', %al
  je 5f
  incw %cx
  jmp 4b
5:
  movb %cl, tail
  movw %cs, %ax
  movw %ax, tail_segment
  movw %ax, fcb_segment
  movw %ax, fcb_segment + 4
  movw $0x3521, %ax
  int $0x21
  movw %bx, old_handler
  movw %es, old_handler + 2
  movw $0x2521, %ax
  movw $count_call, %dx
  int $0x21
  # EXEC loses every register but CS and IP on some DOS versions.
  movw %sp, saved_sp
  movw %cs, %ax
  movw %ax, %es
  movw $0x4B00, %ax
  movw $name, %dx
  movw $parameters, %bx
  int $0x21
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  movw %ax, %ss
  movw saved_sp, %sp
  # The EXEC call went through the counter too.
  movw calls, %ax
  decw %ax
  pushw %ax
  pushw %ds
  movw $0x2521, %ax
  ldsw old_handler, %dx
  int $0x21
  popw %ds
  popw %ax
  # The count in decimal, then CR LF.
  movw $digits_end, %di
  movw $10, %bx
6:
  xorw %dx, %dx
  divw %bx
  addb $'0', %dl
  decw %di
  movb %dl, (%di)
  testw %ax, %ax
  jnz 6b
  # From the blanks before it, which part it from what the program wrote.
  movw $digits_end + 2 - digits, %cx
  movw $digits, %dx
  movw $1, %bx
  movb $0x40, %ah
  int $0x21
  movw $0x4C00, %ax
  int $0x21

count_call:
  incw %cs:calls
  ljmp *%cs:old_handler

calls: .word 0
old_handler: .word 0, 0
saved_sp: .word 0
parameters:
  .word 0                     # a copy of this environment
  .word tail
tail_segment:
  .word 0
  .word fcb, 0
  .word fcb, 0
fcb_segment = parameters + 8
digits: .fill 6, 1, ' '
digits_end: .ascii "\r\n"
fcb: .fill 37, 1, 0
name: .fill 128, 1, 0
tail: .fill 130, 1, 0
  .fill 256, 1, 0
stack_top:
image_end:
