#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests, and runs every test through CTest.
# JOV_BUILD_DIR and JOV_CMAKE_ARGS let CI build a second, sanitized copy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
build="${JOV_BUILD_DIR:-build}"
jobs="$(nproc)"
# shellcheck disable=SC2086
cmake -S . -B "$build" -G Ninja ${JOV_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
