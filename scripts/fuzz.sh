#!/usr/bin/env bash
# Builds the workbook reader's libFuzzer target with clang (the "fuzz" preset, in build-fuzz/) and
# runs it for the given number of seconds (default 60) over a corpus seeded with the workbook
# fixtures, workbooks from other writers (whose containers are laid out differently) and every input
# that once made it fail. Exits non-zero on any finding; the finding is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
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
