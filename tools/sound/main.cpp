// The demo's sound generator: renders one score of tools/sound to a WAV file.
#include "sound.h"

// soundgen SCORE OUT.wav
int main(int argc, char **argv) {
    if (argc != 3) snd::fail("usage: soundgen SCORE OUT.wav");
    snd::writewav(argv[2], snd::render(snd::readscore(argv[1])));
    return 0;
}
