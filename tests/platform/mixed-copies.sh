#!/usr/bin/env bash
# A copy under Wine and a native copy on one folder, as in a lab of Windows
# and Linux computers: each registers COUNT users and saves a mark for each,
# both at once. Every write must be in the files afterwards.
# Usage: mixed-copies.sh NATIVE_SHAREDCOPY WINDOWS_SHAREDCOPY_EXE [COUNT]
# Needs WINEPREFIX set to an initialised prefix.
set -u

native=${1:?usage: mixed-copies.sh NATIVE WINDOWS_EXE [COUNT]}
windows=${2:?usage: mixed-copies.sh NATIVE WINDOWS_EXE [COUNT]}
count=${3:-200}
: "${WINEPREFIX:?WINEPREFIX must name an initialised prefix}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$native" run "$dir" native "$count" >"$dir/native.out" 2>&1 &
native_pid=$!
wine "$windows" run "Z:${dir//\//\\}" wine "$count" >"$dir/wine.out" 2>&1 &
wine_pid=$!
# Both start together once both are up (Wine takes a while to start).
for _ in $(seq 600); do
    [[ -f $dir/ready-native && -f $dir/ready-wine ]] && break
    sleep 0.1
done
touch "$dir/go"
status=0
wait "$native_pid" || status=1
wait "$wine_pid" || status=1
cat "$dir/native.out" "$dir/wine.out" | tr -d '\r'
"$native" check "$dir" native "$count" wine "$count" || status=1
exit "$status"
