// What the processor can do, asked once at start, for the drawing and reading routines that have
// wider paths.
#include "gfx.h"

namespace vk {

static bool haveavx2() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
const bool HAVEAVX2 = haveavx2();

static bool haveavx512vl() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}
const bool HAVEAVX512VL = haveavx512vl();

}  // namespace vk
