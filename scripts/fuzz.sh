#!/usr/bin/env bash
# Builds the fuzzers with clang and runs them for SECONDS (default 60) between them, half each:
# the save-file loader's from the seed corpus in fuzz/corpus, the map reader's from
# fuzz/maps_corpus with the words of fuzz/maps.dict. Fails when a fuzzer finds a crash; the input
# that caused it is kept in the build directory's crashes/ folder (add it to the tests).
# FUZZ_BUILD_DIR picks another build directory than build/fuzz.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
"$root/scripts/install-deps.sh"

# The same settings as the "fuzz" preset, in a directory of the caller's choice.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVELUNE_FUZZ=ON -DTARVELUNE_TESTS=OFF -DTARVELUNE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_load fuzz_maps -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"

# fuzz NAME WHAT CORPUS [OPTIONS...]: runs $build/fuzz/NAME for its share of the time. The fuzzer
# adds what it finds to its first corpus directory: it is given a copy.
fuzz() {
  local name=$1 what=$2 corpus=$3
  shift 3
  cp -r "$root/fuzz/$corpus" "$work/$corpus"
  if ! "$build/fuzz/$name" -max_total_time="$(( (seconds + 1) / 2 ))" -max_len=8192 -timeout=10 \
       -artifact_prefix="$build/crashes/" "$@" "$work/$corpus" >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    echo "fuzz: the $what failed; the input is in $build/crashes/" >&2
    exit 1
  fi
  echo "$name: $(grep -E '^Done|#[0-9]+ *DONE' "$work/$name.log" | tail -n 1 || true)"
}
fuzz fuzz_load "save-file loader" corpus
fuzz fuzz_maps "map reader" maps_corpus -dict="$root/fuzz/maps.dict"
