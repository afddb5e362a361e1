#!/usr/bin/env bash
# The Windows side of the test command: cross builds the core, its tests and
# setup.exe with mingw-w64 into build-win, and runs them under Wine in a private
# prefix (build-win/wineprefix), then a copy under Wine beside a native copy on
# one folder, and the end-to-end runs of setup.exe.
# Safe to run again: packages, the locale and the prefix are made only when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/packages.sh

# What the Windows build and Wine need.
WINDOWS_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 locales libc-bin)
install_missing "${WINDOWS_PACKAGES[@]}"

# Wine reports the ANSI code page 1251 under a Russian locale.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    echo "Generating the ru_RU.UTF-8 locale"
    localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

build=${COURSEBOOK_WINDOWS_BUILD:-$root/build-win}
jobs=${JOBS:-2}

echo "== Windows build (mingw-w64)"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCOURSEBOOK_GUI=OFF -DCOURSEBOOK_BENCH=OFF -DCOURSEBOOK_WERROR=ON
cmake --build "$build" -j"$jobs"

# The native copy of the mixed run: from the test command's native build when
# there is one, else from a small build of the core of its own.
native=$root/build/test
if [ ! -f "$native/CMakeCache.txt" ]; then
    native=$build/native
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOURSEBOOK_GUI=OFF \
        -DCOURSEBOOK_BENCH=OFF -DCOURSEBOOK_WERROR=ON
fi
cmake --build "$native" -j"$jobs" --target sharedcopy

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installers: nothing here needs them, and they would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
# Headless: message boxes return at once instead of waiting for a click.
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/.coursebook-ready" ]; then
    echo "== Creating the Wine prefix"
    rm -rf "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.coursebook-ready"
fi

echo "== Core and setup tests under Wine"
(cd "$build" && ctest --output-on-failure)

echo "== A copy under Wine and a native copy on one folder"
bash tests/platform/mixed-copies.sh "$native/tests/platform/sharedcopy" \
    "$build/tests/platform/sharedcopy.exe"

echo "== setup.exe under Wine"
bash tests/setup/setup-e2e.sh "$build/setup"
