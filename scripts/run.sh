#!/usr/bin/env bash
# Builds coursebook and starts it on the sample course. The course lies beside
# the program in build/app; what students write there (users, users.ini, the
# results log, the settings) survives rebuilds and reruns.
#
#   scripts/run.sh                   build, then run build/app/coursebook
#   scripts/run.sh --program FILE    run FILE as it is, building nothing
#
# Without a display the program runs on a virtual one (Xvfb). This script then
# stays as their parent: SIGTERM, SIGINT (Ctrl+C) or SIGHUP to it stops both,
# and so does the program's own end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

program=build/app/coursebook
if [ "${1:-}" = "--program" ] && [ -n "${2:-}" ]; then
    program=$2
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--program FILE]" >&2
    exit 2
else
    install_missing "${BUILD_PACKAGES[@]}"
    cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DCOURSEBOOK_TESTS=OFF -DCOURSEBOOK_BENCH=OFF
    cmake --build build/app -j"$(nproc)"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

install_missing xvfb
xvfb_pid=""
app_pid=""
display_file=$(mktemp)

stop_all() {
    trap - TERM INT HUP
    [ -n "$app_pid" ] && kill -TERM "$app_pid" 2>/dev/null || true
    [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$display_file"
}
trap 'stop_all; exit 143' TERM
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 129' HUP

# Both run in process groups of their own, so that Ctrl+C on the console
# reaches this script alone: it stops the program first and Xvfb after it, and
# ends with the signal's status. (Sent to the whole group, the signal would
# kill Xvfb under the program, whose ending of its own would then stand for
# the run's status.) Job control is on only to start them: a command of
# this script's own stays in its group.
# Xvfb picks a free display itself and writes its number once it accepts
# connections.
set -m
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
set +m
for _ in $(seq 200); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; stop_all; exit 1; }
    sleep 0.05
done
if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start" >&2
    stop_all
    exit 1
fi
display=":$(head -n1 "$display_file")"

set -m
DISPLAY=$display "$program" &
app_pid=$!
set +m
echo "No display found: coursebook runs on a virtual display (Xvfb $display), where its"
echo "windows cannot be seen. It keeps running until it is stopped: press Ctrl+C"
echo "here, or run 'kill $$' from another console."

# A trapped signal ends the wait at once; the trap then stops both.
status=0
wait "$app_pid" || status=$?
app_pid=""
stop_all
exit "$status"
