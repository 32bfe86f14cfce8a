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

// ---------------------------------------------------------------- composition by spans
// Where the world can show through the console picture: a span per screen row, and the header of
// the picture it was worked out for; the same spans parted into the rows where the picture is
// see-through all along its span (`open`) and the others (`covered`), each empty on the other's
// rows; and the count of picture writes when it was worked out.
struct consolelook {
    bool looked = false;
    int width = 0, height = 0;
    rowspans spans, open, covered;
    unsigned long long pictures = 0;
};
extern consolelook consolespans;          // worked out again when the picture changes
// The last frame composed by spans on a page and what it was drawn from besides the pictures:
// while none of it has changed and the page is as it was marked then, it still holds the frame.
struct composedframe {
    pagemark page;
    int32_t camx = 0, camy = 0;
    std::vector<listeddraw> characters;   // the characters' copies, in the order they were made
};
struct framekeeping {
    std::array<composedframe, NUMPAGES> pages;   // the last frame on each page
    std::vector<listeddraw> listed;              // the characters' copies of the frame to come
    // Whether a frame that would come out as the last one on its page is left standing (on at
    // start; tests turn it off to check that the frames are the same either way).
    bool keep = true;
    long long stood = 0;                         // frames left standing so far
};
extern framekeeping keptframes;
// The frame of updatescreen after its camera clamp, drawn only where each layer can be seen;
// false when it cannot be drawn that way (the screen is not open).
bool composebyspans();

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
