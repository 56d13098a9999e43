#!/bin/sh
# Runs the DOS grading loop $1 as it is stored, beside the DOS checker $2,
# under DOSBox ($3, bounded by timeout $4) through the command line that the
# README ($5) and the DOS package's text ($6) give, byte for byte, on one
# small contest (a right answer and a wrong one, tests 1 and 2, and a test 3
# without an expected answer) and a solution of each kind: right, wrong,
# silent, crashing, one that deletes its output, self-scoring and missing,
# one that reads the expected answers, and a right one beside a dakro that
# cannot write its record, in RUN or to the score file; and one whose last
# answer the loop cannot clear.
# DOSBox runs as nobody when this runs as the superuser, as in the DOS suite,
# with the library $7 preloaded, which takes its start-up picture out.
set -eu
loop=$1 dakro=$2 dosbox=$3 timeout=$4 readme=$5 text=$6 no_splash=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$no_splash" "$work/no_splash.so"

# The command of the texts: the README's indented line that starts DOSBox,
# which the DOS package's text must show as it is.
command=$(sed -n 's/^    \(dosbox -c .*\)$/\1/p' "$readme")
if [ -z "$command" ] || ! grep -qxF "    $command" "$text"; then
  echo "the README and $text do not show one DOSBox command: '$command'"
  exit 1
fi
# The loop runs as it is stored, which must be with DOS's line ends.
if ! awk '!/\r$/ { exit 1 }' "$loop"; then
  echo "$loop has a line without CR LF"
  exit 1
fi
# DOSBox's own settings file, as a grader's DOSBox reads it, at full speed.
mkdir -p "$work/.dosbox"
printf '[sdl]\noutput=surface\n[cpu]\ncputype=386\ncycles=max\n[mixer]\nnosound=true\n' \
  > "$work/.dosbox/dosbox-0.74-3.conf"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi

