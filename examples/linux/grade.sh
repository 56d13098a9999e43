#!/bin/bash
# Grades ./solution on every test in tests/: N.in is the input of test
# N, N.ok its expected answer. Run it in a directory of one contestant's
# own; punctaj.txt is made here. Each run of the solution has TIME_LIMIT
# seconds, 10 unless set. Run as root, the solution runs as nobody, in a
# scratch directory of its own, and cannot write the score file or this
# directory; run as anyone else, it can.
solution=$PWD/solution
if [ ! -x "$solution" ]; then
    echo "no solution at $solution: nothing was graded" >&2
    exit 2
fi
scratch=$(mktemp -d)
ledger=$(mktemp)
trap 'rm -rf "$scratch" "$ledger"' EXIT
rm -f punctaj.txt
: > punctaj.txt
if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$scratch"
    as_solver="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
    if ! $as_solver test -x "$solution" || $as_solver test -w . ||
       $as_solver test -w punctaj.txt; then
        echo "nobody must run $solution and write nothing here" >&2
        exit 2
    fi
else
    echo "not run as root: the solution can write what this loop can" >&2
    as_solver=
fi
score=0 unchecked=0
for input in tests/*.in; do
    test=$(basename "$input" .in)
    output=$scratch/answer.out
    rm -f "$output"
    # What the solution says on standard error, and the shell on its
    # crash, is not shown: the line below says how the run ended.
    (cd "$scratch" && timeout "${TIME_LIMIT:-10}" $as_solver "$solution"; exit) \
        < "$input" > "$output" 2> /dev/null
    run=$? said=
    case $run in
        0) [ -s "$output" ] || said="no output" ;;
        124) said="time limit" ;;
        *) said="crashed (status $run)" ;;
    esac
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
    [ -z "$points" ] || printf '\r\n%s' "$points" >> "$ledger"
    if ! cmp -s "$ledger" punctaj.txt; then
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
