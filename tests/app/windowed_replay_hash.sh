#!/usr/bin/env bash
# Recordings replay to their run's world hash in a window too. A windowed run's device recording
# (frame times from the wall clock, no seed given): the recorded run, its headless replay and its
# windowed timedemo print one hash. A headless run's script recording: its windowed timedemo keeps
# the recorded frame time and prints the recorded hash.
# Runs the game under Xvfb; exits 77 (skipped) when xvfb-run is missing.
#   windowed_replay_hash.sh path/to/frontline
set -euo pipefail
game=$1
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local name=$1
  shift
  if ! "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "the $name run failed:"
    cat "$work/$name.out" "$work/$name.err"
    exit 1
  fi
  grep '^World hash: ' "$work/$name.out" || { echo "the $name run printed no hash"; exit 1; }
}
windowed=(xvfb-run -a -s '-screen 0 1280x720x24' "$game" --scene GamePlay)

recorded=$(run record "${windowed[@]}" --frames 20 --record "$work/run.rec" --prefs "$work/a.sqlite" --hash)
replayed=$(run replay "$game" --headless --scene GamePlay --replay "$work/run.rec" --prefs "$work/b.sqlite" --hash)
timedemo=$(run timedemo "${windowed[@]}" --timedemo "$work/run.rec" --prefs "$work/c.sqlite")
echo "device recording: recorded $recorded, replayed $replayed, timedemo $timedemo"
grep '^Timing: ' "$work/timedemo.out"

printf '%s\n' 'wait-frames 2' 'axis Vertical 0.7' 'axis "Mouse X" 2' 'wait-frames 15' 'quit' >"$work/look.script"
scripted=$(run script "$game" --headless --scene GamePlay --script "$work/look.script" --record "$work/look.rec" --hash)
scriptTimedemo=$(run script-timedemo "${windowed[@]}" --timedemo "$work/look.rec")
echo "script recording: recorded $scripted, timedemo $scriptTimedemo"

[ "$recorded" = "$replayed" ] && [ "$recorded" = "$timedemo" ] && [ "$scripted" = "$scriptTimedemo" ]
