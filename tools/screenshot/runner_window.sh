#!/usr/bin/env bash
# Starts the client with scripts/run on a virtual X display and saves a picture of its main
# window, titled "Veyra云客户端", as the runner's reference image. Re-run it to refresh the picture
# once the application's screens change.
#   tools/screenshot/runner_window.sh [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
output=${1:-$root/tests/runner/reference/runner_window.png}
title="Veyra云客户端"

work=$(mktemp -d)
runner_pid=""
xvfb_pid=""
cleanup() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# A fresh application folder and runtime folder, so that a client already running elsewhere
# does not take the start over.
mkdir -p "$work/app" "$work/runtime"
chmod 700 "$work/runtime"
export VEYRA_APP_DIR="$work/app" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
bash "$root/scripts/run" &
runner_pid=$!

# scripts/run builds first when needed, so the wait ends with the window or with the runner.
window=""
while [ -z "$window" ]; do
  if ! kill -0 "$runner_pid" 2>/dev/null; then
    echo "screenshot: the client ended before its window appeared" >&2
    exit 1
  fi
  sleep 1
  window=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
done
sleep 1  # let the first frame be drawn
actual=$(xdotool getwindowname "$window")
if [ "$actual" != "$title" ]; then
  echo "screenshot: the window is titled '$actual', not '$title'" >&2
  exit 1
fi
mkdir -p "$(dirname "$output")"
import -window "$window" "png:$output"
echo "screenshot: $output"
