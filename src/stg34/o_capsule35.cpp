// The sections' capsule bomb: see o_capsule35.h.
#include "src/stg34/o_capsule35.h"

#include "src/kernel/game_flow.h"
#include "src/stg34/section_kit_data.h"

namespace {

StageItemFinds<CapsuleBombData>& CapsuleFinds34() { return SectionCapsuleFinds(34); }
StageItemFinds<CapsuleBombData>& CapsuleFinds35() { return SectionCapsuleFinds(35); }
StageItemFinds<CapsuleBombData>& CapsuleFinds36() { return SectionCapsuleFinds(36); }
StageItemFinds<CapsuleBombData>& CapsuleFinds37() { return SectionCapsuleFinds(37); }
StageItemFinds<CapsuleBombData>& CapsuleFinds38() { return SectionCapsuleFinds(38); }

constexpr CapsuleBombCopy SectionCopy(const char* label, StageItemFinds<CapsuleBombData>& (*finds)()) {
    CapsuleBombCopy c{label, true, false, kSectionCapsuleExplosionSound, 0, false, nullptr, 0.0f, 0.0f, finds};
    c.hitSound = -1;
    c.debrisFlags = kSectionCapsuleDebrisFlags;
    c.partRule = CapsulePartRule::WhileWaiting;
    return c;
}

const CapsuleBombCopy kSectionCopies[kSectionKitStages] = {
    SectionCopy("stage 34", &CapsuleFinds34), SectionCopy("stage 35", &CapsuleFinds35),
    SectionCopy("stage 36", &CapsuleFinds36), SectionCopy("stage 37", &CapsuleFinds37),
    SectionCopy("stage 38", &CapsuleFinds38),
};

}  // namespace

const CapsuleBombCopy& SectionCapsuleBombCopy(int32_t stage) {
    if (stage < kSectionKitFirstStage || stage > kSectionKitLastStage) stage = 35;
    return kSectionCopies[stage - kSectionKitFirstStage];
}

void ObjectSectionCapsuleBomb(Task* task) { LoadCapsuleBombCopy(task, &SectionCapsuleBombCopy(CurrentStage)); }
