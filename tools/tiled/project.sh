#!/usr/bin/env bash
# Sets a game folder up for Tiled: writes DIR/vokulo.tiled-project, a Tiled project whose extensions
# folder is this one, so that Tiled opens and saves the game's maps. An existing project keeps its
# settings; only its extensions folder is pointed here.
# usage: project.sh DIR
set -euo pipefail
game=${1:?usage: project.sh DIR}
if [ ! -f "$game/FONT.DAT" ] || [ ! -d "$game/KARVELT" ]; then
    echo "make tiled: $game holds no game: FONT.DAT and the folder KARVELT must be in it" >&2
    exit 1
fi
extensions=$(cd "$(dirname "$0")" && pwd)
project="$game/vokulo.tiled-project"
# The folder as a JSON string's contents: backslashes and quotes escaped.
json=$(printf '%s' "$extensions" | sed 's/[\\"]/\\&/g')
if [ -f "$project" ]; then
    if ! grep -q '^ *"extensionsPath": ' "$project"; then
        echo "make tiled: $project has no extensionsPath line; set the project's extensions folder to $extensions in Tiled (Project > Project Properties)" >&2
        exit 1
    fi
    # The replacement as sed's replacement text: its own backslashes, ampersands and bars escaped.
    sedjson=$(printf '%s' "$json" | sed 's/[\\&|]/\\&/g')
    sed -i "s|^\( *\"extensionsPath\": \)\".*\"|\1\"$sedjson\"|" "$project"
    echo "Tiled project $project now takes its extensions from $extensions"
    exit 0
fi
cat >"$project" <<JSON
{
    "automappingRulesFile": "",
    "commands": [
    ],
    "extensionsPath": "$json",
    "folders": [
        "."
    ],
    "objectTypesFile": "",
    "propertyTypes": [
    ]
}
JSON
echo "Wrote $project: open it in Tiled (File > Open File or Project), then the maps in KARVELT/MAPS."
