#!/usr/bin/env bash
# Installs every Debian package the program, its tests, its benchmarks, its art and its package need.
# Does nothing when all of them are present already.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libsqlite3-dev sqlite3
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    clang libclang-rt-14-dev clang-format
    python3-xlwt python3-xlrd libfreexl-dev locales-all
    imagemagick x11-utils xdotool openbox
    librsvg2-bin dpkg-dev desktop-file-utils appstream
    libxlsxwriter-dev zlib1g-dev python3-openpyxl poppler-utils
    libzip-dev libexpat1-dev libisal-dev python3-xlsxwriter python3-odf
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
