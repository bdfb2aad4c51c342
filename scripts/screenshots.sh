#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's pictures, made again from a build: the main window after a
# download, the graph of that download and its interval analysis, in
# Japanese and in English, on a virtual display (Xvfb with openbox) against
# the simulated logger. The tool is driven as a user drives it: clicks where
# its buttons are, a right-button drag across the graph.
#
#   scripts/screenshots.sh [build folder] [output folder]
#
# Defaults: build, docs/screenshots. Needs Xvfb, openbox, xdotool and
# ImageMagick (scripts/zelt.sh test installs them). The tool's settings go to
# a private folder, so the user's own stay untouched.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
out="${2:-$here/docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
caption="UPdater203.0Jun7th"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshots: FAILED: $*" >&2
  [ -n "${DISPLAY:-}" ] && import -window root "$out/failed.png" 2>/dev/null &&
    echo "screenshots: the screen is in $out/failed.png" >&2
  exit 1
}
# wait_for SECONDS WHAT COMMAND...: runs COMMAND until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $end ] || fail "no $what after ${seconds} s"
    sleep 0.2
  done
}
for tool in Xvfb openbox xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 30 "virtual display" test -s "$work/display"
export DISPLAY=":$(head -1 "$work/display")"
# openbox runs its start-up command once it manages windows; a window
# mapped before that would stay unmapped.
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 30 "window manager" test -e "$work/wm-ready"

mkfifo "$work/sim-control"
exec 6<>"$work/sim-control"
"$build/sim/zelt-sim" --com 9 --recording fast <"$work/sim-control" >"$work/sim.log" 2>&1 &
pids+=($!)
wait_for 30 "simulated logger" grep -q "simulated logger on" "$work/sim.log"
# The number of commands the simulated logger has received so far.
sim_commands() {
  echo status >&6
  sleep 0.1
  sed -n 's/.* commands=\([0-9]*\).*/\1/p' "$work/sim.log" | tail -1
}
talked_since() { [ "$(sim_commands)" -gt "$1" ]; }

window=""
find_window() { window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1); [ -n "$window" ]; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
shot() { import -window "$1" "$out/$2.png" || fail "import of $2"; echo "screenshots: $out/$2.png"; }
memo_settled() {
  import -window "$window" -crop 460x296+10+100 +repage "$work/memo-now.png" 2>/dev/null
  if [ -f "$work/memo-last.png" ] && cmp -s "$work/memo-now.png" "$work/memo-last.png" &&
     [ "$(convert "$work/memo-now.png" -format %k info:)" -gt 2 ]; then
    return 0
  fi
  mv "$work/memo-now.png" "$work/memo-last.png"
  sleep 1
  return 1
}

for lang in ja en; do
  rm -f "$work/memo-last.png"
  export XDG_CONFIG_HOME="$work/config-$lang"
  before=$(sim_commands)
  "$build/app/zelt-view" --lang "$lang" >"$work/view-$lang.log" 2>&1 &
  view=$!
  pids+=($view)
  wait_for 60 "main window" find_window "^$caption\$"
  main=$window
  wait_for 60 "exchange with the logger" talked_since "$before"
  click 216 416  # 取得
  wait_for 120 "records in the window" memo_settled
  shot "$main" "$lang-main"

  click 156 416  # グラフ
  wait_for 60 "graph window" find_window "^start= "
  graph=$window
  xdotool windowminimize "$main"
  xdotool windowmove "$graph" 0 0
  click 551 41  # Fit all: the whole recording across the window
  sleep 1
  shot "$graph" "$lang-graph"
  # The interval analysis: a right-button drag across a part of the graph.
  xdotool mousemove --window "$graph" 250 260 mousedown 3 mousemove --window "$graph" 400 260 \
    mousemove --window "$graph" 520 260 mouseup 3 mousemove 1270 1010
  sleep 2
  import -window root "$work/screen.png"
  convert "$work/screen.png" -trim +repage "$out/$lang-analysis.png"
  echo "screenshots: $out/$lang-analysis.png"
  # The whole recording's events and spectra: 解析, then the panel's tabs
  # from the keyboard (the tab bar takes the arrow keys, the threshold field
  # follows it).
  window=$graph
  click 675 62  # 解析
  find_window "^(区間解析|Analysis)\$" || fail "no analysis panel"
  panel=$window
  click 30 22  # the first tab
  xdotool key --window "$panel" Right
  xdotool key --window "$panel" Tab
  xdotool type --window "$panel" "0.9"
  xdotool key --window "$panel" Return
  sleep 2
  shot "$panel" "$lang-events"
  # Ctrl+Tab: the next page, from the threshold field that has the focus.
  xdotool key --window "$panel" ctrl+Tab
  sleep 1
  shot "$panel" "$lang-psd"
  xdotool key --window "$panel" ctrl+Tab
  sleep 1
  shot "$panel" "$lang-srs"

  kill "$view" 2>/dev/null
  wait "$view" 2>/dev/null || true
done
