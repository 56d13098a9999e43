#!/bin/bash
# Grades ./solution on every test in tests/: N.in is the input of test
# N, N.ok its expected answer. Run it in a directory of one contestant's
# own; punctaj.txt is made here. The solution runs in a scratch
# directory: beside punctaj.txt it could append a record of 10 itself.
solution=$PWD/solution
if [ ! -x "$solution" ]; then
    echo "no solution at $solution: nothing was graded" >&2
    exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -f punctaj.txt
unchecked=0
for input in tests/*.in; do
    test=${input%.in}
    output=$scratch/answer.out
    rm -f "$output"
    (cd "$scratch" && exec timeout 10 "$solution") < "$input" > "$output"
    # A missing output is the contestant's: dakro scores it 0 (255).
    [ -f "$output" ] || echo "$test: no output"
    dakro "$test.ok" "$output" < /dev/null > /dev/null
    status=$?
    # 0 and 255 are scored runs; any other status: a test not checked.
    case $status in
        0|255) ;;
        *) echo "$test: cannot check (status $status)"
           unchecked=$((unchecked + 1)) ;;
    esac
done
score=$(cat punctaj.txt 2> /dev/null |
        awk '{ s += $1 } END { print s + 0 }')
echo "score: $score"
if [ "$unchecked" -ne 0 ]; then
    echo "tests not checked: $unchecked" >&2
    exit 1
fi
