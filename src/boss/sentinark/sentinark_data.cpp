#include "src/boss/sentinark/sentinark_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleSentinark", in the order of SentinarkData.
constexpr const char* kSentinarkItemNames[] = {
    // The arenas, the cockpit target, jets, cameras, take-off sound and caption.
    "CaptionTexts",
    // The parts: guns, cursor, bullets, marks, flashes, missiles, the energy gun, bombs and 3D cursor.
    "CursorModel",
    "BulletModel",
    "ImpactModel0",
    "ImpactModel1",
    "ImpactModel2",
    "FlashModel0",
    "FlashModel1",
    "MissileModel",
    "EBallModel",
    "EBombModel",
    "ETorusModel",
    "EPillarModel",
    "Cursor3DModel",
    "Cursor3DMotion",
    // The robots: trees, model points, motion tables, tube tables.
    "VorleskTree",
    "VorleskModel",
    "VorleskMotions",
    "VorleskTubes",
    "TundrelTree",
    "TundrelModel",
    "TundrelMotions",
    "QuorravelTree",
    "QuorravelModel",
    "QuorravelMotions",
};
static_assert(std::size(kSentinarkItemNames) == kSentinarkDataCount, "every item has its name");

}  // namespace

const void* SentinarkDataOverride[kSentinarkDataCount] = {};

StageItemFinds<SentinarkData>& SentinarkFinds() {
    static StageItemFinds<SentinarkData> finds("korvaleSentinark", "the guard-robot arenas", kSentinarkItemNames,
                                               kSentinarkDataCount, SentinarkDataOverride);
    return finds;
}
