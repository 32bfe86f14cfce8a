// Battle flow: the fight, its menus, the opening and closing animations.
#include <algorithm>
#include <cmath>

#include "battle.h"
#include "battleutil.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "sound.h"

namespace vk {

constexpr int BACKGROUND = 255;          // colour that clears a battle frame
constexpr int FIGHTERY = 75;             // both fighters stand on this row
constexpr int HOME1 = 135, HOME2 = 90;   // home places of fighter 1 and fighter 2
constexpr int MEET1 = 120, MEET2 = 105;  // exchange places

// Sprite cells (direction, frame) of the battle poses.
struct pose {
    int dir, frame;
};
constexpr pose STANCE1{2, 0}, STANCE2{3, 0};
constexpr pose READY1{0, 3}, READY2{2, 3};
constexpr pose CHARGE1{0, 4}, CHARGE2{2, 4};
constexpr pose STAND1{0, 5}, STAND2{2, 5};
constexpr pose HURT1{0, 6}, HURT2{2, 6};
constexpr pose DOWN1{1, 6}, DOWN2{3, 6};

// Draws fighter 1 in a pose at (x, FIGHTERY).
static void putfighter1(pose p, int x) {
    putchar(sprite1, x, FIGHTERY, p.dir, p.frame);
}

// Draws fighter 2 in a pose at (x, FIGHTERY).
static void putfighter2(pose p, int x) {
    putchar(sprite2, x, FIGHTERY, p.dir, p.frame);
}

// Starts a battle frame: the whole screen in the background colour.
static void beginframe() {
    fillbox(0, 0, SCREENW - 1, SCREENH - 1, BACKGROUND);
}

// Ends a battle frame: the console panel, one delay step, the page shown.
static void endframe() {
    drawconsole("hood");
    delayit();
    pageflip();
}

// A wait of n delay steps, drawing nothing.
static void waitsteps(int n) {
    for (int i = 0; i < n; ++i) delayit();
}

// Cuts off the scenery that has slid below the arena.
static void cutbelowarena() {
    fillbox(0, 105, SCREENW - 1, SCREENH - 1, BACKGROUND);
}

// ---------------------------------------------------------------- menu

// Draws the menu frame with the rows and the highlight; the cursor is kept on a row first.
static void drawmenu(const std::string &r0, const std::string &r1, const std::string &r2, int lastrow) {
    cursor = std::clamp(cursor, 0, lastrow);
    textline1 = r0;
    textline2 = r1;
    textline3 = r2;
    beginframe();
    battlegra(0);
    putfighter1(STANCE1, HOME1);
    putfighter2(STANCE2, HOME2);
    drawconsole("hood");
    showchoices();
    delayit();
    pageflip();
}

// Waits until the key is let go.
static void waitrelease(int scancode) {
    while (keydown(scancode) != 0) waitinput();
}

// Polls until Up, Down or Space is pressed and released; returns the cursor step (0 for Space).
// A key held since the menu opened counts only once it has been let go. The cursor stands on a
// row 0..lastrow; the sound of a move is heard only where the row changes.
static int pollmenu(boxkeys &opened, int lastrow) {
    for (;;) {
        selected = 0;
        if (boxkeydown(opened, KEY_UP) != 0) {
            if (cursor > 0) playenginesound(enginesound::cursor);
            --cursor;
            keylatch = 1;
            waitrelease(KEY_UP);
            return -1;
        }
        if (boxkeydown(opened, KEY_DOWN) != 0) {
            if (cursor < lastrow) playenginesound(enginesound::cursor);
            ++cursor;
            keylatch = 1;
            waitrelease(KEY_DOWN);
            return 1;
        }
        if (boxkeydown(opened, KEY_SPACE) != 0) {
            selected = 1;
            keylatch = 1;
            playenginesound(enginesound::choose);
            waitrelease(KEY_SPACE);
            return 0;
        }
        waitinput();
    }
}

// A three-row menu over the battle scene; the chosen row is left in `cursor`.
void menu(const std::string &r0, const std::string &r1, const std::string &r2) {
    currentroutine = "menu";
    int lastrow = r2.empty() ? 1 : 2;
    drawmenu(r0, r1, r2, lastrow);
    boxkeys opened = openboxkeys();
    while (pollmenu(opened, lastrow) != 0) drawmenu(r0, r1, r2, lastrow);
    selected = 0;
    cleartext();
}

// ---------------------------------------------------------------- opening and closing

// A battle frame with the scenery in place and both fighters at home in the given poses.
static void homeframe(pose p1, pose p2) {
    beginframe();
    battlegra(0);
    putfighter1(p1, HOME1);
    putfighter2(p2, HOME2);
    endframe();
}

// The scenery slides down out of the arena while the fighters gather for the charge.
static void slideaway() {
    for (int i = 0; i <= 40; i += 10) {
        beginframe();
        streak(0);
        battlegra(i);
        putfighter1(CHARGE1, HOME1);
        putfighter2(CHARGE2, HOME2);
        cutbelowarena();
        endframe();
    }
}

// The fighters charge from home to their exchange places, a fifth of a pixel per frame.
static void charge() {
    for (int i = 0; i <= 75; ++i) {
        int step = static_cast<int>(std::nearbyint(i / 5.0));
        beginframe();
        streak(0);
        putfighter1(CHARGE1, HOME1 - step);
        putfighter2(CHARGE2, HOME2 + step);
        endframe();
    }
}

// The opening of a turn: the fighters get ready, the scenery slides away, they charge.
void startbattle() {
    currentroutine = "startbattle";
    homeframe(STANCE1, STANCE2);
    waitsteps(21);
    for (int i = 0; i < 21; ++i) homeframe(READY1, READY2);
    slideaway();
    charge();
}

// Draws both fighters walking home: standing at x1 / x2, or hurt where the exchange left them.
static void putwalkinghome(int x1, int x2) {
    if (hp1 < 1) putfighter1(HURT1, MEET1 + battleshift);
    else putfighter1(STAND1, x1);
    if (hp2 >= 1) putfighter2(STAND2, x2);
    else putfighter2(HURT2, MEET2 + battleshift);
}

// The fighters walk back a fifth of a pixel per step until both are home (x1 135, x2 90);
// a fighter that is down stays where it fell. Leaves the final places in x1 and x2.
static void walkhome(int &x1, int &x2) {
    x1 = 0;
    x2 = 0;
    for (int s = 1; x1 != HOME1 || x2 != HOME2; ++s) {
        x1 = std::min(HOME1, MEET1 + battleshift + s / 5);
        x2 = std::max(HOME2, MEET2 + battleshift - s / 5);
        beginframe();
        streak(0);
        putwalkinghome(x1, x2);
        endframe();
    }
}

// The scenery slides back up into the arena.
static void slideback(int x1, int x2) {
    for (int i = 45; i >= 5; i -= 10) {
        beginframe();
        streak(0);
        battlegra(i);
        putwalkinghome(x1, x2);
        cutbelowarena();
        endframe();
    }
}

// A battle frame with the scenery in place: the standing fighters at x1 / x2 in the given
// poses, a fighter that is down lying where it fell.
static void backhomeframe(pose up1, pose up2, int x1, int x2) {
    beginframe();
    battlegra(0);
    if (hp1 < 1) putfighter1(DOWN1, MEET1 + battleshift);
    else putfighter1(up1, x1);
    if (hp2 < 1) putfighter2(DOWN2, MEET2 + battleshift);
    else putfighter2(up2, x2);
    endframe();
}

// The closing of a turn: the fighters walk home, the scenery slides back; a beaten fighter 2
// is taken off the map.
void endbattle() {
    currentroutine = "endbattle";
    int x1 = 0, x2 = 0;
    walkhome(x1, x2);
    slideback(x1, x2);
    for (int i = 0; i < 61; ++i) backhomeframe(READY1, READY2, x1, x2);
    backhomeframe(STANCE1, STANCE2, x1, x2);
    waitsteps(51);
    if (hp2 <= 0) cleanchar(fighter2);
}

// ---------------------------------------------------------------- fight

// Copies the two fighters' numbers from their records and clears the fight's experience.
static void setupfighters(int a, int b) {
    expgained = 0;
    fighter1 = a;
    hp1 = chars[a].hp;
    weap1 = chars[a].weapon;
    shield1 = chars[a].shield;
    fighter2 = b;
    hp2 = chars[b].hp;
    weap2 = chars[b].weapon;
    shield2 = chars[b].shield;
    sprite1 = chars[a].sprite;
    sprite2 = chars[b].sprite;
}

// The move menu, once per attack of the turn: each choice queues one attack with that move.
static void queuemoves() {
    int queued = 0;
    do {
        menu(moves1[0].name + std::to_string(movecount[0]), moves1[1].name + std::to_string(movecount[1]),
             moves1[2].name + std::to_string(movecount[2]));
        ++movecount[cursor];
        ++queued;
    } while (queued < chars[fighter1].actions);
    cursor = 0;
}

// The escape roll; true when the fighter got away.
static bool tryescape() {
    int roll = battlerandom(100);
    if (roll < 50) {
        escapestate = 1;
        settext2("You escape from battle.", "", "");
        return true;
    }
    escapestate = 2;
    settext2("You fail to escape!", "", "");
    return false;
}

// The command menu and what follows from it, until the turn's attacks are settled.
// Returns false when the fight ended by an escape.
static bool chooseturn() {
    for (;;) {
        escapestate = 0;
        clearmovelist();
        cursor = 0;
        menu("Combat", "Magic", "Run");
        if (cursor == 0) {
            queuemoves();
            return true;
        }
        if (cursor == 1) {
            menu("Offensive", "Defensive", "Back");   // no magic exists: back to the command menu
            continue;
        }
        return !tryescape();
    }
}

// Gives the hero the fight's experience and tells how much.
static void awardexperience() {
    charrecord &h = chars[hero];
    h.exp += expgained;
    settext(battletrimmed(getname(h)) + " gains" + std::to_string(expgained), "experience.",
            "Experience is now" + std::to_string(h.exp));
}

// Marks a character number as beaten; numbers without an entry are not marked.
static void markdefeated(int32_t id) {
    if (inslot(id, NUMDEFEATED)) defeated[id] = 1;
}

// The whole battle between characters a (fighter 1) and b (fighter 2). Indices outside the
// character table start no fight at all: there is nobody to fight.
void fight(int a, int b) {
    currentroutine = "fight";
    if (!validchar(a) || !validchar(b)) return;
    setupfighters(a, b);
    clearmovelist();
    setmoves();
    startbattlemusic();
    do {
        if (!chooseturn()) {
            endbattlemusic();
            return;
        }
        startbattle();
        dobattle();
        if (hp2 < 1) victorysound();
        endbattle();
    } while (hp1 >= 1 && hp2 >= 1);
    awardexperience();
    if (hp2 <= 0) markdefeated(chars[fighter2].id);
    endbattlemusic();
}

}  // namespace vk
