#!/bin/sh
# Readies the tests' Wine prefix ($1) with wineboot ($2) under a server of
# its own that wineserver ($3) starts to stay up for a minute after its last
# program: a server that ends three seconds after each program, as Wine's
# does, costs the next run half a second to start it again with its
# services, and the suite's runs come in bursts.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# A server already up keeps its own delay; it is ended first. What stays up
# gets no handle of the test's, or the test would not end before it does.
"$3" -k 2>/dev/null || true
"$3" -p60 </dev/null >/dev/null 2>&1
if ! "$2" --init </dev/null >"$WINEPREFIX.log" 2>&1; then
  cat "$WINEPREFIX.log"
  exit 1
fi
