#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (clang 14, address + undefined-behaviour
# sanitizers, float-cast-overflow included):
#   tools/fuzz.sh                 each target for FL_FUZZ_SECONDS (default 20) seconds, then a
#                                 regression pass over its whole corpus (what CI runs)
#   tools/fuzz.sh --runs N        each target for N inputs (the long run: N = 10000000), then the
#                                 regression pass
#   tools/fuzz.sh --only NAME ... only the named targets (fuzz_scene, fuzz_script, ...)
# The corpus of each target lives in build-fuzz/corpus/<target>: seeded from content/, the tests'
# scripts and fuzz/seeds/, and kept between runs so that a long run goes on where the last ended.
# Inputs that once failed are kept in fuzz/regressions/<target> and replayed by every pass.
# Exit status: 0 when no target found a crash, hang, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
fl_ensure_packages

seconds="${FL_FUZZ_SECONDS:-20}"
runs=""
targets=(fuzz_scene fuzz_script fuzz_recording fuzz_bindings fuzz_prefs fuzz_mesh)
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --only) shift; targets=("$@"); break ;;
    *) echo "usage: tools/fuzz.sh [--runs N] [--only TARGET...]" >&2; exit 2 ;;
  esac
done

build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="-gline-tables-only" -DFRONTLINE_FUZZ=ON -DFRONTLINE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j "$(fl_jobs)"

seed() {  # seed TARGET FILE...: copies the files into the target's corpus
  local dir="$build/corpus/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/seed-$(basename "$(dirname "$f")")-$(basename "$f")"; done
  return 0
}
seed fuzz_scene content/scenes/*.json content/templates/*.json tests/*/data/scenes/*.json tests/*/data/templates/*.json
seed fuzz_script fuzz/seeds/script/* tests/presentation/*.script
# The scripts the tests write inline (raw string literals that hold script commands).
mkdir -p "$build/corpus/fuzz_script"
perl -0777 -ne 'while (/R"\((.*?)\)"/sg) { my $b = $1;
    next unless $b =~ /^(wait|expect|press|hold|set|send|print|click|axis|quit)\b/m;
    $n++; my $f = $ARGV; $f =~ s{.*/}{}; open(my $o, ">", "'"$build"'/corpus/fuzz_script/seed-$f-$n") or die; print $o $b; }' \
  tests/*/*.cpp
seed fuzz_recording fuzz/seeds/recording/*
seed fuzz_bindings content/input/bindings.json
seed fuzz_prefs fuzz/seeds/prefs/*
seed fuzz_mesh content/meshes/*.json

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
passed=0
failed=0
for t in "${targets[@]}"; do
  before=$status
  corpus="$build/corpus/$t"
  regressions="fuzz/regressions/$t"
  mkdir -p "$corpus" "$build/artifacts/$t"
  limit=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit=(-runs="$runs")
  echo "== $t: fuzzing (${runs:+$runs inputs}${runs:-$seconds s})"
  if ! "$build/fuzz/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=131072 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t/" "$corpus" 2>"$build/$t.log"; then
    echo "$t: FAILED (see $build/$t.log and $build/artifacts/$t/)"
    tail -40 "$build/$t.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$t.log" | sed "s/^/   /" || true
  echo "== $t: regression pass over the whole corpus"
  inputs=("$corpus")
  [ -d "$regressions" ] && inputs+=("$regressions")
  if ! "$build/fuzz/$t" -runs=0 -timeout=10 -rss_limit_mb=2048 "${inputs[@]}" 2>"$build/$t.regress.log"; then
    echo "$t: regression pass FAILED (see $build/$t.regress.log)"
    tail -40 "$build/$t.regress.log"
    status=1
  fi
  if [ "$status" = "$before" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
