// The names stage 6's module looks its own stage data up by in the data
// module (through FindStageData and FindStageModelNode of
// src/kernel/stage_data.h). The sample tree and users' trees export them
// under these names. The stage's music, bank code and motion list use the
// common names of StageModuleData; its death zones and rail paths the rows
// its module record names.
#pragma once
#include <cstdint>

// The sky: the far model and three layer models (VxObject trees of chunk
// models; a layer's scroll shifts its root's model), the texture list each
// draws with (VxTexlist, its
// textures taken by name from "bgtex06"), and the texture scroll of the
// first two layers (a KeyAnimation whose keys name the layer's texture
// coordinates; without one a layer stands still).
enum class Stg06Data {
    SkyFar,
    SkyLayer1,
    SkyLayer2,
    SkyLayer3,
    SkyFarTexlist,
    SkyLayer1Texlist,
    SkyLayer2Texlist,
    SkyLayer3Texlist,
    SkyLayer1Scroll,
    SkyLayer2Scroll,
};
const char* Stg06DataName(Stg06Data data);

// The stage's death-zone list and rail-path list (the module record's rows).
constexpr const char* kStg06DeathZonesName = "korvaleDeathZones0006";
constexpr const char* kStg06PathsName = "korvalePaths0006";
