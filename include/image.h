// The engine's picture type: a 4-byte header (width times 8, height) and palette indices.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vk {

// A view on image storage of fixed capacity. A null view stands for the screen's work page.
struct imageref {
    uint8_t *bytes = nullptr;   // header then pixels; nullptr means the screen
    size_t capacity = 0;        // bytes of storage behind `bytes`
};

constexpr imageref SCREEN{};    // target/destination meaning "the work page"

// Fixed-capacity image storage for pictures of up to W by H pixels.
template <int W, int H>
struct picture {
    std::array<uint8_t, 4 + static_cast<size_t>(W) * H> bytes{};
    operator imageref() { return {bytes.data(), bytes.size()}; }
    imageref ref() { return {bytes.data(), bytes.size()}; }
};

using spriteimage = picture<16, 16>;    // one sprite slot
using layerimage = picture<750, 750>;   // one pre-rendered map layer
using screenimage = picture<320, 200>;  // a full-screen picture (the console panel)

// Header fields. Width is the first field divided by 8, remainder dropped.
inline int imagewidth(const uint8_t *b) { return (b[0] | (b[1] << 8)) / 8; }
inline int imageheight(const uint8_t *b) { return b[2] | (b[3] << 8); }
inline int imagewidth(imageref r) { return r.capacity >= 4 ? imagewidth(r.bytes) : 0; }
inline int imageheight(imageref r) { return r.capacity >= 4 ? imageheight(r.bytes) : 0; }
void setimageheader(imageref r, int width, int height);   // writes width*8 and height

}  // namespace vk
