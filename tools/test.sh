#!/usr/bin/env bash
# Sets up, builds and runs every test (debug build with ASan and UBSan, in build/ci as a unity build:
# the ci preset), then the popup script fuzzers for a bounded time (both built in one tree with ASan and
# UBSan: FUZZ_ONE_TREE, see tools/fuzz.sh), and ends with a one-line summary.
# The fuzz build runs beside the debug build and the tests at the lowest priority: it takes only the time
# they leave (links, the tests' waits), then the rest once the tests are over.
# Parallel jobs: NIMBLETON_JOBS (default: the number of cores) for the build, CTEST_PARALLEL_LEVEL
# (default 2) for the tests; CMAKE_BUILD_PARALLEL_LEVEL, when set, wins for the build.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash tools/setup.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-${NIMBLETON_JOBS:-$(nproc)}}"
export FUZZ_ONE_TREE="${FUZZ_ONE_TREE:-1}"
log=$(mktemp)
mkdir -p build
fuzz_log=build/fuzz-build.log
# In a process group of its own (job control), so that an early end (a failed build) stops all of it; in
# the same session, as a new session would be scheduled as a peer of this one whatever its priority.
set -m
FUZZ_STEP=build FUZZ_JOBS="${FUZZ_JOBS:-$CMAKE_BUILD_PARALLEL_LEVEL}" nice -n 19 bash tools/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz_build=$!
set +m
trap 'rm -f "$log"; kill -- "-$fuzz_build" 2>/dev/null || true' EXIT
cmake --preset ci
cmake --build --preset ci
ctest --preset ci -j "${CTEST_PARALLEL_LEVEL:-2}" 2>&1 | tee "$log"
# The popup script fuzzers, for a bounded time, once their build is over.
fuzz_ok=0
wait "$fuzz_build" || fuzz_ok=$?
cat "$fuzz_log"
if [ "$fuzz_ok" -ne 0 ]; then
  echo "The fuzz build failed (log above)." >&2
  exit 1
fi
FUZZ_STEP=run bash tools/fuzz.sh "${FUZZ_SECONDS:-60}" 2>&1 | tee -a "$log"
tests=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | awk '{s += $2} END {if (NR) print s}' || true)
echo "Summary: ${tests:-tests did not report}; ${runs:-no} fuzz runs; $(( $(date +%s) - start )) s in all."
