// The normal of three points: the cross product of the edges from the first
// point, not normalised.
#include <gtest/gtest.h>

#include "port/vx_angle.h"

namespace {

TEST(VxNormalFromPointsTest, CrossOfTheEdgesFromTheFirstPoint) {
    struct Case {
        const char* what;
        VxVector a, b, c, normal;
    };
    const Case cases[] = {
        // (2, 0, 0) x (0, 0, 4) = (0, -8, 0).
        {"floor, counter-clockwise from above", {1, 0, 0}, {3, 0, 0}, {1, 0, 4}, {0, -8, 0}},
        {"the other order", {1, 0, 0}, {1, 0, 4}, {3, 0, 0}, {0, 8, 0}},
        // (0, 3, 0) x (0, 0, 1) = (3, 0, 0): the length is kept.
        {"upright, long edge", {0, 0, 0}, {0, 3, 0}, {0, 0, 1}, {3, 0, 0}},
        // (1, 2, 3) - (1, 1, 1) = (0, 1, 2); (2, 1, 0) - (1, 1, 1) = (1, 0, -1);
        // (1 * -1 - 2 * 0, 2 * 1 - 0 * -1, 0 * 0 - 1 * 1) = (-1, 2, -1).
        {"slanted", {1, 1, 1}, {1, 2, 3}, {2, 1, 0}, {-1, 2, -1}},
        {"on one line", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxVector n = {9, 9, 9};
        vxNormalFromPoints(&c.a, &c.b, &c.c, &n);
        EXPECT_FLOAT_EQ(n.x, c.normal.x);
        EXPECT_FLOAT_EQ(n.y, c.normal.y);
        EXPECT_FLOAT_EQ(n.z, c.normal.z);
    }
}

}  // namespace
