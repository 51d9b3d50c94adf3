#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh"
seconds="${1:-60}"

build="${GW_FUZZ_BUILD_DIR:-$root/build/fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGW_FUZZ=ON -DGW_BUILD_TESTS=OFF -DGW_BUILD_BENCH=OFF >/dev/null
[ -s "$build/fuzzers.txt" ] || { echo "fuzz: no fuzz targets yet"; exit 0; }
cmake --build "$build" --parallel "$(nproc)" --target fuzzers

pids=()
while read -r target; do
  [ -n "$target" ] || continue
  exe="$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)"
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$target" ] && seeds=("$root/fuzz/seeds/$target")
  echo "fuzz: $target for ${seconds}s"
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" >"$build/$target.log" 2>&1 &
  pids+=("$!:$target")
done <"$build/fuzzers.txt"

status=0
for entry in "${pids[@]}"; do
  pid="${entry%%:*}"; target="${entry#*:}"
  if wait "$pid"; then
    echo "fuzz: $target clean"
  else
    echo "fuzz: $target FAILED"; tail -n 40 "$build/$target.log"; status=1
  fi
done
exit $status
