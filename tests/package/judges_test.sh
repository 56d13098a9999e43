#!/bin/sh
# Checks what an administrator takes to each judge from the build tree $1:
# the output-validator folder run as the Kattis format and DOMjudge run it,
# its run the validator itself, CMS's checker run as CMS runs it and static
# (unless $2, the build's static setting, is 0), and the Debian package
# carrying the three programs, their manual pages, the same folder and
# checker, and the grading loops.
set -eu
build=$1 static=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '1 2\n' > "$work/testdata.in"
printf '42\r\n' > "$work/testdata.out"
printf '42\n' > "$work/equal.out"
printf '43\n' > "$work/different.out"

# The folder as a problem package holds it, its build step run first. What
# the judge calls is the program itself, not a script that starts it.
cp -R "$build/judges/output_validators/dakro" "$work/validator"
[ "$(ls "$work/validator" | tr '\n' ' ')" = "build run " ] ||
  { echo "the folder holds: $(ls "$work/validator")"; exit 1; }
cmp "$work/validator/run" "$build/dakro-validator" ||
  { echo "the folder's run is not dakro-validator"; exit 1; }
(cd "$work/validator" && ./build)
# A copy whose run lost its mode, as some unpackers leave it, gets it back
# from build.
cp -R "$work/validator" "$work/unmoded"
chmod 644 "$work/unmoded/run"
(cd "$work/unmoded" && ./build)
[ -x "$work/unmoded/run" ] || { echo "build did not give run its mode again"; exit 1; }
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
for program in $DAKRO_JUDGES; do
  [ -x "$work/root/usr/bin/$program" ] || { echo "the package has no $program"; exit 1; }
  gzip -dc "$work/root/usr/share/man/man1/$program.1.gz" | head -n 1 | grep -q '^\.TH DAKRO-JUDGES 1'
done
# The folder and the checker, as in the build tree, hold the packaged
# programs; the folder builds and runs where it is copied to.
judges=$work/root/usr/lib/dakro/judges
[ "$(ls "$judges/output_validators/dakro" 2>&1 | tr '\n' ' ')" = "build run " ] ||
  { echo "the packaged folder holds: $(ls "$judges/output_validators/dakro" 2>&1)"; exit 1; }
cmp "$judges/output_validators/dakro/build" "$build/judges/output_validators/dakro/build"
cmp "$judges/output_validators/dakro/run" "$work/root/usr/bin/dakro-validator"
cmp "$judges/cms/checker" "$work/root/usr/bin/dakro-cms"
cp -R "$judges/output_validators/dakro" "$work/packaged"
(cd "$work/packaged" && ./build)
rm -rf "$work/feedback"
mkdir "$work/feedback"
status=0
"$work/packaged/run" "$work/testdata.in" "$work/testdata.out" "$work/feedback/" \
  < "$work/equal.out" || status=$?
[ "$status" -eq 42 ] || { echo "the packaged folder gave $status for equal tokens"; exit 1; }
# The grading loops, byte for byte as in examples/, under the package's
# documentation; the scripts keep their execute bit.
source=$(sed -n 's/^dakro_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
(cd "$source/examples" && find . -type f | sort) > "$work/examples.want"
(cd "$work/root/usr/share/doc/dakro/examples" 2>/dev/null && find . -type f | sort) > "$work/examples.got" ||
  true
cmp "$work/examples.want" "$work/examples.got" || { echo "the packaged examples differ"; exit 1; }
while read -r example; do
  cmp "$source/examples/$example" "$work/root/usr/share/doc/dakro/examples/$example"
done < "$work/examples.want"
[ -x "$work/root/usr/share/doc/dakro/examples/linux/grade.sh" ]

status=0
"$work/root/usr/bin/dakro-testlib" "$work/testdata.in" "$work/different.out" \
  "$work/testdata.out" 2> "$work/message" || status=$?
[ "$status" -eq 1 ] &&
  [ "$(cat "$work/message")" = "wrong answer the first tokens differ at byte 2: expected '2', found '3'" ]
echo "the validator folder, the CMS checker, the packaged programs and folder ran"
