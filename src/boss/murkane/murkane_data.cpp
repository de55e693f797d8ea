#include "src/boss/murkane/murkane_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleMurkane", in the order of MurkaneData.
constexpr const char* kMurkaneItemNames[] = {
    // The arena: the door models.
    "RisingDoor",
    "SlidingDoor",
    // The boss: its tree, motions, silhouette, glow byte, title.
    "BossTree",
    "BossMotions",
    "BossEyeNodeA",
    "BossEyeNodeB",
    "BossBowlNode",
    "BossSweepNode",
    "BossShape5Node",
    "BossExtraNode",
    "BossTailNodeA",
    "BossTailNodeB",
    "BossSilhouette",
    "BossSilhouetteMotion",
    "BossGlowByte",
    "BossTitle",
    // The fire, the companion, the eyes, the tail parts and the cameras.
    "FireTexlist",
};
static_assert(std::size(kMurkaneItemNames) == kMurkaneDataCount, "every item has its name");

}  // namespace

const void* MurkaneDataOverride[kMurkaneDataCount] = {};

StageItemFinds<MurkaneData>& MurkaneFinds() {
    static StageItemFinds<MurkaneData> finds("korvaleMurkane", "the ghost arena", kMurkaneItemNames, kMurkaneDataCount,
                                             MurkaneDataOverride);
    return finds;
}
