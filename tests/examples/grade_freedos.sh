#!/bin/sh
# Runs the DOS grading loop $1 as it is stored, beside the DOS checker $2,
# under FreeDOS on QEMU's PC ($3, bounded by timeout $4), booted from a copy
# of the floppy $5, with drive C: a FAT16 disk that mtools ($6) fills and
# reads back and mkfs.fat ($7) formats. The floppy has no CHOICE: a stand-in
# sits beside the loop, which DOS finds first. FreeDOS keeps the read-only
# attribute that DOSBox's shell passes over: the loop must stop at a file of
# an earlier grading that it cannot clear.
set -eu
loop=$1 dakro=$2 qemu=$3 timeout=$4 floppy=$5 mtools=$6 mkfs_fat=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_NO_VFAT=1 MTOOLS_SKIP_CHECK=1

# CHOICE /C:01 /N as the loop runs it: reads its input to the first 0 or
# 1 and ends with 1 or 2 (255 at the end of the input):
#   read: mov ah,3Fh / xor bx,bx / mov cx,1 / mov dx,buf / int 21h
#         jc none / or ax,ax / jz none / mov al,[buf] / cmp al,'0' / je zero
#         cmp al,'1' / je one / jmp read
#   zero: mov ax,4C01h / int 21h / one: mov ax,4C02h / int 21h
#   none: mov ax,4CFFh / int 21h / buf:
choice='\264\077\061\333\271\001\000\272\056\001\315\041\162\033\011\300\164\027\240\056\001'
choice=$choice'\074\060\164\006\074\061\164\007\353\341\270\001\114\315\041\270\002\114\315\041'
choice=$choice'\270\377\114\315\041\000'
# The solution copies its input, as the DOSBox test's "right" does.
right='\264\077\061\333\271\000\002\272\045\001\315\041\162\022\011\300\164\016\211\301'
right=$right'\264\100\273\001\000\272\045\001\315\041\353\340\270\000\114\315\041'
# EXIT.COM ends the emulator: mov dx,0F4h / mov al,0 / out dx,al /
# mov ax,4C00h / int 21h.
exit_com='\272\364\000\260\000\356\270\000\114\315\041'

# Writes the bytes $2 (printf %b) to the file $1 of the image $image.
put() {
  printf '%b' "$2" > "$work/put"
  "$mtools" -c mcopy -o -i "$image" "$work/put" "::/$1"
}

# Makes the contestant's disk $work/$1.img: the loop, the checker, the
# stand-in, the solution and the tests 1 (a right answer) and 2 (a wrong
# one), and the boot floppy that grades tests 1 and 2 there; then boots
# it in the background.
grade() {
  disk=$work/$1.img
  # One partition from sector 63 on, of 16 MiB, FAT16, as the kernel reads.
  {
    head -c 446 /dev/zero
    printf '\200\001\001\000\006\376\377\377\077\000\000\000\000\200\000\000'
    head -c 48 /dev/zero
    printf '\125\252'
  } > "$disk"
  truncate -s $(((63 + 32768) * 512)) "$disk"
  "$mkfs_fat" -F 16 -s 4 -g 16/63 --offset 63 -h 63 "$disk" 16384 > /dev/null
  image=$disk@@32256
  "$mtools" -c mcopy -i "$image" "$loop" ::/GRADE.BAT
  "$mtools" -c mcopy -i "$image" "$dakro" ::/DAKRO.EXE
  "$mtools" -c mmd -i "$image" ::/TESTS
  put CHOICE.COM "$choice"
  put SOLUTION.EXE "$right"
  put TESTS/1.IN '42\r\n'
  put TESTS/1.OK '42\r\n'
  put TESTS/2.IN '7\r\n'
  put TESTS/2.OK '8\r\n'
  boot=$work/$1.floppy
  cp "$floppy" "$boot"
  chmod 600 "$boot"
  image=$boot
  put AUTOEXEC.BAT '@ECHO OFF\r\nC:\r\nCALL GRADE 1 2\r\nA:\\EXIT.COM\r\n'
  put EXIT.COM "$exit_com"
  image=$disk@@32256
}

# Boots the floppy and disk of $1 in the background; QEMU ends with 1 at
# EXIT.COM.
boot() {
  (status=0
   "$timeout" -k 5 120 "$qemu" -display none -nodefaults -no-reboot -m 16 -boot a \
     -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
     -drive "file=$work/$1.floppy,if=floppy,index=0,format=raw" \
     -drive "file=$work/$1.img,if=ide,index=0,format=raw" < /dev/null > /dev/null 2>&1 || status=$?
   echo $status > "$work/$1.status") &
}

# Checks what the loop of $1 left in GRADE.LOG ($2, lines joined by |) and
# the bytes of its score file ($3, "absent" for none).
expect() {
  image=$work/$1.img@@32256
  [ "$(cat "$work/$1.status")" = 1 ] || { echo "in $1: QEMU ended with $(cat "$work/$1.status")"; failed=true; }
  said=absent score=absent
  if "$mtools" -c mcopy -n -i "$image" ::/GRADE.LOG "$work/said" 2> /dev/null; then
    said=$(od -An -c -v "$work/said" | tr -s ' \n' ' ')
  fi
  if "$mtools" -c mcopy -n -i "$image" ::/PUNCTAJ.TXT "$work/score" 2> /dev/null; then
    score=$(od -An -c -v "$work/score" | tr -s ' \n' ' ')
  fi
  wanted=$(printf '%s\r\n' "$2" | sed 's/|/\r\n/g' | od -An -c -v | tr -s ' \n' ' ')
  if [ "$said" != "$wanted" ] || [ "$score" != "$3" ]; then
    printf 'in %s: GRADE.LOG: %s\nscore file: %s\n' "$1" "$said" "$score"
    failed=true
  fi
}

# A fresh folder: graded.
grade fresh
# Files of an earlier grading, read-only: the score file, the log, and
# the last answer in RUN.
grade score
put PUNCTAJ.TXT '\r\n10\r\n10'
"$mtools" -c mattrib -i "$image" +r ::/PUNCTAJ.TXT
grade log
put GRADE.LOG 'score: 20\r\n'
"$mtools" -c mattrib -i "$image" +r ::/GRADE.LOG
grade answer
"$mtools" -c mmd -i "$image" ::/RUN
put RUN/ANSWER.OUT '42\r\n'
"$mtools" -c mattrib -i "$image" +r ::/RUN/ANSWER.OUT
for run in fresh score log answer; do boot $run; done
wait
failed=false
expect fresh 'test 1: 10 points|test 2: 0 points|score: 10' " \r \n 1 0 \r \n 0 "
expect score 'cannot clear PUNCTAJ.TXT of an earlier grading (read-only?): grading stopped' \
  " \r \n 1 0 \r \n 1 0 "
# The old log stays as it was, not shown as this grading's; nothing is
# graded.
expect log 'score: 20' absent
expect answer 'cannot clear RUN\ANSWER.OUT of an earlier grading (read-only?): grading stopped' absent
if $failed; then exit 1; fi
echo "the DOS grading loop graded as written under FreeDOS"
