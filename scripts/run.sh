#!/usr/bin/env bash
# Installs what is missing, builds the program and jov_make_demo (not the tests and benchmarks),
# makes the demo index when it is missing, and
# starts JOV_Indexes in demo/. The executable is copied into demo/ and started there, so that the
# settings file it writes beside itself is the JOV_Indexes.ini it reads from its working folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target JOV_Indexes jov_make_demo
if [ ! -f demo/JOV_idx.db ]; then
    build/db/jov_make_demo demo/JOV_idx.db
fi
install -m 755 build/app/JOV_Indexes demo/JOV_Indexes
cd demo
exec ./JOV_Indexes
