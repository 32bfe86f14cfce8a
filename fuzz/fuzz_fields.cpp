// Fuzz target: the text field reader on any file, alone, against the plain reader and against the
// field writer: every read ends, texts never hold what a field cannot, every read gives what the
// plain reader gives, and what the writer writes reads back; the block index holds the blocks
// that plain reading finds.
#include <cstring>

#include "../tests/support/plainreader.h"
#include "frame.h"
#include "fuzzsupport.h"
#include "gfx.h"
#include "script.h"

namespace {

const std::string FILEPATH = "KARVELT\\SCRIPTS\\fields.txt";
const std::string BACKPATH = "KARVELT\\SCRIPTS\\back.txt";
const std::string EDGEPATH = "KARVELT\\SCRIPTS\\edge.txt";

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

// The reader against the plain one on the file at `path`, the input after `lead` bytes, by
// operations that the input's own bytes pick (a text, a text without a copy, a number, the end
// test, the field's offset, a seek to a place in the input): every result and every read
// position must agree.
void comparereaders(const std::string &path, long long lead, const uint8_t *data, size_t size) {
    vk::reader r = vk::openread(path);
    vkt::plain::reader p{std::fopen(vk::hostpath(path).c_str(), "rb")};
    vkfuzz::require(p.file != nullptr, "the plain reader cannot open the file");
    int seeks = 0;
    for (size_t step = 0; step < 16 * size + 64 && !(vk::atend(r) && vkt::plain::atend(p)); ++step) {
        uint8_t pick = size > 0 ? data[step % size] : 0;
        switch (pick % 8) {
            case 0:
            case 1: vkfuzz::require(vk::readtext(r) == vkt::plain::readtext(p), "a text reads otherwise than plainly"); break;
            case 2: vkfuzz::require(vk::readtextview(r) == vkt::plain::readtext(p), "a text view reads otherwise than plainly"); break;
            case 3:
            case 4: vkfuzz::require(vk::readnumber(r) == vkt::plain::readnumber(p), "a number reads otherwise than plainly"); break;
            case 5: vkfuzz::require(vk::atend(r) == vkt::plain::atend(p), "the end is seen otherwise than plainly"); break;
            case 6: vkfuzz::require(vk::fieldoffset(r) == vkt::plain::fieldstart(p), "a field begins otherwise than plainly"); break;
            default:
                if (seeks++ < 8) {
                    long long at = lead + static_cast<long long>(pick) * 37 % static_cast<long long>(size + 1);
                    vkfuzz::require(vk::seekread(r, at) && std::fseek(p.file, at, SEEK_SET) == 0, "a seek inside the file fails");
                }
        }
        vkfuzz::require(vk::readoffset(r) == std::ftell(p.file), "the read position differs from the plain reader's");
    }
    std::fclose(p.file);
    vk::closeread(r);
}

// The block index of the file at `path` against the blocks plain reading finds.
void compareindex(const std::string &path) {
    size_t before = 0;
    std::vector<vkt::plain::block> expected = vkt::plain::readblocks(vk::hostpath(path), before);
    vk::reader r = vk::openread(path);
    vk::blockindex ix;
    vk::buildblockindex(r, ix);
    vk::closeread(r);
    vkfuzz::require(ix.beforeendscript == before, "the index counts otherwise the blocks before ENDSCRIPT");
    vkfuzz::require(ix.blocks.size() == expected.size(), "the index holds another number of blocks than plain reading finds");
    for (size_t i = 0; i < expected.size(); ++i) {
        const vk::blockplace &b = ix.blocks[i];
        vkfuzz::require(b.name == expected[i].name && b.tag == expected[i].tag && b.after == expected[i].after,
                        "the index holds a block otherwise than plain reading finds it");
        auto first = ix.first.find(b.name);
        vkfuzz::require(first != ix.first.end() && first->second <= i && ix.blocks[first->second].name == b.name,
                        "the index misses a block's name");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vkfuzz::inputrun run;
    vkfuzz::writedata(FILEPATH, data, size);
    std::vector<int32_t> numbers;
    std::vector<std::string> texts = readall(size, 0x00, numbers);
    comparereaders(FILEPATH, 0, data, size);
    compareindex(FILEPATH);
    // The same across the end of the reader's first chunk: after line ends, which no field holds,
    // so that the byte the input's first two name is the chunk's last.
    size_t last = size > 1 ? (data[0] | data[1] << 8) % size : 0;
    long long lead = static_cast<long long>(vk::READCHUNK - 1 - last);
    std::string edge = std::string(static_cast<size_t>(lead), '\n') + std::string(reinterpret_cast<const char *>(data), size);
    vkfuzz::writedata(EDGEPATH, reinterpret_cast<const uint8_t *>(edge.data()), edge.size());
    comparereaders(EDGEPATH, lead, data, size);
    compareindex(EDGEPATH);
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
