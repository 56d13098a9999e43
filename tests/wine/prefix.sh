#!/bin/sh
# Readies the tests' Wine prefix ($1) with wineboot ($2), once, and starts a
# server of its own with wineserver ($3) that stays up for a minute after its
# last program: a server that ends three seconds after each program, as
# Wine's does, costs the next run half a second to start it again with its
# services, and the suite's runs come in bursts.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# A server of the prefix that is up already, most likely the one the last
# test run started, is kept. What stays up gets no handle of the test's, or
# the test would not end before it does.
"$3" -p60 </dev/null >/dev/null 2>&1 || true
# Made once: a prefix that wineboot did not finish has no mark and is made
# again.
[ -f "$WINEPREFIX.ready" ] && [ -f "$WINEPREFIX/system.reg" ] && exit 0
if ! "$2" --init </dev/null >"$WINEPREFIX.log" 2>&1; then
  cat "$WINEPREFIX.log"
  exit 1
fi
touch "$WINEPREFIX.ready"
