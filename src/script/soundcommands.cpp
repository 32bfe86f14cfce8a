// The script commands of sound: "MUSIC" and "SOUND". Neither waits: the script goes on at once.
#include "scriptlocal.h"
#include "sound.h"

namespace vk {

// "MUSIC" name: the music of MUSIC/name in a loop; the same name goes on, "NONE" stops it.
scriptstep commandmusic(scriptrun &run) {
    playmusic(readtext(run.file));
    return scriptstep::next;
}

// "SOUND" name: the effect of SOUND/name once, over the music.
scriptstep commandsound(scriptrun &run) {
    playsound(readtext(run.file));
    return scriptstep::next;
}

}  // namespace vk
