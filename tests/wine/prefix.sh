#!/bin/sh
# Readies the tests' Wine prefix ($1) under a server of its own that
# wineserver ($3) starts to stay up for a minute after its last program: a
# server that ends three seconds after each program, as Wine's does, costs
# the next run half a second to start it again with its services, and the
# suite's runs come in bursts.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# A server of the prefix that is up already, most likely the one the last
# test run started, is kept with its services. What stays up gets no handle
# of the test's, or the test would not end before it does.
started=
if "$3" -p60 </dev/null >/dev/null 2>&1; then started=yes; fi
[ -z "$started" ] && [ -f "$WINEPREFIX.ready" ] && [ -f "$WINEPREFIX/system.reg" ] && exit 0
# wineboot ($2) makes the prefix where it is new and starts the services of a
# new server here, so that no test starts them with its own handles.
if ! "$2" --init </dev/null >"$WINEPREFIX.log" 2>&1; then
  cat "$WINEPREFIX.log"
  exit 1
fi
touch "$WINEPREFIX.ready"
