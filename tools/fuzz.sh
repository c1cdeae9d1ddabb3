#!/usr/bin/env bash
# Builds the popup script fuzzers with Clang (ASan + UBSan; line tables only, enough for the reports'
# stacks) in build/fuzz and runs them for a bounded time
# (the fast text target and the whole-path target each half of it), seeded with the fixture scripts and
# the hostile cases in fuzz/seeds. Usage: tools/fuzz.sh [seconds] (default 60, or $FUZZ_SECONDS).
# Exits non-zero when the fuzzer finds a crash, a hang or a sanitizer report; the input is left in
# build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
build=build/fuzz
extra=()
# Until the top-level CMakeLists includes cmake/Fuzz.cmake, bring it in right after project().
if ! grep -q 'Fuzz.cmake' CMakeLists.txt; then
  extra+=("-DCMAKE_PROJECT_INCLUDE=$PWD/cmake/Fuzz.cmake")
fi

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DNIMBLETON_SANITIZE=ON \
  -DNIMBLETON_FUZZ=ON \
  -DNIMBLETON_TESTS=OFF \
  -DNIMBLETON_BENCH=OFF \
  "${extra[@]}"
cmake --build "$build" --target popup_parse_fuzz popup_path_fuzz -j "${FUZZ_JOBS:-2}"

half=$(( (seconds + 1) / 2 ))
for target in popup_parse_fuzz popup_path_fuzz; do
  corpus="$build/corpus-$target"
  artifacts="$build/artifacts"
  mkdir -p "$corpus" "$artifacts"
  # The text target runs many small inputs a second; the whole path takes larger ones, rarely.
  max_len=65536
  [ "$target" = popup_parse_fuzz ] && max_len=4096
  # New inputs go to the working corpus; the seeds are only read.
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$build/$target" \
    -max_total_time="$half" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -max_len="$max_len" \
    -print_final_stats=1 \
    -dict=fuzz/popup.dict \
    -artifact_prefix="$artifacts/$target-" \
    "$corpus" tests/fixtures/privacy fuzz/seeds
done
