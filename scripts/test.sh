#!/usr/bin/env bash
# Builds everything and runs every test: the native build with warnings as
# errors (core, windows, benchmarks), the core again under the address and
# undefined-behaviour sanitizers, the parsers' fuzz targets for about 20 s
# each, and the Windows build (the core's tests and setup.exe) under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs="$(nproc)"

echo "== Native build and tests"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOURSEBOOK_WERROR=ON
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs")

echo "== Core under sanitizers"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCOURSEBOOK_GUI=OFF \
    -DCOURSEBOOK_BENCH=OFF -DCOURSEBOOK_SANITIZE=ON -DCOURSEBOOK_WERROR=ON
cmake --build build/sanitize -j"$jobs"
(cd build/sanitize && ctest --output-on-failure -j"$jobs")

echo "== Fuzz targets, about 20 s each"
bash scripts/fuzz.sh all 20

if [ -f scripts/test-windows.sh ]; then
    echo "== Windows build under Wine"
    bash scripts/test-windows.sh
fi
