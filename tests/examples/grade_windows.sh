#!/bin/sh
# Runs the Windows grading loop $1 as it is written, with CR LF line ends, in
# Wine's cmd ($3, in the prefix $4), beside the Windows checker $2, on one
# contestant's folder: a test passed, one failed, one that cannot be checked,
# a solution that leaves no output and a missing solution. The solutions are
# programs: $5 copies its input, $6 deletes its output.
set -eu
loop=$1 dakro=$2 wine=$3 prefix=$4 copies=$5 loses=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Makes the contestant's folder $1 with the tests 1 (a right answer), 2 (a
# wrong one) and 3 (no expected answer), the loop and the checker.
contestant() {
  mkdir -p "$1/tests"
  printf '42\n' > "$1/tests/1.in"; printf '42\r\n' > "$1/tests/1.ok"
  printf '7\n' > "$1/tests/2.in"; printf '8\n' > "$1/tests/2.ok"
  printf '5\n' > "$1/tests/3.in"
  sed 's/$/\r/' "$loop" > "$1/grade.bat"
  cp "$dakro" "$1/dakro.exe"
}

# Runs the loop in $1 and checks its status ($2), what it said ($3, with the
# escapes of printf's %b) and the bytes of the score file ($4, "absent" for
# none).
expect() {
  status=0
  (cd "$1" && WINEPREFIX=$prefix WINEDEBUG=-all timeout -k 5 120 "$wine" cmd /c grade.bat \
    < /dev/null > said 2> wine.log) || status=$?
  score=absent
  [ ! -f "$1/punctaj.txt" ] || score=$(od -An -c "$1/punctaj.txt" | tr -s ' \n' ' ')
  said=$(od -An -c "$1/said" | tr -s ' \n' ' ')
  if [ "$status" != "$2" ] || [ "$said" != "$(printf '%b' "$3" | od -An -c | tr -s ' \n' ' ')" ] ||
    [ "$score" != "$4" ]; then
    printf 'in %s: status %s, said: %s\nscore file: %s\n' "$1" "$status" "$said" "$score"
    cat "$1/wine.log"
    exit 1
  fi
}

# Test 1 scores 10, test 2 scores 0, test 3 cannot be checked and says so,
# and the loop ends with 1.
contestant "$work/copies"
cp "$copies" "$work/copies/solution.exe"
expect "$work/copies" 1 'tests\\3: cannot check (status 252)\r\nscore: 10\r\ntests not checked: 1\r\n' \
  " \r \n 1 0 \r \n 0 "

# Every test can be checked: the loop ends with 0.
contestant "$work/all"
cp "$copies" "$work/all/solution.exe"
printf '5\n' > "$work/all/tests/3.ok"
expect "$work/all" 0 'score: 20\r\n' " \r \n 1 0 \r \n 0 \r \n 1 0 "

# A solution that takes its output away: each test is the contestant's 0,
# said as such, and scored.
contestant "$work/loses"
cp "$loses" "$work/loses/solution.exe"
printf '5\n' > "$work/loses/tests/3.ok"
expect "$work/loses" 0 \
  'tests\\1: no output\r\ntests\\2: no output\r\ntests\\3: no output\r\nscore: 0\r\n' \
  " \r \n 0 \r \n 0 \r \n 0 "

# No solution is the administrator's mistake: said, and nothing graded. Wine
# shows the host's / as drive Z:.
contestant "$work/none"
folder=Z:$(echo "$work/none" | sed 's|/|\\\\|g')
expect "$work/none" 2 "no solution at $folder\\\\solution.exe: nothing was graded\r\n" absent
echo "the Windows grading loop graded as written"
