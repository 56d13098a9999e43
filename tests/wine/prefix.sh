#!/bin/sh
# The tests' Wine prefix, one for each user and Wine version in the user's
# cache folder, shared by every build tree.
#
# prefix.sh where WINE FALLBACK: prints where the prefix of `wine` (WINE) is:
# in $XDG_CACHE_HOME, else in the .cache folder of the user's home, which is
# $HOME where that is the user's own folder (sudo keeps the caller's) and
# else the home of the user's entry; FALLBACK where the user has no home of
# their own or cannot write the cache folder.
#
# prefix.sh PREFIX WINEBOOT WINESERVER WINE: readies the prefix under a
# server of its own that wineserver starts to stay up for a minute after its
# last program: a server that ends three seconds after each program, as
# Wine's does, costs the next run half a second to start it again with its
# services, and the suite's runs come in bursts. Runs that start at once
# take turns: the first makes the prefix, the others find it made.
set -e
if [ "$1" = where ]; then
  version=$("$2" --version 2>/dev/null | awk '{ print $1; exit }')
  cache=${XDG_CACHE_HOME:-}
  case $cache in /*) ;; *) cache= ;; esac
  if [ -z "$cache" ]; then
    home=${HOME:-}
    if [ -z "$home" ] || [ ! -d "$home" ] || [ "$(stat -c %u "$home")" != "$(id -u)" ]; then
      home=$(getent passwd "$(id -u)" | cut -d: -f6)
    fi
    if [ -z "$home" ] || [ ! -d "$home" ] || [ "$(stat -c %u "$home")" != "$(id -u)" ]; then
      echo "$3"
      exit 0
    fi
    cache=${home%/}/.cache
  fi
  if ! mkdir -p "$cache/dakro" 2>/dev/null || [ ! -w "$cache/dakro" ]; then
    echo "$3"
    exit 0
  fi
  echo "$cache/dakro/${version:-wine}"
  exit 0
fi
export WINEPREFIX="$1" WINEDEBUG=-all
mkdir -p "$(dirname "$WINEPREFIX")"
# The turn is held on descriptor 9, which no Wine command gets: a server that
# stays up would hold it for its minute.
exec 9>"$WINEPREFIX.lock"
if ! flock -w 240 9; then
  echo "another run held $WINEPREFIX.lock for four minutes"
  exit 1
fi
# Runs a Wine command, its output kept in the prefix's log, which is shown if
# it fails.
logged() {
  if ! "$@" </dev/null >>"$WINEPREFIX.log" 2>&1 9>&-; then
    cat "$WINEPREFIX.log"
    exit 1
  fi
}
# A new prefix is made by wineboot ($2) under a server that ends with it: a
# server that was up before its prefix existed held Windows programs on a
# console back for ten seconds now and then, until it ended. In the tests'
# prefix no debugger starts when a program crashes (a grading loop's
# crashing solution): the program ends at once with its exception's status,
# as it would with no debugger, instead of a second later with a dump of
# every process. `wine` ($4) sets that. The prefix counts as made once both
# steps are done, so that a run ended halfway leaves none for the next.
if [ ! -f "$WINEPREFIX.made" ]; then
  if [ -d "$WINEPREFIX" ]; then
    "$3" -k </dev/null >/dev/null 2>&1 9>&- || true
    "$3" -w 9>&- || true
  fi
  rm -f "$WINEPREFIX.ready"
  mkdir -p "$WINEPREFIX"
  : >"$WINEPREFIX.log"
  logged "$2" --init
  logged "$4" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d no-debugger /f
  # Ended at once rather than seconds after its last program; it keeps the
  # registry as it ends.
  "$3" -k </dev/null >/dev/null 2>&1 9>&- || true
  "$3" -w 9>&-
  touch "$WINEPREFIX.made"
fi
# A server of the prefix that is up already, most likely the one the last
# test run started, is kept with its services. What stays up gets no handle
# of the test's, or the test would not end before it does.
started=
if "$3" -p60 </dev/null >/dev/null 2>&1 9>&-; then started=yes; fi
[ -z "$started" ] && [ -f "$WINEPREFIX.ready" ] && exit 0
# wineboot starts the services of a new server here, so that no test starts
# them with its own handles.
: >"$WINEPREFIX.log"
logged "$2" --init
touch "$WINEPREFIX.ready"
