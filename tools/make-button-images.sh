#!/usr/bin/env bash
# Renders the overlay page's window-button images from their drawings in tools/button-art/ into
# public/Images/ (36 x 36, shown at 18 px so that they stay sharp at 200 %). The output is the same
# on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
for name in dashboard bar-chart; do
  rsvg-convert -w 36 -h 36 "tools/button-art/$name.svg" -o "public/Images/$name.png"
done
