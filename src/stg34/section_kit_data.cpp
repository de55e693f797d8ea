// The sections' kit data: see section_kit_data.h.
#include "src/stg34/section_kit_data.h"

#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr const char* kSectionGunNames[] = {
    "Gun", "GunAnimation", "GunTexlist", "OrbCore", "OrbPetals", "OrbTexlistA", "OrbTexlistB", "OrbTrailStyle",
};
static_assert(std::size(kSectionGunNames) == kSectionGunDataCount, "every gun item has its name");

int32_t SectionIndex(int32_t stage) {
    if (stage < kSectionKitFirstStage || stage > kSectionKitLastStage) stage = 35;
    return stage - kSectionKitFirstStage;
}

SectionKitOverrides gOverrides[kSectionKitStages] = {};

// One section's finds, made on first use (the prefix and the label live with them).
struct SectionFinds {
    std::string prefix, capsuleLabel, stepLabel, gunLabel;
    const char* capsuleNames[kCapsuleBombDataCount];
    const char* stepNames[kLastStepDataCount];
    StageItemFinds<CapsuleBombData> capsule;
    StageItemFinds<LastStepData> step;
    StageItemFinds<SectionGunData> gun;

    static const char* const* CapsuleNames(const char** out) {
        for (int i = 0; i < kCapsuleBombDataCount; ++i) out[i] = CapsuleBombDataName(CapsuleBombData(i));
        return out;
    }
    static const char* const* StepNames(const char** out) {
        for (int i = 0; i < kLastStepDataCount; ++i) out[i] = LastStepDataName(LastStepData(i));
        return out;
    }
    explicit SectionFinds(int32_t stage)
        : prefix("korvaleStg" + std::to_string(stage)),
          capsuleLabel("stage " + std::to_string(stage) + "'s capsule bomb"),
          stepLabel("stage " + std::to_string(stage) + "'s last step"),
          gunLabel("stage " + std::to_string(stage) + "'s unmanned gun"),
          capsuleNames{},
          stepNames{},
          capsule(prefix.c_str(), capsuleLabel.c_str(), CapsuleNames(capsuleNames), kCapsuleBombDataCount,
                  gOverrides[SectionIndex(stage)].capsule),
          step(prefix.c_str(), stepLabel.c_str(), StepNames(stepNames), kLastStepDataCount,
               gOverrides[SectionIndex(stage)].lastStep),
          gun(prefix.c_str(), gunLabel.c_str(), kSectionGunNames, kSectionGunDataCount,
              gOverrides[SectionIndex(stage)].gun) {}
};

SectionFinds& SectionFindsOf(int32_t stage) {
    static std::unique_ptr<SectionFinds> finds[kSectionKitStages];
    const int32_t i = SectionIndex(stage);
    if (!finds[i]) finds[i] = std::make_unique<SectionFinds>(kSectionKitFirstStage + i);
    return *finds[i];
}

}  // namespace

StageItemFinds<CapsuleBombData>& SectionCapsuleFinds(int32_t stage) { return SectionFindsOf(stage).capsule; }
StageItemFinds<LastStepData>& SectionLastStepFinds(int32_t stage) { return SectionFindsOf(stage).step; }
StageItemFinds<SectionGunData>& SectionGunFinds(int32_t stage) { return SectionFindsOf(stage).gun; }

const char* SectionGunDataName(SectionGunData item) {
    const int i = int(item);
    return i >= 0 && i < kSectionGunDataCount ? kSectionGunNames[i] : nullptr;
}

SectionKitOverrides& SectionKitOverridesOf(int32_t stage) { return gOverrides[SectionIndex(stage)]; }
