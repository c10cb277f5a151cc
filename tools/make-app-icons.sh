#!/usr/bin/env bash
# Draws the program's two taskbar icons from their SVG sources and writes the PNG and ICO files the
# program and its installer use (16 to 256 px pictures in each ICO). Run again after changing a logo.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render_ico() {  # <svg> <out.ico> [<out-256.png>]
  local svg=$1 ico=$2 png=${3:-}
  local sizes=(16 24 32 48 64 128 256) files=()
  for s in "${sizes[@]}"; do
    rsvg-convert -w "$s" -h "$s" "$svg" -o "$work/$s.png"
    files+=("$work/$s.png")
  done
  convert "${files[@]}" "$ico"
  [ -z "$png" ] || cp "$work/256.png" "$png"
}

render_ico icons/simple.svg public/Images/simple.ico public/Images/simple.png
render_ico icons/information.svg public/Images/information.ico public/Images/information.png
rsvg-convert -w 32 -h 32 icons/simple.svg -o icons/32x32.png
rsvg-convert -w 128 -h 128 icons/simple.svg -o icons/128x128.png
rsvg-convert -w 256 -h 256 icons/simple.svg -o icons/128x128@2x.png
echo "[icons] written"
