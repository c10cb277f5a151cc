# Shell helpers of the real-window tests, sourced by them.

# Prints the id of the first viewable window whose name is exactly $1, waiting up to two minutes
# (a loaded machine may be slow to start the program); prints nothing when none appears.
wait_for_viewable_window() {
  local title=$1 id end=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$end" ]; do
    id=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ] && xwininfo -id "$id" | grep -q 'IsViewable'; then
      echo "$id"
      return 0
    fi
    sleep 0.25
  done
}

# Sets x, y, w, h to the window's position and size on the display.
read_window_geometry() {
  local info
  info=$(xwininfo -id "$1")
  x=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
  y=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(echo "$info" | awk '/Width:/ {print $2}')
  h=$(echo "$info" | awk '/Height:/ {print $2}')
}

# Waits up to a minute for process $1 to end and sets code to its exit code (empty when it did not end).
wait_for_exit() {
  local end=$((SECONDS + 60))
  code=
  while [ "$SECONDS" -lt "$end" ]; do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; code=$?; return 0; fi
    sleep 0.25
  done
}
