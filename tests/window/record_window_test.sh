# A run recorded in the real window, at whatever rate the window ran, ends
# where its headless replay ends.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox
start_game --record "$TMP/run.replay"
win=$(wait_window)
sleep 0.3
click_at "$win" 640 288
xdotool keydown Right
sleep 1.2
xdotool key Up
sleep 0.4
xdotool keydown Up
sleep 0.3
xdotool keyup Up
sleep 0.8
xdotool keyup Right
sleep 0.5
close_and_expect_exit "$win" 2

recorded=$(grep '^record: ' "$TMP/game.out") || fail "no record line: $(cat "$TMP/game.out")"
[[ -s $TMP/run.replay ]] || fail "no replay file written"
steps=${recorded#record: }
steps=${steps%% steps*}
((steps > 60)) || fail "only $steps steps recorded"
replayed=$(SDL_VIDEO_DRIVER=none "$TMP/game/bin/game" --replay "$TMP/run.replay" | grep '^replay: .* steps') \
  || fail "the replay printed no position"
[[ ${replayed#replay: } == "${recorded#record: }" ]] || fail "recorded '$recorded' but replayed '$replayed'"
x=${recorded#*player at (}
x=${x%%,*}
[[ $x != 100 ]] || fail "the player never moved: $recorded"
echo "record window test passed: $recorded"
