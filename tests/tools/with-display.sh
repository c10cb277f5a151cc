#!/usr/bin/env bash
# Runs a command on an Xvfb screen of its own and stops the server afterwards. Xvfb picks a free
# display number itself and reports it on a file descriptor (-displayfd), so real-window tests
# started side by side can never be handed the same display (as xvfb-run -a can, when two runs
# probe for a free number at the same moment).
# Usage: with-display.sh [-s WIDTHxHEIGHTxDEPTH] <command> [arguments...]
set -euo pipefail
screen=1920x1080x24
if [ "${1:-}" = -s ]; then
  screen=$2
  shift 2
fi

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number followed by a newline once it accepts connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
number=
for _ in $(seq 1 200); do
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
status=0
"$@" || status=$?
exit "$status"
