#!/bin/sh
# Runs the output-validator folder of the build tree $1 as DOMjudge's
# judgedaemon runs a compare program, both as a problem import brings it and
# as a zip uploaded as a compare executable: its files belong to the
# daemon's user (daemon), the folder may be written by all, only build and
# run keep an execute bit, and build and then run are run as the run user
# (nobody), each within a time bound.
set -eu
build=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root, to give the files to daemon and run as nobody"; exit 0; }
getent passwd daemon > /dev/null && getent passwd nobody > /dev/null ||
  { echo "skipped: needs the users daemon and nobody"; exit 0; }
command -v setpriv > /dev/null || { echo "skipped: needs setpriv (Debian package util-linux)"; exit 0; }
command -v zip > /dev/null && command -v unzip > /dev/null ||
  { echo "skipped: needs zip and unzip (Debian packages zip and unzip)"; exit 0; }
owner=$(id -u daemon):$(id -g daemon)
runner="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups --"
# The build tree may sit in a folder that nobody cannot enter: everything
# nobody runs or reads is copied here.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
printf '1 2\n' > "$work/testdata.in"
printf '42\r\n' > "$work/testdata.out"
printf '42\n' > "$work/equal.out"
printf '43\n' > "$work/different.out"
chmod 644 "$work"/*

# Hands the folder $1 to the daemon's user as the judgedaemon keeps it, with
# an execute bit only on the files that it marks executable (build and run).
hand_over() {
  for file in "$1"/*; do
    if [ -x "$file" ]; then chmod 755 "$file"; else chmod 644 "$file"; fi
  done
  chown -R "$owner" "$1"
  chmod 777 "$1"
}

# Builds the folder $1 as nobody, in it, then runs it on both outputs.
build_and_run() {
  status=0
  (cd "$1" && timeout -k 5 30 $runner ./build > "$work/build.log" 2>&1) || status=$?
  [ "$status" -eq 0 ] && [ ! -s "$work/build.log" ] ||
    { cat "$work/build.log"; echo "$2: build ended with $status"; exit 1; }
  for pair in equal:42 different:43; do
    rm -rf "$work/feedback"
    mkdir "$work/feedback"
    chown nobody "$work/feedback"
    status=0
    timeout -k 5 30 $runner sh -c 'exec "$1/run" "$2/testdata.in" "$2/testdata.out" "$2/feedback/" \
      < "$2/$3.out"' sh "$1" "$work" "${pair%:*}" 2> "$work/run.log" || status=$?
    [ "$status" -eq "${pair#*:}" ] ||
      { cat "$work/run.log"; echo "$2: run gave $status for the ${pair%:*} output"; exit 1; }
  done
  [ "$(cat "$work/feedback/judgemessage.txt")" = \
    "the first tokens differ at byte 2: expected '2', found '3'" ]
}

# A problem import: the folder as a problem package holds it.
cp -R "$build/judges/output_validators/dakro" "$work/imported"
chmod 644 "$work"/imported/*
chmod 755 "$work/imported/build" "$work/imported/run"
hand_over "$work/imported"
build_and_run "$work/imported" "the imported folder"

# An upload: the zip made in the folder, with the modes it records.
(cd "$build/judges/output_validators/dakro" && zip -q "$work/dakro-compare.zip" build run)
[ "$(zipinfo -1 "$work/dakro-compare.zip" | tr '\n' ' ')" = "build run " ]
[ "$(zipinfo -s "$work/dakro-compare.zip" | awk '/^-/ { print $1 }' | tr '\n' ' ')" = \
  "-rwxr-xr-x -rwxr-xr-x " ] || { zipinfo "$work/dakro-compare.zip"; echo "the zip lost a mode"; exit 1; }
mkdir "$work/uploaded"
unzip -q "$work/dakro-compare.zip" -d "$work/uploaded"
hand_over "$work/uploaded"
build_and_run "$work/uploaded" "the uploaded zip"
echo "the folder built and ran as nobody, imported and uploaded"
