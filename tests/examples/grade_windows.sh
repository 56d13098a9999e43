#!/bin/sh
# Runs the Windows grading loop $1 as it is stored, in Wine's cmd ($3, in
# the prefix $4), beside the Windows checker $2, on one small contest (a
# right answer and a wrong one, tests 1 and 2, and a test 3 without an
# expected answer) and a solution of each kind: the program $5 as
# DAKRO_SOLUTION makes it, and a missing one.
set -eu
loop=$1 dakro=$2 wine=$3 prefix=$4 solution=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The loop runs as it is stored, which must be with CR LF line ends.
if ! awk '!/\r$/ { exit 1 }' "$loop"; then
  echo "$loop has a line without CR LF"
  exit 1
fi

# Makes the contestant's folder $1 with the tests 1 and 2, test 3 too when
# $3 is "unchecked", the loop, the checker and, unless $2 is "missing", the
# solution.
contestant() {
  mkdir -p "$1/tests"
  printf '42\n' > "$1/tests/1.in"; printf '42\r\n' > "$1/tests/1.ok"
  printf '7\n' > "$1/tests/2.in"; printf '8\n' > "$1/tests/2.ok"
  [ "$3" != unchecked ] || printf '5\n' > "$1/tests/3.in"
  cp "$loop" "$1/grade.bat"
  cp "$dakro" "$1/dakro.exe"
  [ "$2" = missing ] || cp "$solution" "$1/solution.exe"
}

# Makes the folder $work/$1 with the solution $1 (and test 3 when $2 is
# "unchecked") and runs the loop there in the background, its status to the
# file status. The folders run side by side.
grade() {
  contestant "$work/$1" "$1" "$2"
  (cd "$work/$1" && status=0 && DAKRO_SOLUTION=$1 WINEPREFIX=$prefix WINEDEBUG=-all \
    timeout -k 5 120 "$wine" cmd /c grade.bat < /dev/null > said 2> wine.log || status=$?
    echo $status > status) &
}

# Checks the status of the loop in $work/$1 ($2), what it printed ($3,
# lines joined by |) and the bytes of the score file ($4, "absent" for
# none).
expect() {
  folder=$work/$1
  score=absent
  [ ! -f "$folder/punctaj.txt" ] || score=$(od -An -c -v "$folder/punctaj.txt" | tr -s ' \n' ' ')
  wanted=$(printf '%s\r\n' "$3" | sed 's/|/\r\n/g' | od -An -c -v | tr -s ' \n' ' ')
  said=$(od -An -c -v "$folder/said" | tr -s ' \n' ' ')
  status=$(cat "$folder/status")
  if [ "$status" != "$2" ] || [ "$said" != "$wanted" ] || [ "$score" != "$4" ]; then
    printf 'in %s: status %s, said: %s\nscore file: %s\n' "$folder" "$status" "$said" "$score"
    cat "$folder/wine.log"
    failed=true
  fi
}

grade right unchecked
grade self-scoring unchecked
for kind in wrong silent crashing slow missing; do grade $kind ""; done
wait
failed=false
expect right 1 \
  'test 1: 10 points|test 2: 0 points|test 3: could not check (status 252)|score: 10|tests not checked: 1' \
  " \r \n 1 0 \r \n 0 "
expect wrong 0 'test 1: 0 points|test 2: 0 points|score: 0' " \r \n 0 \r \n 0 "
expect silent 0 'test 1: no output|test 2: no output|score: 0' " \r \n 0 \r \n 0 "
expect crashing 0 \
  'test 1: crashed (status -1073741819)|test 2: crashed (status -1073741819)|score: 0' \
  " \r \n 0 \r \n 0 "
# cmd bounds no run's time: a slow solution is graded when it ends.
expect slow 0 'test 1: 10 points|test 2: 0 points|score: 10' " \r \n 1 0 \r \n 0 "
# A solution runs as the grader's user: it can append to the score file,
# and the loop names the test and stops at once.
expect self-scoring 3 'test 1: tampered with the score file; grading stopped' \
  " \r \n 1 0 \r \n 1 0 "
# No solution is the administrator's mistake: said, and nothing graded.
# Wine shows the host's / as drive Z:.
folder=Z:$(echo "$work/missing" | sed 's|/|\\|g')
expect missing 2 "no solution at $folder\\solution.exe: nothing was graded" absent
if $failed; then exit 1; fi
echo "the Windows grading loop graded as written"
