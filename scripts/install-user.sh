#!/usr/bin/env bash
# Installs a build for the current user, in a form that can update itself:
#   ${XDG_DATA_HOME:-~/.local/share}/tarvik-skelmar/program/versions/<version>/   (bin/, share/)
#   ${XDG_DATA_HOME:-~/.local/share}/tarvik-skelmar/program/current -> versions/<version>
# and the desktop entries in ${XDG_DATA_HOME:-~/.local/share}/applications, started through
# `current`. An update unpacks the next version beside this one and switches `current`.
# Usage: bash scripts/install-user.sh [build dir, default ./build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -x "$build/tarvik-skelmar" ] || { echo "[install] no program in $build; build it first (bash scripts/build.sh)" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "[install] cannot read the version of $build" >&2; exit 1; }

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
root=$data_home/tarvik-skelmar/program
mkdir -p "$root/versions"
chmod 700 "$data_home/tarvik-skelmar" "$root"
target=$root/versions/$version
rm -rf "$target.partial"
cmake --install "$build" --prefix "$target.partial" >/dev/null
printf '%s\n' "$version" > "$target.partial/share/tarvik-skelmar/VERSION"
rm -rf "$target"
mv "$target.partial" "$target"
ln -sfn "versions/$version" "$root/current.next"
mv -T "$root/current.next" "$root/current"

apps=$data_home/applications
mkdir -p "$apps"
for desktop in tarvik-skelmar tarvik-skelmar-overlays; do
  sed -e "s|^Exec=.*|Exec=$root/current/bin/tarvik-skelmar|" \
      -e "s|^Icon=.*/share/tarvik-skelmar/|Icon=$root/current/share/tarvik-skelmar/|" \
      "$build/$desktop.desktop" > "$apps/$desktop.desktop"
done
echo "[install] Tarvik Skelmar $version installed in $root"
