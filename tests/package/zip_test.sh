#!/bin/sh
# Makes the Windows .zip of the build tree $1, checks that it unpacks into one
# folder with the program and its texts in CR LF lines, that the program needs
# no DLL but kernel32, no C run-time (objdump $4), and runs the unpacked dakro.exe
# once under Wine ($2) in the prefix $3.
set -eu
build=$1 wine=$2 prefix=$3 objdump=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$CPACK" -G ZIP -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null
mkdir "$work/unpacked"
(cd "$work/unpacked" && "$CMAKE" -E tar xf "$work"/out/dakro-*-windows-x86_64.zip)
[ "$(ls "$work/unpacked" | wc -l)" -eq 1 ]
folder=$(ls -d "$work"/unpacked/dakro-*)
[ -f "$folder/dakro.exe" ] && [ -f "$folder/dakro.txt" ] && [ -f "$folder/LICENSE.txt" ]
[ -f "$folder/dakro-testlib.exe" ] && [ -f "$folder/dakro-limit.exe" ]
[ "$(ls "$folder" | wc -l)" -eq 5 ]
for text in "$folder/dakro.txt" "$folder/LICENSE.txt"; do
  awk '!/\r$/ { exit 1 }' "$text" || { echo "a line of $text does not end with CR LF"; exit 1; }
done
grep -q 'the dakro developers' "$folder/LICENSE.txt"
for program in dakro.exe dakro-testlib.exe dakro-limit.exe; do
  dlls=$("$objdump" -p "$folder/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.dll " ] || { echo "$program needs the DLLs: $dlls"; exit 1; }
done

mkdir "$work/run"
cd "$work/run"
printf '42\r\n' > test.ok
printf '43\n' > test.out
status=0
WINEPREFIX=$prefix WINEDEBUG=-all "$wine" "$folder/dakro.exe" test.ok test.out < /dev/null \
  > console || status=$?
[ "$status" -eq 0 ]
[ "$(od -An -c console | tr -s ' ')" = " \r \n 0 p u n c t e" ]
[ "$(od -An -c punctaj.txt | tr -s ' ')" = " \r \n 0" ]
echo "the unpacked checker ran"
