#!/bin/sh
# Runs the Windows grading loop $1 as it is stored, in Wine's cmd ($3, in
# the prefix $4), beside the Windows checker $2 and the dakro-limit.exe
# built with it, on small contests whose tests each name a kind of solution
# for the program $5 to be (right, wrong, silent, crashing, slow, sleeping,
# self-scoring, answer-reading, leaving a process behind), without a
# solution, with time limits that are no number, and with the score file of
# an earlier grading held open.
set -eu
loop=$1 dakro=$2 wine=$3 prefix=$4 solution=$5
limit=$(dirname "$dakro")/dakro-limit.exe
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
# expected answer, $first_answer instead for test 1 where it is set); runs
# the loop there in the background, with the TIME_LIMIT $time_limit where
# it is set and the program $checker as dakro.exe where it is set, its
# status to the file status.
# The folders run side by side, each cmd with its own programs.
time_limit= first_answer= checker=
grade() {
  folder=$work/$1
  mkdir -p "$folder/tests"
  cp "$loop" "$folder/grade.bat"
  cp "${checker:-$dakro}" "$folder/dakro.exe"
  cp "$limit" "$folder/dakro-limit.exe"
  [ "$1" = missing ] || cp "$solution" "$folder/solution.exe"
  shift
  test=0
  for kind; do
    test=$((test + 1))
    printf '%s\n' "${kind%!}" > "$folder/tests/$test.in"
    [ "$kind" != "${kind%!}" ] || printf '%s\r\n' "$kind" > "$folder/tests/$test.ok"
  done
  [ -z "$first_answer" ] || printf '%s\r\n' "$first_answer" > "$folder/tests/1.ok"
  (cd "$folder" && status=0 && WINEPREFIX=$prefix WINEDEBUG=-all env ${time_limit:+"TIME_LIMIT=$time_limit"} \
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
grade self-scoring right self-scoring
grade missing right
first_answer=secret
grade peeking peeking
first_answer=
checker=$solution
grade restored silent
checker=
time_limit=2
grade limited right sleeping leaving slow
for time_limit in '2 s' 1,5 -5 '*' 0; do
  grade "limit-$(echo "$time_limit" | tr -c '0-9a-z' _)" right
done
time_limit=
# The score file of an earlier grading, held open by a program that lets
# nobody write it while the loop starts.
mkdir -p "$work/held/run"
printf '\r\n10' > "$work/held/punctaj.txt"
printf 'hold\n' > "$work/held/run/hold.in"
(cd "$work/held/run" && WINEPREFIX=$prefix WINEDEBUG=-all exec timeout -k 5 60 "$wine" "$solution" \
  < hold.in > /dev/null 2>&1) &
holder=$!
for second in $(seq 30); do [ -f "$work/held/run/held" ] || sleep 1; done
grade held right
# The holder goes once the loop has met it, rather than at the end of its
# ten seconds.
for tenth in $(seq 1200); do [ -f "$work/held/status" ] || sleep 0.1; done
kill "$holder" 2> /dev/null || true
wait
failed=false
# A slow solution that ends within its time limit is graded.
expect kinds 1 "test 1: 10 points|test 2: 0 points|test 3: no output|\
test 4: crashed (status -1073741819)|test 5: 10 points|test 6: could not check (status 252)|\
score: 20|tests not checked: 1" \
  " \r \n 1 0 \r \n 0 \r \n 0 \r \n 0 \r \n 1 0 "
# Every test checked: the loop ends with 0.
expect checked 0 'test 1: 10 points|test 2: 0 points|score: 10' " \r \n 1 0 \r \n 0 "
# A solution runs as the grader's user: it can append to the score file,
# and the loop names the test and stops at once, the score file left with
# dakro's records of the tests before it.
expect self-scoring 3 'test 1: 10 points|test 2: tampered with the score file; grading stopped' \
  " \r \n 1 0 "
# It reads the expected answers too.
expect peeking 0 'test 1: 10 points|score: 10' " \r \n 1 0 "
# A run that gave no answer and still scored 10, as it would where a
# process of the solution put the answer back: the loop stops, the score
# file without the record.
expect restored 3 'test 1: tampered with the score file; grading stopped' ""
# A solution is ended at its time limit, and any process it started ends
# with it, before its record of 10 reaches the score file.
expect limited 0 'test 1: 10 points|test 2: time limit|test 3: 10 points|test 4: 10 points|score: 30' \
  " \r \n 1 0 \r \n 0 \r \n 1 0 \r \n 1 0 "
# Time limits that are no number of seconds above 0 are refused before any
# test, the score file not made.
for time_limit in '2 s' 1,5 -5 '*' 0; do
  expect "limit-$(echo "$time_limit" | tr -c '0-9a-z' _)" 2 \
    "TIME_LIMIT is '$time_limit', not a number of seconds above 0 such as 10 or 1.5: nothing was graded" absent
done
# A score file that is held open cannot be started afresh: the loop says so
# and grades nothing, the old file as it was.
expect held 2 'the score file punctaj.txt is held open by another program: nothing was graded' \
  " \r \n 1 0 "
# No solution is the administrator's mistake: said, and nothing graded.
# Wine shows the host's / as drive Z:.
folder=Z:$(echo "$work/missing" | sed 's|/|\\|g')
expect missing 2 "no solution at $folder\\solution.exe: nothing was graded" absent
if $failed; then exit 1; fi
echo "the Windows grading loop graded as written"
