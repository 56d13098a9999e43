#!/bin/sh
# Runs the Windows grading loop $1 as it is stored, in Wine's cmd ($3, in
# the prefix $4), beside the Windows checker $2, on small contests whose
# tests each name a kind of solution for the program $5 to be (right,
# wrong, silent, crashing, slow, self-scoring), and without a solution.
set -eu
loop=$1 dakro=$2 wine=$3 prefix=$4 solution=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The loop runs as it is stored, which must be with CR LF line ends.
if ! awk '!/\r$/ { exit 1 }' "$loop"; then
  echo "$loop has a line without CR LF"
  exit 1
fi

# Makes the contestant's folder $work/$1 with the loop, the checker, the
# solution (none for "missing") and a test for each kind that follows, the
# kind its input and its expected answer ("right!" for a test without an
# expected answer); runs the loop there in the background, its status to
# the file status. The folders run side by side, each cmd with its own
# programs.
grade() {
  folder=$work/$1
  mkdir -p "$folder/tests"
  cp "$loop" "$folder/grade.bat"
  cp "$dakro" "$folder/dakro.exe"
  [ "$1" = missing ] || cp "$solution" "$folder/solution.exe"
  shift
  test=0
  for kind; do
    test=$((test + 1))
    printf '%s\n' "${kind%!}" > "$folder/tests/$test.in"
    [ "$kind" != "${kind%!}" ] || printf '%s\r\n' "$kind" > "$folder/tests/$test.ok"
  done
  (cd "$folder" && status=0 && WINEPREFIX=$prefix WINEDEBUG=-all \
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

grade kinds right wrong silent crashing slow right!
grade checked right wrong
grade self-scoring self-scoring right
grade missing right
wait
failed=false
# cmd bounds no run's time: a slow solution is graded when it ends.
expect kinds 1 "test 1: 10 points|test 2: 0 points|test 3: no output|\
test 4: crashed (status -1073741819)|test 5: 10 points|test 6: could not check (status 252)|\
score: 20|tests not checked: 1" \
  " \r \n 1 0 \r \n 0 \r \n 0 \r \n 0 \r \n 1 0 "
# Every test checked: the loop ends with 0.
expect checked 0 'test 1: 10 points|test 2: 0 points|score: 10' " \r \n 1 0 \r \n 0 "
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
