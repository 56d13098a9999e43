#!/bin/bash
# Grades ./solution on every test in tests/: N.in is the input of test
# N, N.ok its expected answer. Run it in a directory of one contestant's
# own, with dakro on PATH; punctaj.txt is made here. Each run of the
# solution has TIME_LIMIT seconds, 10 unless set, in a sandbox of bwrap
# (the package bubblewrap): a session of its own without a terminal, no
# network, a read-only view of the system, an empty /tmp as its working
# directory, its test's input and a file of this loop's own as its output,
# and nothing of this directory. The sandbox, and every process the
# solution started, ends with the run or at the time limit. Run as root,
# the sandbox runs as nobody. Where no sandbox can be made, the loop says
# why and grades nothing, unless GRADE_WITHOUT_SANDBOX=yes allows it to
# grade without one.
limit=${TIME_LIMIT:-10}
if [[ ! $limit =~ ^([0-9]+|[0-9]*\.[0-9]+)$ || ! $limit =~ [1-9] ]]; then
    echo "TIME_LIMIT is '$limit', not a number of seconds above 0 such as 10 or 1.5: nothing was graded" >&2
    exit 2
fi
solution=$PWD/solution
if [ ! -x "$solution" ] || [ -d "$solution" ]; then
    echo "no solution at $solution: nothing was graded" >&2
    exit 2
fi
# The loop's own files (the answer of each run) sit in a directory that
# only the loop can enter; the solution never sees its name.
tmp=${TMPDIR:-/tmp}
if ! own=$(mktemp -d 2> /dev/null); then
    echo "cannot make a directory in $tmp: the machine failed; nothing was graded" >&2
    exit 4
fi
trap 'rm -rf "$own"' EXIT
as_nobody=
[ "$(id -u)" -ne 0 ] || as_nobody="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
sandbox=(bwrap --unshare-all --unshare-user --disable-userns --die-with-parent --new-session
         --clearenv --setenv PATH /usr/bin:/bin --ro-bind /usr /usr --ro-bind /etc /etc)
for link in /bin /sbin /lib /lib32 /lib64 /libx32; do
    if [ -L "$link" ]; then
        sandbox+=(--symlink "$(readlink "$link")" "$link")
    elif [ -d "$link" ]; then
        sandbox+=(--ro-bind "$link" "$link")
    fi
done
# The solution is handed over as descriptor 3 and copied into the sandbox.
sandbox+=(--proc /proc --dev /dev --tmpfs /tmp --chdir /tmp
          --perms 0555 --file 3 /solution --remount-ro / /solution)
scratch=
if ! command -v bwrap > /dev/null; then
    why="bwrap is not installed (the package bubblewrap)"
elif ! why=$($as_nobody "${sandbox[@]:0:${#sandbox[@]}-1}" true 3< /dev/null 2>&1); then
    who=$(id -un)
    [ -z "$as_nobody" ] || who=nobody
    case $why in
        *"nknown option"*) why="bwrap says: $why; this loop needs bwrap 0.8 or later" ;;
        *) why="bwrap says: ${why:-nothing}; the kernel must let $who make user namespaces (sysctl user.max_user_namespaces above 0, and kernel.unprivileged_userns_clone=1 or kernel.apparmor_restrict_unprivileged_userns=0 where the kernel has them)" ;;
    esac
else
    why=
fi
if [ -n "$why" ]; then
    echo "no sandbox can be made: $why" >&2
    if [ "$GRADE_WITHOUT_SANDBOX" != yes ]; then
        echo "nothing was graded; GRADE_WITHOUT_SANDBOX=yes grades without a sandbox" >&2
        exit 2
    fi
    scratch=$own/scratch
    mkdir "$scratch"
    if [ -n "$as_nobody" ]; then
        chmod 711 "$own"
        chown nobody "$scratch"
        if ! $as_nobody test -x "$solution" || $as_nobody test -w . ||
           $as_nobody test -w punctaj.txt; then
            echo "nobody must run $solution and write nothing here" >&2
            exit 2
        fi
        echo "graded without a sandbox: the solution runs as nobody and can read what nobody can (the expected answers too), use the network and leave processes behind" >&2
    else
        echo "graded without a sandbox: the solution can read and write what this loop can (the expected answers and the score file too), use the network and leave processes behind" >&2
    fi
fi
rm -f punctaj.txt
: > punctaj.txt
score=0 unchecked=0 records=
for input in tests/*.in; do
    test=$(basename "$input" .in)
    output=$own/answer.out
    rm -f "$output"
    # What the solution says on standard error, and the shell on its
    # crash, is not shown: the line below says how the run ended. Only
    # the standard streams go to the solution: descriptors that the
    # loop's caller left open are closed.
    (
        for fd in /dev/fd/*; do
            fd=${fd##*/}
            [ "$fd" -le 2 ] || eval "exec $fd>&-"
        done
        if [ -n "$scratch" ]; then
            cd "$scratch" || exit
            exec timeout -k 1 "$limit" $as_nobody "$solution"
        fi
        exec timeout -k 1 "$limit" $as_nobody "${sandbox[@]}" 3< "$solution"
    ) < "$input" > "$output" 2> /dev/null
    run=$? said=
    case $run in
        0) [ -s "$output" ] || said="no output" ;;
        124) said="time limit" ;;
        *) said="crashed (status $run)" ;;
    esac
    # An answer cut short by a full disk is the machine's failure.
    if [ "$(stat -f -c %a "$own")" -eq 0 ]; then
        echo "test $test: could not check (no space left in $tmp); grading stopped"
        exit 4
    fi
    # A run that gave no answer is checked without one: dakro records 0.
    [ -z "$said" ] || rm -f "$output"
    verdict=$(dakro "tests/$test.ok" "$output" < /dev/null)
    status=$?
    # 0 and 255 are scored runs of one record each; any other status
    # records nothing and leaves the test unchecked.
    case $status in
        0) points=${verdict//[!0-9]/} ;;
        255) points=0 ;;
        *) points= said="could not check (status $status)"
           unchecked=$((unchecked + 1)) ;;
    esac
    kept=$records
    [ -z "$points" ] || records+=$'\r\n'$points
    # A run without an answer that scored 10 had its answer put back by
    # another hand.
    if { [ -n "$said" ] && [ "$points" = 10 ]; } ||
       ! cmp -s punctaj.txt <(printf '%s' "$records"); then
        # The score file is left with dakro's records of the tests above.
        rm -f punctaj.txt
        printf '%s' "$kept" > punctaj.txt
        echo "test $test: tampered with the score file; grading stopped"
        exit 3
    fi
    echo "test $test: ${said:-$points points}"
    score=$((score + ${points:-0}))
done
echo "score: $score"
if [ "$unchecked" -ne 0 ]; then
    echo "tests not checked: $unchecked" >&2
    exit 1
fi
