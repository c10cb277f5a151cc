#!/usr/bin/env bash
# Runs a command on an Xvfb screen of its own and stops the server afterwards. Xvfb picks a free
# display number itself and reports it on a file descriptor (-displayfd), so real-window tests
# started side by side can never be handed the same display (as xvfb-run -a can, when two runs
# probe for a free number at the same moment). Servers started in separate network namespaces may
# all take the same number and share its socket file in /tmp/.X11-unix: each one's clients still
# reach their own server, through the abstract socket of their namespace, which X clients try first.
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

# The last lines of a log file on one line, for a diagnostic.
tail_of() { tail -n 3 "$1" 2>/dev/null | tr '\n' ' '; }

# Whether the display answers a client, within ten seconds (a loaded machine may be slow).
display_answers() { timeout 10 xprop -root -len 0 _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }

# The server writes its display number followed by a newline once it accepts connections.
# -noreset: by default Xvfb resets itself whenever its last client leaves, and a client that
# connects during the reset (a window manager right after a readiness check) is refused.
: >"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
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
  if kill -0 "$server" 2>/dev/null; then
    echo "[display] Xvfb did not report a display within 60 s: $(tail_of "$work/server.log")" >&2
  else
    echo "[display] Xvfb did not start: $(tail_of "$work/server.log")" >&2
  fi
  exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY WAYLAND_DISPLAY

# The display must answer before anything runs on it.
end=$((SECONDS + 60))
until display_answers; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "[display] Xvfb ended after reporting display $DISPLAY: $(tail_of "$work/server.log")" >&2
    exit 1
  fi
  if [ "$SECONDS" -ge "$end" ]; then
    echo "[display] display $DISPLAY does not answer 60 s after Xvfb reported it: $(tail_of "$work/server.log")" >&2
    exit 1
  fi
  sleep 0.1
done

# Starts openbox and waits until it has announced itself on the root window (a minute at most);
# answers why not when it does not.
start_manager() {
  # A configuration of its own (none of the user's), and no session manager.
  mkdir -p "$work/config/openbox"
  XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/wm.log" 2>&1 &
  manager=$!
  local until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do
    if timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
    if ! kill -0 "$manager" 2>/dev/null; then
      wait "$manager" 2>/dev/null || true
      manager=
      why="it ended: $(tail_of "$work/wm.log")"
      return 1
    fi
    sleep 0.05
  done
  kill "$manager" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
  manager=
  why="it did not announce itself within 60 s: $(tail_of "$work/wm.log")"
  return 1
}

if [ -n "$wm" ]; then
  why=
  if ! start_manager; then
    echo "[display] openbox did not start on $DISPLAY ($why); starting it once more" >&2
    if ! start_manager; then
      answers=no
      if display_answers; then answers=yes; fi
      echo "[display] openbox did not start on $DISPLAY twice ($why); the display answers: $answers;" \
           "Xvfb: $(tail_of "$work/server.log")" >&2
      exit 1
    fi
  fi
  export TARVIK_E2E_WM=$wm
fi
status=0
"$@" || status=$?
exit "$status"
