#!/usr/bin/env bash
# Builds the popup script fuzzers with Clang (line tables only, enough for the reports' stacks) and runs
# them for a bounded time (the fast text target and the whole-path target each half of it), seeded with
# the fixture scripts and the hostile cases in fuzz/seeds. The whole-path target is built with ASan and
# UBSan in build/fuzz; the text target with UBSan only in build/fuzz-text (see cmake/Fuzz.cmake).
# Usage: tools/fuzz.sh [seconds] (default 60, or $FUZZ_SECONDS); FUZZ_JOBS (default 2) jobs for each of
# the two builds, which run at the same time.
# FUZZ_STEP=build builds only, FUZZ_STEP=run runs what an earlier build made (tools/test.sh builds while
# the tests run); by default both.
# FUZZ_ONE_TREE=1 (CI, tools/test.sh) builds both targets in build/fuzz alone, with ASan and UBSan: one
# compile of the sources instead of two. The text target then checks more (ASan) but runs fewer inputs
# in its time; by hand, the two trees give it its full speed. FUZZ_JOBS defaults to the cores there.
# Exits non-zero when the fuzzer finds a crash, a hang or a sanitizer report; the input is left in
# build/fuzz/artifacts (replay it with the target's program and the file: build/fuzz-text/popup_parse_fuzz
# or build/fuzz/popup_path_fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
extra=()
# Until the top-level CMakeLists includes cmake/Fuzz.cmake, bring it in right after project().
if ! grep -q 'Fuzz.cmake' CMakeLists.txt; then
  extra+=("-DCMAKE_PROJECT_INCLUDE=$PWD/cmake/Fuzz.cmake")
fi

# One fuzz build: folder, target, then its own settings.
build() {
  local dir=$1 target=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DNIMBLETON_FUZZ=ON \
    -DNIMBLETON_TESTS=OFF \
    -DNIMBLETON_BENCH=OFF \
    -DNIMBLETON_UNITY=ON \
    -DNIMBLETON_PCH=ON \
    "$@" "${extra[@]}"
  cmake --build "$dir" --target $target -j "$jobs"
}
mkdir -p build
step="${FUZZ_STEP:-all}"
text_dir=build/fuzz-text
[ "${FUZZ_ONE_TREE:-0}" = 1 ] && text_dir=build/fuzz
if [ "$step" = run ]; then
  :
elif [ "${FUZZ_ONE_TREE:-0}" = 1 ]; then
  jobs="${FUZZ_JOBS:-$(nproc)}"
  build build/fuzz "popup_path_fuzz popup_parse_fuzz" -DNIMBLETON_SANITIZE=ON -DNIMBLETON_FUZZ_TEXT=OFF
else
  # The two builds run side by side (FUZZ_JOBS jobs each), each into its own log, shown when both are over.
  jobs="${FUZZ_JOBS:-2}"
  build build/fuzz popup_path_fuzz -DNIMBLETON_SANITIZE=ON -DNIMBLETON_FUZZ_TEXT=OFF >build/fuzz-path-build.log 2>&1 &
  path_build=$!
  build build/fuzz-text popup_parse_fuzz -DNIMBLETON_SANITIZE=OFF -DNIMBLETON_FUZZ_TEXT=ON >build/fuzz-text-build.log 2>&1 &
  text_build=$!
  failed=0
  wait "$path_build" || failed=1
  wait "$text_build" || failed=1
  cat build/fuzz-path-build.log build/fuzz-text-build.log
  if [ "$failed" -ne 0 ]; then
    echo "A fuzz build failed (logs above)." >&2
    exit 1
  fi
fi

[ "$step" = build ] && exit 0

half=$(( (seconds + 1) / 2 ))
artifacts=build/fuzz/artifacts
for target in popup_parse_fuzz popup_path_fuzz; do
  bin=build/fuzz/$target
  [ "$target" = popup_parse_fuzz ] && bin=$text_dir/$target
  corpus="build/fuzz/corpus-$target"
  mkdir -p "$corpus" "$artifacts"
  # The text target runs many small inputs a second; the whole path takes larger ones, rarely.
  max_len=65536
  [ "$target" = popup_parse_fuzz ] && max_len=4096
  # New inputs go to the working corpus; the seeds are only read.
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$bin" \
    -max_total_time="$half" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -max_len="$max_len" \
    -print_final_stats=1 \
    -dict=fuzz/popup.dict \
    -artifact_prefix="$artifacts/$target-" \
    "$corpus" tests/fixtures/privacy fuzz/seeds
done
