#!/usr/bin/env bash
# The run command without a display: started, then stopped by each signal sent
# to the pid it prints, it leaves no process behind (not the program, not Xvfb,
# not the browser engine's helpers); and when the program ends by itself, Xvfb
# goes too.
#   run_script_test.sh RUN_SH PROGRAM
set -uo pipefail
run_sh=$1
program=$2
command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb"; exit 77; }

work=$(mktemp -d)
failures=0
mark=""

# Every process of one run carries this mark in its environment, whoever its
# parent is by now.
marked() {
    local mark=$1 pids=() environ
    for environ in /proc/[0-9]*/environ; do
        if { tr "\0" "\n" <"$environ"; } 2>/dev/null | grep -qx "COURSEBOOK_RUN_TEST=$mark"; then
            pids+=("$(basename "$(dirname "$environ")")")
        fi
    done
    echo "${pids[*]:-}"
}

named() { # name of each pid
    local pid
    for pid in "$@"; do printf '%s(%s) ' "$(cat /proc/"$pid"/comm 2>/dev/null)" "$pid"; done
}

# Polls a command for up to $1 tenths of a second.
until_true() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

has_comm() { # mark, process name
    local pid
    for pid in $(marked "$1"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
}
none_left() { [ -z "$(marked "$1")" ]; }
printed_pid() { grep -o "run 'kill [0-9]*'" "$1" | grep -o '[0-9]*'; }

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Kills whatever a failed case left, by its pids only.
clean_up() {
    local left
    left=$(marked "$1")
    [ -n "$left" ] && kill -KILL $left 2>/dev/null
    until_true 50 none_left "$1"
}

# Stopped early (a timeout, say), the test takes the run it started with it.
trap '[ -n "$mark" ] && clean_up "$mark"; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT HUP

set -m # the run gets its own process group, so SIGINT reaches it as from a console
# Each signal to the pid printed, then Ctrl+C as a console sends it: SIGINT to
# the run's whole process group. The run ends with the signal's status.
for signal in TERM INT HUP CtrlC; do
    mark="$signal-$$-$RANDOM"
    log="$work/$signal.log"
    env -u DISPLAY -u WAYLAND_DISPLAY COURSEBOOK_RUN_TEST="$mark" \
        bash "$run_sh" --program "$program" >"$log" 2>&1 &
    run=$!
    if ! until_true 300 grep -q "run 'kill [0-9]*'" "$log"; then
        fail "$signal: no pid printed: $(cat "$log")"
        clean_up "$mark"
        continue
    fi
    pid=$(printed_pid "$log")
    until_true 300 has_comm "$mark" coursebook || fail "$signal: the program did not start"
    has_comm "$mark" Xvfb || fail "$signal: no Xvfb"
    # The browser engine's helpers are children of the program: give them the
    # time to start, so that they are part of what has to stop.
    until_true 300 has_comm "$mark" QtWebEngineProc ||
        echo "note: $signal: the browser engine had not started"
    before=$(named $(marked "$mark"))
    case $signal in
    TERM) expected=143 ;;
    INT) expected=130 ;;
    HUP) expected=129 ;;
    CtrlC) expected=130 ;;
    esac
    if [ "$signal" = CtrlC ]; then
        kill -s INT -- "-$run"
    else
        kill -s "$signal" "$pid"
    fi
    if ! until_true 200 none_left "$mark"; then
        fail "$signal: left running: $(named $(marked "$mark")) (of $before)"
    else
        echo "ok: $signal to $pid stopped $before"
    fi
    clean_up "$mark"
    wait "$run" 2>/dev/null
    status=$?
    [ "$status" -eq "$expected" ] || fail "$signal: run.sh exited $status, not $expected"
    wait 2>/dev/null
done

# The program's own end takes Xvfb with it.
mark="end-$$-$RANDOM"
env -u DISPLAY -u WAYLAND_DISPLAY COURSEBOOK_RUN_TEST="$mark" \
    bash "$run_sh" --program true >"$work/end.log" 2>&1 &
wait $!
status=$?
[ "$status" -eq 0 ] || fail "program's end: run.sh exited $status: $(cat "$work/end.log")"
if ! until_true 50 none_left "$mark"; then
    fail "program's end: left running: $(named $(marked "$mark"))"
    clean_up "$mark"
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
