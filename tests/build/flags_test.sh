#!/bin/sh
# Builds the checker from the sources in $1 with the compiler flags that a
# distribution's package build adds, and checks that it runs; then checks
# that a flag the program without a C library cannot do without (profiling)
# stops the configuration with a message that names it.
set -eu
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake=${CMAKE:-cmake}

CXXFLAGS="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2" \
  "$cmake" -S "$source_dir" -B "$scratch/build" -DBUILD_TESTING=OFF >"$scratch/log" 2>&1 &&
  "$cmake" --build "$scratch/build" >>"$scratch/log" 2>&1 ||
  { cat "$scratch/log"; echo "the build with the distribution's flags failed"; exit 1; }
cd "$scratch"
printf '42' > a.ok
printf '42' > a.out
status=0
"$scratch/build/dakro" a.ok a.out > console || status=$?
[ "$status" = 0 ] && [ "$(od -An -c punctaj.txt | tr -d ' ')" = '\r\n10' ] ||
  { echo "the program built with them gave status $status"; exit 1; }

if CXXFLAGS=-pg "$cmake" -S "$source_dir" -B "$scratch/profiled" -DBUILD_TESTING=OFF \
  >"$scratch/log" 2>&1; then
  system=$(sed -n 's/^DAKRO_SYSTEM:STRING=//p' "$scratch/profiled/CMakeCache.txt")
  [ "$system" != linux-nolibc ] || { echo "-pg was taken for the program without a C library"; exit 1; }
else
  grep -q -- '-pg needs a C library' "$scratch/log" ||
    { cat "$scratch/log"; echo "the configuration stopped without naming -pg"; exit 1; }
fi
echo "the distribution's flags build a working program, and -pg is refused by name"
