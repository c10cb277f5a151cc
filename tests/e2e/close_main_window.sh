#!/usr/bin/env bash
# Real-window test: closing the main window saves its outer geometry in physical pixels (as X11
# reports it) to the settings file and ends the program with exit code 0, at scale 1 and 2.
# Usage (on an Xvfb screen, tests/tools/with-display.sh): close_main_window.sh <close_policy_probe> <x11_close_request>
set -u
. "$(dirname "$0")/window_tools.sh"
probe=$1
close_tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TARVIK_RESOURCE_DIR=$(dirname "$probe")/../../resources

fail() { echo "FAIL: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

for scale in 1 2; do
  home=$work/home-$scale
  mkdir -p "$home/config"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data GDK_SCALE=$scale
  "$probe" 200 100 640 480 2>"$home/stderr" &
  pid=$!
  id=$(wait_for_viewable_window 'Main probe')
  [ -n "$id" ] || fail "scale $scale: the main window never became visible"
  read_window_geometry "$id"
  [ "$w" = $((640 * scale)) ] || fail "scale $scale: width $w, expected $((640 * scale)) physical pixels"

  "$close_tool" "$id" || fail "could not send the close request"
  wait_for_exit "$pid"
  [ -n "$code" ] || fail "scale $scale: the program did not end after the close request"
  [ "$code" = 0 ] || fail "scale $scale: exit code $code, expected 0"

  file=$home/config/tarvik-skelmar/_cache.json
  [ -f "$file" ] || fail "scale $scale: no settings file"
  saved=$(node -e 'const g = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).main_window;
                   console.log(g ? [g.x, g.y, g.width, g.height].join(" ") : "none")' "$file")
  [ "$saved" = "$x $y $w $h" ] || fail "scale $scale: saved main_window '$saved', X11 geometry '$x $y $w $h'"
  mode=$(stat -c %a "$file")
  [ "$mode" = 600 ] || fail "scale $scale: settings file mode $mode"
  echo "PASS: scale $scale: main window $x,$y ${w}x$h saved, exit code 0"
done
