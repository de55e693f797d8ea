// The check the animated land's scroll pad shares across the space stages:
// the pad's one key sits in a texture of four coloured quadrants, and as its
// coordinates scroll each quadrant in turn shows on the pad.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace scrollcheck {

// For each quadrant of the texture, the first frame f below `frameLimit`
// whose coordinates (u(f), v(f), in [0, 1)) lie well inside one (within 0.15
// of its middle both ways) is shown: `pixelAt(f)` runs the stage's pass for
// frame f and gives the pad's pixel (0xAARRGGBB), each channel within 50 of
// the quadrant's colour (quadrants[0] low u and v, [1] high u, [2] high v,
// [3] both high). All four quadrants are found.
inline void ExpectEachQuadrantShown(uint32_t frameLimit, const std::function<double(uint32_t)>& u,
                                    const std::function<double(uint32_t)>& v, const uint32_t quadrants[4],
                                    const std::function<uint32_t(uint32_t)>& pixelAt) {
    auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
    auto clear = [](double t) { return std::fabs(t - 0.25) < 0.15 || std::fabs(t - 0.75) < 0.15; };
    bool seen[4] = {false, false, false, false};
    int shots = 0;
    for (uint32_t f = 1; f < frameLimit && shots < 4; ++f) {
        const double uf = u(f), vf = v(f);
        if (!clear(uf) || !clear(vf)) continue;
        const int quadrant = (uf >= 0.5 ? 1 : 0) + (vf >= 0.5 ? 2 : 0);
        if (seen[quadrant]) continue;
        seen[quadrant] = true;
        ++shots;
        SCOPED_TRACE(::testing::Message() << "f " << f << " quadrant " << quadrant);
        const uint32_t c = pixelAt(f);
        const uint32_t want = quadrants[quadrant];
        EXPECT_NEAR(channel(c, 16), channel(want, 16), 50);
        EXPECT_NEAR(channel(c, 8), channel(want, 8), 50);
        EXPECT_NEAR(channel(c, 0), channel(want, 0), 50);
    }
    EXPECT_EQ(shots, 4);
}

}  // namespace scrollcheck
