#!/bin/sh
# Makes the Debian package of the build tree $1: with no maintainer named,
# cpack stops and says how to name one; with one, it checks what the package
# holds and that cmake --install installs the same program, unpacks it into
# a scratch root and runs the installed checker once on an equal pair.
set -eu
build=$1
command -v dpkg-deb >/dev/null || { echo "skipped: needs dpkg-deb (Debian package dpkg)"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A maintainer given when the build was configured stands; without one no
# package is made, and the message names the two variables to set.
if ! grep -q '^set(CPACK_DEBIAN_PACKAGE_MAINTAINER ' "$build/CPackConfig.cmake"; then
  if env -u DEBFULLNAME -u DEBEMAIL "$CPACK" -G DEB -B "$work/none" \
    --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
    echo "a package was made with no maintainer named"; exit 1
  fi
  grep -q 'set DEBFULLNAME to the' "$work/cpack.log" && grep -q 'DEBEMAIL to the' "$work/cpack.log" ||
    { cat "$work/cpack.log"; echo "cpack did not say how to name the maintainer"; exit 1; }
  ! ls "$work"/none/dakro_*.deb > /dev/null 2>&1 || { echo "a package was left behind"; exit 1; }
fi
DEBFULLNAME="Ana Popescu" DEBEMAIL=ana.popescu@example.org "$CPACK" -G DEB -B "$work/out" \
  --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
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
