#!/usr/bin/env bash
# Runs a command on an Xvfb screen of its own and stops the server afterwards. Xvfb picks a free
# display number itself and reports it on a file descriptor (-displayfd), so real-window tests
# started side by side can never be handed the same display (as xvfb-run -a can, when two runs
# probe for a free number at the same moment).
# With --wm, the openbox window manager runs on the screen as well (frames, placement and focus as
# on a desktop, still without a compositor), and the command sees TARVIK_E2E_WM=openbox.
# Usage: with-display.sh [-s WIDTHxHEIGHTxDEPTH] [--wm] <command> [arguments...]
set -euo pipefail
screen=1920x1080x24
wm=
while [ $# -gt 0 ]; do
  case "$1" in
    -s) screen=$2; shift 2 ;;
    --wm) wm=openbox; shift ;;
    *) break ;;
  esac
done

work=$(mktemp -d)
server=
manager=
cleanup() {
  if [ -n "$manager" ]; then kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number followed by a newline once it accepts connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
# A minute at most: a loaded machine may be slow to start it.
end=$((SECONDS + 60))
while [ "$SECONDS" -lt "$end" ]; do
  if [ "$(wc -l <"$work/display")" -gt 0 ]; then
    number=$(head -n 1 "$work/display")
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "[display] Xvfb did not start: $(tail -n 3 "$work/server.log" | tr '\n' ' ')" >&2
  exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY WAYLAND_DISPLAY

if [ -n "$wm" ]; then
  # A configuration of its own (none of the user's), and no session manager.
  mkdir -p "$work/config/openbox"
  XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/wm.log" 2>&1 &
  manager=$!
  # The window manager is running once it has announced itself on the root window.
  for _ in $(seq 1 400); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
    if ! kill -0 "$manager" 2>/dev/null; then
      echo "[display] openbox did not start: $(tail -n 3 "$work/wm.log" | tr '\n' ' ')" >&2
      exit 1
    fi
    sleep 0.05
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "[display] openbox did not announce itself" >&2
    exit 1
  fi
  export TARVIK_E2E_WM=$wm
fi
status=0
"$@" || status=$?
exit "$status"
