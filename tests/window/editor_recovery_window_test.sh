# The editor never loses work, in the real window: an undone edit saves the
# level exactly as it was; edits not saved survive a SIGKILL after the
# autosave delay and a closed window, and the next run restores them.
source "$(dirname "$0")/editor_lib.sh"

start_xvfb
make_sandbox
TILE=terrain_stone_block
cp "$LEVEL" "$TMP/level.orig"
cp "$ENTITIES" "$TMP/entities.orig"

restore_line() {
  grep -qE "^editor: restored unsaved edits from .*/Resources/level\.json\.recovery$" "$TMP/game.out" \
    || fail "no restore line in: $(cat "$TMP/game.out")"
}

# Place, undo, save: both files are byte for byte what they were.
start_and_play
press 1
pick_tile "$TILE"
click_cell 5 2
press ctrl+z
press Return
sleep 0.3
expect_output_line "editor: tilemap saved to level.json"
expect_output_line "editor: entities saved to entities.json"
cmp "$LEVEL" "$TMP/level.orig" || fail "level.json changed after the edit was undone"
cmp "$ENTITIES" "$TMP/entities.orig" || fail "entities.json changed after the edit was undone"
close_and_expect_exit "$WIN" 3

# Place, wait past the autosave delay, kill: the next run restores the tile
# on the switch into the editor, and Return saves it.
start_and_play
press 1
pick_tile "$TILE"
click_cell 6 2
sleep 4
[[ -f $LEVEL.recovery ]] || fail "no recovery file a few seconds after the edit"
cmp "$LEVEL" "$TMP/level.orig" || fail "the autosave wrote level.json itself"
kill -KILL "$GAME_PID"
wait "$GAME_PID" 2>/dev/null || true
GAME_PID=""
start_and_play
grep -q "restored" "$TMP/game.out" && fail "restored before the editor was switched on"
press 1
restore_line
press Return
sleep 0.3
expect_saved_last "$TILE" 6 2
[[ ! -e $LEVEL.recovery && ! -e $ENTITIES.recovery ]] || fail "Return left the recovery files"
close_and_expect_exit "$WIN" 3

# Place and close the window at once: a clean exit, and the next run
# restores the tile.
start_and_play
press 1
pick_tile "$TILE"
click_cell 7 2
close_and_expect_exit "$WIN" 3
[[ -f $LEVEL.recovery ]] || fail "closing the window wrote no recovery file"
start_and_play
press 1
restore_line
press Return
sleep 0.3
expect_saved_last "$TILE" 7 2
close_and_expect_exit "$WIN" 3
echo "editor recovery window test passed"
