#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and runs them: first over the seed corpus, then for a
# fixed number of runs each (FUZZ_RUNS, at most FUZZ_SECONDS), failing on any crash, hang or sanitizer
# report. Skips with a message where clang or its fuzzer library is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${FUZZ_BUILD_DIR:-$here/../../build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
runs="${FUZZ_RUNS:-30000}"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: skipped, clang++ is not installed (scripts/ensure-deps.sh installs it)"
    exit 0
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
        clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
    echo "fuzz: skipped, clang++ cannot build with -fsanitize=fuzzer here"
    exit 0
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in settings parsemb; do
    corpus="$here/corpus/$target"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    echo "fuzz: $target: replaying the seed corpus"
    "$build/fuzz_$target" -runs=0 -artifact_prefix="$build/" "$corpus"
    echo "fuzz: $target: $runs runs (at most $seconds s)"
    # New inputs go to a scratch folder, so the committed corpus stays as it is.
    dict=()
    [ "$target" = settings ] && dict=(-dict="$here/settings.dict")
    # A fixed seed and count, so that a run here and a run in CI try the same inputs; the time
    # only bounds a slow machine.
    # An input that fails is kept in the build folder, not in the checkout.
    "$build/fuzz_$target" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=5 \
        -rss_limit_mb=2048 -artifact_prefix="$build/" \
        -max_len=8192 "${dict[@]}" "$work" "$corpus"
    rm -rf "$work"
    trap - EXIT
done
echo "fuzz: no crash, hang or sanitizer report"
