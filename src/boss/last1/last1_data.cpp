#include "src/boss/last1/last1_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleLast1", in the order of Last1Data.
constexpr const char* kLast1ItemNames[] = {
    // The arena, the defence flash, the body's drawing, the cameras and the
    // body parts.
    "Water",
    "FlashTree",
    "FlashMotion",
    "FlashShape",
    "NodePoints",
    "WeakTree",
    "WeakSecond",
    "WeakMotion",
    "CameraIntro",
    "CameraRoe",
    "CameraDeath",
    // The body and its states: the tree, motions, partners, spheres.
    "BodyTree",
    "BodyMotions",
    "BodyPartners",
    "BodySpheres",
    "BodyTitle",
    // The glide paths and the energy balls.
    "BallCore",
    "BallCoreMotion",
    "BallShell",
    "BallShellMotion",
    "BallDisc",
    "BallDiscMotion",
    "PathList",
    "GlideMotion",
    // The roe rain and its effects.
    "EggNearCore",
    "EggNearShell",
    "EggFarCore",
    "EggFarShell",
    "EggFlash",
    "SparkModel0",
    "SparkModel1",
};
static_assert(std::size(kLast1ItemNames) == kLast1DataCount, "every item has its name");

}  // namespace

const void* Last1DataOverride[kLast1DataCount] = {};

StageItemFinds<Last1Data>& Last1Finds() {
    static StageItemFinds<Last1Data> finds("korvaleLast1", "the first final boss", kLast1ItemNames, kLast1DataCount,
                                           Last1DataOverride);
    return finds;
}
