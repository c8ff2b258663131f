# The menu and play in the real window: start, walk, Escape to "Resume",
# switch the sound off in Settings, go back, and close cleanly.
source "$(dirname "$0")/lib.sh"

start_xvfb
make_sandbox
start_game
win=$(wait_window)
sleep 0.3
screenshot "$win" "$TMP/menu.png"
expect_pixel "$TMP/menu.png" 900 190 0,0,128

click_at "$win" 640 288
sleep 1
screenshot "$win" "$TMP/play-a.png"
[[ $(pixel "$TMP/play-a.png" 900 190) != 0,0,128 ]] || fail "the menu is still shown after Start New"
xdotool keydown Right
sleep 1
xdotool keyup Right
screenshot "$win" "$TMP/play-b.png"
region_differs "$TMP/play-a.png" "$TMP/play-b.png" 1280x720+0+0 || fail "holding right changed nothing"

press Escape
screenshot "$win" "$TMP/resume.png"
expect_pixel "$TMP/resume.png" 900 190 0,0,128
region_differs "$TMP/menu.png" "$TMP/resume.png" 200x20+540+278 || fail "the first button should now read Resume"

click_at "$win" 640 468
screenshot "$win" "$TMP/settings.png"
expect_pixel "$TMP/settings.png" 418 262 0,0,0
click_at "$win" 418 262
screenshot "$win" "$TMP/sound-off.png"
expect_pixel "$TMP/sound-off.png" 418 262 192,192,192
click_at "$win" 830 492
screenshot "$win" "$TMP/back.png"
expect_pixel "$TMP/back.png" 405 257 214,212,200

close_and_expect_exit "$win" 2
echo "menu window test passed"
