// The demo art generator: writes FONT.DAT and every bitmap of KARVELT/GRA from the text sources,
// or the program's icons.
#include <filesystem>

#include "art.h"

// artgen SOURCEDIR GAMEDIR, or artgen --icons SOURCEDIR ICONDIR for the program's icons alone
int main(int argc, char **argv) {
    if (argc == 4 && std::string(argv[1]) == "--icons") {
        art::srcdir = argv[2];
        std::filesystem::create_directories(argv[3]);
        art::loadpalette(art::srcdir + "/palette.txt");
        art::makeicons(argv[3]);
        return 0;
    }
    if (argc != 3) art::fail("usage: artgen SOURCEDIR GAMEDIR, or artgen --icons SOURCEDIR ICONDIR");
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
