// The player's control of sound: the volume and mute of the command line, F7 in every wait.
#include "frame.h"
#include "gfx.h"
#include "sound.h"

namespace vk {

void startsound() {
    sound.volume = options.volume;
    sound.muted = options.mute;
    sound.togglepresses = keypresses(KEY_F7);
}

// F7 turns all sound off or on, in the game, its messages, choices and battles alike; the line
// that says so shows where F5's would. Each press counts, however short.
void soundkeys() {
    long long presses = keypresses(KEY_F7);
    if (presses == sound.togglepresses) return;
    bool toggled = (presses - sound.togglepresses) % 2 != 0;
    sound.togglepresses = presses;
    if (toggled) setmuted(!sound.muted);
    showstatus(sound.muted ? "SOUND OFF" : "SOUND ON");
}

}  // namespace vk
