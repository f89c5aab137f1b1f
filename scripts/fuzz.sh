#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the "fuzz" preset, in build-fuzz/) and runs them:
#   scripts/fuzz.sh [SECONDS] [TARGET]
# TARGET is xls (the .xls reader and the conversion), xlsx, ods or csv (the .xlsx, .ods and delimited-text
# readers; csv also the choice of a reader by content), xmlscan (the scanner of the rows' plain XML against
# expat, and the .xlsx and .ods readers in pieces against the same in one go), issue (the Issue condition language), preview (the
# import's preview of the intermediate file) or words (the Words criterion); without it all eight run, one
# after the other. Without SECONDS the .xls reader runs for 60 seconds and the others for 30 each, as CI runs
# them.
# Each corpus is seeded with its fixtures and with every input that once made the target fail.
# Exits non-zero on any finding; the finding is left in build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-}"
targets="${2:-xls xlsx ods csv xmlscan issue preview words}"
build=build-fuzz
for target in $targets; do
    case "$target" in
    xls | xlsx | ods | csv | xmlscan | issue | preview | words) ;;
    *) echo "fuzz.sh: no fuzz target '$target' (xls, xlsx, ods, csv, xmlscan, issue, preview or words)" >&2; exit 2 ;;
    esac
done
cmake --preset fuzz >/dev/null
cmake --build "$build" --target $(for t in $targets; do printf '%s_fuzz ' "$t"; done)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in $targets; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    regressions="tests/fixtures/fuzz-regressions"
    mkdir -p "$corpus" "$findings"
    case "$target" in
    xls)
        # The reader's findings lie in the folder itself, the other targets' in folders of their own.
        cp tests/fixtures/*.xls tests/fixtures/fuzz-seeds/*.xls "$corpus"/
        find "$regressions" -maxdepth 1 -type f ! -name "*.md" -exec cp {} "$corpus"/ \;
        # A file of a few hundred kilobytes must never need hundreds of megabytes, nor seconds.
        limits=(-max_len=262144 -dict=tests/fuzz/xls.dict)
        default=60
        ;;
    xmlscan)
        # The XML of the worksheets, shared strings and tables of every writer, on its own and as the parts
        # the .xlsx and .ods targets join.
        /usr/bin/python3 - "$corpus" <<'PY'
import glob, os, sys, zipfile
corpus = sys.argv[1]
for path in glob.glob("tests/fixtures/workbooks/*.xlsx") + glob.glob("tests/fixtures/workbooks/*.ods"):
    try:
        z = zipfile.ZipFile(path)
        names = [n for n in z.namelist() if n.endswith("sheet1.xml") or n.endswith("sharedStrings.xml")
                 or n == "content.xml"]
        for n in names:
            data = z.read(n)
            if len(data) <= 65536:
                with open(os.path.join(corpus, os.path.basename(path) + "-" + n.replace("/", "_")), "wb") as f:
                    f.write(data)
    except Exception:
        continue
PY
        limits=(-max_len=65536 -dict=tests/fuzz/xmlscan.dict)
        default=30
        ;;
    xlsx | ods)
        # The workbooks of every writer, and their XML parts on their own (the target packs those into an
        # archive itself, so that the mutations reach the XML).
        cp tests/fixtures/workbooks/*."$target" "$corpus"/
        /usr/bin/python3 - "$target" "$corpus" <<'PY'
import glob, os, sys, zipfile
kind, corpus = sys.argv[1], sys.argv[2]
names = (["xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"] if kind == "xlsx"
         else ["content.xml", "styles.xml"])
for path in glob.glob("tests/fixtures/workbooks/*." + kind):
    try:
        z = zipfile.ZipFile(path)
        parts = [z.read(n) if n in z.namelist() else b"" for n in names]
    except Exception:
        continue
    if sum(map(len, parts)) <= 262144:
        with open(os.path.join(corpus, "parts-" + os.path.basename(path)), "wb") as f:
            f.write(b"\0".join(parts))
PY
        limits=(-max_len=262144 -dict=tests/fuzz/$target.dict)
        default=30
        ;;
    csv)
        cp tests/fixtures/workbooks/*.csv tests/fixtures/workbooks/*.txt tests/fixtures/fuzz-seeds/preview/* "$corpus"/
        limits=(-max_len=65536 -dict=tests/fuzz/csv.dict)
        default=30
        ;;
    issue)
        cp tests/fixtures/fuzz-seeds/issue/* "$corpus"/
        limits=(-max_len=4096 -dict=tests/fuzz/issue.dict)
        default=30
        ;;
    preview)
        cp tests/fixtures/fuzz-seeds/preview/* "$corpus"/
        limits=(-max_len=65536 -dict=tests/fuzz/preview.dict)
        default=30
        ;;
    words)
        cp tests/fixtures/fuzz-seeds/words/* "$corpus"/
        limits=(-max_len=4096 -dict=tests/fuzz/words.dict)
        default=30
        ;;
    esac
    if [ -d "$regressions/$target" ]; then
        find "$regressions/$target" -type f ! -name "*.md" -exec cp {} "$corpus"/ \;
    fi
    "$build/tests/fuzz/${target}_fuzz" -max_total_time="${seconds:-$default}" -timeout=10 -rss_limit_mb=1024 \
        -malloc_limit_mb=512 "${limits[@]}" -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
done
