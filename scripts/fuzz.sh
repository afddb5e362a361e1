#!/usr/bin/env bash
# Builds the fuzz targets (clang, address and undefined-behaviour sanitizers)
# in build/fuzz and runs one of them, or all of them one after the other:
#
#     bash scripts/fuzz.sh TARGET SECONDS     (TARGET: a name below, or "all")
#
# Each run starts from the committed seeds in tests/fuzz/corpus/TARGET; new
# inputs go to build/fuzz/corpus/TARGET, and a finding is saved under
# build/fuzz/findings/ and ends the script with a failure. A finding, once
# mended, belongs in the committed seeds as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(ini_read ini_write codec strtoint settings_line users_list test_file builder_source
    results_log bank_import answers_log class_list)
target="${1:?usage: scripts/fuzz.sh TARGET|all SECONDS}"
seconds="${2:-60}"
if [ "$target" != all ] && [[ ! " ${targets[*]} " =~ " $target " ]]; then
    echo "unknown target $target; one of: ${targets[*]} all" >&2
    exit 2
fi

source scripts/packages.sh
install_missing "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCOURSEBOOK_GUI=OFF -DCOURSEBOOK_TESTS=OFF -DCOURSEBOOK_BENCH=OFF -DCOURSEBOOK_FUZZ=ON \
    -DCOURSEBOOK_WERROR=ON "${launcher[@]}" >/dev/null
[ "$target" = all ] && run=("${targets[@]}") || run=("$target")
cmake --build build/fuzz -j"$(nproc)" --target "${run[@]/#/fuzz_}"

# The targets work in a folder of their own: every path given them is absolute.
root="$PWD"
mkdir -p build/fuzz/findings
for t in "${run[@]}"; do
    echo "== fuzz_$t for ${seconds} s"
    mkdir -p "build/fuzz/corpus/$t"
    "$root/build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/findings/$t-" \
        "$root/build/fuzz/corpus/$t" "$root/tests/fuzz/corpus/$t" 2>"build/fuzz/$t.log" ||
        { tail -n 60 "build/fuzz/$t.log"; echo "fuzz_$t: finding saved under build/fuzz/findings/" >&2; exit 1; }
    grep -E 'DONE' "build/fuzz/$t.log" | tail -n 1 || true
done
