# The floor of a DOS run on a long token: a .COM that opens A.OK, the score
# file PUNCTAJ.TXT (created when missing) and A.OUT, reads both answer files
# side by side in blocks of 32 KiB, each into a segment of its own above the
# program, compares each pair of blocks a byte at a time (REPE CMPSB; with
# DWORDS defined, four bytes at a time: REPE CMPSD),
# and writes the record and the verdict, 10 when every block was the same,
# else 0. No CR, no Ctrl-Z, no token: what reading and comparing alone cost.
# Not part of the program. Assembled by bench/run with GNU as and linked as a
# flat binary; DOS gives a .COM all the memory it has.
  .code16
  .text
  .globl _start
_start:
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
  movw %ax, score_handle
  movw $tested, %dx
  call open_for_reading
  movw %ax, %di
  movw %si, expected_handle
  movw %di, tested_handle
  movw %cs, %ax
  addw $0x1000, %ax
  movw %ax, expected_segment
  addw $0x0800, %ax
  movw %ax, tested_segment
next_blocks:
  movw expected_handle, %bx
  movw expected_segment, %ax
  call read_block
  movw %ax, %bp
  movw tested_handle, %bx
  movw tested_segment, %ax
  call read_block
  cmpw %ax, %bp
  jne differ
  testw %ax, %ax
  jz same
  # The blocks' lengths are the same: compare them, the rest a byte at a time.
  movw %ax, %cx
  pushw %ds
  movw expected_segment, %ds
  movw %cs:tested_segment, %es
  xorw %si, %si
  xorw %di, %di
  movw %cx, %dx
  cld
.ifdef DWORDS
  shrw $2, %cx
  repe cmpsl
  jne 2f
  movw %dx, %cx
  andw $3, %cx
.endif
  repe cmpsb
2:
  popw %ds
  jne differ
  jmp next_blocks

differ:
  movw $wrong, verdict
  movw $wrong_end - wrong, verdict_size
same:
  movw $0x4202, %ax
  movw score_handle, %bx
  xorw %cx, %cx
  xorw %dx, %dx
  int $0x21
  # The record is the verdict's first line: CR LF and the points.
  movw $0x4000, %ax
  movw verdict, %dx
  movw verdict_size, %cx
  subw $7, %cx
  int $0x21
  movw $0x4000, %ax
  movw $1, %bx
  movw verdict_size, %cx
  int $0x21
  movw $0x4C00, %ax
  int $0x21

open_for_reading:
  movw $0x3D00, %ax
  int $0x21
  jc fail
  ret

# Reads up to 32 KiB from handle BX into offset 0 of segment AX; AX the count.
read_block:
  pushw %ds
  movw %ax, %ds
  movw $0x3F00, %ax
  movw $0x8000, %cx
  xorw %dx, %dx
  int $0x21
  popw %ds
  jc fail
  ret

fail:
  movw $0x4C01, %ax
  int $0x21

expected: .asciz "A.OK"
tested: .asciz "A.OUT"
score: .asciz "PUNCTAJ.TXT"
right: .ascii "\r\n10 puncte"
right_end:
wrong: .ascii "\r\n0 puncte"
wrong_end:
verdict: .word right
verdict_size: .word right_end - right
expected_handle: .word 0
tested_handle: .word 0
score_handle: .word 0
expected_segment: .word 0
tested_segment: .word 0
