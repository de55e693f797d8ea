// Stage 45's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg45" through the finds below; the sample
// tree and users' trees export the data under them. The stage's music, bank
// code, motion list, paths and death zones use the common names of
// StageModuleData and StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Items are added with their names at the same place of the name table in
// stg45_data.cpp.
enum class Stg45Data : uint16_t {
    Backdrop,           // the backdrop (chunk node; its first texture animated)
    BackdropTexlist,    // its texture list
    BackdropAnimation,  // its key animation (KeyAnimation), or none
    Sky,                // the sky (chunk node), drawn without fog
    SkyTexlist,
    Far,  // the far model (chunk node), facing the camera
    FarTexlist,
    PlatformLand,      // the turning platform's main collision tree (land template)
    PlatformPartLand,  // its second collision tree (land template)
    PlatformMesh,      // its mesh (mesh node), lit by the nearby point lights
    PlatformTexlist,
    Glow,  // its glow (chunk node; first texture animated over 16)
    GlowTexlist,
    Count,
};
constexpr int kStg45DataCount = int(Stg45Data::Count);

StageItemFinds<Stg45Data>& Stg45Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg45DataOverride[kStg45DataCount];
