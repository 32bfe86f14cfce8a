// Ground textures and shaded shapes shared by the tileset builders.
#pragma once
#include "art.h"

namespace art {

void drawgrass(canvas &t, int seed);
void drawwater(canvas &t, int seed);
void drawdirt(canvas &t, int seed);
void drawsand(canvas &t, int seed);
void drawblocks(canvas &t, int first, int seed);
void drawplanks(canvas &t, bool across, int light, int seed);
void drawleafball(canvas &t, int cx, int cy, int r, int seed);
void drawboulder(canvas &t, int cx, int cy, int rx, int ry, int seed);
void drawshadow(canvas &t, int cx, int cy, int rx, int ry);

}  // namespace art
