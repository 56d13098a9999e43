#!/bin/sh
# Builds the packages of the commit checked out in the source tree $1 twice,
# from two clones made one after the other, by the README's commands and
# with no SOURCE_DATE_EPOCH set: the Debian package, the Windows zip and the
# DOS zip of each must be the same bytes.
set -eu
source=$1
command -v git > /dev/null || { echo "skipped: needs git (Debian package git)"; exit 0; }
git -C "$source" rev-parse --verify -q HEAD > /dev/null ||
  { echo "skipped: $source is no git checkout, and the packages take the commit's date"; exit 0; }
command -v x86_64-w64-mingw32-g++-posix > /dev/null ||
  { echo "skipped: needs g++-mingw-w64-x86-64-posix for the Windows zip"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Clones the commit into $work/$1 and makes its three packages there.
build() {
  git clone -q "$source" "$work/$1"
  git -C "$work/$1" checkout -q "$(git -C "$source" rev-parse HEAD)"
  for preset in checker windows dos; do
    (cd "$work/$1" && env -u SOURCE_DATE_EPOCH "$CMAKE" --workflow --preset $preset \
      > "$work/$1-$preset.log" 2>&1 || { cat "$work/$1-$preset.log"; exit 1; }) &
  done
  wait
  (cd "$work/$1/build/checker" && env -u SOURCE_DATE_EPOCH DEBFULLNAME="Ana Popescu" \
    DEBEMAIL=ana.popescu@example.org "$CPACK" -G DEB > /dev/null)
  (cd "$work/$1/build/windows" && env -u SOURCE_DATE_EPOCH "$CPACK" > /dev/null)
  (cd "$work/$1/build/dos" && env -u SOURCE_DATE_EPOCH "$CPACK" > /dev/null)
}

build first
# The second build is seconds later, every file of it made anew.
sleep 2
build second
failed=false
for package in checker/dakro_*.deb windows/dakro-*-windows-x86_64.zip dos/dakro-*-dos.zip; do
  first=$(ls "$work"/first/build/$package)
  if ! cmp "$first" "$work/second/build/${first#"$work"/first/build/}"; then
    echo "two builds of one commit made different bytes: $package"
    failed=true
  fi
done
if $failed; then exit 1; fi
echo "two builds of one commit made the same packages, byte for byte"
