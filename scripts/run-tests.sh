#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the lint of the JS, the format of the C++
# sources, the native tests (unit, integration and the real-window tests under Xvfb, all through
# CTest), the node tests of the front-end logic and the demo service, and the page tests in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Warnings in the project's own code fail this build.
bash scripts/build.sh -DTARVIK_WERROR=ON

status=0
echo "[tests] lint of the front end, the demo service, the tools, the tests and the benchmarks" >&2
npm run --silent lint || status=1

echo "[tests] format of the C++ sources (.clang-format)" >&2
find src tests bench tools configuration -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) \
  -print0 | xargs -0 clang-format --dry-run -Werror || status=1

echo "[tests] native tests" >&2
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" || status=1

node_dirs=()
for d in web/test demo/test; do [ -d "$d" ] && node_dirs+=("$d"); done
if [ "${#node_dirs[@]}" -gt 0 ]; then
  for zone in UTC America/Sao_Paulo; do
    echo "[tests] node tests (TZ=$zone)" >&2
    TZ=$zone node --test "${node_dirs[@]}" || status=1
  done
fi

if [ -d tests/web ] && compgen -G "tests/web/*.test.mjs" >/dev/null; then
  echo "[tests] page tests in Chromium" >&2
  # One file at a time: each drives its own Chromium, and a loaded machine makes their fake
  # clocks and waits less reliable when many run at once.
  for page_test in tests/web/*.test.mjs; do
    node --test "$page_test" || status=1
  done
fi

if [ "$status" -ne 0 ]; then
  echo "[tests] FAILED" >&2
  exit 1
fi
echo "[tests] all passed" >&2
