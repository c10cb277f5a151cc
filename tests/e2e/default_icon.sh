#!/usr/bin/env bash
# Real-window test: a window that sets no icon of its own carries the program's 16 x 16 default
# icon. Usage (on an Xvfb screen, tests/tools/with-display.sh): default_icon.sh <bridge_probe>
set -euo pipefail
probe=$1
source "$(dirname "$0")/window_tools.sh"
home=$(mktemp -d)
empty=$home/empty.js
: >"$empty"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
HOME=$home XDG_CONFIG_HOME=$home/c XDG_CACHE_HOME=$home/k XDG_DATA_HOME=$home/d \
  "$probe" about:blank "$empty" "$empty" 60 2>"$home/stderr" &
pid=$!
id=$(wait_for_viewable_window probe)
if [ -z "$id" ]; then
  echo "FAIL: the probe window did not appear" >&2
  cat "$home/stderr" >&2
  exit 1
fi
icon=$(xprop -id "$id" _NET_WM_ICON)
if ! grep -q 'Icon (16 x 16)' <<<"$icon"; then
  echo "FAIL: the window has no 16 x 16 icon: $(head -n 2 <<<"$icon")" >&2
  exit 1
fi
echo "default icon: ok"
