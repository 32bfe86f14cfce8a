// Shared test helpers.
#include "testsupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../../src/gfx/autoplay.h"
#include "frame.h"
#include "gfx.h"

namespace vkt {

// The hook throws instead of returning, so an endprogram call unwinds to the test with its status.
// The globals are reset before openscreen, which therefore starts from clean state.
void enginetest::SetUp() {
    char buf[4096];
    olddir = getcwd(buf, sizeof buf) ? buf : ".";
    char tmpl[] = "/tmp/vokulotest.XXXXXX";
    dir = mkdtemp(tmpl);
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir");
    vk::resetall();
    vk::resetheadless();
    vk::autoplay.clear();
    vk::autoplayends = false;
    vk::endprogramhook = [](int status) { throw programended(status); };
    vk::openscreen();
}

// Clears the hook first, so that later calls no longer throw, and leaves the temporary directory
// before removing it. If the old directory cannot be entered, the temporary one stays on disk.
void enginetest::TearDown() {
    vk::endprogramhook = nullptr;
    if (chdir(olddir.c_str()) != 0) return;
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return;
}

static std::string slashes(std::string p) {
    for (char &c : p)
        if (c == '\\') c = '/';
    return p;
}

void writefile(const std::string &path, const std::string &content) {
    std::string p = slashes(path);
    // Makes each parent in turn: "KARVELT\MAPS\a.map" gives KARVELT, then KARVELT/MAPS. Starting
    // at 1 skips the leading slash of an absolute path; mkdir failing on an existing folder does
    // no harm.
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/') mkdir(p.substr(0, i).c_str(), 0755);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

// A missing file reads as an empty string, just like an empty one.
std::string readfile(const std::string &path) {
    std::ifstream in(slashes(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Low byte first, as WAV, OGG and BMP store numbers: 22050 (0x5622) becomes 22 56 00 00.
static void put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

static void put16(std::string &s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

std::string wavbytes(int format) {
    std::string data(64, '\0');
    std::string s = "RIFF";
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the fmt chunk, 8 for the data
    // header and 64 of data, 100 in all.
    put32(s, 36 + static_cast<uint32_t>(data.size()));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, static_cast<uint32_t>(format));
    put16(s, 1);          // one channel
    put32(s, 22050);
    put32(s, 44100);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, static_cast<uint32_t>(data.size()));
    return s + data;
}

std::string oggbytes(const std::string &packet) {
    // The packet may have at most 30 bytes, since the unsigned subtraction would wrap beyond that.
    // The default's 7 bytes get 23 zeros.
    std::string body = packet + std::string(30 - packet.size(), '\0');
    std::string s = "OggS";
    s += '\0';             // version
    s += '\x02';           // the first page of its stream
    s += std::string(8, '\0');   // granule position
    put32(s, 1);          // stream serial number
    put32(s, 0);          // page number
    put32(s, 0);          // checksum (not checked)
    s += '\x01';           // one segment
    s += static_cast<char>(body.size());
    return s + body;
}

void writebmp(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels, int palettecount) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 15 takes 16.
    int rowbytes = (w + 3) & ~3;
    // Pixels start after the 14-byte and 40-byte headers and 4 bytes per palette entry: 1078 for
    // 256 entries.
    uint32_t offset = 54 + 4 * palettecount;
    std::string s = "BM";
    put32(s, offset + rowbytes * h);
    put32(s, 0);
    put32(s, offset);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    s += '\1';
    s += '\0';
    s += '\x08';
    s += '\0';
    put32(s, 0);
    put32(s, rowbytes * h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, palettecount);
    put32(s, 0);
    for (int i = 0; i < palettecount; ++i) {
        s += static_cast<char>(i);            // blue
        s += static_cast<char>(255 - i);      // green
        s += static_cast<char>(i / 2);        // red
        s += '\0';
    }
    // A positive height means the bottom row is stored first, so the top-down input is written
    // backwards.
    for (int r = h - 1; r >= 0; --r) {
        for (int c = 0; c < w; ++c) s += static_cast<char>(pixels[static_cast<size_t>(r) * w + c]);
        for (int p = w; p < rowbytes; ++p) s += '\0';
    }
    writefile(path, s);
}

runresult runvokulo(const std::string &args, const std::string &workdir, const std::string &stdinfile) {
    runresult r;
    std::string out = workdir + "/.stdout", err = workdir + "/.stderr";
    // The redirections are opened after the cd, so workdir must be absolute, while a relative
    // stdinfile is looked up inside it.
    std::string cmd = "cd '" + workdir + "' && '" VOKULO_BINARY "' " + args + " >'" + out + "' 2>'" + err + "'";
    cmd += stdinfile.empty() ? " </dev/null" : " <'" + stdinfile + "'";
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = readfile(out);
    r.err = readfile(err);
    return r;
}

nlohmann::json readjson(const std::string &path) {
    std::ifstream in(path);
    if (!in) return nlohmann::json();
    // With exceptions off, bad JSON gives a discarded value; like the null for a missing file, it
    // fails is_object().
    return nlohmann::json::parse(in, nullptr, false);
}

bool readpng(const std::string &path, pngimage &out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so out may be partly filled when the result is
    // false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    // Only 8-bit palette images pass, so each row is exactly width bytes and can be read straight
    // into pixels.
    bool indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
    if (!indexed) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out.palette.assign(768, 0);
    for (int i = 0; i < count && i < 256; ++i) {
        out.palette[i * 3] = colours[i].red;
        out.palette[i * 3 + 1] = colours[i].green;
        out.palette[i * 3 + 2] = colours[i].blue;
    }
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

std::string testglyph(int code) {
    // The product wraps at 32 bits, and the low 25 bits are written lowest first. Code 1 gives
    // 0x9E33880A after the xor, so its glyph begins "01010000"; code 0 gives all zeros.
    uint32_t bits = static_cast<uint32_t>(code) * 2654435761u;
    bits ^= bits >> 13;
    std::string g;
    for (int i = 0; i < 25; ++i) g += ((bits >> i) & 1) ? '1' : '0';
    return g;
}

}  // namespace vkt
