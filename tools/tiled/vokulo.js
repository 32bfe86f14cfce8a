// Vokulo maps in Tiled: the game's .map files opened, painted and saved with the tiles of their sheets.
//
// A map opens as 51x51 cells of 15x15 pixels: the tile layer "ground", whose tiles are the cells'
// numbers in the base sheet KARVELT/GRA/<tileset>.bmp (tile n is column n % 20, row n / 20 of its
// top-left 300x180 pixels), and the locked layer "collision (view)", the same cells in the
// collision sheet, which is never saved. The map's properties hold the tileset's name ("tileset")
// and the cells whose numbers have no tile to show ("unshown cells"), so that a save writes them
// back. A save writes the file in the one-line form the game's own editor writes.
(function () {
    "use strict";

    const MAPCELLS = 51;                 // columns and rows of a map file, 0..50
    const TILEPIXELS = 15;               // width and height of a tile
    const SHEETCOLUMNS = 20;             // tiles across a sheet
    const SHEETROWS = 12;                // tiles down a sheet
    const TEXTFIELDMAX = 1024;           // longest text field the game reads
    const NUMBERFIELDMAX = 11;           // longest number field the game reads
    const LOWESTNUMBERFIELD = -999999999;  // the lowest number whose field the game reads back
    const GROUNDLAYER = "ground";
    const COLLISIONLAYER = "collision (view)";
    const TILESETPROPERTY = "tileset";
    const UNSHOWNPROPERTY = "unshown cells";

    // Tileset names read from a file as one character per byte (their bytes are no UTF-8), so
    // that saving them writes the same bytes.
    const bytenames = {};

    // ------------------------------------------------------------ fields, as the game reads them

    const LF = 10, CR = 13, SPACE = 32, TAB = 9, QUOTE = 34, COMMA = 44;

    // A reader of a file's bytes.
    function fieldreader(bytes) {
        return { bytes: bytes, pos: 0 };
    }

    // True when every byte has been read.
    function atend(r) {
        return r.pos >= r.bytes.length;
    }

    // After the quote that closes a text: drops everything up to and including the next comma or
    // line end (an LF after a CR is left to be skipped before the next field).
    function dropafterquote(r) {
        while (!atend(r)) {
            const c = r.bytes[r.pos++];
            if (c === COMMA || c === LF || c === CR) return;
        }
    }

    // The next field's bytes, at most `limit` of them. Blanks and line ends before it are skipped;
    // a comma or a line end ends it, a blank too in a number; double quotes switch quoting, in
    // which a comma is text. A field of the full length leaves its separator for the next read.
    function readfield(r, limit, number) {
        const b = r.bytes;
        while (!atend(r) && (b[r.pos] === SPACE || b[r.pos] === TAB || b[r.pos] === CR || b[r.pos] === LF)) ++r.pos;
        const out = [];
        let quoted = false;
        while (out.length < limit && !atend(r)) {
            const c = b[r.pos++];
            if (c === LF) break;
            if (c === CR) {
                if (!atend(r) && b[r.pos] === LF) ++r.pos;
                break;
            }
            if (c === QUOTE) {
                if (quoted && !number) {
                    dropafterquote(r);
                    break;
                }
                quoted = !quoted;
                continue;
            }
            if (c === COMMA && !quoted) break;
            if (c === SPACE || c === TAB) {
                if (out.length === 0) continue;   // blanks before the first character are dropped
                if (number && !quoted) break;
            }
            out.push(c);
        }
        return out;
    }

    // The next field as text, one character per byte.
    function readtext(r) {
        return String.fromCharCode.apply(null, readfield(r, TEXTFIELDMAX, false));
    }

    // The next field as a number: a sign, then digits up to the first other character (0 when
    // there are none), held to the 32-bit range.
    function readnumber(r) {
        const f = readfield(r, NUMBERFIELDMAX, true);
        let i = 0, negative = false, v = 0;
        if (i < f.length && (f[i] === 43 || f[i] === 45)) negative = f[i++] === 45;
        for (; i < f.length && f[i] >= 48 && f[i] <= 57; ++i) v = v * 10 + (f[i] - 48);
        if (negative) v = -v;
        return Math.min(Math.max(v, -2147483648), 2147483647);
    }

    // ------------------------------------------------------------ the map file

    // The cell index of column x, row y; the file holds the cells in this order.
    function cellindex(x, y) {
        return x * MAPCELLS + y;
    }

    // Reads a map file's bytes as the game does: the keywords TILESET, MAP and END one field at a
    // time, other fields skipped, the last section of a kind winning. Gives the tileset's name (one
    // character per byte), the cells and whether a MAP section was there.
    function parsemap(bytes) {
        const r = fieldreader(bytes);
        const map = { tileset: "", cells: new Array(MAPCELLS * MAPCELLS).fill(0), hasgrid: false };
        for (;;) {
            const key = readtext(r);
            if (key === "END") break;
            if (key === "TILESET") map.tileset = readtext(r);
            if (key === "MAP") {
                for (let i = 0; i < map.cells.length; ++i) map.cells[i] = readnumber(r);
                map.hasgrid = true;
            }
            if (atend(r)) break;
        }
        return map;
    }

    // A text as a field the game reads back as it is: no line ends or quotes, no blanks in front,
    // at most TEXTFIELDMAX characters, in quotes when it holds a comma (a text of the full length
    // without the closing quote, which the game would not reach).
    function textfield(text) {
        let t = "";
        for (const c of text)
            if (c !== "\n" && c !== "\r" && c !== '"' && !(t === "" && (c === " " || c === "\t"))) t += c;
        t = t.substring(0, TEXTFIELDMAX);
        if (t.indexOf(",") < 0) return t;
        return '"' + t + (t.length < TEXTFIELDMAX ? '"' : "");
    }

    // A number as a field the game reads back: below LOWESTNUMBERFIELD it is raised to it.
    function numberfield(n) {
        return String(Math.max(n, LOWESTNUMBERFIELD));
    }

    // The map file's text, one character per byte: "TILESET," the name, ",MAP,", the cells column
    // by column each followed by ",", then "END" and a line end.
    function maptext(tilesetbytes, cells) {
        const parts = ["TILESET,", textfield(tilesetbytes), ",MAP,"];
        for (const n of cells) parts.push(numberfield(n), ",");
        parts.push("END\n");
        return parts.join("");
    }

    // ------------------------------------------------------------ bytes and names

    // The file's bytes.
    function readbytes(fileName) {
        const file = new BinaryFile(fileName, BinaryFile.ReadOnly);
        const bytes = new Uint8Array(file.readAll());
        file.close();
        return bytes;
    }

    // Text of one character per byte (each below 256) written as those bytes, safely.
    function writebytes(fileName, text) {
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        const file = new BinaryFile(fileName, BinaryFile.WriteOnly);
        file.write(bytes.buffer);
        file.commit();
    }

    // A tileset name as read (one character per byte) as the text shown: UTF-8 where its bytes
    // are UTF-8, else one character per byte, remembered so that it is saved as it was.
    function shownname(bytes) {
        try {
            return decodeURIComponent(escape(bytes));
        } catch (e) {
            bytenames[bytes] = true;
            return bytes;
        }
    }

    // A tileset name as shown, as the bytes to save (one character per byte).
    function savedname(text) {
        return bytenames[text] === true ? text : unescape(encodeURIComponent(text));
    }

    // ------------------------------------------------------------ paths and sheets

    // The folder of a path, without its last part.
    function folderof(path) {
        const cut = path.lastIndexOf("/");
        return cut < 0 ? "." : path.substring(0, cut);
    }

    // The data folder of a map file: the folder that holds the MAPS folder it lies in (maps may lie
    // in folders below MAPS); for a map outside any MAPS folder, the folder above the map's own.
    function datafolder(fileName) {
        const parts = fileName.split("/");
        for (let i = parts.length - 2; i > 0; --i)
            if (parts[i] === "MAPS") return parts.slice(0, i).join("/") || "/";
        return folderof(folderof(fileName));
    }

    // The path of a tileset's sheet: "" for the base sheet, "c" collision, "m" overlay. A "\" in the
    // name separates folders below GRA, as in the game.
    function sheetpath(data, name, suffix) {
        return data + "/GRA/" + name.replace(/\\/g, "/") + suffix + ".bmp";
    }

    // The part of a path below the data folder, for messages.
    function shortpath(data, path) {
        return path.indexOf(data + "/") === 0 ? "KARVELT" + path.substring(data.length) : path;
    }

    // Why the game cannot load the sheet at path (an uncompressed or RLE8 8-bit Windows bitmap),
    // or "" when it can.
    function sheetfault(path) {
        if (!File.exists(path)) return "is missing";
        let h;
        try {
            h = readbytes(path);
        } catch (e) {
            return "cannot be read";
        }
        const le32 = (i) => (h[i] | h[i + 1] << 8 | h[i + 2] << 16 | h[i + 3] << 24) >>> 0;
        if (h.length < 54 || h[0] !== 66 || h[1] !== 77 || le32(14) !== 40) return "is no Windows bitmap the game reads";
        if ((h[28] | h[29] << 8) !== 8) return "is not an 8-bit (256-colour) bitmap";
        if (le32(30) > 1) return "is compressed in a way the game does not read";
        return "";
    }

    // The sheet at path as an image, or null when the game cannot load it (the reason in faults).
    function loadsheet(data, path, faults) {
        const fault = sheetfault(path);
        const image = fault === "" ? new Image(path) : null;
        if (fault !== "" || image.width === 0) {
            faults.push(shortpath(data, path) + " " + (fault || "cannot be read"));
            return null;
        }
        if (image.width < SHEETCOLUMNS * TILEPIXELS || image.height < SHEETROWS * TILEPIXELS)
            faults.push(shortpath(data, path) + " is smaller than 300x180: its missing tiles are blank");
        return image;
    }

    // A tileset of the sheet's 240 tiles, shown in the palette the game shows them with; empty
    // when there is no sheet. Colour 0 is see-through where `clear` asks for it.
    function sheettileset(name, image, path, palette, clear) {
        const tileset = new Tileset(name);
        tileset.setTileSize(TILEPIXELS, TILEPIXELS);
        if (!image) return tileset;
        const part = image.copy(0, 0, SHEETCOLUMNS * TILEPIXELS, SHEETROWS * TILEPIXELS);
        if (palette && palette.colorTable().length >= part.colorTable().length) part.setColorTable(palette.colorTable());
        if (clear) {
            const colours = part.colorTable();
            colours[0] = 0;
            part.setColorTable(colours);
        }
        tileset.loadFromImage(part, path);
        return tileset;
    }

    // ------------------------------------------------------------ reading

    // The tile showing number n, or null when the tileset has none for it.
    function tilefor(tileset, n) {
        if (!Number.isInteger(n) || n < 0 || n >= SHEETCOLUMNS * SHEETROWS || tileset.tileCount === 0) return null;
        return tileset.tile(n);
    }

    // Paints every cell with a tile into the layer; gives the cells left empty.
    function paintcells(layer, tileset, cells) {
        const edit = layer.edit();
        const unshown = [];
        for (let x = 0; x < MAPCELLS; ++x)
            for (let y = 0; y < MAPCELLS; ++y) {
                const n = cells[cellindex(x, y)];
                const tile = tilefor(tileset, n);
                if (tile) edit.setTile(x, y, tile);
                else unshown.push(x + "," + y + "=" + n);
            }
        edit.apply();
        return unshown;
    }

    // Says something about a map read or saved, in Tiled's console and on the command line.
    function say(text) {
        tiled.warn("Vokulo map: " + text);
        console.warn("Vokulo map: " + text);
    }

    // Reads a map file into a Tiled map.
    function readmap(fileName) {
        const file = parsemap(readbytes(fileName));
        const name = shownname(file.tileset);
        const data = datafolder(fileName);
        const faults = [];
        const base = loadsheet(data, sheetpath(data, name, ""), faults);
        const collision = loadsheet(data, sheetpath(data, name, "c"), faults);
        const overlay = loadsheet(data, sheetpath(data, name, "m"), faults);
        // The game shows every sheet in the palette of the last one it loaded.
        const palette = overlay || collision || base;

        const map = new TileMap();
        map.setSize(MAPCELLS, MAPCELLS);
        map.setTileSize(TILEPIXELS, TILEPIXELS);
        map.orientation = TileMap.Orthogonal;
        map.setProperty(TILESETPROPERTY, name);

        const tiles = sheettileset(name, base, sheetpath(data, name, ""), palette, false);
        // The collision pictures: where the collision sheet is missing the game cuts them from
        // the base sheet, which is still on its page.
        const walls = sheettileset(name + "c", collision || base, sheetpath(data, name, collision ? "c" : ""), palette, true);
        map.addTileset(tiles);
        map.addTileset(walls);

        const ground = new TileLayer(GROUNDLAYER);
        ground.width = MAPCELLS;
        ground.height = MAPCELLS;
        const unshown = paintcells(ground, tiles, file.cells);
        map.addLayer(ground);

        const view = new TileLayer(COLLISIONLAYER);
        view.width = MAPCELLS;
        view.height = MAPCELLS;
        paintcells(view, walls, file.cells);
        view.visible = false;
        view.opacity = 0.6;
        map.addLayer(view);

        if (unshown.length > 0) map.setProperty(UNSHOWNPROPERTY, unshown.join(" "));
        for (const fault of faults) say(fault);
        if (!base) say("the tileset \"" + name + "\" has no tiles to show; every cell is kept in \"" + UNSHOWNPROPERTY + "\"");
        if (!file.hasgrid) say(shortpath(data, fileName) + " holds no MAP section: its cells are read as 0");
        return map;
    }

    // ------------------------------------------------------------ writing

    // Every layer that is no group, those inside groups too.
    function leaflayers(layers) {
        let out = [];
        for (const layer of layers) out = out.concat(layer.isGroupLayer ? leaflayers(layer.layers) : [layer]);
        return out;
    }

    // The layer whose tiles are the map's cells: the tile layer "ground", or the one tile layer
    // besides the collision view. Throws when there is no such layer.
    function groundlayer(map) {
        const layers = leaflayers(map.layers).filter((layer) => layer.isTileLayer && layer.name !== COLLISIONLAYER);
        const named = layers.filter((layer) => layer.name === GROUNDLAYER);
        if (named.length > 0) return named[0];
        if (layers.length === 1) return layers[0];
        if (layers.length === 0) throw new Error("the map has no tile layer to save as its cells");
        throw new Error("the map has several tile layers and none is named \"" + GROUNDLAYER + "\": name the one to save so");
    }

    // The number of the tile on its sheet: 20 x row + column of its square in the top-left 300x180
    // pixels. Throws when the tile is not such a square.
    function tilenumber(tile, x, y) {
        const ts = tile.tileset;
        const where = "cell (" + x + ", " + y + ") holds a tile of \"" + ts.name + "\", ";
        if (ts.tileWidth !== TILEPIXELS || ts.tileHeight !== TILEPIXELS || !ts.image)
            throw new Error(where + "which is no sheet of 15x15 tiles");
        if (ts.margin !== 0 || ts.tileSpacing !== 0) throw new Error(where + "which has a margin or spacing; a sheet has none");
        const columns = Math.floor(ts.imageWidth / TILEPIXELS);
        const column = tile.id % columns, row = Math.floor(tile.id / columns);
        if (column >= SHEETCOLUMNS || row >= SHEETROWS)
            throw new Error(where + "tile " + tile.id + ", which lies outside the 300x180 pixels whose tiles the game takes");
        return SHEETCOLUMNS * row + column;
    }

    // The cells kept in the property "unshown cells": "x,y=n" entries between blanks.
    function unshowncells(map) {
        const kept = {};
        const text = map.property(UNSHOWNPROPERTY);
        if (text === undefined || text === null) return kept;
        for (const entry of String(text).split(/\s+/)) {
            if (entry === "") continue;
            const m = /^(\d+),(\d+)=([+-]?\d+)$/.exec(entry);
            if (!m || Number(m[1]) >= MAPCELLS || Number(m[2]) >= MAPCELLS)
                throw new Error("\"" + UNSHOWNPROPERTY + "\" holds \"" + entry + "\", which is no x,y=number of a cell 0..50");
            kept[cellindex(Number(m[1]), Number(m[2]))] = Math.min(Math.max(Number(m[3]), -2147483648), 2147483647);
        }
        return kept;
    }

    // The tileset's name: the map's property "tileset", or for a map made without it the base
    // name of the sheet that its ground tiles come from. Throws when there is neither.
    function tilesetname(map, sheets) {
        const named = map.property(TILESETPROPERTY);
        if (named !== undefined && named !== null) return String(named);
        const images = Object.keys(sheets);
        if (images.length === 1) return images[0].replace(/^.*\//, "").replace(/\.bmp$/i, "");
        throw new Error("the map names no tileset: give it the string property \"" + TILESETPROPERTY + "\"");
    }

    // The map's cells: each cell's tile number, else its kept unshown number, else 0. Notes the
    // sheets the tiles come from. Throws at a cell the game cannot show as painted.
    function mapcells(map, layer, sheets) {
        const kept = unshowncells(map);
        const cells = new Array(MAPCELLS * MAPCELLS).fill(0);
        for (let x = 0; x < MAPCELLS; ++x)
            for (let y = 0; y < MAPCELLS; ++y) {
                const i = cellindex(x, y);
                const cell = x < layer.width && y < layer.height ? layer.cellAt(x, y) : null;
                if (!cell || cell.empty || cell.tileId < 0) {
                    if (kept[i] !== undefined) cells[i] = kept[i];
                    continue;
                }
                if (cell.flippedHorizontally || cell.flippedVertically || cell.flippedAntiDiagonally)
                    throw new Error("cell (" + x + ", " + y + ") is flipped or turned; the game draws tiles as they are on the sheet");
                const tile = layer.tileAt(x, y);
                sheets[tile.tileset.image] = true;
                cells[i] = tilenumber(tile, x, y);
            }
        return cells;
    }

    // Throws unless the map is one the file can hold: orthogonal, finite, at most 51x51 cells.
    function checkshape(map) {
        if (map.infinite) throw new Error("the map is infinite; a Vokulo map has 51x51 cells (Map Properties: untick Infinite)");
        if (map.orientation !== TileMap.Orthogonal) throw new Error("the map is not orthogonal; a Vokulo map is");
        if (map.width > MAPCELLS || map.height > MAPCELLS)
            throw new Error("the map is " + map.width + "x" + map.height + " cells; a Vokulo map has at most 51x51 (columns and rows 0 to 50)");
    }

    // Whether the layer holds anything: tiles, objects or an image.
    function holdsanything(layer) {
        if (layer.isTileLayer) return layer.region().rects.length > 0;
        if (layer.isObjectLayer) return layer.objects.length > 0;
        if (layer.isImageLayer) return String(layer.imageSource) !== "";
        return false;
    }

    // Says which layers a save leaves out, when they hold anything.
    function sayleftout(map, ground) {
        for (const layer of leaflayers(map.layers))
            if (layer.id !== ground.id && layer.name !== COLLISIONLAYER && holdsanything(layer))
                say("the layer \"" + layer.name + "\" is not saved: a map file holds the ground alone");
    }

    // Writes a Tiled map as a map file; gives the reason when it cannot.
    function writemap(map, fileName) {
        try {
            checkshape(map);
            const ground = groundlayer(map);
            const sheets = {};
            const cells = mapcells(map, ground, sheets);
            const name = tilesetname(map, sheets);
            sayleftout(map, ground);
            writebytes(fileName, maptext(savedname(name), cells));
            return undefined;
        } catch (e) {
            const text = e && e.message ? e.message : String(e);
            console.error("Vokulo map: " + text);
            return text;
        }
    }

    // ------------------------------------------------------------ in Tiled's window

    // Tiled drops the lock of layers read by a script, so the collision view is locked when it
    // becomes the current layer (locking it at once would mark every map changed on opening).
    function lockview(map) {
        const layer = map.currentLayer;
        if (layer && layer.name === COLLISIONLAYER && !layer.locked) layer.locked = true;
    }

    // Paints the collision view's cells of the region anew from the ground's, with the collision
    // tiles of the tileset the map was opened with. The change joins the painting's own undo step.
    function followground(view, walls, region, ground) {
        const edit = view.edit();
        edit.mergeable = true;
        for (const r of region.rects)
            for (let x = r.x; x < r.x + r.width; ++x)
                for (let y = r.y; y < r.y + r.height; ++y) {
                    const tile = ground.tileAt(x, y);
                    let n = -1;
                    try {
                        if (tile) n = tilenumber(tile, x, y);
                    } catch (e) {
                        n = -1;   // a tile the game has no number for shows no collision
                    }
                    edit.setTile(x, y, tilefor(walls, n));
                }
        edit.apply();
    }

    // Keeps the collision view of a map opened in the game's format locked and following the ground.
    function watchmap(map) {
        const view = leaflayers(map.layers).filter((layer) => layer.isTileLayer && layer.name === COLLISIONLAYER)[0];
        const walls = map.tilesets.filter((ts) => ts.name === String(map.property(TILESETPROPERTY)) + "c")[0];
        if (!view) return;
        map.currentLayerChanged.connect(() => lockview(map));
        lockview(map);
        if (!walls) return;
        map.regionEdited.connect((region, layer) => {
            if (layer.isTileLayer && layer.name === GROUNDLAYER) followground(view, walls, region, layer);
        });
    }

    tiled.assetOpened.connect((asset) => {
        if (asset.isTileMap) watchmap(asset);
    });

    tiled.registerMapFormat("vokulo", {
        name: "Vokulo map (*.map)",
        extension: "map",
        read: readmap,
        write: writemap,
    });
})();
