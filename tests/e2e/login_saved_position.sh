#!/usr/bin/env bash
# Real-window test: the sign-in window returns to a saved position that still lies on the monitor,
# and is centred on the cursor's monitor when the saved position is off every monitor or the
# settings file does not parse. Usage (on a 1920x1080 Xvfb screen, tests/tools/with-display.sh): login_saved_position.sh <program>
set -u
. "$(dirname "$0")/window_tools.sh"
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVIK_RESOURCE_DIR=$(dirname "$program")/resources

fail() { echo "FAIL: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

run_case() {  # <name> <settings file text> <expected x> <expected y>
  local name=$1 text=$2 ex=$3 ey=$4
  local home=$work/$name
  mkdir -p "$home/config/tarvik-skelmar"
  printf '%s' "$text" >"$home/config/tarvik-skelmar/_cache.json"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    "$program" 2>"$home/stderr" &
  pid=$!
  local id=$(wait_for_viewable_window 'Login')
  [ -n "$id" ] || fail "$name: the sign-in window never became visible"
  local x y w h
  read_window_geometry "$id"
  kill "$pid"
  wait "$pid" 2>/dev/null
  pid=
  [ "$x,$y" = "$ex,$ey" ] || fail "$name: position $x,$y, expected $ex,$ey"
  echo "PASS: $name at $x,$y"
}

xdotool mousemove 960 540
run_case saved '{"login_window":{"x":100,"y":200,"width":1,"height":1}}' 100 200
run_case off-monitor '{"login_window":{"x":1900,"y":200,"width":524,"height":600}}' 698 240
run_case not-settings '{"login_window":{"x":100,"y":200,"width":1,"height":1}' 698 240
