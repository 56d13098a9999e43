#!/bin/sh
# Says in one line, as the reason of a skip, which tests of the build tree
# $1 the test command leaves to workflows of their own (those labelled
# elsewhere), counted by the workflow that runs them: ctest ($2) lists them.
set -eu
"$2" --test-dir "$1" -N -V -L '^elsewhere$' | awk '
  # A suite of a workflow of its own takes its bound rows with it.
  /^ *Labels:/ {
    workflow = ""
    for (i = 2; i <= NF; ++i)
      if ($i ~ /^(freedos|cross)$/ || ($i ~ /^(bounds|package)$/ && workflow == "")) workflow = $i
    count[workflow]++
  }
  END {
    n = split("bounds package freedos cross", order, " ")
    for (i = 1; i <= n; ++i)
      if (count[order[i]] > 0)
        said = said (said == "" ? "" : ", ") order[i] " " count[order[i]]
    print "skipped: the test command leaves to cmake --workflow --preset NAME: " (said == "" ? "none" : said)
  }'
