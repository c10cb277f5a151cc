#!/usr/bin/env bash
# Installs what is missing, builds the program and its resources (not the tests and benchmarks),
# starts the local demo service and then the program against it. The demo service stops when the
# program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
TARVIK_BUILD_TARGETS="tarvik-skelmar resources" bash scripts/build.sh
port=${TARVIK_DEMO_PORT:-8787}
demo_pid=
if [ -f demo/server.mjs ]; then
  node demo/server.mjs --port "$port" &
  demo_pid=$!
  trap '[ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
fi
TARVIK_RESOURCE_DIR="$PWD/build/resources" ./build/tarvik-skelmar
