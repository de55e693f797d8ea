#include "src/boss/last2/last2_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleLast2", in the order of Last2Data.
constexpr const char* kLast2ItemNames[] = {
    // The arena.
    "Backdrop",
    "Planet",
    "Glow",
    // The body, its drawing and cameras.
    "BodyTree",
    "BodyMotions",
    "BodyNodes",
    "BodyTitle",
    "CameraAppear",
    "CameraHit",
    "CameraDefeat",
    "GlowTree",
    "GlowKeys",
    // The weak point and its particles.
    "WeakTree",
    "WeakColours",
    // The super forms and their manager.
    // The beam cannons and the bomb volleys.
    "BombNear",
    "BombFar",
    "BeamSegment",
    "BombFlash",
};
static_assert(std::size(kLast2ItemNames) == kLast2DataCount, "every item has its name");

}  // namespace

const void* Last2DataOverride[kLast2DataCount] = {};

StageItemFinds<Last2Data>& Last2Finds() {
    static StageItemFinds<Last2Data> finds("korvaleLast2", "the second final boss", kLast2ItemNames, kLast2DataCount,
                                           Last2DataOverride);
    return finds;
}
