#!/usr/bin/env bash
# Checks tests/tools/with-display.sh: the server does not reset when its last client leaves; two
# runs with openbox side by side in two network namespaces (which share /tmp/.X11-unix and both take
# display :0) each get their own server; a window manager that fails to start is started once more,
# and when it fails twice the run says why.
# Usage: with-display.test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
display=$here/with-display.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "[display-test] FAILED: $*" >&2
  failures=$((failures + 1))
}

# 1. A property that one client sets on the root window is still there for the next client: the
# server did not reset in between, as it does by default when its last client leaves.
out=$(bash "$display" -s 640x480x24 bash -c \
  'xprop -root -f TARVIK_MARK 8s -set TARVIK_MARK kept && xprop -root TARVIK_MARK' 2>&1)
[[ $out == *'TARVIK_MARK(STRING) = "kept"'* ]] || fail "the server reset after its last client left: $out"

# 2. Two runs with openbox side by side, each in a network namespace of its own.
if unshare -n true 2>/dev/null; then
  # Each run marks its root window, says so in a file, and reads its mark again only once both runs
  # have marked theirs: the two displays are up at the same time when the marks are read.
  side() {
    unshare -n bash -c 'ip link set lo up; exec "$@"' side bash "$display" -s 640x480x24 --wm bash -c \
      "xprop -root -f TARVIK_MARK 8s -set TARVIK_MARK $1 && xprop -root TARVIK_MARK && [ \"\$TARVIK_E2E_WM\" = openbox ] &&
       xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && touch '$work/$1.up' &&
       end=\$((SECONDS + 60)) && until [ -e '$work/first.up' ] && [ -e '$work/second.up' ]; do
         [ \$SECONDS -lt \$end ] || { echo 'the other run never marked its display'; exit 1; }; sleep 0.05; done &&
       xprop -root TARVIK_MARK" >"$work/$1.log" 2>&1
  }
  side first & first=$!
  side second & second=$!
  wait "$first"; first_status=$?
  wait "$second"; second_status=$?
  for run in first second; do
    status_var=${run}_status
    if [ "${!status_var}" -ne 0 ] || [ "$(grep -c "TARVIK_MARK(STRING) = \"$run\"" "$work/$run.log")" -ne 2 ]; then
      fail "the $run of two side-by-side runs (status ${!status_var}): $(tr '\n' ' ' <"$work/$run.log")"
    fi
  done
else
  echo "[display-test] side-by-side case skipped: no network namespaces here (unshare -n needs root)" >&2
fi

# 3. An openbox that fails its first start is started once more; one that always fails is named
# with its reason. Stand-ins come first on the PATH.
mkdir -p "$work/once" "$work/always"
real_openbox=$(command -v openbox)
cat >"$work/once/openbox" <<EOF
#!/usr/bin/env bash
if [ ! -e "$work/once/started" ]; then
  touch "$work/once/started"
  echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable." >&2
  exit 1
fi
exec "$real_openbox" "\$@"
EOF
cat >"$work/always/openbox" <<'EOF'
#!/usr/bin/env bash
echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable." >&2
exit 1
EOF
chmod +x "$work/once/openbox" "$work/always/openbox"

out=$(PATH="$work/once:$PATH" bash "$display" -s 640x480x24 --wm bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK' 2>&1)
[[ $out == *'starting it once more'* && $out == *'window id'* ]] || fail "a failed first start of openbox was not retried: $out"

out=$(PATH="$work/always:$PATH" bash "$display" -s 640x480x24 --wm true 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "a run whose openbox never starts succeeded"
[[ $out == *'did not start on :'*' twice (it ended: Openbox-Message: Failed to open the display'*'the display answers: yes'* ]] ||
  fail "a run whose openbox never starts does not say why: $out"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "[display-test] all passed" >&2
