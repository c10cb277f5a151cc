#!/usr/bin/env bash
# Real-window test of the display the program needs: with no display at all it ends with the
# start-up failure's code 101 and a line saying so; on a Wayland session (a headless weston with
# XWayland) it draws its windows through XWayland, so they are X11 windows with their window class,
# and with no X server reachable there it ends with code 101 and that line.
# Usage: wayland_session.sh <program>
set -u
. "$(dirname "$0")/window_tools.sh"
program=$1
work=$(mktemp -d)
weston_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export TARVIK_RESOURCE_DIR=$(dirname "$program")/resources
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*" >&2; exit 1; }
needed='an X11 or XWayland display is needed'

# Ends with 101 and the line, within a bound.
expect_no_display() {
  local what=$1 code
  shift
  timeout 30 env "$@" "$program" 2>"$work/stderr"
  code=$?
  [ "$code" = 101 ] || fail "$what: exit code $code, expected 101 ($(head -c 300 "$work/stderr"))"
  grep -q "^\[startup\] .*$needed" "$work/stderr" || fail "$what: no start-up line ($(head -c 300 "$work/stderr"))"
}

expect_no_display "no display" -u DISPLAY -u WAYLAND_DISPLAY

weston --backend=headless-backend.so --xwayland --socket=tarvik-wayland --width=1920 --height=1080 \
  --idle-time=0 --log="$work/weston.log" &
weston_pid=$!
number=
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  number=$(sed -n 's/.*xserver listening on display :\([0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null | head -n 1)
  [ -n "$number" ] && break
  sleep 0.1
done
[ -n "$number" ] || fail "weston did not offer an XWayland display: $(tail -n 3 "$work/weston.log")"

expect_no_display "Wayland without an X server" -u DISPLAY WAYLAND_DISPLAY=tarvik-wayland

export WAYLAND_DISPLAY=tarvik-wayland DISPLAY=":$number"
"$program" 2>"$work/stderr" &
pid=$!
id=$(wait_for_viewable_window 'Login')
[ -n "$id" ] || fail "no X11 sign-in window on the Wayland session ($(head -c 300 "$work/stderr"))"
class=$(xprop -id "$id" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "TarvikSkelmar.Main.v2", "TarvikSkelmar.Main.v2"' ] || fail "window class: $class"
echo "PASS: no display ends with 101; on Wayland the sign-in window is an XWayland window with its class"
