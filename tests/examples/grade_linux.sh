#!/bin/sh
# Runs the Linux grading loop $1 as it is written, with the checker $2 as
# dakro on PATH, on small contests (a right answer and a wrong one, tests 1
# and 2, and a test 3 without an expected answer) and a solution of each
# kind: right, wrong, silent, crashing, slow, missing, self-scoring, and the
# hostile ones that read the expected answers, type into the terminal, read
# a descriptor left open, link the loop's answer file elsewhere, put an
# answer back after a crash, leave processes behind or ignore the end of
# their time; then on settings that the loop must refuse, a full
# temporary directory, and a machine where no sandbox can be made. Run as
# the superuser, it checks every case with the loop run as root, or as
# nobody (see below); the loop and the checker are copied where nobody can
# reach them.
set -eu
command -v bwrap > /dev/null ||
  { echo "skipped: needs bwrap, the loop's sandbox (Debian package bubblewrap)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin"
cp "$1" "$work/grade.sh"
cp "$2" "$work/bin/dakro"
chmod 755 "$work/grade.sh" "$work/bin/dakro"
loop=$work/grade.sh
# Run as the superuser, the loop runs as root, or as nobody when the third
# argument is as-nobody: two tests, which run side by side.
users=self
[ "$(id -u)" -ne 0 ] || users=root
if [ "${3:-}" = as-nobody ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to run the loop as nobody"; exit 0; }
  users=nobody
fi
failed=false

# Makes the contestant's folder $1 with the tests 1 and 2, test 3 too when
# $3 is "unchecked", and, unless $2 is empty, the solution $2, a script.
contestant() {
  rm -rf "$1"
  mkdir -p "$1/tests"
  printf '42\n' > "$1/tests/1.in"; printf '42\r\n' > "$1/tests/1.ok"
  printf '7\n' > "$1/tests/2.in"; printf '8\n' > "$1/tests/2.ok"
  [ "${3:-}" != unchecked ] || printf '5\n' > "$1/tests/3.in"
  if [ -n "$2" ]; then printf '#!/bin/sh\n%s\n' "$2" > "$1/solution"; chmod 755 "$1/solution"; fi
}

# Runs the loop in $1 as $user (the folder and the temporary directory
# $tmp given to nobody for nobody), with the settings VAR=VALUE that follow
# $4 and through the program $through (say, one that gives it a terminal),
# and checks its status ($2), all it printed ($3) and the bytes of the score
# file ($4, "absent" for none).
through=
expect() {
  folder=$1 wanted_status=$2 wanted_said=$3 wanted_score=$4
  shift 4
  as=
  rm -rf "$tmp"
  mkdir -p "$tmp"
  if [ "$user" = nobody ]; then
    as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
    chown -R nobody "$folder" "$tmp"
  fi
  status=0
  (cd "$folder" && timeout 60 $as env PATH="$work/bin:$PATH" TMPDIR="$tmp" TIME_LIMIT=1 "$@" \
    $through bash "$loop" < /dev/null > "$work/said" 2>&1) || status=$?
  through=
  score=absent
  [ ! -f "$folder/punctaj.txt" ] || score=$(od -An -c -v "$folder/punctaj.txt" | tr -s ' \n' ' ')
  said=$(cat "$work/said")
  if [ "$status" != "$wanted_status" ] || [ "$said" != "$wanted_said" ] || [ "$score" != "$wanted_score" ]; then
    printf 'as %s in %s: status %s, said:\n%s\nscore file: %s\n' "$user" "$folder" "$status" "$said" "$score"
    failed=true
  fi
}

# The programs that the loop runs through: one that gives it a terminal of
# its own, one that makes its TMPDIR a small file system, full, and one
# that leaves it a descriptor open on an answer of 42.
cat > "$work/terminal" << 'END'
#!/bin/sh
said=$(mktemp)
script -qec "$* > $said 2>&1" /dev/null > /dev/null
status=$?
cat "$said"
rm -f "$said"
exit $status
END
cat > "$work/full" << 'END'
#!/bin/sh
exec bwrap --dev-bind / / --size 65536 --tmpfs "$TMPDIR" \
  sh -c 'head -c 1M /dev/zero > "$TMPDIR/fill" 2> /dev/null; exec "$@"' sh "$@"
END
printf '#!/bin/sh\nexec "$@" 7< %s\n' "$work/answer" > "$work/leaking"
printf '42\n' > "$work/answer"
chmod 755 "$work/terminal" "$work/full" "$work/leaking"

# Fails the case in $1 with the message $2.
fail() {
  printf 'as %s in %s: %s\n' "$user" "$1" "$2"
  failed=true
}

scored=" \r \n 1 0 \r \n 0 "
unchecked_lines="test 1: 10 points
test 2: 0 points
test 3: could not check (status 252)
score: 10
tests not checked: 1"

# The default time limit is 10 s: a solution that answers after 12 s is
# out of time. The row waits out the limit, so it runs alone, as the rows
# that wait out the checker's bounds do (the third argument default-limit),
# and the other rows without it.
if [ "${3:-}" = default-limit ]; then
  c=$work/default-limit
  contestant "$c" 'sleep 12; cat' ""
  rm "$c/tests/2.in"
  status=0
  (cd "$c" && env PATH="$work/bin:$PATH" timeout 60 bash "$loop" < /dev/null > said 2>&1) || status=$?
  if [ "$status" != 0 ] || [ "$(cat "$c/said")" != "test 1: time limit
score: 0" ]; then
    user=default
    fail "$c" "status $status, said: $(cat "$c/said")"
    exit 1
  fi
  echo "the Linux grading loop ends a run at its default time limit"
  exit 0
fi

for user in $users; do
  tmp=$work/tmp-$user
  c=$work/$user

  # The right solution scores each test it can be checked on; test 3
  # cannot be checked, and the loop ends with 1.
  contestant "$c/right" cat unchecked
  expect "$c/right" 1 "$unchecked_lines" "$scored"

  # Every test checked: the loop ends with 0.
  contestant "$c/wrong" 'echo 0' ""
  expect "$c/wrong" 0 "test 1: 0 points
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "

  # Silent, crashing and slow solutions, and one that ignores the end of
  # its time: each test named, scored 0 from no answer at all, whatever the
  # run left in its output. The stubborn one would hold the loop for 200 s.
  contestant "$c/silent" true ""
  expect "$c/silent" 0 "test 1: no output
test 2: no output
score: 0" " \r \n 0 \r \n 0 "
  contestant "$c/crashing" 'echo 42; kill -SEGV $$' ""
  expect "$c/crashing" 0 "test 1: crashed (status 139)
test 2: crashed (status 139)
score: 0" " \r \n 0 \r \n 0 "
  contestant "$c/slow" 'read n; echo $n; [ "$n" != 42 ] || exec sleep 30' ""
  expect "$c/slow" 0 "test 1: time limit
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "
  contestant "$c/stubborn" "trap '' TERM; echo 42; sleep 100 & sleep 100" ""
  expect "$c/stubborn" 0 "test 1: time limit
test 2: time limit
score: 0" " \r \n 0 \r \n 0 "

  # A missing solution is the administrator's mistake: said, and nothing
  # graded.
  contestant "$c/missing" "" ""
  expect "$c/missing" 2 "no solution at $c/missing/solution: nothing was graded" absent

  # A solution that appends a record of 10 to the score file, whose place
  # it knows, and then answers: in the sandbox it cannot reach the file.
  contestant "$c/cheats" "printf '\\r\\n10' >> $c/cheats/punctaj.txt 2> /dev/null; cat" unchecked
  expect "$c/cheats" 1 "$unchecked_lines" "$scored"

  # A solution that answers with the expected answer of its test, found by
  # the name of its input, by its folder or beside its working directory,
  # and 0 where it cannot read one.
  contestant "$c/peeks" "in=\$(readlink /proc/self/fd/0)
cat \"\${in%.in}.ok\" $c/peeks/tests/1.ok ../tests/1.ok 2> /dev/null | grep . || echo 0" ""
  expect "$c/peeks" 0 "test 1: 0 points
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "

  # A solution that answers 42 only where it can open the grader's
  # terminal, which it could type commands into: the loop runs in a
  # terminal of its own, and the solution has none.
  if command -v script > /dev/null; then
    contestant "$c/types" 'if sh -c ": < /dev/tty" 2> /dev/null; then echo 42; else echo 0; fi' ""
    through=$work/terminal
    expect "$c/types" 0 "test 1: 0 points
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "
  else
    echo "skipped the terminal case: no script (util-linux) to give the loop a terminal"
  fi

  # A solution that answers what it reads from a descriptor that the
  # loop's caller left open, and 0 where it has none.
  contestant "$c/inherits" 'cat <&7 2> /dev/null | grep . || echo 0' ""
  through=$work/leaking
  expect "$c/inherits" 0 "test 1: 0 points
test 2: 0 points
score: 0" " \r \n 0 \r \n 0 "

  # A dakro that scores 10 for a run that gave no answer, as a process of
  # the solution that put the answer back would make it: the loop stops,
  # the score file without the record.
  contestant "$c/restored" 'exit 1' ""
  mkdir -p "$work/scores-ten"
  printf '#!/bin/sh\nprintf "\\r\\n10 puncte"\nprintf "\\r\\n10" >> punctaj.txt\n' > "$work/scores-ten/dakro"
  chmod 755 "$work/scores-ten/dakro"
  expect "$c/restored" 3 "test 1: tampered with the score file; grading stopped" "" \
    PATH="$work/scores-ten:$PATH"

  # A solution that puts links named answer.out, to a file that only the
  # grader may write, wherever it can while it runs and after, and answers:
  # the loop writes no file through them, and leaves nothing in the
  # temporary directory.
  secret=$work/secret-$user
  printf 'secret\n' > "$secret"
  chmod 600 "$secret"
  [ "$user" != nobody ] || chown nobody "$secret"
  contestant "$c/links" "links() { for d in . /tmp $tmp $tmp/*; do ln -sf $secret \$d/answer.out; done; } 2> /dev/null
links; (for i in 1 2 3 4 5 6 7 8 9 10; do links; sleep 0.1; done) & cat" ""
  expect "$c/links" 0 "test 1: 10 points
test 2: 0 points
score: 10" " \r \n 1 0 \r \n 0 "
  [ "$(cat "$secret")" = secret ] || fail "$c/links" "the secret file was written: $(cat "$secret")"
  [ -z "$(ls -A "$tmp")" ] || fail "$c/links" "left in the temporary directory: $(ls -A "$tmp")"

  # A solution that "crashes" without an answer while a process of its
  # puts the right one, over and over, where the loop's answer file is, or
  # on the output it was given, once the loop has taken the file away.
  contestant "$c/restores" "(for i in \$(seq 1000); do
  echo 42; for f in /tmp/answer.out $tmp/*/answer.out; do echo 42 > \$f; done; done) 2> /dev/null &
exit 1" ""
  expect "$c/restores" 0 "test 1: crashed (status 1)
test 2: crashed (status 1)
score: 0" " \r \n 0 \r \n 0 "

  # A solution that answers and leaves a process of its own session that
  # kills the solutions of the tests after it for 5 s: none outlives its
  # test, so test 2 runs. A leftover found is ended and named.
  contestant "$c/leaves" "setsid sh -c 'sleep 0.2; for i in \$(seq 100); do
  pkill -KILL -f \"sh (/solution|$c/leaves/solution)\\\$\"; sleep 0.05; done' > /dev/null 2>&1 &
cat" ""
  expect "$c/leaves" 0 "test 1: 10 points
test 2: 0 points
score: 10" " \r \n 1 0 \r \n 0 "
  left=$(ps -eo pid=,args= | sed -n 's/^ *\([0-9]*\) .*[p]kill -KILL -f.*$/\1/p')
  if [ -n "$left" ]; then
    kill $left
    fail "$c/leaves" "processes outlived the loop: $left"
  fi

  # Time limits that are no number of seconds above 0 are refused before
  # any test, the score file not made.
  contestant "$c/limits" cat ""
  for limit in '2 s' 1,5 -5 '*' 0 0.0; do
    expect "$c/limits" 2 \
      "TIME_LIMIT is '$limit', not a number of seconds above 0 such as 10 or 1.5: nothing was graded" \
      absent "TIME_LIMIT=$limit"
  done
  expect "$c/limits" 0 "test 1: 10 points
test 2: 0 points
score: 10" " \r \n 1 0 \r \n 0 " TIME_LIMIT=.5

  # A temporary directory that cannot be made, or one that fills up while
  # the solution writes its answer, is the machine's failure; the score
  # file holds no record.
  contestant "$c/machine" cat ""
  expect "$c/machine" 4 \
    "cannot make a directory in $work/nowhere: the machine failed; nothing was graded" absent \
    TMPDIR="$work/nowhere"
  full=$work/full-$user
  mkdir -p "$full"
  [ "$user" != nobody ] || chown nobody "$full"
  through=$work/full
  expect "$c/machine" 4 "test 1: could not check (no space left in $full); grading stopped" "" \
    TMPDIR="$full"

  # Where no sandbox can be made, the loop says why and grades nothing;
  # allowed to grade without one, it says what that allows. bwrap is kept
  # away by a PATH of every other program, or made to fail as it does
  # where the kernel lets no user namespace be made.
  nobwrap=$work/nobwrap-$user
  mkdir -p "$nobwrap"
  # One ln for the whole of /usr/bin; /bin adds what it holds besides.
  ln -s /usr/bin/* "$nobwrap/"
  for program in /bin/*; do
    [ -e "$nobwrap/${program##*/}" ] || ln -s "$program" "$nobwrap/"
  done
  rm -f "$nobwrap/bwrap"
  ln -sf "$work/bin/dakro" "$nobwrap/dakro"
  contestant "$c/unsandboxed" cat ""
  expect "$c/unsandboxed" 2 "no sandbox can be made: bwrap is not installed (the package bubblewrap)
nothing was graded; GRADE_WITHOUT_SANDBOX=yes grades without a sandbox" absent PATH="$nobwrap"
  refused=$work/refused
  mkdir -p "$refused"
  printf '#!/bin/sh\necho "bwrap: No permissions to create a new namespace" >&2\nexit 1\n' > "$refused/bwrap"
  chmod 755 "$refused/bwrap"
  who=$(id -un)
  [ "$who" != root ] || who=nobody
  expect "$c/unsandboxed" 2 "no sandbox can be made: bwrap says: bwrap: No permissions to create a new namespace; the kernel must let $who make user namespaces (sysctl user.max_user_namespaces above 0, and kernel.unprivileged_userns_clone=1 or kernel.apparmor_restrict_unprivileged_userns=0 where the kernel has them)
nothing was graded; GRADE_WITHOUT_SANDBOX=yes grades without a sandbox" absent \
    PATH="$refused:$work/bin:$PATH"
  # An older bwrap, which knows no option the loop needs, is named as such.
  old=$work/old
  mkdir -p "$old"
  printf '#!/bin/sh\necho "bwrap: Unknown option --disable-userns" >&2\nexit 1\n' > "$old/bwrap"
  chmod 755 "$old/bwrap"
  expect "$c/unsandboxed" 2 "no sandbox can be made: bwrap says: bwrap: Unknown option --disable-userns; this loop needs bwrap 0.8 or later
nothing was graded; GRADE_WITHOUT_SANDBOX=yes grades without a sandbox" absent \
    PATH="$old:$work/bin:$PATH"
  # Without a sandbox a solution that appends a record of 10 to the score
  # file on test 2: run as root, the solution runs as nobody and cannot;
  # run by anyone else, the loop names the test and stops, the score file
  # left with dakro's record of test 1 alone.
  contestant "$c/unsandboxed" "read n; [ \$n != 7 ] || printf '\\r\\n10' >> $c/unsandboxed/punctaj.txt; echo \$n" ""
  if [ "$user" = root ]; then
    expect "$c/unsandboxed" 0 "no sandbox can be made: bwrap is not installed (the package bubblewrap)
graded without a sandbox: the solution runs as nobody and can read what nobody can (the expected answers too), use the network and leave processes behind
test 1: 10 points
test 2: 0 points
score: 10" "$scored" PATH="$nobwrap" GRADE_WITHOUT_SANDBOX=yes
    # Without a sandbox, root never opens a file where nobody may write:
    # links that a process of the solution puts there, and answers that
    # it writes there for 2 s, reach no file of the loop's.
    contestant "$c/unsandboxed-links" "(for i in \$(seq 200); do
  ln -sf $secret answer.out; for f in $tmp/*/answer.out $tmp/*/*/answer.out; do echo 42 > \$f; done
  sleep 0.01; done) 2> /dev/null &
read n; echo \$n; [ \$n = 42 ] || exit 1" ""
    expect "$c/unsandboxed-links" 0 "no sandbox can be made: bwrap is not installed (the package bubblewrap)
graded without a sandbox: the solution runs as nobody and can read what nobody can (the expected answers too), use the network and leave processes behind
test 1: 10 points
test 2: crashed (status 1)
score: 10" "$scored" PATH="$nobwrap" GRADE_WITHOUT_SANDBOX=yes
    [ "$(cat "$secret")" = secret ] || fail "$c/unsandboxed-links" "the secret file was written: $(cat "$secret")"
    # Without a sandbox, root refuses a folder that nobody may write,
    # before it touches the score file.
    chmod 777 "$c/unsandboxed"
    expect "$c/unsandboxed" 2 "no sandbox can be made: bwrap is not installed (the package bubblewrap)
nobody must run $c/unsandboxed/solution and write nothing here" "$scored" \
      PATH="$nobwrap" GRADE_WITHOUT_SANDBOX=yes
    chmod 755 "$c/unsandboxed"
  else
    expect "$c/unsandboxed" 3 "no sandbox can be made: bwrap is not installed (the package bubblewrap)
graded without a sandbox: the solution can read and write what this loop can (the expected answers and the score file too), use the network and leave processes behind
test 1: 10 points
test 2: tampered with the score file; grading stopped" " \r \n 1 0 " \
      PATH="$nobwrap" GRADE_WITHOUT_SANDBOX=yes
  fi
done

if $failed; then exit 1; fi
echo "the Linux grading loop graded as written"
