#!/usr/bin/env bash
# The level page and the first screen of each shipped level as the game draws it in a real
# window, for the README: scripts/level_shots.sh BUILD_DIR [OUT_DIR].
# Needs Xvfb, xdotool and ImageMagick, as the window tests do.
source "$(dirname "$0")/../tests/window/lib.sh"
OUT=$(mkdir -p "${2:-docs/levels}" && cd "${2:-docs/levels}" && pwd)

start_xvfb
make_sandbox
start_game
win=$(wait_window)
sleep 0.3
# In the order of the level page.
names=(green-hills ladder-cliffs sunny-dunes frozen-lakes)
for i in "${!names[@]}"; do
  click_at "$win" 640 378                      # Select Level
  if ((i == 0)); then
    xdotool mousemove --window "$win" 1270 700
    sleep 0.3
    screenshot "$win" "$OUT/level-page.png"
  fi
  click_at "$win" 640 $((232 + 46 * i + 20))   # the level's row
  xdotool mousemove --window "$win" 1270 700
  sleep 0.5
  screenshot "$win" "$OUT/${names[$i]}.png"
  press Escape
done
close_and_expect_exit "$win" 3
ls "$OUT"
