#!/usr/bin/env bash
# Builds Gridwarden and starts it. Until the server program exists this builds
# everything and lists what was built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup-deps.sh"
build="${GW_RUN_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
echo "Built programs and libraries:"
find "$build" -maxdepth 3 -type f \( -perm -u+x -o -name '*.so' -o -name '*.a' \) ! -path '*/CMakeFiles/*' | sort
