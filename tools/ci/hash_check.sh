#!/usr/bin/env bash
# Determinism check for CI: records a short run of the gameplay scene (walking, mouse look, a
# jump), replays the recording and runs it as a headless timedemo, and fails unless all three
# print the same world-state hash.
#   tools/ci/hash_check.sh [path/to/frontline]     (default build/app/frontline)
set -euo pipefail
cd "$(dirname "$0")/../.."
game=${1:-build/app/frontline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/run.script" <<'SCRIPT'
wait-scene GamePlay 15
axis Vertical 0.7
axis "Mouse X" 2
axis "Mouse Y" -1
wait 0.5
axis "Mouse X" 0
axis "Mouse Y" 0
axis Horizontal 0.4
press Jump
wait 1
axis "Mouse X" -1.5
wait 0.5
quit
SCRIPT

# Prints the hash line of one run; the run's log goes to a file shown when something fails.
hash_of() {
  local name=$1
  shift
  if ! "$game" --headless "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "hash check: the $name run failed:" >&2
    cat "$work/$name.out" "$work/$name.err" >&2
    exit 1
  fi
  grep '^World hash: ' "$work/$name.out" || { echo "hash check: the $name run printed no hash" >&2; exit 1; }
}

recorded=$(hash_of record --scene GamePlay --seed 5 --script "$work/run.script" --record "$work/run.rec" --hash)
replayed=$(hash_of replay --replay "$work/run.rec" --hash)
timedemo=$(hash_of timedemo --timedemo "$work/run.rec")
echo "hash check: recorded ${recorded#World hash: }, replayed ${replayed#World hash: }, timedemo ${timedemo#World hash: }"
if [ "$recorded" != "$replayed" ] || [ "$recorded" != "$timedemo" ]; then
  echo "hash check: FAILED: the replay does not reproduce the recorded run" >&2
  cat "$work/run.rec" >&2
  exit 1
fi
grep '^Timing: ' "$work/timedemo.out"
