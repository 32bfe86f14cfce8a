// Shared test helpers: a clean engine state, temporary data folders, headless runs of the program.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace vkt {

// Thrown instead of ending the process when the code under test calls endprogram.
struct programended : std::runtime_error {
    int status;
    explicit programended(int s) : std::runtime_error("endprogram"), status(s) {}
};

// Every test starts from the state start-up gives the globals, with the screen open headless,
// inside a fresh temporary directory that serves as the working directory.
class enginetest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;        // the working directory of this test
    std::string olddir;
};

// Writes a file (creating its folders); the path may use "\" like the game's data paths.
void writefile(const std::string &path, const std::string &content);
std::string readfile(const std::string &path);

// Writes an 8-bit BMP of w by h with the given pixels (row-major from the top) and palette size.
void writebmp(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels, int palettecount = 256);

// The bytes of small sound files: a PCM WAV of a few samples (format 1; others say another
// kind of samples), and an OGG file's first page holding the header of its codec's first packet.
std::string wavbytes(int format = 1);
std::string oggbytes(const std::string &packet = "\x01vorbis");

// Runs the program headless: returns its exit status; output goes to files under `dir`.
struct runresult {
    int status = -1;
    std::string out, err;
};
runresult runvokulo(const std::string &args, const std::string &workdir, const std::string &stdinfile = "");

nlohmann::json readjson(const std::string &path);

// Glyph of a character code in a test font: a pattern of the code's own, so that texts drawn with
// it can be recognised pixel by pixel (25 characters "0"/"1", as a FONT.DAT line).
std::string testglyph(int code);

// An indexed PNG as written by the autoplay "shot": palette indices and the 256-entry palette.
struct pngimage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;     // row by row
    std::vector<uint8_t> palette;    // red, green, blue per entry
    int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
bool readpng(const std::string &path, pngimage &out);

}  // namespace vkt
