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
build/bench/startup_bench 7 -- "$PWD/build/tarvik-skelmar" -- "$PWD/build/bench/bare_webkit_window" "file://$PWD/public/index.html"
build/bench/bridge_roundtrip
for extra in build/bench/*_bench; do
  case "$extra" in */startup_bench) continue ;; esac
  [ -x "$extra" ] && "$extra"
done
# the games panel's work per poll, in headless Chromium against the demo service
node bench/panel-render.mjs
# the game window card's tick and list-change work with 500 commentary rows, in headless Chromium
node bench/gamewindow-tick.mjs
