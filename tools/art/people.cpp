// The character sheet char0.bmp: four sprite sets of walking and battle poses from role grids.
#include <algorithm>

#include "art.h"

namespace art {

namespace {

// Where a pose comes from: a grid, and whether it is mirrored to face the other way.
struct posesource {
    const char *grid;
    bool mirror;
};

// The twelve frames of the four direction columns (frames 7..11 stay blank).
const posesource poses[4][7] = {
    {{"up0", false}, {"up1", false}, {"up1", true}, {"ready", false}, {"charge", false}, {"stand", false}, {"hurt", false}},
    {{"down0", false}, {"down1", false}, {"down1", true}, {"attack1", false}, {"attack2", false}, {"attack3", false}, {"fallen", false}},
    {{"left0", false}, {"left1", false}, {"left2", false}, {"ready", true}, {"charge", true}, {"stand", true}, {"hurt", true}},
    {{"left0", true}, {"left1", true}, {"left2", true}, {"attack1", true}, {"attack2", true}, {"attack3", true}, {"fallen", true}},
};

// The first and last columns of a row that are not '.', or -1 when the row is empty.
std::pair<int, int> rowextent(const std::string &row) {
    size_t a = row.find_first_not_of('.'), b = row.find_last_not_of('.');
    return a == std::string::npos ? std::make_pair(-1, -1) : std::make_pair(int(a), int(b));
}

// Shades the hair: the last hair pixel of every row with at least three, as lit from the left.
void shadehair(grid &g) {
    for (std::string &row : g.rows) {
        size_t last = row.find_last_of('h');
        if (last != std::string::npos && std::count(row.begin(), row.end(), 'h') >= 3) row[last] = 'H';
    }
}

// A straw hat: the top of the hair becomes straw and a brim sticks out a pixel at each side.
void addhat(grid &g) {
    int top = -1;
    for (int y = 0; y < g.h() && top < 0; y++)
        if (g.rows[y].find('h') != std::string::npos) top = y;
    if (top < 0 || top + 2 >= g.h()) return;
    for (int y = top - 1; y <= top + 1; y++)
        for (char &ch : g.rows[y]) if (ch == 'h' || ch == 'H') ch = y == top + 1 ? 'Y' : 'y';
    auto [a, b] = rowextent(g.rows[top + 2]);
    if (a < 0) return;
    for (int x = std::max(0, a - 1); x <= std::min(g.w() - 1, b + 1); x++) g.rows[top + 2][x] = 'y';
    if (a - 1 >= 0) g.rows[top + 2][a - 1] = 'o';
    if (b + 1 < g.w()) g.rows[top + 2][b + 1] = 'o';
}

// A bun of hair on top of the head, centred over the topmost row of hair.
void addbun(grid &g) {
    int top = -1;
    for (int y = 0; y < g.h() && top < 0; y++)
        if (g.rows[y].find('h') != std::string::npos) top = y;
    if (top < 2) return;
    auto [a, b] = rowextent(g.rows[top]);
    int mid = (a + b) / 2;
    for (int x = mid - 1; x <= mid + 1; x++) {
        g.rows[top - 1][x] = x == mid + 1 ? 'H' : 'h';
        g.rows[top - 2][x] = 'o';
    }
    g.rows[top - 1][mid - 2] = 'o';
    g.rows[top - 1][mid + 2] = 'o';
}

// A bandit's cloth over mouth and chin: the skin of the row below the eyes becomes mask.
void addmask(grid &g) {
    int below = -1;
    for (int y = 0; y + 1 < g.h(); y++)
        if (g.rows[y].find('e') != std::string::npos) below = y + 1;
    if (below < 0) return;
    for (char &ch : g.rows[below]) if (ch == 's' || ch == 'S') ch = 'm';
}

// One sprite of a set: the pose's grid with the set's extras, in the set's colours.
canvas posesprite(const artfile &f, const std::string &set, const posesource &p) {
    grid g = findgrid(f, p.grid);
    auto settings = f.settings.count(set) ? f.settings.at(set) : std::map<std::string, std::string>{};
    bool lying = std::string(p.grid) == "fallen";
    shadehair(g);
    if (settings.count("hat") && !lying) addhat(g);
    if (settings.count("mask")) addmask(g);
    if (settings.count("bun") && !lying) addbun(g);
    legend l = f.legends.at(set);
    l['y'] = col("gold", 12);
    l['Y'] = col("gold", 8);
    l['m'] = col("grey", 3);
    canvas c = render(g, l);
    return p.mirror ? mirrored(c) : c;
}

}  // namespace

// One sprite of a set in a pose, for pictures that show the characters (the title).
canvas charactersprite(int set, const std::string &pose, bool mirror) {
    artfile f = loadart(srcdir + "/people.txt");
    return posesprite(f, std::to_string(set), {pose.c_str(), mirror});
}

// Builds char0.bmp: set s in columns 4s..4s+3, one column per direction, frames down the rows.
void makecharacters() {
    artfile f = loadart(srcdir + "/people.txt");
    canvas sheet(256, 192);
    for (int set = 0; set < 4; set++) {
        std::string name = std::to_string(set);
        if (!f.legends.count(name)) fail("people.txt lacks set " + name);
        for (int dir = 0; dir < 4; dir++)
            for (int frame = 0; frame < 7; frame++)
                putcell(sheet, 4 * set + dir, frame, posesprite(f, name, poses[dir][frame]));
    }
    writebmp("KARVELT/GRA/char0.bmp", sheet);
}

}  // namespace art
