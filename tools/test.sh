#!/usr/bin/env bash
# Sets up, builds and runs every test (debug build with ASan and UBSan, in build/ci as a unity build:
# the ci preset), then the popup script fuzzers for a bounded time (both built in one tree with ASan and
# UBSan: FUZZ_ONE_TREE, see tools/fuzz.sh), and ends with a one-line summary.
# Parallel jobs: NIMBLETON_JOBS (default: the number of cores) for the build, CTEST_PARALLEL_LEVEL
# (default 2) for the tests; CMAKE_BUILD_PARALLEL_LEVEL, when set, wins for the build.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash tools/setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-${NIMBLETON_JOBS:-$(nproc)}}"
cmake --preset ci
cmake --build --preset ci
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --preset ci -j "${CTEST_PARALLEL_LEVEL:-2}" 2>&1 | tee "$log"
# The popup script fuzzer, for a bounded time.
FUZZ_ONE_TREE="${FUZZ_ONE_TREE:-1}" bash tools/fuzz.sh "${FUZZ_SECONDS:-60}" 2>&1 | tee -a "$log"
tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | awk '{s += $2} END {if (NR) print s}' || true)
echo "Summary: ${tests:-tests did not report}; ${runs:-no} fuzz runs; $(( $(date +%s) - start )) s in all."
