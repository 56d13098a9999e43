#!/bin/sh
# Checks what an administrator takes to each judge from the build tree $1:
# the output-validator folder run as the Kattis format and DOMjudge run it,
# CMS's checker run as CMS runs it and static (unless $2, the build's static
# setting, is 0), and the Debian package carrying the three programs and
# their manual pages.
set -eu
build=$1 static=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '1 2\n' > "$work/testdata.in"
printf '42\r\n' > "$work/testdata.out"
printf '42\n' > "$work/equal.out"
printf '43\n' > "$work/different.out"

# The folder as a problem package holds it, its build step run first.
cp -R "$build/judges/output_validators/dakro" "$work/validator"
(cd "$work/validator" && ./build)
mkdir "$work/feedback"
status=0
"$work/validator/run" "$work/testdata.in" "$work/testdata.out" "$work/feedback/" \
  < "$work/equal.out" || status=$?
[ "$status" -eq 42 ] || { echo "the validator folder gave $status for equal tokens"; exit 1; }
[ "$(cat "$work/feedback/judgemessage.txt")" = "the first tokens are equal (length 2)" ]
status=0
"$work/validator/run" "$work/testdata.in" "$work/testdata.out" "$work/feedback/" \
  < "$work/different.out" || status=$?
[ "$status" -eq 43 ] || { echo "the validator folder gave $status for different tokens"; exit 1; }

# CMS's sandbox holds no shared library: the checker has no interpreter.
cp "$build/judges/cms/checker" "$work/checker"
if [ "$static" = 1 ] && readelf -l "$work/checker" | grep -q INTERP; then
  echo "the CMS checker is not static"
  exit 1
fi
(cd "$work" && cp testdata.in input.txt && cp testdata.out correct_output.txt &&
 cp equal.out user_output.txt && ./checker input.txt correct_output.txt user_output.txt \
   > outcome 2> message)
[ "$(cat "$work/outcome")" = "1.0" ] && [ "$(head -n 1 "$work/message")" = "translate:success" ] &&
  [ "$(sed -n 2p "$work/message")" = "ADMIN_MESSAGE: the first tokens are equal (length 2)" ]

command -v dpkg-deb >/dev/null || { echo "skipped: needs dpkg-deb (Debian package dpkg)"; exit 0; }
DEBFULLNAME="Ana Popescu" DEBEMAIL=ana.popescu@example.org "$CPACK" -G DEB -B "$work/out" \
  --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
dpkg -x "$work"/out/dakro_*.deb "$work/root"
for program in dakro-testlib dakro-validator dakro-cms; do
  [ -x "$work/root/usr/bin/$program" ] || { echo "the package has no $program"; exit 1; }
  gzip -dc "$work/root/usr/share/man/man1/$program.1.gz" | head -n 1 | grep -q '^\.TH DAKRO-JUDGES 1'
done
status=0
"$work/root/usr/bin/dakro-testlib" "$work/testdata.in" "$work/different.out" \
  "$work/testdata.out" 2> "$work/message" || status=$?
[ "$status" -eq 1 ] &&
  [ "$(cat "$work/message")" = "wrong answer the first tokens differ at byte 2: expected '2', found '3'" ]
echo "the validator folder, the CMS checker and the packaged programs ran"
