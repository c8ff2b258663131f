# The installed game: `make install`'s rules into a temporary DESTDIR give
# bin/cloudhop, its data, a valid desktop entry, AppStream metadata and the
# icon in every size. Started from another working directory with its data
# folder read-only and a fresh HOME, the editor saves into the user's data
# folder, says so, and the next start shows the edit.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/editor_lib.sh"

APP_ID=io.github.cloudhop.Cloudhop
DEST="$TMP/dest"
PREFIX=/usr/local
DESTDIR="$DEST" cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$TMP/install.log" 2>&1 \
  || fail "install failed: $(cat "$TMP/install.log")"
ROOT="$DEST$PREFIX"
SHARE="$ROOT/share/cloudhop"
[[ -x $ROOT/bin/cloudhop ]] || fail "no bin/cloudhop"
for f in level.json entities.json settings.json assets/spritesheet-tiles-default.xml assets/music/level1.wav; do
  [[ -f $SHARE/$f ]] || fail "no share/cloudhop/$f"
done
find "$DEST" -path "$ROOT" -prune -o -type f -print | grep . && fail "files installed outside the prefix"

desktop-file-validate "$ROOT/share/applications/$APP_ID.desktop" || fail "desktop entry refused"
appstreamcli validate --no-net "$ROOT/share/metainfo/$APP_ID.metainfo.xml" >"$TMP/appstream.log" 2>&1 \
  || fail "metainfo refused: $(cat "$TMP/appstream.log")"
for size in 16 22 24 32 48 64 128 256; do
  icon="$ROOT/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [[ -f $icon ]] || fail "no ${size}x${size} icon"
  [[ $(identify -format '%wx%h' "$icon") == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
done
grep -qx "Icon=$APP_ID" "$ROOT/share/applications/$APP_ID.desktop" || fail "the desktop entry names another icon"

# Level packages: a type of their own for *.cloudhop, which the entry opens.
MIME="$ROOT/share/mime/packages/$APP_ID.xml"
[[ -f $MIME ]] || fail "no shared-mime-info package"
grep -qx "MimeType=application/x-cloudhop-level;" "$ROOT/share/applications/$APP_ID.desktop" || fail "the desktop entry takes no packages"
grep -qx "Exec=cloudhop %f" "$ROOT/share/applications/$APP_ID.desktop" || fail "the desktop entry is not given the file"
# update-mime-database builds a database from the package: it refuses a bad
# one, and the database must map the glob to the type.
mkdir -p "$TMP/mime/packages"
cp "$MIME" "$TMP/mime/packages/"
XDG_DATA_DIRS="$TMP" XDG_DATA_HOME="$TMP" update-mime-database "$TMP/mime" >"$TMP/mime.log" 2>&1 || fail "mime package refused: $(cat "$TMP/mime.log")"
[[ ! -s $TMP/mime.log ]] || fail "mime package warnings: $(cat "$TMP/mime.log")"
grep -q "application/x-cloudhop-level:\*\.cloudhop" "$TMP/mime/globs2" || fail "no *.cloudhop glob: $(cat "$TMP/mime/globs2")"

# Read-only data, a fresh home, and a working directory of its own.
chmod -R a-w "$SHARE"
shipped=$(sha256sum "$SHARE/level.json" "$SHARE/entities.json")
mkdir -p "$TMP/home" "$TMP/elsewhere"
GAME_BIN="$ROOT/bin/cloudhop"
GAME_CWD="$TMP/elsewhere"
GAME_HOME="$TMP/home"
USER_DATA="$TMP/home/.local/share/cloudhop/cloudhop"
use_atlas "$SHARE/assets"

start_xvfb
TILE=terrain_dirt_center
start_and_play
place_and_save "$TILE" 5 2
expect_output_line "editor: tilemap saved to $USER_DATA/level.json"
expect_output_line "editor: entities saved to $USER_DATA/entities.json"
LEVEL="$USER_DATA/level.json"
expect_saved_last "$TILE" 5 2
grep -q '"entities": \[' "$USER_DATA/entities.json" || fail "entities.json not written in the user folder"
[[ $(sha256sum "$SHARE/level.json" "$SHARE/entities.json") == "$shipped" ]] || fail "the installed level changed"
[[ -z $(ls -A "$TMP/elsewhere") ]] || fail "the game wrote into its working directory: $(ls -A "$TMP/elsewhere")"
close_and_expect_exit "$WIN" 3

# The next start reads the user's copy and draws the new tile.
start_and_play
press 1
point 1200 40
sleep 0.3
shot="$TMP/restart.png"
screenshot "$WIN" "$shot"
expect_tile_drawn "$shot" "$TILE" 5 2
close_and_expect_exit "$WIN" 3
echo "install window test passed"
