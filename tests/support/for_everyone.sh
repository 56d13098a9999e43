#!/bin/sh
# Runs a test (COMMAND [ARGUMENT...]) that runs some of what it is given as
# another user: each ARGUMENT that names a file or a folder names, instead,
# a copy of it in a fresh folder that every user may enter and read, and run
# where the original may be run. The source and build trees may sit in a
# folder that only their owner can enter.
set -eu
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
count=$# at=0
for word in "$@"; do
  at=$((at + 1))
  if [ -e "$word" ]; then
    mkdir "$shared/$at"
    cp -R "$word" "$shared/$at/"
    word=$shared/$at/$(basename "$word")
  fi
  set -- "$@" "$word"
done
shift "$count"
chmod -R a+rX "$shared"
if [ "$(id -u)" -eq 0 ] &&
  ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -r "$shared"; then
  echo "skipped: nobody cannot enter $shared: TMPDIR must name a folder that every user may enter"
  exit 0
fi
status=0
"$@" || status=$?
exit "$status"
