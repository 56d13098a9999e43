#!/bin/sh
# Makes the Debian package of the build tree $1 as it would be published, with
# a maintainer in DEBFULLNAME and DEBEMAIL, and has lintian check it: no error
# and no warning. $2 is 1 when the program is linked statically: the package
# that is published holds that program and declares no dependency.
set -eu
build=$1 static=$2
command -v lintian >/dev/null || { echo "skipped: needs lintian (Debian package lintian)"; exit 0; }
[ "$static" = 1 ] || { echo "skipped: lintian checks the package of the static program"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DEBFULLNAME="Ana Popescu" DEBEMAIL="ana.popescu@example.org" \
  "$CPACK" -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$work"/out/dakro_*.deb)
[ "$(dpkg-deb --field "$deb" Maintainer)" = "Ana Popescu <ana.popescu@example.org>" ]
dpkg -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/doc/dakro/changelog.gz" |
  grep -q '^ -- Ana Popescu <ana.popescu@example.org>  '
lintian --fail-on error,warning --display-level ">=pedantic" "$deb"
echo "lintian: no error and no warning"
