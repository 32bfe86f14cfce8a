// World: the map store and file, tileset and layers, camera and frame, collision and exits.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx.h"
#include "image.h"

namespace vk {

constexpr int MAPCELLS = 51;             // columns and rows stored (0..50)
constexpr int MAPTILES = 50;             // columns and rows shown (0..49)
constexpr int TILESIZE = 15;             // tile edge in pixels
constexpr int LAYERSIZE = 750;           // layer image edge in pixels
constexpr int SHEETTILES = 240;          // tiles a tileset provides (0..239)
constexpr int NUMCHARS = 11;             // character table entries, used by charorder

// ---------------------------------------------------------------- map store
extern std::array<std::array<int32_t, MAPCELLS>, MAPCELLS> mapgrid;   // [x][y] tile numbers
extern std::string tileset;              // current tileset name
extern std::string mapname;              // current map name
// The cells "SETTILE" changed since the map was loaded (their tiles are in mapgrid): a saved game
// keeps them, a map loaded again comes from its file.
extern std::array<std::array<bool, MAPCELLS>, MAPCELLS> changedcells;

// ---------------------------------------------------------------- tiles and layers
extern spritetable tilepics;             // base pictures of the tileset
extern spritetable hitpics;              // collision pictures
extern spritetable maskpics;             // overlay pictures
extern layerimage lowerlayer;            // ground layer
extern layerimage hitlayer;              // collision layer
extern layerimage masklayer;             // overlay layer, shifted up one row of cells

// ---------------------------------------------------------------- camera and frame
extern int32_t camx;                     // camera, world pixels
extern int32_t camy;
extern std::array<int32_t, NUMCHARS> charorder;   // drawing order, -1 first

// ---------------------------------------------------------------- action spot
extern int32_t actionx;                  // layer pixel after a probe, map cell after mapcood
extern int32_t actiony;

// ---------------------------------------------------------------- map store routines
bool validmapname(const std::string &name);   // false for names that would leave the map folder
std::string mapfilepath(const std::string &name);   // the data path of the map file of that name
bool loadmap(const std::string &name);        // false when refused or unreadable (nothing changed)
bool savemap(const std::string &name);        // false when the file could not be written safely
void cleanmap();                              // fills the grid for a new map

// ---------------------------------------------------------------- tiles and layers
void loadtileset(const std::string &name);   // cuts the three sheets into the tile tables
void updatemapimages();                      // renders mapgrid into the three layers
void rendercell(int x, int y);               // renders one cell of mapgrid into them

// ---------------------------------------------------------------- camera and frame
void setcamera(int i);                   // character i at screen (105, 75)
void limitcamera();                      // the editor's camera clamp
void updatescreen();                     // composes a world frame on the work page
void orderchars();                       // fills charorder
void drawchars();                        // the characters in charorder, as a frame draws them

// ---------------------------------------------------------------- collision, exits, map change
int checkhit(int i, int direction);      // colour ahead of character i's feet; 1 at the map edge
void checkaction(int i, int direction);  // action spot ahead of character i, as a cell
void mapcood(int px, int py);            // layer pixel to map cell, into actionx/actiony
void checkcoord(int cx, int cy);         // condition 0 when (cx, cy) is the action spot
bool changemap(const std::string &name, int cx, int cy, int direction);   // false: not gone (map unreadable)

// ---------------------------------------------------------------- map pictures (a tool for authors)
bool validmaplayer(const std::string &layer);   // "ground", "overlay", "collision" or "all"
// Loads what start-up loads and the map, and writes the layer (or ground and overlay, "all") as a
// 750x750 PNG; false with the reason in error.
bool writemappicture(const std::string &name, const std::string &file, const std::string &layer, std::string &error);

void resetworld();                       // map store, tables, layers, camera, action spot

}  // namespace vk
