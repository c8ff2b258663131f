# Resume and the victory in the real window, by keyboard alone, on a folder
# of two short levels (a grass floor with the exit at its right end): Return
# starts, Escape then Return resumes at the same place; the exit's victory
# skipped with Return asks "Next level", and Return starts the second level.
source "$(dirname "$0")/lib.sh"

# A floor of grass cells from `first_row` down to row 11, sixteen wide, and
# the exit standing on it near the right end.
floor_level() {
  local first_row=$1 x y row column piece sep=""
  printf '{\n  "tiles": ['
  for ((x = 0; x < 16; x++)); do
    for ((y = first_row; y <= 11; y++)); do
      row="" column=""
      ((y == first_row)) && row=top
      ((y == 11)) && row=bottom
      ((x == 0)) && column=left
      ((x == 15)) && column=right
      if [[ -z $row && -z $column ]]; then piece=center
      elif [[ -z $row ]]; then piece=$column
      elif [[ -z $column ]]; then piece=$row
      else piece=${row}_$column
      fi
      printf '%s\n    {"name": "terrain_grass_%s", "grid_x": %d, "grid_y": %d}' "$sep" "$piece" "$x" "$y"
      sep=","
    done
  done
  printf ',\n    {"name": "sign_exit", "grid_x": 14, "grid_y": %d}\n  ]\n}\n' $((first_row - 1))
}

start_xvfb
make_sandbox
levels="$TMP/two-levels"
mkdir -p "$levels/levels/high"
floor_level 9 >"$levels/level.json"
floor_level 6 >"$levels/levels/high/level.json"
for dir in "$levels" "$levels/levels/high"; do
  printf '{\n  "entities": []\n}\n' >"$dir/entities.json"
done
cp "$TMP/game/Resources/settings.json" "$levels/settings.json"
printf '{"version": 1, "first_title": "Low", "levels": [{"folder": "high", "title": "High"}]}\n' \
  >"$levels/levels/index.json"

start_game --level "$levels"
win=$(wait_window)
# Without a window manager the keyboard goes to the window under the pointer.
xdotool mousemove --window "$win" 20 700
sleep 0.3
screenshot "$win" "$TMP/menu.png"
expect_pixel "$TMP/menu.png" 900 190 0,0,128

press Return
xdotool keydown Right
sleep 1.5
xdotool keyup Right
sleep 1
# The cloud strip (the top 480 rows) drifts; below it the standing player
# and the floor hold still.
screenshot "$win" "$TMP/before.png"
press Escape
screenshot "$win" "$TMP/paused.png"
expect_pixel "$TMP/paused.png" 900 190 0,0,128
region_differs "$TMP/menu.png" "$TMP/paused.png" 200x20+540+278 || fail "the first button should now read Resume"
press Return
same_below_clouds() { ! region_differs "$TMP/before.png" "$TMP/after.png" 1280x240+0+480; }
screenshot_until "$win" "$TMP/after.png" same_below_clouds
same_below_clouds || fail "Resume did not go on where play was left"

# On to the exit; the victory's notice stands over the play.
# (On a loaded machine the walk takes longer: steps are dropped.) The
# notice stands over the player's head: the upper middle of the screen.
xdotool keydown Right
for _ in $(seq 120); do
  screenshot "$win" "$TMP/victory.png"
  [[ $(pixel "$TMP/victory.png" 800 80) == 0,0,128 ]] && break
  sleep 0.25
done
xdotool keyup Right
expect_pixel "$TMP/victory.png" 800 80 0,0,128
press Return
# The question: "Next level" (left, focused: its dotted outline) and "Menu".
asking() { pixels_are "$TMP/asking.png" 520 200 214,212,200 704 200 214,212,200; }
screenshot_until "$win" "$TMP/asking.png" asking
asking || fail "Return did not skip to the question"
press Return
panel_gone() { [[ $(pixel "$TMP/second.png" 800 80) != 0,0,128 ]]; }
screenshot_until "$win" "$TMP/second.png" panel_gone
panel_gone || fail "the panel is still shown"
grep -q '"level.json"' "$TMP/user-data/cloudhop/cloudhop/progress.json" \
  || fail "the first level is not marked won: $(cat "$TMP/user-data/cloudhop/cloudhop/progress.json" 2>&1)"
# The second level's floor is three cells higher: grass where the first
# level had sky.
[[ $(pixel "$TMP/second.png" 40 440) != "$(pixel "$TMP/before.png" 40 440)" ]] \
  || fail "the second level is not the one shown"

close_and_expect_exit "$win" 3
echo "resume and victory window test passed"
