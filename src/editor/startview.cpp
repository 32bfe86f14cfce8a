// The view the editor opens with: on the map's painted area rather than its top-left corner.
#include <algorithm>
#include <map>

#include "editlocal.h"

namespace vk {

// Start values: resetedittools.
bool viewplaced;

// The tile most cells of the drawn map (columns and rows 0..49) hold; the lower number on a tie.
static int32_t commontile() {
    std::map<int32_t, int> counts;
    for (int x = 0; x < MAPTILES; ++x)
        for (int y = 0; y < MAPTILES; ++y) ++counts[mapgrid[x][y]];
    int32_t best = 0;
    int most = -1;
    for (const auto &[tile, n] : counts)
        if (n > most) {
            best = tile;
            most = n;
        }
    return best;
}

// The view's corner goes to the first column and the first row of the drawn map that hold a tile
// other than the common one (the ground the map was cleared to); a map of one tile keeps (0, 0).
// Only the first open of a run places the view: an editor opened again keeps the view it had.
void placeview() {
    if (viewplaced) return;
    viewplaced = true;
    int32_t ground = commontile();
    int firstcol = -1, firstrow = -1;
    for (int x = 0; x < MAPTILES; ++x)
        for (int y = 0; y < MAPTILES; ++y) {
            if (mapgrid[x][y] == ground) continue;
            if (firstcol < 0) firstcol = x;
            if (firstrow < 0 || y < firstrow) firstrow = y;
        }
    if (firstcol < 0) return;
    viewx = std::clamp(TILESIZE * firstcol, 0, CAMXMAX);
    viewy = std::clamp(TILESIZE * firstrow, 0, CAMYMAX);
}

}  // namespace vk
