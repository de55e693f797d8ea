// Checks of a split-screen probe picture: the left and the right viewport
// (each half of the picture) are drawn, and each shows what the test looks
// for.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/probe_picture.h"

namespace splitprobe {

inline bool NotBlack(uint8_t r, uint8_t g, uint8_t b) { return r + g + b > 30; }

// The pixels of one viewport (half the picture).
inline int HalfArea(const ProbePicture& pic) { return pic.width / 2 * pic.height; }

// In each half: more than 1/litDivisor of its pixels not black, and more than
// `least` pixels from row `fromRow` down that `mark` picks.
template <class Mark>
void ExpectEachViewportShows(const ProbePicture& pic, int litDivisor, Mark mark, int least, int fromRow = 0) {
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left viewport" : "right viewport");
        const int x0 = half * pic.width / 2, x1 = x0 + pic.width / 2;
        EXPECT_GT(pic.Count(x0, 0, x1, pic.height, NotBlack), HalfArea(pic) / litDivisor);
        EXPECT_GT(pic.Count(x0, fromRow, x1, pic.height, mark), least);
    }
}

}  // namespace splitprobe
