#!/bin/sh
# Makes the Debian package of the build tree $1 by the README's ($3) own
# command, with the maintainer that it names and an output folder of the
# test's own, and has lintian check it: no error and no warning. $2 is 1 when
# the program is linked statically: the package that is published holds that
# program and declares no dependency.
set -eu
build=$1 static=$2 readme=$3
command -v lintian >/dev/null || { echo "skipped: needs lintian (Debian package lintian)"; exit 0; }
[ "$static" = 1 ] || { echo "skipped: lintian checks the package of the static program"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command=$(sed -n 's|^    (cd build/checker && \(.*cpack -G DEB\))$|\1|p' "$readme")
[ -n "$command" ] || { echo "no command in $readme that makes the Debian package"; exit 1; }
# The README's cpack is the one of the CMake that configured this build.
cpack() { "$CPACK" "$@"; }
(cd "$build" && eval "$command -B \"\$work/out\"") > /dev/null
deb=$(ls "$work"/out/dakro_*.deb)
name=$(echo "$command" | sed -n 's/.*DEBFULLNAME="\([^"]*\)".*/\1/p')
email=$(echo "$command" | sed -n 's/.*DEBEMAIL=\([^ ]*\) .*/\1/p')
maintainer="$name <$email>"
[ "$(dpkg-deb --field "$deb" Maintainer)" = "$maintainer" ]
dpkg -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/doc/dakro/changelog.gz" | grep -qF " -- $maintainer  "
lintian --fail-on error,warning --display-level ">=pedantic" "$deb"
echo "lintian: no error and no warning"
