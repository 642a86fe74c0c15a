#!/usr/bin/env bash
# Builds the save-file loader's fuzzer with clang and runs it for SECONDS (default 60) from the
# seed corpus in fuzz/corpus. Fails when the fuzzer finds a crash; the input that caused it is
# kept in the build directory's crashes/ folder (add it to the tests). FUZZ_BUILD_DIR picks
# another build directory than build/fuzz.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
"$root/scripts/install-deps.sh"

# The same settings as the "fuzz" preset, in a directory of the caller's choice.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTARVELUNE_FUZZ=ON -DTARVELUNE_TESTS=OFF -DTARVELUNE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_load -j "$(nproc)" >/dev/null

# The fuzzer adds what it finds to its first corpus directory: give it a copy.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
mkdir -p "$build/crashes"
if ! "$build/fuzz/fuzz_load" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
     -artifact_prefix="$build/crashes/" "$work/corpus" >"$work/log" 2>&1; then
  tail -n 40 "$work/log" >&2
  echo "fuzz: the save-file loader failed; the input is in $build/crashes/" >&2
  exit 1
fi
grep -E '^Done|#[0-9]+ *DONE' "$work/log" | tail -n 1 || true
