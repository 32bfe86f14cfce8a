#!/usr/bin/env bash
# The Tiled extension (tools/tiled/vokulo.js) through the real Tiled command line with no display:
# the demo's maps and maps the engine saved come back byte for byte, hand-written maps read as the
# engine reads them (a table of cases and seeded soups of fields), a map painted in Tiled plays as
# Tiled draws it, missing sheets and maps a file cannot hold are said, and `make tiled` sets a game
# folder up. Tiled runs with a home folder of its own, so nothing of the user's settings is touched.
# usage: run.sh VOKULO GAMEDIR
set -u
vokulo=$(realpath "$1")
demo=$(realpath "$2")
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vokulo-tiled.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# Notes a failure with the last program's output and goes on with the next check.
fail() {
    echo "tiled: $*" >&2
    [ -s "$work/err" ] && sed 's/^/  | /' "$work/err" | head -n 20 >&2
    failures=$((failures + 1))
}

for tool in tiled tmxrasterizer convert; do
    command -v "$tool" >/dev/null || { echo "tiled: $tool is missing (tools/install-deps.sh tiled installs it)" >&2; exit 1; }
done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/tiled/extensions" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$repo/tools/tiled/vokulo.js" "$XDG_CONFIG_HOME/tiled/extensions/"

game="$work/game"
maps="$game/KARVELT/MAPS"
cp -r "$demo" "$game"

# Tiled's --export-map: FORMAT, the file read, the file written; its output in $work/err.
tiledexport() {
    timeout 60 tiled --export-map "$1" "$2" "$3" >"$work/err" 2>&1
}

# The engine's own save of a map: the editor opens KARVELT/MAPS/NAME.map and saves it with "[".
enginesave() {
    printf '%s\n' "0 press space" "50 release space" "100 press space" "150 release space" \
        "300 press [" "350 release [" "500 press esc" "600 release esc" >"$work/save.play"
    timeout 60 "$vokulo" --headless --editor "$1" --root "$game" --input "$work/save.play" \
        --save-dir "$work/saves" >"$work/err" 2>&1
}

# The ground as Tiled's CSV export gives it, from a map file in the engine's form whose tileset name
# holds no comma: rows top to bottom, cells without a tile (numbers outside 0..239) as -1.
groundcsv() {
    awk -F, '{
        for (i = 0; i < 2601; ++i) { n = $(i + 4) + 0; cell[int(i / 51), i % 51] = (n >= 0 && n < 240) ? n : -1 }
        for (y = 0; y < 51; ++y) { line = ""; for (x = 0; x < 51; ++x) line = line (x ? "," : "") cell[x, y]; print line }
    }' "$1"
}

# The cells of a map file in the engine's form that have no tile, as "unshown cells" lists them.
unshowncells() {
    awk -F, '{
        out = ""
        for (i = 0; i < 2601; ++i) { n = $(i + 4) + 0; if (n < 0 || n >= 240) out = out (out == "" ? "" : " ") int(i / 51) "," (i % 51) "=" n }
        print out
    }' "$1"
}

# ---------------------------------------------------------------- the demo's maps

