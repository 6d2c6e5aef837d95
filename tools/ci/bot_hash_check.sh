#!/usr/bin/env bash
# Determinism check of the autoplay bot for CI: the hard bot plays level 1 twice with one seed;
# both runs must print the same result line and the same world-state hash (about a second).
#   tools/ci/bot_hash_check.sh [path/to/frontline]     (default build/app/frontline)
set -euo pipefail
cd "$(dirname "$0")/../.."
game=${1:-build/app/frontline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  if ! "$game" --headless --no-ads --bot --bot-skill hard --level 1 --seed 11 --hash >"$work/$1.out" 2>"$work/$1.err"; then
    echo "bot hash check: the $1 run failed:" >&2
    cat "$work/$1.out" "$work/$1.err" >&2
    exit 1
  fi
  grep -E '^(Bot|World hash): ' "$work/$1.out"
}
first=$(run first)
second=$(run second)
echo "$first" | sed 's/^/bot hash check: /'
if [ "$first" != "$second" ]; then
  echo "bot hash check: FAILED: two bot runs with one seed differ:" >&2
  echo "$second" >&2
  exit 1
fi
