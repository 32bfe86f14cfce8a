// Fuzz target: the text field reader on any file, alone and against the field writer: every read
// ends, texts never hold what a field cannot, and what the writer writes reads back; the search
// for words finds, all at once, what one search after another finds.
#include <cstring>

#include "fuzzsupport.h"
#include "frame.h"

namespace {

const std::string FILEPATH = "KARVELT\\SCRIPTS\\fields.txt";
const std::string BACKPATH = "KARVELT\\SCRIPTS\\back.txt";

// Reads every field of the file, text or number as `pick` says, until the end; the reads must end.
std::vector<std::string> readall(size_t size, unsigned pick, std::vector<int32_t> &numbers) {
    vk::reader r = vk::openread(FILEPATH);
    std::vector<std::string> texts;
    size_t reads = 0;
    for (; !vk::atend(r); ++reads) {
        vkfuzz::require(reads <= size + 2, "the reader reads on without reaching the end of the file");
        if ((pick >> (reads % 8)) & 1) {
            numbers.push_back(vk::readnumber(r));
            continue;
        }
        std::string t = vk::readtext(r);
        vkfuzz::require(t.size() <= static_cast<size_t>(vk::TEXTFIELDMAX), "a text field is longer than its limit");
        vkfuzz::require(t.find_first_of("\"\r\n") == std::string::npos, "a text field holds a quote or a line end");
        texts.push_back(t);
    }
    vkfuzz::require(vk::readtext(r).empty() && vk::readnumber(r) == 0, "a read past the end gives something");
    vk::closeread(r);
    return texts;
}

// findfields against findfield called again and again, each "TAG" followed by a readtext, with
// the wide compares (by three-input logic and by AVX2 alone) and without, findfields reading in
// chunks of its own (a size no stretch divides, so that inputs cross their edges) and in the
// reader's.
void comparefinds() {
    static const std::string_view WORDS[] = {"TAG", "ENDSCRIPT"};
    for (int way = 0; way < 4; ++way) {
        vk::widereading = way != 1;
        vk::widelogic = way != 3;
        vk::scanchunk = way == 2 ? vk::READCHUNK : 1283;
        vk::reader one = vk::openread(FILEPATH);
        struct find {
            int word = -1;
            long long start = 0;
            std::string next;
            long long after = 0;
            bool ended = false;
        };
        std::vector<find> expected;
        find f;
        while ((f.word = vk::findfield(one, WORDS, 2, f.start)) >= 0) {
            f.next = f.word == 0 ? vk::readtext(one) : "";
            f.after = vk::readoffset(one);
            f.ended = vk::atend(one);
            expected.push_back(f);
        }
        vk::closeread(one);
        vk::reader all = vk::openread(FILEPATH);
        vk::fieldfinds found;
        vk::findfields(all, WORDS, 2, 1u, found);
        const vk::findlist &got = found.list;
        vk::closeread(all);
        vkfuzz::require(got.size() == expected.size(), "findfields finds another number of words than findfield");
        for (size_t i = 0; i < got.size(); ++i)
            vkfuzz::require(got[i].word == expected[i].word && got[i].start == expected[i].start &&
                                found.next(got[i]) == expected[i].next && got[i].after == expected[i].after &&
                                got[i].ended == expected[i].ended,
                            "findfields finds otherwise than findfield");
    }
    vk::widereading = vk::widelogic = true;
    vk::scanchunk = vk::SCANCHUNK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    vkfuzz::writedata(FILEPATH, data, size);
    std::vector<int32_t> numbers;
    std::vector<std::string> texts = readall(size, 0x00, numbers);
    comparefinds();
    readall(size, size > 0 ? data[0] : 0x5A, numbers);
    // A text read from memory gives the same first field as the file.
    std::string all(reinterpret_cast<const char *>(data), size);
    vk::reader m = vk::openreadtext(all);
    std::string first = vk::readtext(m);
    vk::closeread(m);
    vkfuzz::require(texts.empty() ? first.empty() : first == texts[0], "a text in memory reads otherwise than its file");
    // What the writer makes of every text and number read reads back as the same.
    std::string back;
    for (const std::string &t : texts) back += vk::textfield(t) + ",";
    for (int32_t n : numbers) back += vk::numberfield(n) + "\n";
    vkfuzz::writedata(BACKPATH, reinterpret_cast<const uint8_t *>(back.data()), back.size());
    vk::reader r = vk::openread(BACKPATH);
    for (const std::string &t : texts) {
        vkfuzz::require(vk::readtext(r) == t, "a written text reads back otherwise");
        // A field of the full length leaves its separator, which reads as an empty field.
        if (t.size() == static_cast<size_t>(vk::TEXTFIELDMAX))
            vkfuzz::require(vk::readtext(r).empty(), "a text of the full length is not followed by an empty field");
    }
    for (int32_t n : numbers)
        vkfuzz::require(vk::readnumber(r) == (n < -999999999 ? -999999999 : n), "a written number reads back otherwise");
    vk::closeread(r);
    return 0;
}
