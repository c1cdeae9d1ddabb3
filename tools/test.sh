#!/usr/bin/env bash
# Sets up, builds and runs every test (debug build with ASan and UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
# The popup script fuzzer, for a bounded time.
bash tools/fuzz.sh "${FUZZ_SECONDS:-60}"
