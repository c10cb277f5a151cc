# Shell helpers of the real-window tests, sourced by them.

# Prints the id of the first viewable window whose name is exactly $1, waiting up to 20 s;
# prints nothing when none appears.
wait_for_viewable_window() {
  local title=$1 id
  for _ in $(seq 1 80); do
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
