# Level packages in the real window: a package exported on the command line
# and named on the next start (as a file manager's double click does) shows
# the level page with the new level in its own group; Delete asks, then the
# level is gone from the page and its folder is in the trash.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox
USER_DATA="$TMP/user-data/cloudhop/cloudhop"
GAME="$TMP/game/bin/game"

# Pack the second shipped level with its own sender's data folder.
XDG_DATA_HOME="$TMP/sender" SDL_VIDEO_DRIVER=offscreen "$GAME" --export "$TMP/game/Resources/levels/dunes" \
  --out "$TMP/Sunny Dunes.cloudhop" >"$TMP/export.out" 2>&1 || fail "export failed: $(cat "$TMP/export.out")"
grep -qx "export: wrote $TMP/Sunny Dunes.cloudhop" "$TMP/export.out" || fail "no export line: $(cat "$TMP/export.out")"

level_row_y() { echo $((232 + 46 * $1 + 20)); }
rest_pointer() { xdotool mousemove --window "$1" 1270 700; sleep 0.3; }

start_game "$TMP/Sunny Dunes.cloudhop"
win=$(wait_window)
rest_pointer "$win"
for _ in $(seq 50); do grep -q '^import: ' "$TMP/game.out" && break; sleep 0.1; done
line=$(grep '^import: ' "$TMP/game.out") || fail "no import line: $(cat "$TMP/game.out" "$TMP/game.err")"
[[ $line == 'import: added "Sunny Dunes" as levels/sunny-dunes-'*'; not validated by its author' ]] \
  || fail "import line: $line"
folder=${line#*as levels/}
folder=${folder%%;*}
[[ -f $USER_DATA/levels/$folder/level.json ]] || fail "no level folder $folder: $(ls -R "$USER_DATA")"
cmp -s "$USER_DATA/levels/$folder/level.json" "$TMP/game/Resources/levels/dunes/level.json" \
  || fail "the imported level differs from the exported one"

# The level page, on the page of the player's levels: one row, with the
# level's picture at its left.
screenshot "$win" "$TMP/imported.png"
expect_pixel "$TMP/imported.png" 900 180 0,0,128
expect_pixel "$TMP/imported.png" 401 "$(level_row_y 0)" 214,212,200
expect_pixel "$TMP/imported.png" 401 "$(level_row_y 1)" 192,192,192
[[ $(pixel "$TMP/imported.png" 436 "$(level_row_y 0)") != 214,212,200 ]] || fail "the row shows no picture"

# Delete asks first; Yes moves the folder to the trash and the row goes.
press Delete
screenshot "$win" "$TMP/asked.png"
region_differs "$TMP/imported.png" "$TMP/asked.png" 440x180+420+270 || fail "Delete did not ask"
[[ -d $USER_DATA/levels/$folder ]] || fail "deleted before the answer"
press Return
rest_pointer "$win"
screenshot "$win" "$TMP/deleted.png"
[[ -f $USER_DATA/trash/$folder/level.json ]] || fail "not in the trash: $(ls -R "$USER_DATA")"
[[ ! -e $USER_DATA/levels/$folder ]] || fail "the folder is still among the levels"
# Back on the game's levels: four rows, no fifth.
expect_pixel "$TMP/deleted.png" 401 "$(level_row_y 3)" 214,212,200
expect_pixel "$TMP/deleted.png" 401 "$(level_row_y 4)" 192,192,192
close_and_expect_exit "$win" 3
echo "share window test passed"
