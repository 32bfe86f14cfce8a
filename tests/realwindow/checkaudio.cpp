// What SDL's disk audio driver wrote: 16-bit stereo samples at 44.1 kHz, as the game opens its
// sound. "sound FILE" succeeds when a tenth of a second or more of it is clearly heard, "silent
// FILE" when every sample is zero.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3 || (std::strcmp(argv[1], "sound") != 0 && std::strcmp(argv[1], "silent") != 0)) {
        std::fprintf(stderr, "usage: checkaudio sound|silent FILE\n");
        return 2;
    }
    FILE *f = std::fopen(argv[2], "rb");
    if (!f) {
        std::fprintf(stderr, "checkaudio: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<short> samples;
    short buffer[4096];
    for (size_t n; (n = std::fread(buffer, sizeof(short), 4096, f)) > 0;) samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
    const size_t block = 4410 * 2;   // a tenth of a second of both channels
    size_t loud = 0, nonzero = 0;
    int peak = 0;
    for (size_t start = 0; start + block <= samples.size(); start += block) {
        double sum = 0;
        for (size_t i = start; i < start + block; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        if (sum / block > 300.0 * 300.0) ++loud;   // louder than -40 dB of full scale
    }
    for (short s : samples) {
        nonzero += s != 0;
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    std::printf("%zu samples, %zu not zero, peak %d, %zu tenths of a second heard\n", samples.size(), nonzero, peak, loud);
    if (std::strcmp(argv[1], "sound") == 0) return loud > 0 ? 0 : 1;
    return nonzero == 0 ? 0 : 1;
}
