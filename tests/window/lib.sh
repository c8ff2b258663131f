# Helpers for tests that drive the real game window under Xvfb.
# Each test gets a sandbox copy of the game so that saves never touch the
# build's own Resources/ (which may hold the user's levels).
set -euo pipefail

BUILD_DIR=$(cd "${1:?build dir}" && pwd)
TMP=$(mktemp -d)
XVFB_PID=""
WM_PID=""
GAME_PID=""
# The game started by start_game: the sandbox's copy unless a test names
# another binary (GAME_BIN), working directory (GAME_CWD) or home folder
# (GAME_HOME, which then holds the user's data folder under .local/share).
GAME_BIN=""
GAME_CWD=""
GAME_HOME=""

cleanup() {
  [[ -n $GAME_PID ]] && kill "$GAME_PID" 2>/dev/null || true
  [[ -n $WM_PID ]] && kill "$WM_PID" 2>/dev/null || true
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  chmod -R u+w "$TMP" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb() {
  exec 9>"$TMP/display"
  # -noreset: when its last client leaves, Xvfb otherwise resets and refuses
  # connections for a moment; a game restarted then found "x11 not available".
  Xvfb -noreset -displayfd 9 -screen 0 "${XVFB_SCREEN:-2560x1600}x24" -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [[ -s $TMP/display ]] && break
    sleep 0.1
  done
  [[ -s $TMP/display ]] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$TMP/display")"
  # The display is named before it always answers: on a loaded machine the
  # game's first connection was once refused ("x11 not available").
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer: $(cat "$TMP/xvfb.log")"
}

# A window manager in the Xvfb: without one, X windows cannot be made
# fullscreen. Openbox announces itself on the root window once it runs.
# On a loaded machine openbox has once failed to open a display that had
# just answered: it is started again, a few times, when it exits.
start_wm() {
  local tries=0
  openbox --sm-disable >"$TMP/wm.log" 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    if ! kill -0 "$WM_PID" 2>/dev/null && ((++tries < 4)); then
      sleep 0.2
      openbox --sm-disable >>"$TMP/wm.log" 2>&1 &
      WM_PID=$!
    fi
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$TMP/wm.log")"
}

# Lays out bin/game and Resources/ in the sandbox; the art is shared
# read-only, the level files are copies.
make_sandbox() {
  mkdir -p "$TMP/game/bin" "$TMP/game/Resources"
  cp "$BUILD_DIR/bin/game" "$TMP/game/bin/game"
  if [[ -d $BUILD_DIR/Resources/assets ]]; then
    ln -s "$BUILD_DIR/Resources/assets" "$TMP/game/Resources/assets"
  fi
  local f
  for f in level.json entities.json settings.json; do
    [[ -f $BUILD_DIR/Resources/$f ]] && cp "$BUILD_DIR/Resources/$f" "$TMP/game/Resources/$f"
  done
  [[ -d $BUILD_DIR/Resources/levels ]] && cp -r "$BUILD_DIR/Resources/levels" "$TMP/game/Resources/levels"
  return 0
}

# Starts the sandboxed game; arguments go to the game.
start_game() {
  local leaks=""
  # In sanitizer builds the real window loads X11 and GL libraries at run
  # time and SDL unloads them again; their own allocations then show up as
  # leaks from unknown modules. Leaks in our code are checked by the
  # headless tests, which run the same screens without those libraries.
  [[ $(basename "$BUILD_DIR") == *san ]] && leaks="detect_leaks=0"
  # The user's data folder (preferences, progress) is the sandbox's own as well.
  local user=(XDG_DATA_HOME="$TMP/user-data")
  [[ -n $GAME_HOME ]] && user=(-u XDG_DATA_HOME HOME="$GAME_HOME")
  (
    cd "${GAME_CWD:-.}"
    exec env "${user[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$leaks" SDL_VIDEO_DRIVER=x11 \
      SDL_AUDIO_DRIVER=dummy "${GAME_BIN:-$TMP/game/bin/game}" "$@"
  ) >"$TMP/game.out" 2>"$TMP/game.err" &
  GAME_PID=$!
}

# Prints the id of the window titled exactly "Game". SDL may replace its
# first window while it picks a renderer, so an id only counts once it is
# visible and still there a moment later.
wait_window() {
  local id="" again=""
  for _ in $(seq 150); do
    kill -0 "$GAME_PID" 2>/dev/null || fail "game exited early: $(cat "$TMP/game.err")"
    id=$(xdotool search --onlyvisible --name '^Game$' 2>/dev/null | tail -n1 || true)
    if [[ -n $id ]]; then
      sleep 0.3
      again=$(xdotool search --onlyvisible --name '^Game$' 2>/dev/null | tail -n1 || true)
      [[ $again == "$id" ]] && xdotool getwindowgeometry "$id" >/dev/null 2>&1 && break
    fi
    id=""
    sleep 0.1
  done
  [[ -n $id ]] || fail "no window titled Game"
  # The window shows before the game has loaded and drawn; a resize sent
  # meanwhile was once undone by SDL when the game got round to its events.
  # Whatever the game shows first, the middle of the window is not black.
  # This only waits: after five seconds the checks of the test decide.
  local size shot="$TMP/first-frame.png" until=$((SECONDS + 5))
  while ((SECONDS < until)); do
    size=$(window_size "$id" 2>/dev/null || true)
    if [[ $size == *x* ]] && screenshot "$id" "$shot" 2>/dev/null \
      && [[ $(pixel "$shot" $((${size%x*} / 2)) $((${size#*x} / 2))) != 0,0,0 ]]; then
      break
    fi
    sleep 0.1
  done
  echo "$id"
}

window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'; }

screenshot() { import -window "$1" "png:$2"; }

# Prints the colour of one pixel of a PNG as "r,g,b".
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- \
    | sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Screenshots window $1 into file $2 until the command after them succeeds
# or about five seconds have passed: the frame after a resize can come late
# on a loaded machine, and a shot taken meanwhile may show the old frame, a
# cleared window or a frame drawn before the renderer saw the new size. The
# last screenshot stays in the file for the checks.
screenshot_until() {
  local win=$1 file=$2
  shift 2
  for _ in $(seq 50); do
    screenshot "$win" "$file"
    "$@" && return 0
    sleep 0.1
  done
}

# True when every "X Y COLOUR" given holds in the PNG $1.
pixels_are() {
  local file=$1 x y colour
  shift
  while (($#)); do
    x=$1 y=$2 colour=$3
    shift 3
    [[ $(pixel "$file" "$x" "$y") == "$colour" ]] || return 1
  done
}

expect_pixel() {
  local got
  got=$(pixel "$1" "$2" "$3")
  [[ $got == "$4" ]] || fail "pixel ($2,$3) of $(basename "$1") is $got, expected $4"
}

# Closes the window as a window manager would and waits for a clean exit.
close_and_expect_exit() {
  "$BUILD_DIR/tests/xclose" "$1"
  local deadline=$((SECONDS + ${2:-2})) status
  while kill -0 "$GAME_PID" 2>/dev/null; do
    ((SECONDS <= deadline)) || fail "game still running after close"
    sleep 0.05
  done
  wait "$GAME_PID" && status=0 || status=$?
  GAME_PID=""
  [[ $status -eq 0 ]] || fail "game exited with $status: $(cat "$TMP/game.err")"
}

# True when two screenshots differ inside a rectangle WxH+X+Y.
region_differs() {
  local a="$TMP/crop-a.png" b="$TMP/crop-b.png" diff
  convert "$1" -crop "$3" +repage "$a"
  convert "$2" -crop "$3" +repage "$b"
  diff=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
  [[ ${diff%% *} != 0 ]]
}

resize_window() {
  xdotool windowsize "$1" "$2" "$3"
  for _ in $(seq 50); do
    [[ $(window_size "$1") == "$2x$3" ]] && break
    sleep 0.1
  done
  [[ $(window_size "$1") == "$2x$3" ]] || fail "window did not resize to $2x$3"
  sleep 0.5
}

# Real (XTEST) input, as a user's: synthetic events sent to a window are
# not what SDL sees from a mouse. With no window manager the keyboard
# follows the pointer, so keys go to the window under it.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.1
  xdotool click "${4:-1}"
  sleep 0.4
}

press() { xdotool key "$@"; sleep 0.3; }
