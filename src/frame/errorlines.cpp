// Error lines for game authors: said once each on standard error, with the file and line they are about.
#include <fstream>
#include <iterator>

#include "frame.h"
#include "gfx.h"

namespace vk {

// Start values: resetframe.
std::set<std::string> toldlines;
bool errorlineson;

void tellonce(const std::string &key, const std::string &line) {
    if (!toldlines.insert(key).second || !errorlineson) return;
    std::fprintf(stderr, "vokulo: %s\n", line.c_str());
    std::fflush(stderr);
}

// Counts the line ends wholly before the offset as the field reader knows them: LF, CR LF, a lone CR.
int lineat(const std::string &path, long long offset) {
    std::ifstream in(hostpath(path), std::ios::binary);
    int line = 1;
    char before = 0;
    for (long long i = 0; i <= offset; ++i) {
        int c = in.get();
        if (before == '\r' && c != '\n') ++line;   // a lone CR ended the line before this byte
        if (c == EOF || i == offset) break;
        if (c == '\n') ++line;
        before = static_cast<char>(c);
    }
    return line;
}

}  // namespace vk
