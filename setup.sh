#!/usr/bin/env bash
# Installs what Harvexa needs to build (Debian 12 packages), then configures and builds it in ./build.
# Safe to run again: installed packages are skipped and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-webengine-dev libgumbo-dev libpcre2-dev libbenchmark-dev libxlsxwriter-dev
    libicu-dev         # result lines are sorted with ICU's collator directly, as QCollator sorts them
    python3-openpyxl   # the tests read saved workbooks back with a real spreadsheet reader
    desktop-file-utils appstream   # the install test validates the desktop entry and its metadata
    dpkg-dev   # cpack -G DEB reads the package's dependencies with dpkg-shlibdeps
    python3-lxml       # the peer reader the extraction benchmark sets harvexa against
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel
