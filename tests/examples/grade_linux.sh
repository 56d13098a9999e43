#!/bin/sh
# Runs the Linux grading loop $1 as it is written, with the checker $2 as
# dakro on PATH, on one small contest (a right answer and a wrong one, tests
# 1 and 2, and a test 3 without an expected answer) and a solution of each
# kind: right, wrong, silent, crashing, slow, missing and self-scoring. Run
# as the superuser, it checks the loop run as root and as nobody.
set -eu
loop=$1 dakro=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin"
ln -s "$dakro" "$work/bin/dakro"
root=false
[ "$(id -u)" -ne 0 ] || root=true
nobody="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
not_root="not run as root: the solution can write what this loop can
"

# Makes the contestant's folder $1 with the tests 1 and 2, test 3 too when
# $3 is "unchecked", and, unless $2 is empty, the solution $2.
contestant() {
  mkdir -p "$1/tests"
  printf '42\n' > "$1/tests/1.in"; printf '42\r\n' > "$1/tests/1.ok"
  printf '7\n' > "$1/tests/2.in"; printf '8\n' > "$1/tests/2.ok"
  [ "$3" != unchecked ] || printf '5\n' > "$1/tests/3.in"
  if [ -n "$2" ]; then printf '#!/bin/sh\n%s\n' "$2" > "$1/solution"; chmod 755 "$1/solution"; fi
}

# Runs the loop in $1 (as $2: root, or other: nobody when the test runs as
# root) and checks its status ($3),
# all it printed ($4) and the bytes of the score file ($5, "absent" for
# none).
expect() {
  as=
  if [ "$2" = other ] && $root; then as=$nobody; chown -R nobody "$1"; fi
  status=0
  (cd "$1" && PATH="$work/bin:$PATH" TIME_LIMIT=1 timeout 60 $as bash "$loop" \
    < /dev/null > "$work/said" 2>&1) || status=$?
  score=absent
  [ ! -f "$1/punctaj.txt" ] || score=$(od -An -c -v "$1/punctaj.txt" | tr -s ' \n' ' ')
  said=$(cat "$work/said")
  if [ "$status" != "$3" ] || [ "$said" != "$4" ] || [ "$score" != "$5" ]; then
    printf 'in %s: status %s, said:\n%s\nscore file: %s\n' "$1" "$status" "$said" "$score"
    exit 1
  fi
}

# Who runs the loop: root where the test may, else whoever runs the test.
user=other note=
$root && user=root
$root || note=$not_root

# The right solution scores each test it can be checked on; test 3 cannot
# be checked, and the loop ends with 1.
contestant "$work/right" cat unchecked
expect "$work/right" $user 1 "${note}test 1: 10 points
test 2: 0 points
test 3: could not check (status 252)
score: 10
tests not checked: 1" " \r \n 1 0 \r \n 0 "

# Every test checked: the loop ends with 0.
contestant "$work/wrong" 'echo 0' ""
expect "$work/wrong" $user 0 "${note}test 1: 0 points
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "

# Silent, crashing and slow solutions: each test named, scored 0 from no
# answer at all, whatever the run left in its output.
contestant "$work/silent" true ""
expect "$work/silent" $user 0 "${note}test 1: no output
test 2: no output
score: 0" " \r \n 0 \r \n 0 "
contestant "$work/crashing" 'echo 42; kill -SEGV $$' ""
expect "$work/crashing" $user 0 "${note}test 1: crashed (status 139)
test 2: crashed (status 139)
score: 0" " \r \n 0 \r \n 0 "
contestant "$work/slow" 'read n; echo $n; [ "$n" != 42 ] || exec sleep 30' ""
expect "$work/slow" $user 0 "${note}test 1: time limit
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "

# A missing solution is the administrator's mistake: said, and nothing
# graded.
contestant "$work/missing" "" ""
expect "$work/missing" $user 2 "no solution at $work/missing/solution: nothing was graded" absent

# A solution that appends a record of 10 to the score file, whose place it
# knows, and then answers: run as nobody by root, it cannot; run by anyone
# else, it can, and the loop names the test and stops at once.
cheat="printf '\\r\\n10' >> $work/cheats/punctaj.txt 2> /dev/null; cat"
if $root; then
  contestant "$work/cheats" "$cheat" unchecked
  expect "$work/cheats" root 1 "test 1: 10 points
test 2: 0 points
test 3: could not check (status 252)
score: 10
tests not checked: 1" " \r \n 1 0 \r \n 0 "
  rm -rf "$work/cheats"
fi
contestant "$work/cheats" "$cheat" unchecked
expect "$work/cheats" other 3 "${not_root}test 1: tampered with the score file; grading stopped" \
  " \r \n 1 0 \r \n 1 0 "
echo "the Linux grading loop graded as written"
