# The checker's job at its DOS limit: a .COM that makes only the INT 21h
# calls of a run on the small pair with standard output on NUL. It opens
# A.OK, the score file PUNCTAJ.TXT (created when missing) and A.OUT, reads
# each answer file up to its end in 512-byte blocks, writes the record at the
# end of the score file and the verdict to standard output, and ends with 0.
# It compares nothing: the bytes read are not even looked at. Not part of the
# program. Assembled by bench/run with GNU as and linked as a flat binary;
# with INSTRUCTIONS defined (--defsym), it first runs that many LOOP
# instructions, each one cycle of DOSBox's emulated processor, and with SIZE,
# its image is that many bytes long.
  .code16
  .text
  .globl _start
_start:
.ifdef INSTRUCTIONS
  movw $INSTRUCTIONS, %cx
1:
  loop 1b
.endif
  movw $expected, %dx
  call open_for_reading
  movw %ax, %si
  movw $0x3D01, %ax
  movw $score, %dx
  int $0x21
  jnc 1f
  movw $0x5B00, %ax
  xorw %cx, %cx
  int $0x21
1:
  movw %ax, %di
  movw $tested, %dx
  call open_for_reading
  movw %ax, %bp
  movw %si, %bx
  call read_to_end
  movw %bp, %bx
  call read_to_end
  movw $0x4202, %ax
  movw %di, %bx
  xorw %cx, %cx
  xorw %dx, %dx
  int $0x21
  movw $0x4000, %ax
  movw $4, %cx
  movw $verdict, %dx
  int $0x21
  movw $0x4000, %ax
  movw $1, %bx
  movw $verdict_end - verdict, %cx
  int $0x21
  movw $0x4C00, %ax
  int $0x21

open_for_reading:
  movw $0x3D00, %ax
  int $0x21
  jc fail
  ret

read_to_end:
  movw $0x3F00, %ax
  movw $512, %cx
  movw $block, %dx
  int $0x21
  jc fail
  testw %ax, %ax
  jnz read_to_end
  ret

fail:
  movw $0x4C01, %ax
  int $0x21

expected: .asciz "A.OK"
tested: .asciz "A.OUT"
score: .asciz "PUNCTAJ.TXT"
verdict: .ascii "\r\n10 puncte"
verdict_end:
.ifdef SIZE
  .fill SIZE - (. - _start), 1, 0
.endif
block:
