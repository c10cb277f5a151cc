#!/usr/bin/env bash
# Installs every Debian and npm package the project needs to build, run and test, and nothing that
# is already present. Safe to run again. Uses sudo for apt-get when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  # toolchain
  build-essential g++ cmake ninja-build pkg-config git ca-certificates
  # windows, webviews and the software GL that the web process needs under Xvfb
  libgtk-3-dev libwebkit2gtk-4.1-dev libgl1-mesa-dri
  # core libraries
  libboost1.81-dev libboost-url1.81-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev libbrotli-dev libsecret-1-dev libidn2-dev
  # the public suffix list, which tells the site of a host (libpsl reads Debian's publicsuffix list)
  libpsl-dev publicsuffix
  # the updater: libarchive reads release packages (zlib inflates them for it), tar packs them in
  # scripts/make-release.sh, openssl makes the demo service's loopback certificate, minisign the demo
  # build's release keys
  libarchive-dev zlib1g-dev tar openssl
  # MP3 decoding for event sounds in the webviews
  gstreamer1.0-libav gstreamer1.0-plugins-good
  # native tests, and clang with its libFuzzer runtime for the fuzz targets
  googletest libgtest-dev libgmock-dev clang libclang-rt-14-dev
  # the C++ sources' format, checked by the test command
  clang-format
  # real-window tests and the keyring daemon the settings tests talk to; gdb writes the thread
  # stacks of a program a real-window test gave up waiting for
  xvfb xauth xdotool x11-utils dbus dbus-x11 gnome-keyring libsecret-tools gdb
  # a small window manager, so that geometry is also checked where windows get frames
  openbox
  # keeps cores busy to show that the tests do not depend on the machine's speed
  stress-ng
  # the Wayland-session test: a headless compositor with XWayland
  weston xwayland
  # test peers
  curl tinyproxy squid apache2-utils minisign
  # page tests and the demo service
  nodejs npm chromium
  # asset tools
  imagemagick librsvg2-bin sox lame
)

missing=()
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
for p in "${debian_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # a newer nodejs from another source provides node and npm itself
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
    if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "[setup] installing Debian packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# tinyproxy and squid are test peers only: the tests start their own instances on free loopback
# ports with their own configuration, and a service of the system's is left as it is. Installing
# them starts their services, though; those that this run installed are stopped and disabled again,
# as nothing asked for them.
for svc in tinyproxy squid; do
  case " ${missing[*]} " in *" $svc "*) ;; *) continue ;; esac
  if command -v systemctl >/dev/null 2>&1 && systemctl is-enabled --quiet "$svc" 2>/dev/null; then
    echo "[setup] stopping the $svc service that installing it started (the tests run their own)" >&2
    "${sudo_cmd[@]}" systemctl disable --now --quiet "$svc" 2>/dev/null || true
  fi
done

if [ ! -d node_modules ] || [ package.json -nt node_modules/.install-stamp ] || [ package-lock.json -nt node_modules/.install-stamp ]; then
  echo "[setup] installing npm packages" >&2
  if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; else npm install --no-audit --no-fund --loglevel=error; fi
  mkdir -p node_modules && touch node_modules/.install-stamp
fi
