#!/usr/bin/env bash
# Configures and builds the program, its tests and benchmarks in ./build, pointing the built-in
# service address and the statistics widget site at the local demo service. Extra arguments go
# to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
demo_url=${TARVIK_DEMO_URL:-http://127.0.0.1:8787}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SERVICE_BASE_URL="$demo_url" \
  -DTARVIK_WIDGETS_URL="$demo_url/sportradar/widgets-demo" "$@" >/dev/null
cmake --build build
