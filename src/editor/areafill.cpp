// Area fill (Ctrl+F): the cursor's cell and every cell joined to it edge to edge by the same tile.
#include <array>

#include "editlocal.h"

namespace vk {

constexpr int NEIGHBOURS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};   // the four cells sharing an edge

void areafill() {
    int cx = editx / TILESIZE, cy = edity / TILESIZE;
    if (!inslot(cx, MAPCELLS) || !inslot(cy, MAPCELLS)) return;
    int32_t from = mapgrid[cx][cy], to = edittile;
    if (from == to) return;
    // Cells are painted as they are found, so each is put on the stack once: 2601 places suffice.
    std::array<uint16_t, MAPCELLS * MAPCELLS> stack;
    int n = 0;
    mapgrid[cx][cy] = to;
    stack[n++] = static_cast<uint16_t>(cx * MAPCELLS + cy);
    while (n > 0) {
        int cell = stack[--n], x = cell / MAPCELLS, y = cell % MAPCELLS;
        for (const auto &s : NEIGHBOURS) {
            int nx = x + s[0], ny = y + s[1];
            if (!inslot(nx, MAPCELLS) || !inslot(ny, MAPCELLS) || mapgrid[nx][ny] != from) continue;
            mapgrid[nx][ny] = to;
            stack[n++] = static_cast<uint16_t>(nx * MAPCELLS + ny);
        }
    }
}

}  // namespace vk