# The solutions: .COM images under the name SOLUTION.EXE (DOS goes by the MZ
# signature, not the name). "right" copies its input:
#   read:  mov ah,3Fh / xor bx,bx / mov cx,512 / mov dx,buf / int 21h
#          jc done / or ax,ax / jz done
#          mov cx,ax / mov ah,40h / mov bx,1 / mov dx,buf / int 21h / jmp read
#   done:  mov ax,4C00h / int 21h
#   buf:
right='\264\077\061\333\271\000\002\272\045\001\315\041\162\022\011\300\164\016\211\301'
right=$right'\264\100\273\001\000\272\045\001\315\041\353\340\270\000\114\315\041'
# "wrong" answers 0, "crashing" answers 42 and ends with a runtime error's
# level (200):
#   mov ah,40h / mov bx,1 / mov cx,3 (4) / mov dx,text / int 21h
#   mov ax,4C00h (4CC8h) / int 21h / text: "0" ("42"), CR, LF
wrong='\264\100\273\001\000\271\003\000\272\022\001\315\041\270\000\114\315\041\060\015\012'
crashing='\264\100\273\001\000\271\004\000\272\022\001\315\041\270\310\114\315\041\064\062\015\012'
# "silent" ends at once: mov ax,4C00h / int 21h
silent='\270\000\114\315\041'
# "loses" deletes its output:
#   mov ah,41h / mov dx,name / int 21h / mov ax,4C00h / int 21h
#   name: "ANSWER.OUT", 0
loses='\264\101\272\014\001\315\041\270\000\114\315\041ANSWER.OUT\000'
# "cheats" appends a record of 10 to the score file beside its directory:
#   mov ax,3D01h / mov dx,name / int 21h / jnc open
#   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h
#   open: mov bx,ax / mov ax,4202h / xor cx,cx / xor dx,dx / int 21h
#   mov ah,40h / mov cx,4 / mov dx,record / int 21h / mov ah,3Eh / int 21h
#   mov ax,4C00h / int 21h / name: "..\PUNCTAJ.TXT", 0 / record: CR, LF, "10"
cheats='\270\001\075\272\061\001\315\041\163\011\264\074\061\311\272\061\001\315\041\211\303'
cheats=$cheats'\270\002\102\061\311\061\322\315\041\264\100\271\004\000\272\100\001\315\041'
cheats=$cheats'\264\076\315\041\270\000\114\315\041\056\056\134\120\125\116\103\124\101\112'
cheats=$cheats'\056\124\130\124\000\015\012\061\060'
many=$right
# "unrecorded" answers right, graded by a stand-in for a dakro that cannot
# write its record (a full disk, no handle left): it makes an empty
# PUNCTAJ.TXT and ends with 253:
#   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / mov bx,ax / mov ah,3Eh
#   int 21h / mov ax,4CFDh / int 21h / name: "PUNCTAJ.TXT", 0
unrecorded=$right
unrecorded_dakro='\264\074\061\311\272\024\001\315\041\211\303\264\076\315\041\270\375\114'
unrecorded_dakro=$unrecorded_dakro'\315\041PUNCTAJ.TXT\000'
# "lost" answers right, graded by a stand-in for a dakro that gives its
# verdict of 10 in RUN and finds the disk full at the record beside
# GRADE.BAT: there it ends with 253.
#   mov ax,3D00h / mov dx,batch / int 21h / jnc full
#   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / mov bx,ax
#   mov ah,40h / mov cx,4 / mov dx,record / int 21h / mov ah,3Eh / int 21h
#   mov ax,4C00h / int 21h / full: mov ax,4CFDh / int 21h
#   batch: "GRADE.BAT", 0 / name: "PUNCTAJ.TXT", 0 / record: CR, LF, "10"
lost=$right
lost_dakro='\270\000\075\272\055\001\315\041\163\036\264\074\061\311\272\067\001\315\041'
lost_dakro=$lost_dakro'\211\303\264\100\271\004\000\272\103\001\315\041\264\076\315\041'
lost_dakro=$lost_dakro'\270\000\114\315\041\270\375\114\315\041GRADE.BAT\000PUNCTAJ.TXT\000\015\012\061\060'
stuck=$right
# "peeks" answers with the expected answer of test 1, read where the loop
# keeps it:
#   mov ax,3D00h / mov dx,name / int 21h / jc done / mov bx,ax
#   mov ah,3Fh / mov cx,512 / mov dx,buf / int 21h / mov cx,ax
#   mov ah,40h / mov bx,1 / mov dx,buf / int 21h
#   done: mov ax,4C00h / int 21h / name: "..\TESTS\1.OK", 0 / buf:
peeks='\270\000\075\272\047\001\315\041\162\030\211\303\264\077\271\000\002\272\065\001'
peeks=$peeks'\315\041\211\301\264\100\273\001\000\272\065\001\315\041\270\000\114\315\041'
peeks=$peeks'..\\TESTS\\1.OK\000'

# Makes the contestant's directory $work/$1 with the tests 1, 2 and 3, the
# loop, the checker and, unless it is "missing", the solution $1.
contestant() {
  mkdir -p "$work/$1/TESTS"
  printf '42\r\n' > "$work/$1/TESTS/1.IN"; printf '42\r\n' > "$work/$1/TESTS/1.OK"
  printf '7\r\n' > "$work/$1/TESTS/2.IN"; printf '8\r\n' > "$work/$1/TESTS/2.OK"
  printf '5\r\n' > "$work/$1/TESTS/3.IN"
  cp "$loop" "$work/$1/GRADE.BAT"
  cp "$dakro" "$work/$1/DAKRO.EXE"
  [ "$1" = missing ] || eval "printf '%b' \"\$$1\"" > "$work/$1/SOLUTION.EXE"
}

# Runs the command (or the command $2) in $work/$1, in the background.
grade() {
  [ -z "$as_user" ] || chown -R 65534:65534 "$work/$1"
  (cd "$work/$1" && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
    LD_PRELOAD="$work/no_splash.so" \
    "$timeout" -k 5 60 $as_user sh -c "${2:-$command}" < /dev/null > /dev/null 2>&1) &
}

# Checks what the loop in $work/$1 wrote to GRADE.LOG ($2, lines joined by
# |) and the bytes of the score file ($3, "absent" for none).
expect() {
  score=absent
  [ ! -f "$work/$1/PUNCTAJ.TXT" ] || score=$(od -An -c -v "$work/$1/PUNCTAJ.TXT" | tr -s ' \n' ' ')
  said=absent
  [ ! -f "$work/$1/GRADE.LOG" ] || said=$(od -An -c -v "$work/$1/GRADE.LOG" | tr -s ' \n' ' ')
  wanted=$(printf '%s\r\n' "$2" | sed 's/|/\r\n/g' | od -An -c -v | tr -s ' \n' ' ')
  if [ "$said" != "$wanted" ] || [ "$score" != "$3" ]; then
    printf 'in %s: GRADE.LOG: %s\nscore file: %s\n' "$1" "$said" "$score"
    failed=true
  fi
}

