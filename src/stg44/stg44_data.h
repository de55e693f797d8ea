// Stage 44's names of its own stage data, shared with its two-player form,
// stage 50. Both stages run the same kinds over the same items, each looking
// them up in the data module under its own prefix ("korvaleStg44",
// "korvaleStg50") through its finds below; the sample tree and users' trees
// export the data under them. The stages' music, bank code, motion list,
// paths and death zones use the common names of StageModuleData and
// StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg44_data.cpp.
enum class Stg44Data : uint16_t {
    // The modules (skies, fog) and the gravity fields: the sky's star field
    // and haze dome (mesh object trees), its three planets (mesh nodes) and
    // their texture list.
    SkyDome,
    SkyStars,
    SkyPlanetA,
    SkyPlanetB,
    SkyPlanetC,
    SkyList,
    // The lorries and boxes, fire mines and fireballs, breakables and props.
    LorryCab,
    LorryCabShow,
    LorryTrailer,
    LorryTrailerShow,
    LorryLamp,
    MoverBox,
    MoverBoxShow,
    LoopPaths,
    OrbitPath,
    FireMine,
    MineFragmentA,
    MineFragmentB,
    OrbitFireball,
    ShutterTemplate,
    ShutterFrame,
    ShutterLampA,
    ShutterLampB,
    OreLarge,
    OreLargeBroken,
    OreSmall,
    OreSmallBroken,
    OreShardA,
    OreShardB,
    PickLook0,
    PickLook1,
    PickLook2,
    ScaffoldTemplate,
    ScaffoldFormA,
    ScaffoldFormB,
    ScaffoldLight,
    MarkTemplate,
    MarkLook0,
    MarkLook1,
    MarkLook2,
    MarkLook3,
    MarkLight,
    PlatformTemplate,
    PlatformSecond,
    PoleBody,
    PoleLamp,
    Planter,
    SignalLook0,
    SignalLook1,
    SignalLook2,
    SignalLight,
    LineRing,
    FenceFrame,
    FenceField,
    PlatformShow,
    Count,
};
constexpr int kStg44DataCount = int(Stg44Data::Count);

// The stages' finds: stage 44's and stage 50's.
StageItemFinds<Stg44Data>& Stg44Finds();
StageItemFinds<Stg44Data>& Stg50Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, one array per stage.
extern const void* Stg44DataOverride[kStg44DataCount];
extern const void* Stg50DataOverride[kStg44DataCount];
