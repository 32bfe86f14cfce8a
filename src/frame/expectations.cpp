// The expected files of a game's own tests: a dump held against the fields an expected JSON file
// holds, a shot against an expected picture pixel by pixel, and the files --accept writes.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "frame.h"

namespace vk {

using nlohmann::ordered_json;

constexpr size_t SHOWNVALUE = 60;        // longest value a difference shows before "..."

// A value as a difference shows it: compact JSON, cut short when long.
static std::string shownvalue(const ordered_json &v) {
    std::string s = v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return s.size() > SHOWNVALUE ? s.substr(0, SHOWNVALUE - 3) + "..." : s;
}

// "1 element", "3 elements".
static std::string elements(size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); }

// The name of a member below `field` ("chars[0].x").
static std::string member(const std::string &field, const std::string &key) { return field.empty() ? key : field + "." + key; }

// Every way got differs from expected at `field`, looking only at what expected holds.
static void differences(const ordered_json &expected, const ordered_json &got, const std::string &field,
                        std::vector<std::string> &out) {
    std::string where = field.empty() ? "the dump" : field;
    if (expected.is_object() && got.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            std::string below = member(field, it.key());
            auto g = got.find(it.key());
            if (g == got.end())
                out.push_back(below + ": expected " + shownvalue(it.value()) + ", got nothing (the dump has no such field)");
            else
                differences(it.value(), *g, below, out);
        }
        return;
    }
    if (expected.is_array() && got.is_array()) {
        if (expected.size() != got.size()) {
            out.push_back(where + ": expected " + elements(expected.size()) + ", got " + elements(got.size()));
            return;
        }
        for (size_t i = 0; i < expected.size(); ++i) differences(expected[i], got[i], field + "[" + std::to_string(i) + "]", out);
        return;
    }
    if (expected != got) out.push_back(where + ": expected " + shownvalue(expected) + ", got " + shownvalue(got));
}

// A JSON text read as ordered JSON; false with the reason when it is not JSON.
static bool parsedjson(const std::string &text, ordered_json &out, std::string &why) {
    out = ordered_json::parse(text, nullptr, false);
    if (!out.is_discarded()) return true;
    why = "it is not JSON";
    return false;
}

std::vector<std::string> jsondifferences(const std::string &expected, const std::string &got, std::string &why) {
    ordered_json e, g;
    std::vector<std::string> out;
    why.clear();
    if (!parsedjson(expected, e, why)) return out;
    if (!parsedjson(got, g, why)) {
        why = "the dump is not JSON";
        return out;
    }
    differences(e, g, "", out);
    return out;
}

// The expected value with got's values in the places it holds: members got lacks are dropped,
// and an array of another length becomes got's whole.
static ordered_json accepted(const ordered_json &expected, const ordered_json &got) {
    if (expected.is_object() && got.is_object()) {
        ordered_json out = ordered_json::object();
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            auto g = got.find(it.key());
            if (g != got.end()) out[it.key()] = accepted(it.value(), *g);
        }
        return out;
    }
    if (expected.is_array() && got.is_array() && expected.size() == got.size()) {
        ordered_json out = ordered_json::array();
        for (size_t i = 0; i < expected.size(); ++i) out.push_back(accepted(expected[i], got[i]));
        return out;
    }
    return got;
}

std::string acceptedjson(const std::string &expected, const std::string &got) {
    ordered_json e, g;
    std::string why;
    if (!parsedjson(got, g, why)) return got;
    if (!parsedjson(expected, e, why)) return got;
    ordered_json a = accepted(e, g);
    if (a == e) return expected;   // nothing changed: the author's own layout stays
    return a.dump(1) + "\n";
}

// A PNG file's pixels as RGBA; empty with the reason when it cannot be read.
struct rgbapicture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};
static bool readrgba(const std::string &path, rgbapicture &out, std::string &why) {
    int n = 0;
    stbi_uc *px = stbi_load(path.c_str(), &out.w, &out.h, &n, 4);
    if (!px) {
        why = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return false;
    }
    out.px.assign(px, px + static_cast<size_t>(out.w) * out.h * 4);
    stbi_image_free(px);
    return true;
}

// The picture that marks where two of one size differ: the picture got, faded to grey, with each
// pixel that differs in full magenta.
static std::vector<uint8_t> markeddifferences(const rgbapicture &expected, const rgbapicture &got) {
    std::vector<uint8_t> out(got.px.size());
    for (size_t i = 0; i < got.px.size(); i += 4) {
        bool same = std::equal(&got.px[i], &got.px[i] + 4, &expected.px[i]);
        int grey = (got.px[i] * 3 + got.px[i + 1] * 6 + got.px[i + 2]) / 10;
        uint8_t faded = static_cast<uint8_t>(96 + grey / 4);
        out[i] = same ? faded : 255;
        out[i + 1] = same ? faded : 0;
        out[i + 2] = same ? faded : 255;
        out[i + 3] = 255;
    }
    return out;
}

long long picturedifferences(const std::string &expected, const std::string &got, const std::string &diff, std::string &why) {
    rgbapicture e, g;
    std::string reason;
    if (!readrgba(expected, e, reason)) {
        why = "the expected picture cannot be read (" + reason + ")";
        return -1;
    }
    if (!readrgba(got, g, reason)) {
        why = "the shot cannot be read (" + reason + ")";
        return -1;
    }
    if (e.w != g.w || e.h != g.h) {
        why = "the shot is " + std::to_string(g.w) + "x" + std::to_string(g.h) + ", expected " + std::to_string(e.w) + "x" +
              std::to_string(e.h);
        return -1;
    }
    long long differ = 0;
    for (size_t i = 0; i < g.px.size(); i += 4) differ += !std::equal(&g.px[i], &g.px[i] + 4, &e.px[i]);
    if (differ == 0 || diff.empty()) return differ;
    std::vector<uint8_t> marked = markeddifferences(e, g);
    if (!stbi_write_png(diff.c_str(), g.w, g.h, 4, marked.data(), g.w * 4)) why = "the picture of the differences cannot be written";
    return differ;
}

}  // namespace vk
