#!/usr/bin/env bash
# Renders the statistics buttons' images (dashboard.png, bar-chart.png: 36 x 36 for 18 px buttons)
# from this project's drawings in tools/stats-art/ into public/Images. Needs rsvg-convert.
set -euo pipefail
cd "$(dirname "$0")/.."
for name in dashboard bar-chart; do
  rsvg-convert -w 36 -h 36 "tools/stats-art/$name.svg" -o "public/Images/$name.png"
done
