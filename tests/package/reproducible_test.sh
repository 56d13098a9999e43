#!/bin/sh
# The time in the Debian package of a build of the source tree $1, from a
# repository of its own: the commit's date; after a new commit, a rebuild
# of the same tree gives the new commit's date, since the commit configures
# the build again; and a SOURCE_DATE_EPOCH given when the build is
# configured stands when cpack runs without it.
set -eu
source=$1
command -v git > /dev/null || { echo "skipped: needs git (Debian package git)"; exit 0; }
command -v dpkg-deb > /dev/null || { echo "skipped: needs dpkg-deb (Debian package dpkg)"; exit 0; }
git -C "$source" rev-parse --verify -q HEAD > /dev/null 2>&1 ||
  { echo "skipped: $source is no git checkout, whose files the test would commit"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files of the source tree as they are, changes not yet committed
# included, in a repository whose commits have the dates the test gives.
mkdir "$work/tree"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 sh -c 'for file; do [ ! -e "$file" ] || printf "%s\0" "$file"; done' sh |
  tar --null -T - -cf -) | (cd "$work/tree" && tar -xf -)
commit() {
  (cd "$work/tree" && git add -A && GIT_COMMITTER_DATE="$1 +0000" GIT_AUTHOR_DATE="$1 +0000" \
    git -c user.name=Tester -c user.email=tester@example.org -c commit.gpgsign=false \
    commit -q --allow-empty -m "commit at $1")
}
git init -q "$work/tree"
commit 1600000000

# Makes the Debian package of the build tree, with no SOURCE_DATE_EPOCH set,
# and says whether every file in it has the time $2 (UTC); $1 names the row.
package_time() {
  rm -rf "$work/out"
  (cd "$work/tree/build/checker" && env -u SOURCE_DATE_EPOCH DEBFULLNAME="Ana Popescu" \
    DEBEMAIL=ana.popescu@example.org "$CPACK" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
  times=$(dpkg-deb --fsys-tarfile "$work"/out/dakro_*.deb | TZ=UTC tar -tv --full-time |
    awk '{ print $4 " " $5 }' | sort -u)
  [ "$times" = "$2" ] || { echo "$1: the package's files have the times $times, not $2"; exit 1; }
}
build_tree() {
  (cd "$work/tree" && env -u SOURCE_DATE_EPOCH "$CMAKE" --build --preset checker \
    > "$work/build.log" 2>&1) || { cat "$work/build.log"; exit 1; }
}

(cd "$work/tree" && env -u SOURCE_DATE_EPOCH "$CMAKE" --preset checker > "$work/configure.log" 2>&1) ||
  { cat "$work/configure.log"; exit 1; }
build_tree
package_time "the commit's date" "2020-09-13 12:26:40"

# A new commit, then only a build: it configures again for the new date.
commit 1700000000
build_tree
package_time "a new commit's date" "2023-11-14 22:13:20"

# The user's own time, given when the build is configured.
(cd "$work/tree" && SOURCE_DATE_EPOCH=1000000000 "$CMAKE" --preset checker \
  > "$work/configure.log" 2>&1) || { cat "$work/configure.log"; exit 1; }
build_tree
package_time "SOURCE_DATE_EPOCH at configure time" "2001-09-09 01:46:40"
echo "the packages carry the commit's date, a new commit's, and the time the user set"
