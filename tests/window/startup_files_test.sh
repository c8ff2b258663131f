# Missing level files start an empty level with default settings; a
# malformed one stops start-up with the reader's error and a non-zero exit.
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

for f in level.json entities.json settings.json; do
  rm -f "$TMP/game/Resources/"{level,entities,settings}.json
  printf '{"tiles": [' >"$TMP/game/Resources/$f"
  status=0
  run_headless 5 || status=$?
  [[ $status -ne 0 && $status -ne 124 ]] || fail "malformed $f should abort start-up, got $status"
  [[ -s $TMP/game.err ]] || fail "malformed $f: no message on stderr"
done

printf '{"entities": [{"type": "frog_idle", "grid_x": 2.5, "grid_y": 1}]}' >"$TMP/game/Resources/entities.json"
rm -f "$TMP/game/Resources/"{level,settings}.json
status=0
run_headless 5 || status=$?
[[ $status -ne 0 && $status -ne 124 ]] || fail "a fractional grid number should abort start-up"
echo "startup files test passed: $(head -c 200 "$TMP/game.err")"
