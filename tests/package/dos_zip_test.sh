#!/bin/sh
# Makes the DOS .zip of the build tree $1, checks what it holds, unpacks it
# and runs the unpacked DAKRO.EXE once under DOSBox ($2), as nobody when run
# as the superuser, within the time bound of timeout ($3).
set -eu
build=$1 dosbox=$2 timeout=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G ZIP -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null
mkdir "$work/run"
(cd "$work/run" && cmake -E tar xf "$work"/out/dakro-*-dos.zip)
[ "$(ls "$work/run" | tr '\n' ' ')" = "DAKRO.EXE DAKRO.TXT " ]
# Every line of the text ends with CR LF.
[ "$(tr -cd '\n' < "$work/run/DAKRO.TXT" | wc -c)" -eq "$(grep -c "$(printf '\r')\$" "$work/run/DAKRO.TXT")" ]
[ "$(head -c 2 "$work/run/DAKRO.EXE")" = MZ ]

cd "$work/run"
printf '42\r\n' > test.ok
printf '@echo off\r\nDAKRO test.ok test.out <NUL >CONSOLE\r\nif errorlevel 255 goto s255\r\necho other>STATUS\r\ngoto end\r\n:s255\r\necho 255>STATUS\r\n:end\r\n' > run.bat
printf '[sdl]\noutput=surface\n[cpu]\ncputype=386\ncycles=max\n[mixer]\nnosound=true\n' > "$work/dosbox.cnf"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi
env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
  "$timeout" -k 5 60 $as_user "$dosbox" -conf "$work/dosbox.cnf" -c "mount c $work/run" -c c: \
  -c "call run.bat" -c exit </dev/null >/dev/null 2>&1
# A missing tested file: 0 points, with a record, and ERRORLEVEL 255.
[ "$(tr -d '\r\n' < STATUS)" = 255 ]
[ "$(od -An -c CONSOLE | tr -s ' \n' ' ')" = \
  " \r \n 0 p u n c t e E r o a r e : l i p s a f i s i e r d e e v a l u a t ! \r \n " ]
[ "$(od -An -c PUNCTAJ.TXT | tr -s ' ')" = " \r \n 0" ]
echo "the unpacked checker ran"
