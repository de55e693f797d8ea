#include "platform/crt.h"

#include <cmath>

namespace crt {
namespace {
uint32_t g_randState = 1;
}

int rand() {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFFu);
}

void srand(uint32_t seed) { g_randState = seed; }

uint32_t RandState() { return g_randState; }

int32_t DoubleToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t FloatToInt(float v) { return DoubleToInt(static_cast<double>(v)); }

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace crt
