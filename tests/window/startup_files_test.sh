# Missing level files start an empty level with default settings; a
# malformed level file is told and the game goes on; a malformed settings
# file stops start-up with the reader's error and a non-zero exit.
source "$(dirname "$0")/lib.sh"

run_headless() {
  SDL_VIDEO_DRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIO_DRIVER=dummy \
    SDL_FRAMEBUFFER_ACCELERATION=0 XDG_DATA_HOME="$TMP/user-data" timeout "$1" "$TMP/game/bin/game" >"$TMP/game.out" 2>"$TMP/game.err"
}

make_sandbox
rm -f "$TMP/game/Resources/"{level,entities,settings}.json
status=0
run_headless 2 || status=$?
[[ $status -eq 124 ]] || fail "without level files the game should keep running, got $status: $(cat "$TMP/game.err")"

# A broken first level is shown broken on the level page and the game goes
# on, its file named on standard error; a malformed settings file still
# stops start-up with the reader's error.
for f in level.json entities.json; do
  rm -f "$TMP/game/Resources/"{level,entities,settings}.json
  printf '{"tiles": [' >"$TMP/game/Resources/$f"
  status=0
  run_headless 3 || status=$?
  [[ $status -eq 124 ]] || fail "malformed $f should not end the game, got $status: $(cat "$TMP/game.err")"
  grep -q "Resources/$f:1:" "$TMP/game.err" || fail "malformed $f: not named on stderr: $(cat "$TMP/game.err")"
done

rm -f "$TMP/game/Resources/"{level,entities,settings}.json
printf '{"tiles": [' >"$TMP/game/Resources/settings.json"
status=0
run_headless 5 || status=$?
[[ $status -ne 0 && $status -ne 124 ]] || fail "malformed settings.json should abort start-up, got $status"
[[ -s $TMP/game.err ]] || fail "malformed settings.json: no message on stderr"

printf '{"entities": [{"type": "frog_idle", "grid_x": 2.5, "grid_y": 1}]}' >"$TMP/game/Resources/entities.json"
rm -f "$TMP/game/Resources/"{level,settings}.json
status=0
run_headless 3 || status=$?
[[ $status -eq 124 ]] || fail "a fractional grid number should not end the game, got $status"
grep -q 'entities.json:1:' "$TMP/game.err" || fail "a fractional grid number: not told: $(cat "$TMP/game.err")"
echo "startup files test passed: $(head -c 200 "$TMP/game.err")"
