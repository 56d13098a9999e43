#!/bin/sh
# Checks the manual page $1: mandoc has nothing to say about it, and its
# synopsis names the same operands as the usage text of the program $2.
set -eu
page=$1 program=$2
command -v mandoc >/dev/null || { echo "skipped: needs mandoc (Debian package mandoc)"; exit 0; }
lint=$(mandoc -T lint "$page" 2>&1 || true)
[ -z "$lint" ] || { echo "$lint"; exit 1; }

usage=$(env -u COMSPEC "$program" < /dev/null | tr -d '\r\a' |
  sed -n 's/^[[:space:]]*dakro\.exe \(.*[^ ]\) *$/\1/p' || true)
synopsis=$(sed -n '/^\.SH SYNOPSIS$/,/^\.SH/s/^\.I //p' "$page")
[ -n "$usage" ] && [ "$synopsis" = "$usage" ] ||
  { echo "the synopsis says '$synopsis', the usage text '$usage'"; exit 1; }
echo "the manual page is clean and its synopsis matches the usage text"
