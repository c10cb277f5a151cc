#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks in ./build, pointing the built-in
# service address and the statistics widget site at the local demo service. Extra arguments go
# to CMake's configure step. TARVIK_BUILD_TARGETS, when set, names the only targets to build
# (separated by spaces), e.g. "tarvik-skelmar resources" for the program and its resources.
#
# The demo build also updates itself from the demo service: once, this script makes a loopback
# certificate for the demo's https listener (service port + 2) and a release signing key pair in
# build/demo-keys/ (never committed); the build trusts exactly that certificate for downloads and
# that key for release signatures.
set -euo pipefail
cd "$(dirname "$0")/.."
demo_url=${TARVIK_DEMO_URL:-http://127.0.0.1:8787}
demo_port=${demo_url##*:}
demo_port=${demo_port%%/*}
tls_port=$((demo_port + 2))
keys=$PWD/build/demo-keys
mkdir -p "$keys"
if [ ! -s "$keys/demo-tls.crt" ] || [ ! -s "$keys/demo-tls.key" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$keys/demo-tls.key" -out "$keys/demo-tls.crt" 2>/dev/null
fi
if [ ! -s "$keys/release.pub" ] || [ ! -s "$keys/release.key" ]; then
  rm -f "$keys/release.pub" "$keys/release.key"
  minisign -G -W -p "$keys/release.pub" -s "$keys/release.key" >/dev/null
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SERVICE_BASE_URL="$demo_url" \
  -DTARVIK_UPDATER_ENDPOINT="https://127.0.0.1:$tls_port/updates/{{target}}-{{arch}}/latest.json" \
  -DTARVIK_UPDATER_PUBKEY="$(base64 -w0 "$keys/release.pub")" \
  -DTARVIK_UPDATER_CA_FILE="$keys/demo-tls.crt" \
  -DTARVIK_WIDGETS_URL="$demo_url/sportradar/widgets-demo" "$@" >/dev/null
targets=()
for target in ${TARVIK_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build build "${targets[@]}"
