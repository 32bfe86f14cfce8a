// Battle graphics: arena scenery, streaks, flash, and the console panel.
#include "battle.h"
#include "battleutil.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"

namespace vk {

constexpr int ARENAX1 = 90;              // arena rectangle on the screen
constexpr int ARENAY1 = 60;
constexpr int ARENAX2 = 150;
constexpr int ARENAY2 = 105;
constexpr int STREAKBASE = 48;           // streak colours 48..53
constexpr int STREAKCOLOURS = 6;
constexpr int FLASHCOLOUR = 1;

// The scenery rows: tile number and top y, bottom row first as they are drawn.
constexpr int SCENERYROWS[3][2] = {{200, 90}, {201, 75}, {202, 60}};

// A streak colour: one random draw.
static int streakcolour() {
    return STREAKBASE + battlerandom(STREAKCOLOURS);
}

// Draws the twelve scenery tiles, shifted down by `offset` pixels.
void battlegra(int offset) {
    currentroutine = "battlegra";
    for (const auto &row : SCENERYROWS)
        for (int x = 135; x >= ARENAX1; x -= 15) puttile(row[0], x, row[1] + offset);
}

// Vertical stripes of random colours over the arena.
void streak(int) {
    currentroutine = "streak";
    for (int k = 0; k < 60; ++k) drawline(ARENAX1 + k, ARENAY1, ARENAX1 + k, ARENAY2, streakcolour());
}

// Mode 0: horizontal stripes of random colours; mode 1: the flash of a critical; else nothing.
void streak2(int mode) {
    currentroutine = "streak2";
    if (mode == 0)
        for (int k = 0; k < 45; ++k) drawline(ARENAX1, ARENAY1 + k, ARENAX2, ARENAY1 + k, streakcolour());
    else if (mode == 1)
        fillbox(ARENAX1, ARENAY1, ARENAX2, ARENAY2, FLASHCOLOUR);
}

// "Name" + hit points + "/" + maximum; a fighter index outside the table shows no name and 0.
static std::string fighterline(int32_t index, int32_t hp) {
    std::string name;
    int32_t maxhp = 0;
    if (validchar(index)) {
        name = battletrimmed(getname(chars[index]));
        maxhp = chars[index].maxhp;
    }
    return name + std::to_string(hp) + "/" + std::to_string(maxhp);
}

// Weapon and shield pictures; numbers without a picture slot (a cleared record's -1, or past
// the table) show nothing, and a negative shield number means no shield.
static void equippictures(int32_t weapon, int32_t shield, int y) {
    if (inslot(weapon, SPRITESLOTS)) putweap(weapon, 180, y);
    if (inslot(shield, SPRITESLOTS)) putshield(shield, 195, y);
}

// The battle layout: arena frame, both fighters' lines, pictures and last results.
static void drawhood() {
    drawbox(ARENAX1 - 1, ARENAY1, ARENAX2, ARENAY2, 1);
    drawtext(30, 24, fighterline(fighter1, hp1), 7);
    equippictures(weap1, shield1, 24);
    drawtext(30, 32, battletrimmed(weapons[0].name), 1);
    drawtext(30, 40, shieldname1, 1);
    drawtext(30, 48, actiontext1, 1);
    drawtext(30, 112, actiontext2, 1);
    drawtext(30, 120, fighterline(fighter2, hp2), 4);
    equippictures(weap2, shield2, 120);
    drawtext(30, 128, battletrimmed(weapons[1].name), 1);
    drawtext(30, 136, shieldname2, 1);
}

// Draws the console panel: "ALL" the bitmap only, "HOOD" the battle layout; any case.
void drawconsole(const std::string &layout) {
    currentroutine = "drawconsole";
    std::string which = uppercase(layout);
    if (which != "ALL" && which != "HOOD") return;
    transblit(SCREEN, 0, 0, consolepic);
    if (which == "HOOD") drawhood();
}

}  // namespace vk