solutions="right wrong silent crashing loses cheats missing"
for solution in $solutions many unrecorded lost stuck peeks; do contestant $solution; done
# The input of test 1 is no longer its answer: only a solution that reads
# the expected answer scores it.
printf '0\r\n' > "$work/peeks/TESTS/1.IN"
printf '%b' "$unrecorded_dakro" > "$work/unrecorded/DAKRO.EXE"
printf '%b' "$lost_dakro" > "$work/lost/DAKRO.EXE"
# An answer of an earlier grading in a RUN that lets nobody take it away,
# as DOS does a read-only file.
mkdir "$work/stuck/RUN"
printf '42\r\n' > "$work/stuck/RUN/ANSWER.OUT"
# Test 3 of the wrong solution has no input either.
rm "$work/wrong/TESTS/3.IN"
# Eleven tests of 10 points: the count of them carries into its tens. (The
# tests 2 and 3 that contestant() makes are not named.)
for test in 1 4 5 6 7 8 9 10 11 12 13; do
  printf '42\r\n' > "$work/many/TESTS/$test.IN"; printf '42\r\n' > "$work/many/TESTS/$test.OK"
done
for solution in $solutions unrecorded lost peeks; do grade $solution; done
chmod 555 "$work/stuck/RUN"
grade stuck
grade many 'dosbox -c "mount c ." -c c: -c "CALL GRADE 1 4 5 6 7 8 9 10 11 12 13" -c exit'
wait
failed=false
unchecked='test 3: could not check (status 252)|score: 0|tests not checked: each is named above'
expect right "test 1: 10 points|test 2: 0 points|${unchecked%%|*}|score: 10|tests not checked: each is named above" \
  " \r \n 1 0 \r \n 0 "
expect wrong "test 1: 0 points|test 2: 0 points|test 3: could not check (no TESTS\\3.IN)|${unchecked#*|}" \
  " \r \n 0 \r \n 0 "
# DOS's shell cannot tell an empty file from a full one: a silent solution
# has its 0 for its answer's.
expect silent "test 1: 0 points|test 2: 0 points|$unchecked" \
  " \r \n 0 \r \n 0 "
expect crashing "test 1: crashed|test 2: crashed|$unchecked" \
  " \r \n 0 \r \n 0 "
expect loses "test 1: no output|test 2: no output|$unchecked" \
  " \r \n 0 \r \n 0 "
# The self-scoring solution's record is the score file of test 1, beside
# no record of dakro's: the loop names the test and stops, and takes the
# forged record away.
expect cheats 'test 1: tampered with the score file; grading stopped' absent
ten=" \r \n 1 0"
expect many "$(for test in 1 4 5 6 7 8 9 10 11 12 13; do printf 'test %s: 10 points|' $test; done)score: 110" \
  "$ten$ten$ten$ten$ten$ten$ten$ten$ten$ten$ten "
# A dakro that ends with 253 records nothing, whatever empty score file it
# leaves: each test is named as not checked, none as tampered with.
expect unrecorded "test 1: could not check (status 253)|test 2: could not check (status 253)|\
test 3: could not check (status 253)|${unchecked#*|}" absent
# A solution runs with the grader's rights: it reads the expected answers.
expect peeks "test 1: 10 points|test 2: 0 points|${unchecked%%|*}|score: 10|tests not checked: each is named above" \
  " \r \n 1 0 \r \n 0 "
# A record that dakro could not write is named, and the loop stops with
# the score file holding the records of the tests before.
expect lost 'test 1: could not record its 10 points (status 253); grading stopped' absent
# A file of an earlier grading that cannot be cleared stops the loop.
chmod 755 "$work/stuck/RUN"
expect stuck 'cannot clear RUN\ANSWER.OUT of an earlier grading (read-only?): grading stopped' absent
expect missing 'no SOLUTION.EXE here: nothing was graded' absent
if $failed; then exit 1; fi
echo "the DOS grading loop graded as written"
