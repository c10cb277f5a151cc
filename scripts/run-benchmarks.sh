#!/usr/bin/env bash
# Builds and runs the benchmark programs under one virtual display and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ]; then
  exec bash tests/tools/with-display.sh -s 1920x1080x24 bash "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export TARVIK_RESOURCE_DIR=$PWD/build/resources
# the start-up to the sign-in window shown, on this bare screen and on one with openbox, which shows
# the window inside its frame
startup=(build/bench/startup_bench 7 -- "$PWD/build/tarvik-skelmar" -- "$PWD/build/bench/bare_webkit_window"
  "file://$PWD/build/generated/public/index.html")
echo "start-up on a bare screen:"
"${startup[@]}"
echo "start-up under openbox:"
bash tests/tools/with-display.sh -s 1920x1080x24 --wm "${startup[@]}"
build/bench/bridge_roundtrip
# a minute of 47 KB commentary deliveries at 500/s with the commentary window listening: the
# program's memory growth and the command round trips meanwhile
build/bench/commentary_flood 500 60
for extra in build/bench/*_bench; do
  case "$extra" in */startup_bench) continue ;; esac
  [ -x "$extra" ] && "$extra"
done
# the games panel's work per poll, in headless Chromium against the demo service
node bench/panel-render.mjs
# the game window card's tick and list-change work with 500 and 2,000 commentary rows, in headless
# Chromium and in a WebKitGTK view set up as a game window (a screen of its own per case)
node bench/gamewindow-tick.mjs
node bench/gamewindow-tick.mjs 20 500,2000 '' '' --webkit
# what the card's style sheets cost the engine for a list drawn anew and a row added, in both engines
node bench/card-style-cost.mjs
# the page's own changes of a long commentary list with the card and without it, in headless
# Chromium and in a bare WebKitGTK window (each on a screen of its own)
node bench/list-operations.mjs 2000,20000
# the memory of a game window whose page mounts its commentary list anew every 500 ms, each way
# of mounting anew, after forced collections, in headless Chromium over 10 minutes of its clock
node bench/remounted-list-memory.mjs 10
# memory with 1, 8 and 32 game windows against a bare WebKitGTK program; it uses the demo service's
# and the program's fixed ports, so it runs under the lock the real-window tests share
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/game-windows-memory.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/bench/bare_webkit_window" "$PWD/build/resources" \
  "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# the CPU share and memory of a game's commentary window beside the game window, over 60 s; the same
# fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/commentary-window-cost.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# a page that drives the commentary scraper as hard as it can (a 3 MB list changed 10/s, its tab
# clicked 20/s) beside a game window on a normal page, 60 s: the program's growth, the command round
# trips and the normal page's delivery age; the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/commentary-storm.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# a page that stops answering (an endless loop in its top frame or an inner frame, an endless chain
# of microtasks, a fight with the card over its frame's style, synchronous requests never answered in
# its top frame or an inner frame, one task of 3 s) beside a game window on a normal page
# in the same web process, 20 s each: the normal page's delivery age and the program's lines about
# the web process it ended; the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/unanswering-page.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# the memory of the main and overlay settings windows as they are drawn on this screen (without a
# compositor, in software); the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/window-drawing-memory.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# a game window whose inner frame, hidden by the card, stamps its newest row every 500 ms: the ticks
# the program receives and their age, then what twenty window resizes cost the hidden frame's
# document; the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/frame-delivery.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# pages that fight the card's hiding of their inner frame (an observer undoing it, a transition and
# an animation of display and visibility, the frame's style changed every 3 ms), each with the card
# and with the card's script left off the page: the web process's CPU and the screen grabs that show
# the frame; the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/fighting-page.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}"
# the same in the program: the PSS of the game window's web process over 10 minutes, with the card
# and with the card's script left off the page; the same fixed ports, the same lock
flock /tmp/tarvik-e2e.lock bash tests/tools/with-keyring.sh node bench/remounted-list-program.mjs \
  "$PWD/build/tests/e2e/command_inlet_probe" "$PWD/build/resources" "${TARVIK_DEMO_URL:-http://127.0.0.1:8787}" 10
