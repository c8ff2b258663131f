#!/usr/bin/env bash
# How much processor time the game takes when nobody plays, in a real window
# under Xvfb (where presents do not wait for a display) and with SDL's
# offscreen driver: bin/cloudhop-idle runs the game's frame loop and screens,
# idle in the menu and then in play with the player standing, and prints
# frames per second and CPU seconds per wall-clock second of its process
# (1.0 = one core kept busy). The machine's load changes the figures: run
# it on an otherwise idle machine, or under `nice -n -15`.
#   cpu.sh BUILD_DIR [SECONDS]   (per phase; 10 by default)
set -euo pipefail
BUILD_DIR=$(cd "${1:?build dir}" && pwd)
SECONDS_PER_PHASE=${2:-10}
TMP=$(mktemp -d)
XVFB_PID=""
cleanup() {
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# A copy beside copies of the level files and its own user data folder, so
# nothing of the build or of the user changes.
mkdir -p "$TMP/game/bin" "$TMP/game/Resources"
cp "$BUILD_DIR/bin/cloudhop-idle" "$TMP/game/bin/"
ln -s "$BUILD_DIR/Resources/assets" "$TMP/game/Resources/assets"
for f in level.json entities.json settings.json; do
  [[ -f $BUILD_DIR/Resources/$f ]] && cp "$BUILD_DIR/Resources/$f" "$TMP/game/Resources/$f"
done

run() {
  local label=$1
  shift
  env "$@" SDL_AUDIO_DRIVER=dummy XDG_DATA_HOME="$TMP/user-data" \
    "$TMP/game/bin/cloudhop-idle" "$SECONDS_PER_PHASE" ${NO_VSYNC:-} | sed "s/^/cpu, $label, /"
}

if command -v Xvfb >/dev/null; then
  exec 9>"$TMP/display"
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp >"$TMP/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    [[ -s $TMP/display ]] && break
    sleep 0.1
  done
  [[ -s $TMP/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
  run "window under Xvfb" DISPLAY=":$(head -n1 "$TMP/display")" SDL_VIDEO_DRIVER=x11
  run "window under Xvfb, software renderer" DISPLAY=":$(head -n1 "$TMP/display")" SDL_VIDEO_DRIVER=x11 \
    SDL_RENDER_DRIVER=software
fi
run "offscreen, software renderer" SDL_VIDEO_DRIVER=offscreen SDL_RENDER_DRIVER=software \
  SDL_FRAMEBUFFER_ACCELERATION=0
# Vsync granted but not holding presents back, with frames cheap enough
# that a loop without pacing of its own spins.
NO_VSYNC=--no-vsync run "offscreen, software renderer, vsync without effect" SDL_VIDEO_DRIVER=offscreen \
  SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