for map in "$demo"/KARVELT/MAPS/*.map; do
    base=$(basename "$map" .map)
    if ! tiledexport vokulo "$maps/$base.map" "$work/$base.map"; then
        fail "$base: the demo map was not read and written"
    elif ! cmp -s "$map" "$work/$base.map"; then
        fail "$base: the demo map read and written back differs from its file"
    fi
    if ! tiledexport csv "$maps/$base.map" "$work/$base.csv"; then
        fail "$base: the demo map was not exported as CSV"
    elif ! groundcsv "$map" | cmp -s - "$work/${base}_ground.csv"; then
        fail "$base: the ground layer's tiles are not the map's cell numbers"
    elif ! cmp -s "$work/${base}_ground.csv" "$work/${base}_collision (view).csv"; then
        fail "$base: the collision view does not show the same cells"
    fi
done

# ---------------------------------------------------------------- maps as the engine reads them

# `count` cell numbers, each followed by a comma, of every kind: tiles from all over the sheet, and
# numbers with no tile (negative, past 239, the ends of what a field holds).
numbers() {
    awk -v count="$1" 'BEGIN {
        split("-1 240 300 -7 2147483647 -999999999 1000000 255", odd, " ")
        for (i = 0; i < count; ++i) printf "%s,", (i % 37 == 5) ? odd[int(i / 37) % 8 + 1] : (i * 7) % 240
    }'
}
long=$(printf 'a%.0s' $(seq 1 1020))
# Each case: a name, then the file's text as printf writes it.
cases=(
    "every kind of number" "TILESET,land,MAP,$(numbers 2601)END\n"
    "one field a line, CR LF, blanks and blank lines" "\r\n  TILESET\r\n\t land\r\n\r\nMAP\r\n$(numbers 2601 | sed 's/,/ \\r\\n/g')END\r\n"
    "a quoted name with a comma, letters after its quote" "TILESET,\"  la,nd  \"after,MAP,$(numbers 2601)END\n"
    "keywords with a blank or in lower case are other fields" "TILESET ,home,map,5,MAP ,6,TILESET,land,MAP,$(numbers 2601)END\n"
    "two MAP sections, the second cut short, no END" "TILESET,land,MAP,$(numbers 2601)MAP,1,2,3"
    "fields after END are not read" "MAP,$(numbers 2601)TILESET,home,END,TILESET,land,MAP,9,9\n"
    "numbers: signs, blanks, letters, quotes, overlong fields" "TILESET,land,MAP,+5, 42 ,12abc,abc,,99999999999,-2147483648,123456789012,-1000000000,\"4,2\",1\"2\"3,7 8,-,+,\"\",END\n"
    "a name of the longest text with a comma" "TILESET,\"$long,ab\",MAP,$(numbers 2601)END\n"
    "a name longer than a field" "TILESET,$long$long,MAP,$(numbers 2601)END\n"
    "blanks around the name" "TILESET,  \t my land  ,MAP,$(numbers 2601)END\n"
    "no TILESET" "MAP,$(numbers 2601)END\n"
    "no MAP" "TILESET,land,END\n"
    "an empty file" ""
    "CR line ends, a CR inside quotes" "TILESET,\"la\rnd\"\rMAP\r$(numbers 2601 | sed 's/,/\\r/g')END\r"
    "a line end right after a quoted name" "TILESET,\"land\"\nMAP\n$(numbers 2601)END"
    "a name whose bytes are no UTF-8" "TILESET,caf\351,MAP,$(numbers 2601)END\n"
    "a name in UTF-8" "TILESET,caf\303\251,MAP,$(numbers 2601)END\n"
    "a name naming a folder below GRA" "TILESET,town\\\\land,MAP,$(numbers 2601)END\n"
)
# Checks that Tiled writes KARVELT/MAPS/source.map as the engine's editor saves it, and writes that
# save back unchanged.
readasengine() {
    local what=$1
    cp "$maps/source.map" "$maps/engine.map"
    if ! enginesave engine; then
        fail "$what: the engine's editor did not save the map"
    elif ! tiledexport vokulo "$maps/source.map" "$work/tiled.map"; then
        fail "$what: Tiled did not read and write the map"
    elif ! cmp -s "$maps/engine.map" "$work/tiled.map"; then
        fail "$what: Tiled wrote another file than the engine's save of the same map"
    elif ! tiledexport vokulo "$maps/engine.map" "$work/again.map"; then
        fail "$what: Tiled did not read the engine's save"
    elif ! cmp -s "$maps/engine.map" "$work/again.map"; then
        fail "$what: the engine's save read and written by Tiled differs"
    fi
}
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    printf "${cases[i + 1]}" >"$maps/source.map"
    readasengine "${cases[i]}"
done
for seed in $(seq 1 20); do
    awk -v seed="$seed" -f "$repo/tests/tiled/fieldsoup.awk" >"$maps/source.map"
    readasengine "field soup $seed"
done

# ---------------------------------------------------------------- cells without a tile

printf "TILESET,land,MAP,$(numbers 2601)END\n" >"$maps/odd.map"
if ! tiledexport tmx "$maps/odd.map" "$work/odd.tmx"; then
    fail "odd cells: the map was not exported as TMX"
elif ! grep -qF "<property name=\"unshown cells\" value=\"$(unshowncells "$maps/odd.map")\"/>" "$work/odd.tmx"; then
    fail "odd cells: \"unshown cells\" does not hold every cell whose number has no tile"
fi
if ! tiledexport csv "$maps/odd.map" "$work/odd.csv"; then
    fail "odd cells: the map was not exported as CSV"
elif ! groundcsv "$maps/odd.map" | cmp -s - "$work/odd_ground.csv"; then
    fail "odd cells: the ground does not show the cells with a tile, and only them"
fi
# Cells painted in Tiled win over the kept numbers: the TMX's ground filled with tile 3.
sed -e '/<layer id="1" name="ground"/,/<\/layer>/{/<data/,/<\/data>/d}' \
    -e "s|^\( *<layer id=\"1\" name=\"ground\".*>\)$|\1<data encoding=\"csv\">$(printf '4,%.0s' $(seq 1 2600))4</data>|" \
    "$work/odd.tmx" >"$work/painted-over.tmx"
if ! tiledexport vokulo "$work/painted-over.tmx" "$work/painted-over.map"; then
    fail "odd cells painted over: the map was not written"
elif [ "$(tr ',' '\n' <"$work/painted-over.map" | sed -n '4,2604p' | sort -u)" != 3 ]; then
    fail "odd cells painted over: cells painted in Tiled did not take their tile"
fi

# ---------------------------------------------------------------- missing sheets

printf "TILESET,nosuch,MAP,$(numbers 2601)END\n" >"$maps/nosheet.map"
if ! tiledexport tmx "$maps/nosheet.map" "$work/nosheet.tmx"; then
    fail "no sheet: the map did not open"
else
    grep -q 'Vokulo map: KARVELT/GRA/nosuch.bmp is missing' "$work/err" || fail "no sheet: the missing sheet is not said"
    grep -q '<tileset firstgid="1" name="nosuch" tilewidth="15" tileheight="15" tilecount="0"' "$work/nosheet.tmx" ||
        fail "no sheet: the map's tileset is not the empty tileset \"nosuch\""
    grep -q '<property name="unshown cells" value="0,0=0 0,1=7 ' "$work/nosheet.tmx" ||
        fail "no sheet: the cells are not kept"
fi
if ! tiledexport vokulo "$maps/nosheet.map" "$work/nosheet.map" || ! cmp -s "$maps/nosheet.map" "$work/nosheet.map"; then
    fail "no sheet: the map read and written back differs"
fi
# Without its collision sheet the game cuts the collision pictures from the base sheet.
cp "$game/KARVELT/GRA/land.bmp" "$game/KARVELT/GRA/half.bmp"
printf "TILESET,half,MAP,$(numbers 2601)END\n" >"$maps/half.map"
if ! tiledexport tmx "$maps/half.map" "$work/half.tmx"; then
    fail "no collision sheet: the map did not open"
else
    grep -q 'Vokulo map: KARVELT/GRA/halfc.bmp is missing' "$work/err" || fail "no collision sheet: not said"
    [ "$(grep -c 'image source=".*/KARVELT/GRA/half.bmp"' "$work/half.tmx")" = 2 ] ||
        fail "no collision sheet: the collision view does not show the base sheet"
