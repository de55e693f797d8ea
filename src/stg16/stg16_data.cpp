#include "src/stg16/stg16_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg16", in the order of Stg16Data.
constexpr const char* kStg16ItemNames[] = {
    // The module: the sky, the two vortices of the wind column, the glow, the death zone.
    "Sky",
    "SkyTexlist",
    "LowerVortex",
    "LowerVortexKeys",
    "LowerVortexMotion",
    "LowerVortexShape",
    "UpperVortex",
    "UpperVortexKeys",
    "UpperVortexMotion",
    "UpperVortexShape",
    "Glow",
    "GlowTexlist",
    // The wind columns and their flying rocks.
    "FlyingRockModel",
    "FlyingFragment1",
    "FlyingFragment2",
    "FlyingFragment3",
    "FlyingFragment4",
    "FlyingFragment5",
    // The stone heads and their grooves; the warps.
    "GrooveModel",
    "HeadModel",
    "HeadSolid",
    "HeadShape0",
    "HeadShape1",
    "WarpModel0",
    "WarpModel1",
    "WarpCube",
    // The boxes and the floating rocks.
    "BoxModel",
    "BoxBroken",
    "BoxSolid",
    "BoxShape",
    "BoxPieces",
    "RockModel",
    "RockShape",
    "RockPieces",
    "RockVolume",
    // The scenery: fans, bones, flags, boards, poles and lens flares.
    "FanFrame0",
    "FanBlades0",
    "FanFrame1",
    "FanBlades1",
    "Bone",
    "BoneShapes",
    "Board0",
    "Board1",
    "Board2",
    "SolidBoard0",
    "SolidBoard1",
    "SolidBoardSolid",
    "Pole",
    "PoleSolid",
    "FlagFrames",
    "FlagLowFrames",
};
static_assert(std::size(kStg16ItemNames) == kStg16DataCount, "every item has its name");

}  // namespace

const void* Stg16DataOverride[kStg16DataCount] = {};

StageItemFinds<Stg16Data>& Stg16Finds() {
    static StageItemFinds<Stg16Data> finds("korvaleStg16", "stage 16", kStg16ItemNames, kStg16DataCount,
                                           Stg16DataOverride);
    return finds;
}
