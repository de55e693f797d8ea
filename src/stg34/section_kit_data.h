// The stage data of the kit objects the last story stage's sections place
// (stages 34 to 38): the capsule bomb "CAPSULEBOMB", the last step "LASTSTEP"
// and the unmanned gun "MUJINGUN" with its homing orbs. Each section keeps its
// own models under its own prefix, "korvaleStg" and the stage number
// ("korvaleStg35CapsuleWhole"); the items of the capsule and the last step are
// those of the shared code (src/stagecommon/capsule_bomb.h, last_step.h), the
// gun's are listed here.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; a miss is said once for
// each data module loaded and the object draws a plain shape in its place.
#pragma once
#include <cstdint>

#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/last_step.h"
#include "src/stagecommon/stage_data_finds.h"

// The sections that keep kit data of their own.
constexpr int32_t kSectionKitFirstStage = 34, kSectionKitLastStage = 38;
constexpr int32_t kSectionKitStages = kSectionKitLastStage - kSectionKitFirstStage + 1;

// ---- The unmanned gun and its orbs
enum class SectionGunData : uint16_t {
    Gun,           // node of a chunk model (its key animation moves its texture coordinates)
    GunAnimation,  // KeyAnimation record of the gun model
    GunTexlist,
    OrbCore,      // node of a chunk model
    OrbPetals,    // node of a chunk model, the first of a chain of four siblings
    OrbTexlistA,  // drawn while the orb's age mod 50 is above 30
    OrbTexlistB,  // drawn otherwise
    TrailStyle,   // TrailStyle record (bit 0x1: the textured ribbon)
    Count,
};
constexpr int kSectionGunDataCount = int(SectionGunData::Count);

// ---- The breakable goal door: its owner adds its group here (an enumeration,
// its names in section_kit_data.cpp and its finds beside the others).

// The finds of a section (stage 34 to 38; any other number gets stage 35's).
StageItemFinds<CapsuleBombData>& SectionCapsuleFinds(int32_t stage);
StageItemFinds<LastStepData>& SectionLastStepFinds(int32_t stage);
StageItemFinds<SectionGunData>& SectionGunFinds(int32_t stage);
// The item's name after the section's prefix ("Gun" of "korvaleStg36Gun").
const char* SectionGunDataName(SectionGunData item);

// The records tests put in place of a section's finds (null: the data
// module's).
struct SectionKitOverrides {
    const void* capsule[kCapsuleBombDataCount];
    const void* lastStep[kLastStepDataCount];
    const void* gun[kSectionGunDataCount];
};
SectionKitOverrides& SectionKitOverridesOf(int32_t stage);
