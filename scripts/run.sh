#!/usr/bin/env bash
# Builds coursebook and starts it on the sample course. The course lies beside
# the program in build/app; what students write there (users, users.ini, the
# results log, the settings) survives rebuilds and reruns.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${BUILD_PACKAGES[@]}"

cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DCOURSEBOOK_TESTS=OFF -DCOURSEBOOK_BENCH=OFF
cmake --build build/app -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    install_missing xvfb xauth
    echo "No display found: coursebook runs on a virtual display (xvfb), where its"
    echo "windows cannot be seen. It keeps running until it is stopped: press Ctrl+C"
    echo "here, or run 'kill $$' from another console."
    exec xvfb-run -a build/app/coursebook
fi
exec build/app/coursebook
