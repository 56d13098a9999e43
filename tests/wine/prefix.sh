#!/bin/sh
# Readies the tests' Wine prefix ($1) under a server of its own that
# wineserver ($3) starts to stay up for a minute after its last program: a
# server that ends three seconds after each program, as Wine's does, costs
# the next run half a second to start it again with its services, and the
# suite's runs come in bursts.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all
# Runs a Wine command, its output kept in the prefix's log, which is shown if
# it fails.
logged() {
  if ! "$@" </dev/null >>"$WINEPREFIX.log" 2>&1; then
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
# every process. `wine` ($4) sets that.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  : >"$WINEPREFIX.log"
  logged "$2" --init
  logged "$4" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d no-debugger /f
  # Ended at once rather than seconds after its last program; it keeps the
  # registry as it ends.
  "$3" -k </dev/null >/dev/null 2>&1 || true
  "$3" -w
fi
# A server of the prefix that is up already, most likely the one the last
# test run started, is kept with its services. What stays up gets no handle
# of the test's, or the test would not end before it does.
started=
if "$3" -p60 </dev/null >/dev/null 2>&1; then started=yes; fi
[ -z "$started" ] && [ -f "$WINEPREFIX.ready" ] && exit 0
# wineboot starts the services of a new server here, so that no test starts
# them with its own handles.
: >"$WINEPREFIX.log"
logged "$2" --init
touch "$WINEPREFIX.ready"
