// What the fuzz targets share: a scratch copy of the demo game, a clean engine for every input,
// and runs on the headless clock that end within a virtual-time budget.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vkfuzz {

// Thrown by endprogram while a target runs: the engine's own way out, caught by the target.
// Not a std::exception, so that no handler of the engine takes it for a failure of its own.
struct programend {
    int status;
};

// One input's run: in a scratch copy of the demo game (made once per process), which is the working
// directory while the run lasts, with every subsystem at its start values and the headless screen
// open. The working directory is given back at the end, for the fuzzer's own files.
struct inputrun {
    inputrun();
    ~inputrun();
    inputrun(const inputrun &) = delete;
    inputrun &operator=(const inputrun &) = delete;
};

void loadsheets();                       // the pictures start-up loads (init without the title's wait)
void playkeys(long long budgetms);       // keys a player might press, then the run ends at the budget
std::string writedata(const std::string &path, const uint8_t *data, size_t size);   // returns the host path
std::vector<std::string> splitinput(const uint8_t *data, size_t size, const std::string &mark, size_t parts);
void require(bool ok, const char *what); // aborts with the message when a property does not hold

// Runs f until it returns or ends the program; the end status, or -1 when it returned.
template <class F>
int runbounded(F f) {
    try {
        f();
        return -1;
    } catch (const programend &e) {
        return e.status;
    }
}

}  // namespace vkfuzz
