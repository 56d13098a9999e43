#!/bin/sh
# Makes the Debian package of the build tree $1, unpacks it into a scratch root
# and runs the installed checker once on an equal pair.
set -eu
build=$1
command -v dpkg-deb >/dev/null || { echo "skipped: needs dpkg-deb (Debian package dpkg)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/out/dakro_*.deb)
[ "$(dpkg-deb --field "$deb" Package)" = dakro ]
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ]
dpkg-deb --field "$deb" Version Maintainer Description >/dev/null

dpkg -x "$deb" "$work/root"
[ -f "$work/root/usr/share/man/man1/dakro.1" ]
mkdir "$work/run"
cd "$work/run"
printf '42\r\n' > test.ok
printf '42\n' > test.out
status=0
"$work/root/usr/bin/dakro" test.ok test.out < /dev/null > console || status=$?
[ "$status" -eq 0 ]
[ "$(od -An -c console | tr -s ' ')" = " \r \n 1 0 p u n c t e" ]
[ "$(od -An -c punctaj.txt | tr -s ' ')" = " \r \n 1 0" ]
echo "the installed checker ran"
