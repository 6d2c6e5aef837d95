#!/usr/bin/env bash
# The level table: the autoplay bot plays every level with each skill given and the results are
# printed as a Markdown table (level, result, time taken, shots, hits, damage taken).
#   tools/bot/level_table.sh [--proof] [--frontline PATH] [SKILL ...]
#   tools/bot/level_table.sh --seeds "1 2 3 4" [--levels "8 9 10"] [--frontline PATH] [SKILL ...]
# Skills: easy, normal, hard, idle (default: hard normal easy idle). Two levels run at a time
# (FL_JOBS overrides). With --proof the script fails unless the hard bot wins every level by
# fighting and the idle player loses every level (by time or by the soldiers). With --seeds it
# plays each level once per seed instead and prints, per skill, a grid of the wins by fighting
# (W) and the other results (l: lost by death, t: by time, o: at an obstacle, b: won at the
# beacon, ?: undecided or failed) with the wins of each level counted.
set -euo pipefail
cd "$(dirname "$0")/../.."
game=build/app/frontline
proof=0
seeds=""
levels="1 2 3 4 5 6 7 8 9 10"
skills=()
while [ $# -gt 0 ]; do
  case $1 in
    --proof) proof=1 ;;
    --frontline) game=$2; shift ;;
    --seeds) seeds=$2; shift ;;
    --levels) levels=$2; shift ;;
    *) skills+=("$1") ;;
  esac
  shift
done
[ ${#skills[@]} -gt 0 ] || skills=(hard normal easy idle)
jobs=${FL_JOBS:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # skill level [seed]
  local name=$1-$2${3:+-$3}
  if ! "$game" --headless --no-ads --bot --bot-skill "$1" --level "$2" ${3:+--seed "$3"} >"$work/$name.out" 2>"$work/$name.err"; then
    echo "Bot: level $2, $1: the run failed" >"$work/$name.out"
  fi
}

if [ -n "$seeds" ]; then
  for skill in "${skills[@]}"; do
    for level in $levels; do
      for seed in $seeds; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
        run "$skill" "$level" "$seed" &
      done
    done
  done
  wait
  for skill in "${skills[@]}"; do
    echo
    echo "Skill \`$skill\`, wins by fighting per seed:"
    echo
    header="| level |" rule="|---:|"
    for seed in $seeds; do header+=" $seed |"; rule+=":-:|"; done
    echo "$header wins |"
    echo "$rule---:|"
    for level in $levels; do
      row="| $level |" wins=0 total=0
      for seed in $seeds; do
        line=$(grep '^Bot: ' "$work/$skill-$level-$seed.out" || true)
        case $line in
          *"won by fighting"*) mark=W; wins=$((wins + 1)) ;;
          *"lost by death"*) mark=l ;;
          *"lost by time"*) mark=t ;;
          *"lost at an obstacle"*) mark=o ;;
          *"won at the beacon"*) mark=b ;;
          *) mark="?" ;;
        esac
        total=$((total + 1))
        row+=" $mark |"
      done
      echo "$row $wins/$total |"
    done
  done
  exit 0
fi
for skill in "${skills[@]}"; do
  for level in 1 2 3 4 5 6 7 8 9 10; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run "$skill" "$level" &
  done
done
wait

failed=0
for skill in "${skills[@]}"; do
  echo
  echo "Skill \`$skill\`:"
  echo
  echo "| level | result | time taken | shots | hits | damage taken |"
  echo "|---:|---|---:|---:|---:|---:|"
  for level in 1 2 3 4 5 6 7 8 9 10; do
    line=$(grep '^Bot: ' "$work/$skill-$level.out" || echo "Bot: level $level, $skill: no result line")
    # "Bot: level 3, hard: won by fighting in 10.5 s, shots 46, hits 24, damage taken 0"
    if [[ $line =~ ^Bot:\ level\ ([0-9]+),\ [a-z]+:\ (.+)\ in\ ([0-9.]+)\ s,\ shots\ ([0-9]+),\ hits\ ([0-9]+),\ damage\ taken\ ([0-9]+)$ ]]; then
      result=${BASH_REMATCH[2]}
      echo "| $level | $result | ${BASH_REMATCH[3]} s | ${BASH_REMATCH[4]} | ${BASH_REMATCH[5]} | ${BASH_REMATCH[6]} |"
    else
      result="?"
      echo "| $level | ${line#Bot: } | | | | |"
    fi
    if [ $proof = 1 ]; then
      if [ "$skill" = hard ] && [ "$result" != "won by fighting" ]; then failed=1; fi
      if [ "$skill" = idle ] && [[ $result != lost* ]]; then failed=1; fi
    fi
  done
done
if [ $failed = 1 ]; then
  echo
  echo "level proof FAILED: the hard bot must win every level by fighting, the idle player lose every level" >&2
  exit 1
fi
