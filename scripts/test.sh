#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests with a CMake preset (default: "default";
# CI also runs "asan"), and runs every test case through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
bash scripts/install_deps.sh
jobs="$(nproc)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
