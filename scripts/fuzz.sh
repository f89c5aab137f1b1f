#!/usr/bin/env bash
# Builds the workbook reader's libFuzzer target with clang in its own build folder and runs it for the
# given number of seconds (default 60) over a corpus seeded with the workbook fixtures, workbooks from
# other writers (whose containers are laid out differently) and every input that once made it fail.
# Exits non-zero on any finding; the finding is left in <build>/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${JOV_FUZZ_BUILD_DIR:-build-fuzz}"
cmake -S . -B "$build" -G Ninja -DJOV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target xls_fuzz
corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
cp tests/fixtures/*.xls tests/fixtures/fuzz-seeds/*.xls "$corpus"/
if compgen -G "tests/fixtures/fuzz-regressions/*" >/dev/null; then
    find tests/fixtures/fuzz-regressions -type f ! -name "*.md" -exec cp {} "$corpus"/ \;
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A file of a few hundred kilobytes must never need hundreds of megabytes, nor seconds.
"$build/tests/fuzz/xls_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -max_len=262144 -dict=tests/fuzz/xls.dict -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
