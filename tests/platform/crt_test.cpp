#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/crt.h"

// The first values of the Windows C runtime generator, computed by hand from
// x = x * 214013 + 2531011 and (x >> 16) & 0x7FFF.
TEST(Crt, RandMatchesTheWindowsGeneratorForSeedOne) {
    crt::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int e : expected) EXPECT_EQ(crt::rand(), e);
}

TEST(Crt, RandStaysWithin15Bits) {
    crt::srand(0xDEAD0CABu);
    for (int i = 0; i < 100000; ++i) {
        int r = crt::rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, crt::RandMax);
    }
}

TEST(Crt, FloatToIntHasDefinedResults) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {0.0f, 0},
        {2147483520.0f, 2147483520},
        {3e9f, INT32_MIN},
        {-3e9f, INT32_MIN},
        {std::numeric_limits<float>::infinity(), INT32_MIN},
        {std::nanf(""), INT32_MIN},
        {-2147483648.0f, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(crt::FloatToInt(c.in), c.out) << c.in;
}
