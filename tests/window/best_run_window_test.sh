# A short level given with --level, won by holding Right in the real window:
# the best time goes into progress.json and the run into runs/; the next
# start shows its ghost. With jump bound to Space in preferences.json, Space
# during --record records the jump.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox

# Twelve cells of grass with the exit near the right end.
level="$TMP/short"
mkdir -p "$level"
{
  echo '{"tiles": ['
  for x in $(seq 0 11); do echo "{\"name\": \"terrain_grass_top\", \"grid_x\": $x, \"grid_y\": 9},"; done
  echo '{"name": "sign_exit", "grid_x": 10, "grid_y": 8}]}'
} >"$level/level.json"
echo '{"entities": []}' >"$level/entities.json"
cp "$TMP/game/Resources/settings.json" "$level/settings.json"

data="$TMP/user-data/cloudhop/cloudhop"
mkdir -p "$data"
echo '{"version": 1, "keys": {"jump": ["Space"]}}' >"$data/preferences.json"

start_game --level "$level" --record "$TMP/run.replay"
win=$(wait_window)
sleep 0.3
click_at "$win" 640 288
xdotool keydown Right
sleep 0.3
xdotool keydown space
sleep 0.2
xdotool keyup space
for _ in $(seq 100); do
  grep -q '"best_time"' "$data/progress.json" 2>/dev/null && break
  sleep 0.1
done
xdotool keyup Right
close_and_expect_exit "$win" 2

grep -q '"best_time"' "$data/progress.json" 2>/dev/null || fail "no best time in progress.json: $(cat "$data/progress.json" 2>&1)"
run=$(ls "$data"/runs/*.replay 2>/dev/null | head -n1)
[[ -n $run ]] || fail "no run kept in runs/"
grep -q '^# level [0-9a-f]\{16\}$' "$run" || fail "the kept run has no level fingerprint: $(head -n3 "$run")"
# Space was the jump: some step of the recording holds Up (4).
awk 'NR > 2 && !/^#/ && int($2 / 4) % 2 == 1 { found = 1 } END { exit !found }' "$TMP/run.replay" \
  || fail "Space did not record a jump: $(cat "$TMP/run.replay")"

# Started again, standing still: the ghost walks ahead of the player.
shot_of_start() {
  start_game --level "$level"
  win=$(wait_window)
  sleep 0.3
  click_at "$win" 640 288
  sleep 0.6
  screenshot "$win" "$1"
  close_and_expect_exit "$win" 2
}
shot_of_start "$TMP/ghost.png"
echo '{"version": 1, "keys": {"jump": ["Space"]}, "show_ghosts": false}' >"$data/preferences.json"
shot_of_start "$TMP/no-ghost.png"
region_differs "$TMP/ghost.png" "$TMP/no-ghost.png" "560x276+170+300" \
  || fail "no ghost ahead of the player"
echo "best run window test passed: $(grep -o '"best_time": [0-9]*' "$data/progress.json")"
