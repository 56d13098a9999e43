#!/bin/sh
# Runs the Linux grading loop $1 as it is written, with the checker $2 as
# dakro on PATH, on one contestant's folder: a test passed, one failed, one
# that cannot be checked, a solution that leaves no output, one that appends
# to a score file where it runs, and a missing solution.
set -eu
loop=$1 dakro=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$dakro" "$work/bin/dakro"

# Makes the contestant's folder $1 with the tests 1 (a right answer), 2 (a
# wrong one) and 3 (no expected answer) and the solution $2.
contestant() {
  mkdir -p "$1/tests"
  printf '42\n' > "$1/tests/1.in"; printf '42\r\n' > "$1/tests/1.ok"
  printf '7\n' > "$1/tests/2.in"; printf '8\n' > "$1/tests/2.ok"
  printf '5\n' > "$1/tests/3.in"
  if [ -n "$2" ]; then printf '#!/bin/sh\n%s\n' "$2" > "$1/solution"; chmod +x "$1/solution"; fi
}

# Runs the loop in $1 and checks its status ($2), what it said ($3) and the
# bytes of the score file ($4, "absent" for none).
expect() {
  status=0
  (cd "$1" && PATH="$work/bin:$PATH" timeout 60 bash "$loop" < /dev/null > said 2>&1) || status=$?
  score=absent
  [ ! -f "$1/punctaj.txt" ] || score=$(od -An -c "$1/punctaj.txt" | tr -s ' \n' ' ')
  said=$(cat "$1/said")
  if [ "$status" != "$2" ] || [ "$said" != "$3" ] || [ "$score" != "$4" ]; then
    printf 'in %s: status %s, said:\n%s\nscore file: %s\n' "$1" "$status" "$said" "$score"
    exit 1
  fi
}

# The solution copies its input: test 1 scores 10, test 2 scores 0, test 3
# cannot be checked and says so, and the loop ends with 1.
contestant "$work/copies" cat
expect "$work/copies" 1 "tests/3: cannot check (status 252)
score: 10
tests not checked: 1" " \r \n 1 0 \r \n 0 "

# Every test can be checked: the loop ends with 0.
contestant "$work/all" cat
printf '5\n' > "$work/all/tests/3.ok"
expect "$work/all" 0 "score: 20" " \r \n 1 0 \r \n 0 \r \n 1 0 "

# A solution that takes its output away: each test is the contestant's 0,
# said as such, and scored.
contestant "$work/no_output" 'rm -f answer.out'
printf '5\n' > "$work/no_output/tests/3.ok"
expect "$work/no_output" 0 "tests/1: no output
tests/2: no output
tests/3: no output
score: 0" " \r \n 0 \r \n 0 \r \n 0 "

# A solution that appends a record of 10 to the score file of its working
# folder: the loop's score file holds only dakro's records.
contestant "$work/cheats" 'printf "\\r\\n10" >> punctaj.txt; cat'
printf '5\n' > "$work/cheats/tests/3.ok"
expect "$work/cheats" 0 "score: 20" " \r \n 1 0 \r \n 0 \r \n 1 0 "

# No solution is the administrator's mistake: said, and nothing graded.
contestant "$work/none" ""
expect "$work/none" 2 "no solution at $work/none/solution: nothing was graded" absent
echo "the Linux grading loop graded as written"
