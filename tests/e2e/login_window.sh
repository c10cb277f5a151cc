#!/usr/bin/env bash
# Real-window test: the program shows the sign-in window centred on the monitor under the cursor,
# with its window class, and ends with exit code 0 when the window receives a close request.
# Usage (on a 1920x1080 Xvfb screen, tests/tools/with-display.sh): login_window.sh <program> <x11_close_request>
set -u
. "$(dirname "$0")/window_tools.sh"
program=$1
close_tool=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export TARVIK_RESOURCE_DIR=$(dirname "$program")/resources

fail() { echo "FAIL: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

xdotool mousemove 960 540
"$program" 2>"$home/stderr" &
pid=$!
id=$(wait_for_viewable_window 'Login')
[ -n "$id" ] || fail "the sign-in window never became visible"

read_window_geometry "$id"
[ "$w" = 524 ] && [ "$h" = 600 ] || fail "size ${w}x${h}, expected 524x600"
[ "$x" = 698 ] && [ "$y" = 240 ] || fail "position $x,$y, expected 698,240 (centred on the 1920x1080 monitor)"

class=$(xprop -id "$id" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"' ] || fail "window class: $class"

"$close_tool" "$id" || fail "could not send the close request"
wait_for_exit "$pid"
[ -n "$code" ] || fail "the program did not end after the close request"
[ "$code" = 0 ] || fail "exit code $code, expected 0"
echo "PASS: sign-in window centred at $x,$y, class TarvikSkelmar.Main.v2, exit code 0"
