#!/usr/bin/env bash
# Takes the picture in docs/tiled.png: the demo's first map open in Tiled through the game folder's
# project (made by tools/tiled/project.sh), on an X server of its own, with Tiled's settings in a
# home folder of its own. Run it from the repository after a build:
#   bash docs/tiled-picture.sh [GAMEDIR]     (the demo, build/game, by default)
set -u
cd "$(dirname "$0")/.."
demo=${1:-build/game}
name=tiled-picture
source tests/realwindow/xserver.sh

needtools Xvfb tiled import xdotool
[ -f "$demo/KARVELT/MAPS/map1.map" ] || fail "$demo holds no demo game (build it with make build)"
cp -r "$demo" "$work/game"
bash tools/tiled/project.sh "$work/game" >/dev/null || fail "the game folder was not set up"

# The session Tiled opens with: the project, its map folder unfolded, map1 at twice its size.
cat >"$work/game/vokulo.tiled-session" <<'JSON'
{
    "activeFile": "KARVELT/MAPS/map1.map",
    "expandedProjectPaths": [".", "KARVELT", "KARVELT/MAPS"],
    "fileStates": {
        "KARVELT/MAPS/map1.map": {"scale": 2, "selectedLayer": 0, "viewCenter": {"x": 330, "y": 300}}
    },
    "openFiles": ["KARVELT/MAPS/map1.map"],
    "project": "vokulo.tiled-project"
}
JSON
# The project's extensions enabled, as the author does once with "Enable Extensions".
mkdir -p "$work/home/.config/mapeditor.org" "$work/run"
chmod 700 "$work/run"
printf '[Project]\nLastSession=%s\n[Scripting]\nEnabledProjects=%s\n' \
    "$work/game/vokulo.tiled-session" "$work/game/vokulo.tiled-project" >"$work/home/.config/mapeditor.org/tiled.conf"

startxserver 1280x800
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" tiled >"$work/out" 2>&1 &
vpid=$!
wid=$(timeout 60 xdotool search --sync --name '^map1\.map ' 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "Tiled did not open map1.map"
xdotool windowsize "$wid" 1200 720
sleep 2   # the map and the tileset drawn at that size
eval "$(xdotool getwindowgeometry --shell "$wid")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip +dither -colors 256 docs/tiled.png ||
    fail "no picture taken"
echo "docs/tiled.png: ${WIDTH}x${HEIGHT}"
