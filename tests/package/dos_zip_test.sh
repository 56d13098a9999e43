#!/bin/sh
# Makes the DOS .zip of the build tree $1, checks that it unpacks into one
# folder, DAKRO, with the program and its texts in CR LF lines, and runs the
# unpacked DAKRO.EXE once under DOSBox ($2) in that folder, as nobody when
# run as the superuser, within the time bound of timeout ($3).
set -eu
build=$1 dosbox=$2 timeout=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$CPACK" -G ZIP -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$CMAKE" -E tar xf "$work"/out/dakro-*-dos.zip)
[ "$(ls "$work/unpacked" | tr '\n' ' ')" = "DAKRO " ] ||
  { echo "the zip unpacks into: $(ls "$work/unpacked")"; exit 1; }
folder=$work/unpacked/DAKRO
[ "$(ls "$folder" | tr '\n' ' ')" = "DAKRO.EXE DAKRO.TXT LICENSE.TXT " ]
# Every line of the texts ends with CR LF.
for text in "$folder/DAKRO.TXT" "$folder/LICENSE.TXT"; do
  awk '!/\r$/ { exit 1 }' "$text" || { echo "a line of $text does not end with CR LF"; exit 1; }
done
[ "$(head -c 2 "$folder/DAKRO.EXE")" = MZ ]

cd "$folder"
printf '42\r\n' > test.ok
printf '@echo off\r\nDAKRO test.ok test.out <NUL >CONSOLE\r\nif errorlevel 255 goto s255\r\necho other>STATUS\r\ngoto end\r\n:s255\r\necho 255>STATUS\r\n:end\r\n' > run.bat
printf '[sdl]\noutput=surface\n[cpu]\ncputype=386\ncycles=max\n[mixer]\nnosound=true\n' > "$work/dosbox.cnf"
as_user=
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"
fi
env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
  "$timeout" -k 5 60 $as_user "$dosbox" -conf "$work/dosbox.cnf" -c "mount c $folder" -c c: \
  -c "call run.bat" -c exit </dev/null >/dev/null 2>&1
# A missing tested file: 0 points, with a record, and ERRORLEVEL 255.
[ "$(tr -d '\r\n' < STATUS)" = 255 ]
[ "$(od -An -c CONSOLE | tr -s ' \n' ' ')" = \
  " \r \n 0 p u n c t e E r o a r e : l i p s a f i s i e r d e e v a l u a t ! \r \n " ]
[ "$(od -An -c PUNCTAJ.TXT | tr -s ' ')" = " \r \n 0" ]
echo "the unpacked checker ran"