fi

# ---------------------------------------------------------------- a map painted in Tiled

# A 50x50 map as an author paints it in Tiled: one tile layer of its own name, the tileset the
# whole 320x200 base sheet (21 columns of tiles, of which the game takes the first 20 in 12 rows),
# every tile of the sheet used, no "tileset" property (the sheet's name gives it).
painted() {
    local width=$1 height=$2 gids=$3
    cat <<TMX
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="$width" height="$height" tilewidth="15" tileheight="15" infinite="0" nextlayerid="3" nextobjectid="1">
 <tileset firstgid="1" name="land" tilewidth="15" tileheight="15" tilecount="273" columns="21">
  <image source="../game/KARVELT/GRA/land.bmp" width="320" height="200"/>
 </tileset>
 <layer id="1" name="Tile Layer 1" width="$width" height="$height">
  <data encoding="csv">
$gids
</data>
 </layer>
</map>
TMX
}
mkdir "$work/art"
gids=$(awk 'BEGIN { for (k = 0; k < 2500; ++k) { n = (k * 7 + int(k / 50)) % 240; printf "%s%d", k ? "," : "", 1 + 21 * int(n / 20) + n % 20 } }')
painted 50 50 "$gids" >"$work/art/painted.tmx"
if ! tiledexport vokulo "$work/art/painted.tmx" "$maps/painted.map"; then
    fail "painted: the TMX was not exported as a map"
elif ! "$vokulo" --render-map painted "$work/game.png" --layer ground --root "$game" >"$work/err" 2>&1; then
    fail "painted: the engine did not draw the exported map"
elif ! timeout 60 tmxrasterizer "$work/art/painted.tmx" "$work/tiled.png" >"$work/err" 2>&1; then
    fail "painted: tmxrasterizer did not draw the TMX"
else
    [ "$(head -c 17 "$maps/painted.map")" = "TILESET,land,MAP," ] || fail "painted: the tileset is not named by its sheet"
    [ "$(identify -format '%wx%h %[opaque]' "$work/tiled.png")" = "750x750 true" ] ||
        fail "painted: Tiled's picture is not the whole map painted"
    convert "$work/game.png" -depth 8 "rgb:$work/game.rgb" && convert "$work/tiled.png" -depth 8 "rgb:$work/tiled.rgb"
    cmp -s "$work/game.rgb" "$work/tiled.rgb" || fail "painted: the game draws the map otherwise than Tiled does"
fi

