#!/bin/sh
# Checks where prefix.sh ($1) puts the tests' Wine prefix: in the user's own
# cache folder, one for each Wine version, and in the build tree where the
# user has no cache folder to write.
set -eu
prefix_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
printf '#!/bin/sh\necho "wine-9.9 (Debian 9.9~repack-1)"\n' > "$work/wine"
chmod 755 "$work/wine"
mkdir "$work/home" "$work/cache"
failed=false
# Checks that prefix.sh, with the variables $1 (as env takes them), says $2.
expect() {
  said=$(env $1 sh "$prefix_sh" where "$work/wine" "$work/fallback")
  if [ "$said" != "$2" ]; then
    echo "with $1: $said, not $2"
    failed=true
  fi
}
expect "XDG_CACHE_HOME=$work/cache HOME=$work/home" "$work/cache/dakro/wine-9.9"
# A relative XDG_CACHE_HOME is to be ignored.
expect "XDG_CACHE_HOME=cache HOME=$work/home" "$work/home/.cache/dakro/wine-9.9"
expect "XDG_CACHE_HOME= HOME=$work/home/" "$work/home/.cache/dakro/wine-9.9"
# A home that is another user's, as sudo leaves HOME, gives way to the home
# of the user's entry; one that does not exist too.
own=$(getent passwd "$(id -u)" | cut -d: -f6)
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/theirs"
  chown nobody "$work/theirs"
  expect "XDG_CACHE_HOME= HOME=$work/theirs" "$own/.cache/dakro/wine-9.9"
fi
if [ -n "$own" ] && [ -d "$own" ] && [ -w "$own" ]; then
  expect "XDG_CACHE_HOME= HOME=$work/none" "$own/.cache/dakro/wine-9.9"
fi
# A cache folder that cannot be written.
mkdir "$work/locked"
chmod 555 "$work/locked"
if [ "$(id -u)" -ne 0 ]; then
  expect "XDG_CACHE_HOME=$work/locked HOME=$work/home" "$work/fallback"
fi
expect "XDG_CACHE_HOME=/proc/self/none HOME=$work/home" "$work/fallback"
if $failed; then exit 1; fi
echo "the prefix is the user's, in the user's cache folder"
