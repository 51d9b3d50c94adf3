#!/usr/bin/env bash
# tools/run.sh ends with the server's exit status. Runs the demo on an existing build folder
# (GW_RUN_NO_BUILD) in a scratch folder, with a folder where the server's lock file belongs, so the
# server refuses to start; everything the demo would do to the machine is its recorder anyway.
# Usage: run_sh_test.sh <build folder>
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/demo/Server/GwardServer.lock"
status=0
GW_RUN_BUILD_DIR="$build" GW_RUN_NO_BUILD=1 GW_DEMO_DIR="$scratch/demo" GW_DEMO_HEADLESS=1 \
  "$root/tools/run.sh" </dev/null >"$scratch/output" 2>&1 || status=$?

failed=0
if [[ $status -ne 1 ]]; then
  echo "run.sh exited with $status; the server exits with 1 when it cannot start"
  failed=1
fi
if ! grep -q "Gridwarden Server cannot start: its single-copy lock cannot be taken" "$scratch/output"; then
  echo "the server's reason is missing from the output"
  failed=1
fi
if (( failed )); then
  cat "$scratch/output"
  exit 1
fi
