#!/bin/sh
# Runs the DOS grading loop $1 as it is written, with DOS line ends, under
# DOSBox ($3, within the time bound of timeout $4), beside the DOS checker
# $2, on one contestant's directory: a test passed, one failed, one that
# cannot be checked, one without input, a solution that leaves no output and
# a missing solution. DOSBox runs as nobody when this runs as the superuser,
# as in the DOS suite.
set -eu
loop=$1 dakro=$2 dosbox=$3 timeout=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[sdl]\noutput=surface\n[cpu]\ncputype=386\ncycles=max\n[mixer]\nnosound=true\n' \
  > "$work/dosbox.cnf"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi

# The solutions: .COM images under the name SOLUTION.EXE (DOS goes by the MZ
# signature, not the name). This one copies its input:
#   read:  mov ah,3Fh / xor bx,bx / mov cx,512 / mov dx,buf / int 21h
#          jc done / or ax,ax / jz done
#          mov cx,ax / mov ah,40h / mov bx,1 / mov dx,buf / int 21h / jmp read
#   done:  mov ax,4C00h / int 21h
#   buf:
copies='\264\077\061\333\271\000\002\272\045\001\315\041\162\022\011\300\164\016\211\301'
copies=$copies'\264\100\273\001\000\272\045\001\315\041\353\340\270\000\114\315\041'
# This one deletes its output:
#   mov ah,41h / mov dx,name / int 21h / mov ax,4C00h / int 21h
#   name: "ANSWER.OUT", 0
loses='\264\101\272\014\001\315\041\270\000\114\315\041ANSWER.OUT\000'

# Makes the contestant's directory $1 with the tests 1 (a right answer), 2
# (a wrong one) and 3 (no expected answer), the loop, the checker and, unless
# $2 is empty, the solution $2.
contestant() {
  mkdir -p "$1/TESTS"
  printf '42\r\n' > "$1/TESTS/1.IN"; printf '42\r\n' > "$1/TESTS/1.OK"
  printf '7\r\n' > "$1/TESTS/2.IN"; printf '8\r\n' > "$1/TESTS/2.OK"
  printf '5\r\n' > "$1/TESTS/3.IN"
  sed 's/$/\r/' "$loop" > "$1/GRADE.BAT"
  cp "$dakro" "$1/DAKRO.EXE"
  [ -z "$2" ] || printf '%b' "$2" > "$1/SOLUTION.EXE"
  [ -z "$as_user" ] || chown -R 65534:65534 "$1"
}

# Runs the loop in $1 with the tests $2 as DOSBox's shell can, through CALL,
# and checks what it wrote to GRADE.LOG ($3, with the escapes of printf's %b)
# and the bytes of the score file ($4, "absent" for none).
expect() {
  env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
    "$timeout" -k 5 60 $as_user "$dosbox" -conf "$work/dosbox.cnf" -c "mount c $1" -c c: \
    -c "call GRADE.BAT $2" -c exit < /dev/null > /dev/null 2>&1
  score=absent
  [ ! -f "$1/PUNCTAJ.TXT" ] || score=$(od -An -c "$1/PUNCTAJ.TXT" | tr -s ' \n' ' ')
  said=absent
  [ ! -f "$1/GRADE.LOG" ] || said=$(od -An -c "$1/GRADE.LOG" | tr -s ' \n' ' ')
  if [ "$said" != "$(printf '%b' "$3" | od -An -c | tr -s ' \n' ' ')" ] || [ "$score" != "$4" ]; then
    printf 'in %s: GRADE.LOG: %s\nscore file: %s\n' "$1" "$said" "$score"
    exit 1
  fi
}

# Test 1 scores 10, test 2 scores 0, test 3 cannot be checked and test 4 has
# no input: each of the two is said.
contestant "$work/copies" "$copies"
expect "$work/copies" "1 2 3 4" 'test 3: cannot check\r\ntest 4: no TESTS\\4.IN\r\n' \
  " \r \n 1 0 \r \n 0 "

# A solution that takes its output away: each test is the contestant's 0,
# said as such, and scored.
contestant "$work/loses" "$loses"
expect "$work/loses" "1 2" 'test 1: no output\r\ntest 2: no output\r\n' " \r \n 0 \r \n 0 "

# No solution is the administrator's mistake: said, and nothing graded.
contestant "$work/none" ""
expect "$work/none" "1 2" 'no SOLUTION.EXE here: nothing was graded\r\n' absent
echo "the DOS grading loop graded as written"
