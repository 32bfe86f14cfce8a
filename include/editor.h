// Map editor: the editing loop, its keys and its screen.
#pragma once
#include <cstdint>
#include <string>

namespace vk {

// ---------------------------------------------------------------- editor state
extern int32_t editx, edity;             // cursor in map pixels, multiples of 15, 0..750
extern int32_t viewx, viewy;             // view's top-left corner in map pixels
extern int32_t edittile;                 // brush tile, 0..240
extern int32_t showhit;                  // 1 draws collision pictures over the tiles
extern int32_t edittick;                 // pass counter
extern int32_t editdelay;                // passes between key reads (start-up sets 100)
extern std::string editstatus;           // panel status line ("SAVED", "SAVE FAILED"), until the next key

// ---------------------------------------------------------------- routines
void mapedit();
void updatescreentemp();

void reseteditor();

}  // namespace vk
