#!/bin/sh
# Makes the Debian package of the build tree $1 as a local build, with no
# maintainer named, checks what it holds and that cmake --install installs
# the same program, unpacks it into a scratch root and runs the installed
# checker once on an equal pair.
set -eu
build=$1
command -v dpkg-deb >/dev/null || { echo "skipped: needs dpkg-deb (Debian package dpkg)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

env -u DEBFULLNAME -u DEBEMAIL "$CPACK" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" \
  > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
# A maintainer given when the build was configured stands; without one the
# package is made all the same, with a warning.
if ! grep -q '^set(CPACK_DEBIAN_PACKAGE_MAINTAINER ' "$build/CPackConfig.cmake"; then
  grep -A 2 '^CMake Warning' "$work/cpack.log" | grep -q 'for local use only' ||
    { echo "no warning that the package is for local use only"; exit 1; }
fi
deb=$(ls "$work"/out/dakro_*.deb)
[ "$(dpkg-deb --field "$deb" Package)" = dakro ]
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ]
dpkg-deb --field "$deb" Version Maintainer Description >/dev/null

dpkg -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/dakro
grep -q '^License: Expat$' "$doc/copyright"
grep -q '^Copyright: .* the dakro developers$' "$doc/copyright"
[ "$(gzip -dc "$doc/changelog.gz" | head -n 1)" = \
  "dakro ($(dpkg-deb --field "$deb" Version)) unstable; urgency=medium" ]
man=$work/root/usr/share/man/man1/dakro.1.gz
[ "$(gzip -dc "$man" | head -c 11)" = ".TH DAKRO 1" ]
# gzip -n: the header's flags and time are zero, so it holds no file name
# and no time stamp.
[ "$(od -An -tx1 -j3 -N5 "$man" | tr -d ' ')" = 0000000000 ]

# cmake --install puts the same program in place as the package, stripped.
"$CMAKE" --install "$build" --prefix "$work/installed" > /dev/null
cmp "$work/installed/bin/dakro" "$work/root/usr/bin/dakro" ||
  { echo "cmake --install and the package install different programs"; exit 1; }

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
