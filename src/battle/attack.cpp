// Attack resolution: one turn's exchange of blows.
#include <algorithm>
#include <climits>

#include "battle.h"
#include "battleutil.h"
#include "chars.h"
#include "frame.h"
#include "gfx.h"
#include "sound.h"

namespace vk {

constexpr int HURTPOSE = 999;            // pose of a fighter that was just hit
constexpr int ATTACKBUSY = 3;            // countdown after an attack
constexpr int HURTBUSY = 2;              // countdown after being hit
constexpr int MAXSHIFT = 15;             // battleshift stays within -15..15
constexpr int MOVETRIES = 101;           // draws to find a queued move
constexpr int FIGHTERY = 75;             // row of the fighters
constexpr int BACKGROUND = 255;          // colour that clears a frame

// Working state of one exchange; lives for one call of dobattle.
struct exchange {
    int32_t actions1 = 0, actions2 = 0;  // attacks left this turn
    long long parry1 = 0, parry2 = 0;    // shield bonus plus the record's parry (no overflow)
    int32_t pose1 = 0, pose2 = 0;        // 0 standing, 1..3 attacking with that move, 999 hurt
    int32_t busy1 = 0, busy2 = 0;        // animation countdown in frames
    int32_t effect1 = -1, effect2 = -1;  // effect group of the current attack, -1 none
    int32_t flashmode = 0;               // 1: the next frame's backdrop is the flash
    int32_t framedelay = 0;              // extra delay steps of a frame
    int32_t battleover = 0;              // 1: the exchange ends after this frame
};

// hp - extra - times * damage on whole numbers, kept inside the 32-bit range.
static int32_t takedamage(int32_t hp, int extra, int times, int32_t damage) {
    long long v = static_cast<long long>(hp) - extra - static_cast<long long>(times) * damage;
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Record of a fighter index; an index outside the table reads as an empty record.
static charrecord fighterrecord(int32_t index) {
    return validchar(index) ? chars[index] : charrecord{};
}

// Writes a fighter's hit points back into its record, if it has one.
static void storehp(int32_t index, int32_t hp) {
    if (validchar(index)) chars[index].hp = hp;
}

// Set-up of the exchange's working state from the fighters' records and shields.
static void setupexchange(exchange &e) {
    charrecord a = fighterrecord(fighter1);
    charrecord b = fighterrecord(fighter2);
    e.actions1 = escapestate == 2 ? 0 : a.actions;
    e.actions2 = b.actions;
    e.parry1 = static_cast<long long>(shieldbonus1) + a.parry;
    e.parry2 = static_cast<long long>(shieldbonus2) + b.parry;
    battleshift = 0;
}

// True when fighter 1 can never attack again: its queue is empty.
static bool queueempty() {
    return std::all_of(movecount.begin(), movecount.end(), [](int32_t n) { return n <= 0; });
}

// Picks fighter 1's move from the queue: up to 101 draws; -1 when none was found.
static int pickqueuedmove() {
    for (int i = 0; i < MOVETRIES; ++i) {
        int k = battlerandom(NUMMOVES);
        if (inslot(k, NUMMOVES) && movecount[k] > 0) return k;
    }
    return -1;
}

// Fighter 1's attack, once its move is picked: miss, critical, hit or
// parried; true when the blow lands.
static bool resolveattack1(exchange &e, int k) {
    const moverecord &m = moves1[k];
    const weaponrecord &w = weapons[0];
    if (!(battlerandom(100) < 60LL - m.miss)) return false;
    if (battlerandom(100) < m.critical) {
        actiontext1 = m.name + "CRITICAL";
        expgained += battlerandom(20);
        e.framedelay = 6;
        e.flashmode = 1;
        hp2 = takedamage(hp2, battlerandom(w.spread), 2, w.damage);
        battleshift -= 3;
        e.pose2 = HURTPOSE;
        e.busy2 = HURTBUSY;
        return true;
    }
    if (battlerandom(100) > 4LL * e.parry2) {
        actiontext1 = m.name + "Hit";
        hp2 = takedamage(hp2, battlerandom(w.spread), 1, w.damage);
        battleshift -= 2;
        e.pose2 = HURTPOSE;
        e.busy2 = HURTBUSY;
        e.framedelay = 1;
        expgained += battlerandom(10);
        return true;
    }
    actiontext1 = m.name + "Parried";
    return false;
}

// Fighter 1's attack chance in this frame.
static void attackchance1(exchange &e) {
    int t = battlerandom(3);
    if (t != 1 || e.busy1 != 0 || e.actions1 <= 0) return;
    int k = pickqueuedmove();
    if (k < 0) return;
    --movecount[k];
    e.effect1 = battlerandom(4);
    e.pose1 = k + 1;
    --e.actions1;
    e.busy1 = ATTACKBUSY;
    actiontext1 = moves1[k].name + "Miss";
    playenginesound(resolveattack1(e, k) ? enginesound::hit : enginesound::miss);
}

// Fighter 2's attack, once its move is drawn: miss, critical, hit or
// parried; true when the blow lands.
static bool resolveattack2(exchange &e, int k) {
    const moverecord &m = moves2[k];
    const weaponrecord &w = weapons[1];
    if (!(battlerandom(100) < 60LL - m.miss)) return false;
    if (battlerandom(100) < m.critical) {
        actiontext2 = m.name + "CRITICAL";
        hp1 = takedamage(hp1, battlerandom(w.spread), 2, w.damage);
        expgained += battlerandom(20);
        battleshift += 3;
        e.pose1 = HURTPOSE;
        e.busy1 = HURTBUSY;
        e.flashmode = 1;
        e.framedelay = 6;
        return true;
    }
    if (battlerandom(100) > 4LL * e.parry1) {
        actiontext2 = m.name + "Hit";
        hp1 = takedamage(hp1, battlerandom(w.spread), 1, w.damage);
        battleshift += 2;
        e.pose1 = HURTPOSE;
        e.busy1 = HURTBUSY;
        e.framedelay = 1;
        return true;
    }
    actiontext2 = m.name + "Parried";
    expgained += battlerandom(10);
    return false;
}

// Fighter 2's attack chance in this frame; its move is drawn among all three.
static void attackchance2(exchange &e) {
    int t = battlerandom(3);
    if (t != 1 || e.busy2 != 0 || e.actions2 <= 0) return;
    e.effect2 = 30 + battlerandom(4);
    int k = std::clamp(battlerandom(NUMMOVES), 0, NUMMOVES - 1);
    e.pose2 = k + 1;
    --e.actions2;
    e.busy2 = ATTACKBUSY;
    actiontext2 = moves2[k].name + "Miss";
    expgained += battlerandom(5);
    playenginesound(resolveattack2(e, k) ? enginesound::hit : enginesound::miss);
}

// A fighter whose countdown ran out stands free again; the flash and long delay end with it.
static void freefighters(exchange &e) {
    if (e.busy1 == 0) {
        e.pose1 = 0;
        actiontext1.clear();
        e.framedelay = 0;
        e.flashmode = 0;
        e.effect1 = -1;
    }
    if (e.busy2 == 0) {
        e.pose2 = 0;
        actiontext2.clear();
        e.framedelay = 0;
        e.flashmode = 0;
        e.effect2 = -1;
    }
    if (e.busy1 > 0) --e.busy1;
    if (e.busy2 > 0) --e.busy2;
}

// Draws the fighters in their poses, standing ones first, and the effects over them.
static void drawexchange(const exchange &e) {
    int x1 = 120 + battleshift, x2 = 105 + battleshift;
    if (e.pose1 == 0) putchar(sprite1, x1, FIGHTERY, 0, 5);
    if (e.pose2 == 0) putchar(sprite2, x2, FIGHTERY, 2, 5);
    if (e.pose1 == HURTPOSE) putchar(sprite1, x1, FIGHTERY, 0, 6);
    if (e.pose1 >= 1 && e.pose1 <= 3) putchar(sprite1, x1, FIGHTERY, 1, 2 + e.pose1);
    if (e.pose2 == HURTPOSE) putchar(sprite2, x2, FIGHTERY, 2, 6);
    if (e.pose2 >= 1 && e.pose2 <= 3) putchar(sprite2, x2, FIGHTERY, 3, 2 + e.pose2);
    if (e.effect1 != -1) putfx(e.effect1, 109 + battleshift, FIGHTERY, 3 - e.busy1);
    if (e.effect2 != -1) putfx(e.effect2, 114 + battleshift, FIGHTERY, 3 - e.busy2);
}

// One frame of the exchange.
static void exchangeframe(exchange &e) {
    // An empty queue can never attack again, so it counts as out of attacks; otherwise a queue
    // shorter than the attacks per turn would keep the exchange going for ever.
    if ((e.actions1 <= 0 || queueempty()) && e.actions2 <= 0) e.battleover = 1;
    fillbox(0, 0, SCREENW - 1, SCREENH - 1, BACKGROUND);
    streak2(e.flashmode);
    freefighters(e);
    if (e.battleover == 0) {
        attackchance1(e);
        attackchance2(e);
    }
    battleshift = std::clamp(battleshift, -MAXSHIFT, MAXSHIFT);
    drawexchange(e);
    drawconsole("hood");
    for (int i = 0; i < e.framedelay + 3; ++i) delayit();
    pageflip();
    if ((hp1 <= 0 && e.busy1 == 0) || (hp2 <= 0 && e.busy2 == 0)) e.battleover = 1;
}

// Plays one turn's exchange of blows, then writes the hit points back into the records.
void dobattle() {
    currentroutine = "dobattle";
    exchange e;
    setupexchange(e);
    do exchangeframe(e);
    while (e.battleover == 0);
    actiontext1.clear();
    actiontext2.clear();
    storehp(fighter1, hp1);
    storehp(fighter2, hp2);
}

}  // namespace vk
