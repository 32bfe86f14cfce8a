// Benchmarks of the scripts: the field reader and the block index against fread of the same file,
// and an event at the end of a long script against one at the end of a short one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "benchsupport.h"
#include "frame.h"
#include "script.h"
#include "world.h"

namespace {

constexpr int LONGLINES = 100000;
constexpr int SHORTLINES = 1000;

// A script of `lines` lines made of copies of the demo's village script, each copy's blocks
// renamed so that every block is its own, ended by the block "LAST" and "ENDSCRIPT".
std::string longscript(int lines) {
    std::ifstream in(std::string(VOKULO_SOURCE_DIR) + "/tools/story/scripts/map1.scr", std::ios::binary);
    std::vector<std::string> demo;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        demo.push_back(l);
    }
    std::string out;
    int n = 0;
    for (int copy = 0; n < lines - 4 && !demo.empty(); ++copy)
        for (const std::string &l : demo) {
            if (n++ >= lines - 4) break;
            out += l.rfind("TAG,", 0) == 0 ? l + "_" + std::to_string(copy) : l;
            out += "\r\n";
        }
    return out + "TAG,LAST\r\nSETFLAG,1,1\r\nENDTAG\r\nENDSCRIPT\r\n";
}

// A working directory holding KARVELT\SCRIPTS\long.scr and short.scr; gone again at the end.
struct scriptfolder {
    std::string dir, old;
    scriptfolder() {
        char tmpl[] = "/tmp/vokulobench.XXXXXX";
        dir = mkdtemp(tmpl);
        char cwd[4096];
        old = getcwd(cwd, sizeof cwd) ? cwd : ".";
        if (chdir(dir.c_str()) != 0) return;
        mkdir("KARVELT", 0755);
        mkdir("KARVELT/SCRIPTS", 0755);
        std::ofstream("KARVELT/SCRIPTS/long.scr", std::ios::binary) << longscript(LONGLINES);
        std::ofstream("KARVELT/SCRIPTS/short.scr", std::ios::binary) << longscript(SHORTLINES);
    }
    ~scriptfolder() {
        std::remove("KARVELT/SCRIPTS/long.scr");
        std::remove("KARVELT/SCRIPTS/short.scr");
        rmdir("KARVELT/SCRIPTS");
        rmdir("KARVELT");
        if (chdir(old.c_str()) != 0) return;
        rmdir(dir.c_str());
    }
};

// One fread of the whole 100,000-line script into memory: the baseline of the reads.
struct wholeread {
    std::vector<char> bytes;
    wholeread() {
        struct stat st {};
        stat("KARVELT/SCRIPTS/long.scr", &st);
        bytes.resize(static_cast<size_t>(st.st_size) + 1);
    }
    void operator()() {
        FILE *f = std::fopen("KARVELT/SCRIPTS/long.scr", "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    double megabytes() const { return static_cast<double>(bytes.size() - 1) / 1e6; }
};

// `op` on a reader of the 100,000-line script, beside one fread of the whole file, with its pace.
template <class Op>
void versusfread(benchmark::State &state, Op op) {
    scriptfolder folder;
    wholeread whole;
    vkb::versus(
        state,
        [&] {
            vk::reader r = vk::openread("KARVELT\\SCRIPTS\\long.scr");
            op(r);
            vk::closeread(r);
        },
        whole);
    state.counters["MB_per_s"] = whole.megabytes() / (state.counters["op_us"] * 1e-6);
}

// Every field of the same script read as text, one readtextview after another, beside the same
// fread (no target: the reader's own pace, field by field).
void BM_everyfield_vs_fread(benchmark::State &state) {
    versusfread(state, [](vk::reader &r) {
        while (!vk::atend(r)) benchmark::DoNotOptimize(vk::readtextview(r).data());
    });
}
BENCHMARK(BM_everyfield_vs_fread)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The whole block index of the same script built, the read of every field and the table of its
// 13,400 blocks, beside the same fread: what a first event in the file, or one after an edit,
// costs (target: op_us under 10,000).
void BM_blockindex_vs_fread(benchmark::State &state) {
    versusfread(state, [](vk::reader &r) {
        vk::blockindex ix;
        vk::buildblockindex(r, ix);
        benchmark::DoNotOptimize(ix.first.size());
    });
}
BENCHMARK(BM_blockindex_vs_fread)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The event whose block ends a 100,000-line script, beside the same at the end of a 1,000-line
// script (target under 2x): with the block index, the search costs the same in both.
void BM_eventatend_long_vs_short(benchmark::State &state) {
    scriptfolder folder;
    vk::resetall();   // the data folder's name among the start values
    auto event = [](const char *map) {
        return [map] {
            vk::mapname = map;
            vk::eventname = "LAST";
            vk::readscript();
        };
    };
    event("long")();   // the first event of each file builds its index
    event("short")();
    vkb::versus(state, event("long"), event("short"));
    vk::resetscript();
}
BENCHMARK(BM_eventatend_long_vs_short)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
