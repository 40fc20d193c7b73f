#!/usr/bin/env bash
# Drives the demo run as a new user on a virtual X display and refreshes the pictures of its
# steps in tests/demo/screens/: the login dialog, the device page with the live previews of the
# group "直播", and that group's phone "直播01" in its control window after a tap. Checks on the
# way that the previews move and that the pod simulator's journal records the tap.
#   tools/screenshot/demo_drive.sh [output folder]
# VEYRA_DEMO_RUN names another runner than scripts/run (for instance one started from another
# build tree); it must behave as scripts/run does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
output=${1:-$root/tests/demo/screens}
run=${VEYRA_DEMO_RUN:-$root/scripts/run}
title="Veyra云客户端"
phone="直播01"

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

fail() {
  echo "demo drive: $*" >&2
  exit 1
}

# The positions below are those of this screen size, in the main window's coordinates.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

# A new user: fresh application and runtime folders.
mkdir -p "$work/app" "$work/runtime"
chmod 700 "$work/runtime"
export VEYRA_APP_DIR="$work/app" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
journal="$work/app/podsim-journal.jsonl"
bash "$run" >"$work/run.log" 2>&1 &
runner_pid=$!

# Waits up to $1 seconds for the command after it to succeed, failing when the runner ends.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" && return 0
    kill -0 "$runner_pid" 2>/dev/null || fail "the runner ended: $(tail -n 5 "$work/run.log")"
    sleep 0.2
  done
  return 1
}
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
journal_has() { [ -s "$journal" ] && [ "$(grep -c "$1" "$journal")" -ge "$2" ]; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# A picture of a window at half size.
shoot() { import -window "$1" "png:$work/shot.png" && convert "$work/shot.png" -resize 50% "png:$2"; }

# scripts/run builds first when needed, so the first wait is long.
for _ in $(seq 3600); do
  has_window "$title" && break
  kill -0 "$runner_pid" 2>/dev/null || fail "the client ended before its window appeared"
  sleep 1
done
main=$(window_named "$title")
[ -n "$main" ] || fail "no window titled $title"
mkdir -p "$output"

# 1. The login dialog opens over the device page; no notice is in front of it.
sleep 5
shoot "$main" "$output/1_login_dialog.png"
click "$main" 1019 399
xdotool type --delay 60 13800000001
click "$main" 1002 455
xdotool type --delay 60 demo1234
click "$main" 858 587  # the agreement box
click "$main" 1019 627 # 登录

# 2. The groups tab, then the group "直播" ticked: its six phones preview in tiles.
sleep 8
click "$main" 280 76
sleep 2
click "$main" 78 239
wait_for 60 journal_has '"pod":' 6 || fail "the previews did not connect to the pod simulator"
sleep 4
import -window root -crop 560x200+380+165 "png:$work/tiles1.png"
sleep 1.2
import -window root -crop 560x200+380+165 "png:$work/tiles2.png"
moved=$(compare -metric AE "$work/tiles1.png" "$work/tiles2.png" null: 2>&1 || true)
[ "${moved%% *}" != 0 ] || fail "the previews did not change within a second"
shoot "$main" "$output/2_device_page.png"

# 3. A double-click opens the phone's control window; a tap on its screen reaches the pod.
xdotool mousemove --window "$main" 702 192 click --repeat 2 --delay 80 1
wait_for 60 has_window "$phone" || fail "no control window titled $phone"
control=$(window_named "$phone")
sleep 3
taps=$(grep -c '"op":3,' "$journal" || true)
click "$control" 170 264
wait_for 20 journal_has '"op":3,' $((taps + 2)) || fail "the tap did not reach the pod simulator"
sleep 1
shoot "$control" "$output/3_control_window.png"
echo "demo drive: pictures in $output; previews changed by $moved pixels; the tap is in the journal"
