#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that has its own GNOME keyring, created and
# unlocked for the run in a temporary home, and stops everything afterwards. The settings
# keyring tests run through it: with-keyring.sh <command> [arguments...]
set -euo pipefail
if [ -z "${TARVIK_IN_KEYRING_SESSION:-}" ]; then
  export TARVIK_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
daemon=
cleanup() {
  if [ -n "$daemon" ]; then kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

# The password on standard input creates the login keyring and unlocks it.
printf 'keyring-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
ready=
end=$((SECONDS + 60))  # generous: a loaded machine may be slow to start it
while [ "$SECONDS" -lt "$end" ]; do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "[keyring] the keyring daemon did not come up" >&2
  exit 1
fi
"$@"
