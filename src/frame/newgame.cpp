// A new game after "ENDGAME": the title picture again, then everything as at start-up.
#include "frame.h"
#include "gfx.h"
#include "script.h"
#include "sound.h"

namespace vk {

// The music stopped, the screen as it was when it opened (page 0 shown and drawn on, cleared) and
// the title until a key; then the game's state back to its start values and every picture loaded again. The game
// loop then runs the first map's start-up script, as at start-up.
void newgame() {
    currentroutine = "newgame";
    playmusic(NOMUSIC);
    setpages(0, 0);
    clearpage();
    workpage = 1;
    showtitle();
    resetgame();
    loadgamepictures();
    lookatsavekeys();
}

}  // namespace vk
