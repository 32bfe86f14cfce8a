// The demo art generator: writes FONT.DAT and every bitmap of KARVELT/GRA from the text sources.
#include <filesystem>

#include "art.h"

// artgen SOURCEDIR GAMEDIR
int main(int argc, char **argv) {
    if (argc != 3) art::fail("usage: artgen SOURCEDIR GAMEDIR");
    art::srcdir = argv[1];
    art::outdir = argv[2];
    std::filesystem::create_directories(art::outdir + "/KARVELT/GRA");
    art::loadpalette(art::srcdir + "/palette.txt");
    art::writepalettefile(art::outdir + "/palette.gpl");
    art::loadglyphs();
    art::makefont();
    art::maketitle();
    art::makeconsole();
    art::makecharacters();
    art::makeeffects();
    art::makeequipment();
    art::makeland();
    art::makehome();
    return 0;
}
