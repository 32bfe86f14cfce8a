// Characters: the character table and file, player input and movement, roaming.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "charrecord.h"

namespace vk {

constexpr int CHARSLOTS = 11;            // character table entries 0..10
constexpr int CHARNUMBERS = 501;         // character file numbers 0..500

// ---------------------------------------------------------------- character table
extern std::array<charrecord, CHARSLOTS> chars;   // entry 0 is the hero
extern int32_t hero;                     // index of the player's character (0)

// ---------------------------------------------------------------- input
extern int32_t quitflag;                 // Esc state at the last input pass

// Esc held towards the end of the game, as the game's settings ask (quithold).
struct escapehold {
    bool holding = false;                // Esc was down at the last look
    double since = 0;                    // seconds() when this hold began
    long long presses = 0;               // Esc's presses then: a new press begins a new hold
};
extern escapehold eschold;

// ---------------------------------------------------------------- character table routines
void loadchar(int slot, int cx, int cy, int dir, int id);
void cleanchar(int i);
void cleanchars();
void delchar(int i);
void chardir(int i, int d);

// ---------------------------------------------------------------- input and movement
void checkinput();                       // one input pass of the game loop
void movespr(int i, int d, int direction);
void movechar(int i, int tiles, int direction);
void lookat(int a, int b);
void checktalk(int i);
void testfight();
bool escapequits(int held);              // Esc held at a look: whether the game ends now
std::string escapeholdline();            // the line shown while a hold is under way, or ""
void resetescapehold();

// ---------------------------------------------------------------- roaming
void roam();
void unroamall();

void resetchars();                       // table as at program start (all slots cleaned)

constexpr bool validchar(int i) { return i >= 0 && i < CHARSLOTS; }

}  // namespace vk
