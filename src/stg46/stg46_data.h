// Stage 46's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg46" through the finds below; the sample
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
// stg46_data.cpp.
enum class Stg46Data : uint16_t {
    SurfaceA,  // water surfaces A to E (chunk models; the first texture chunk animated)
    SurfaceB,
    SurfaceC,
    SurfaceD,
    SurfaceE,
    SurfaceTexlist,  // the surfaces' animated frames (null: the surface archive's)
    Fall1,           // the three waterfall models of the background
    Fall2,
    Fall3,
    FallTexlist,
    FallTree,  // "Bg3Exec"'s fall tree, its key animation (a program's own)
    FallKeys,
    Spray,  // the spray model
    Foam,   // the foam tree, its motion and its shape motion
    FoamMotion,
    FoamShape,
    FallPartsTexlist,
    Scenery,  // "Bg2Exec"'s distant scenery and its list
    SceneryTexlist,
    Light,  // the "LIGHTING" model and its list
    LightTexlist,
    ButterflyBlue0,  // three variants of three flap frames each
    ButterflyBlue1,
    ButterflyBlue2,
    ButterflyWhite0,
    ButterflyWhite1,
    ButterflyWhite2,
    ButterflyYellow0,
    ButterflyYellow1,
    ButterflyYellow2,
    ButterflyTexlistBlue,
    ButterflyTexlistWhite,
    ButterflyTexlistYellow,
    Count,
};
constexpr int kStg46DataCount = int(Stg46Data::Count);

StageItemFinds<Stg46Data>& Stg46Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg46DataOverride[kStg46DataCount];