# Maps a map file cannot hold are refused with the reason, and no file is written.
refusals=(
    "a flipped tile" "cell (0, 0) is flipped or turned" 50 50 "$((0x80000000 + 1)),${gids#*,}"
    "a tile outside the 300x180 pixels" 'cell (0, 0) holds a tile of "land", tile 20, which lies outside the 300x180 pixels' 50 50 "21,${gids#*,}"
    "a map larger than 51x51" "the map is 52x50 cells" 52 50 "$(for ((r = 0; r < 50; ++r)); do printf '1,%.0s' $(seq 1 52); done | sed 's/,$//')"
)
for ((i = 0; i < ${#refusals[@]}; i += 5)); do
    what=${refusals[i]}
    painted "${refusals[i + 2]}" "${refusals[i + 3]}" "${refusals[i + 4]}" >"$work/art/refused.tmx"
    rm -f "$work/refused.map"
    if tiledexport vokulo "$work/art/refused.tmx" "$work/refused.map"; then
        fail "$what: the map was written"
    else
        grep -qF "Vokulo map: ${refusals[i + 1]}" "$work/err" || fail "$what: the reason is not said"
        [ -e "$work/refused.map" ] && fail "$what: a file was written"
    fi
done
sed 's/name="Tile Layer 1"/name="a"/' "$work/art/painted.tmx" |
    sed 's|^ </layer>$| </layer>\n <layer id="2" name="b" width="50" height="50"><data encoding="csv">'"$gids"'</data></layer>|' >"$work/art/two.tmx"
if tiledexport vokulo "$work/art/two.tmx" "$work/two.map"; then
    fail "two tile layers, none named ground: the map was written"
else
    grep -qF 'none is named "ground"' "$work/err" || fail "two tile layers, none named ground: the reason is not said"
fi

# A 2x2 map with the given properties and layers after its ground (cells 0, 1 / 20, 21).
small() {
    cat <<TMX
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="2" height="2" tilewidth="15" tileheight="15" infinite="0" nextlayerid="9" nextobjectid="2">
 <properties>$1</properties>
 <tileset firstgid="1" name="land" tilewidth="15" tileheight="15" tilecount="273" columns="21">
  <image source="../game/KARVELT/GRA/land.bmp" width="320" height="200"/>
 </tileset>
 <layer id="1" name="ground" width="2" height="2"><data encoding="csv">1,2,22,23</data></layer>
 $2
</map>
TMX
}
small '<property name="tileset" value="home"/><property name="unshown cells" value="0,1=-5 1,1=77 50,50=300"/>' \
    '<group id="2" name="group"><layer id="3" name="notes" width="2" height="2"><data encoding="csv">0,5,0,0</data></layer></group>
     <layer id="4" name="blank" width="2" height="2"><data encoding="csv">0,0,0,0</data></layer>
     <objectgroup id="5" name="things"><object id="1" x="3" y="4" width="5" height="5"/></objectgroup>
     <imagelayer id="6" name="backdrop"><image source="../game/KARVELT/GRA/land.bmp"/></imagelayer>' >"$work/art/layers.tmx"
if ! tiledexport vokulo "$work/art/layers.tmx" "$work/layers.map"; then
    fail "other layers: the map was not written"
else
    for layer in notes things backdrop; do
        grep -qF "Vokulo map: the layer \"$layer\" is not saved" "$work/err" || fail "other layers: leaving out \"$layer\" is not said"
    done
    grep -qF '"blank"' "$work/err" && fail "other layers: an empty layer is said to be left out"
    # The ground's tiles win over the kept numbers of their cells; kept cells without a tile stay.
    [ "$(tr ',' '\n' <"$work/layers.map" | sed -n '2p;4,5p;55,56p;2604p' | tr '\n' ' ')" = "home 0 20 1 21 300 " ] ||
        fail "other layers: the map's cells or tileset are not what was painted and kept"
fi
small '<property name="unshown cells" value="0,1=-5 51,0=1"/>' "" >"$work/art/badkept.tmx"
if tiledexport vokulo "$work/art/badkept.tmx" "$work/badkept.map"; then
    fail "a kept cell outside the map: the map was written"
else
    grep -qF 'Vokulo map: "unshown cells" holds "51,0=1"' "$work/err" || fail "a kept cell outside the map: not said"
fi

# ---------------------------------------------------------------- make tiled

if ! make --no-print-directory -C "$repo" tiled GAME="$game" >"$work/err" 2>&1; then
    fail "make tiled: a game folder was not set up"
elif ! grep -qxF "    \"extensionsPath\": \"$repo/tools/tiled\"," "$game/vokulo.tiled-project"; then
    fail "make tiled: the project's extensions folder is not the extension's"
fi
mkdir "$work/nogame"
make --no-print-directory -C "$repo" tiled GAME="$work/nogame" >"$work/err" 2>&1 && fail "make tiled: a folder with no game was set up"
grep -qF "make tiled: $work/nogame holds no game" "$work/err" || fail "make tiled: a folder with no game is not said"

[ "$failures" -eq 0 ] || { echo "tiled: $failures checks failed" >&2; exit 1; }
echo "tiled: all checks passed"
