// Stage 18's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg18";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and motion list use the common names of StageModuleData;
// its effect table the common StageTable::SoundEffects.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg18_data.cpp.
enum class Stg18Data : uint16_t {
    // The module: the death zone, the sheets and falls, the distant scenery, the debris, the lens flares, hint tables.
    DeathZone,
    SeaSheetAbove,
    BasinSheetAbove,
    CoveSheetAbove,
    InletSheetAbove,
    WestSheetAbove,
    EastSheetAbove,
    SeaSheetBelow,
    BasinSheetBelow,
    BasinFallSheetBelow,
    BasinFarSheetBelow,
    CoveSheetBelow,
    InletSheetBelow,
    SeaFall,
    BasinFallNear,
    BasinFallNear2,
    BasinFallFar,
    FallTexlist,
    SeaFallKeys,
    DistantScenery,
    DistantTexlist,
    DebrisTexlist,
    SplashModels,
    SplashTexlist,
    // The turtles and the fish schools.
    KameTree,
    KameTexlist,
    KameSwimMotion,
    KameHomeIdleMotion,
    KameHomeStirMotion,
    KameSwimOverMotion,
    KameLandingMotion,
    KameLand,
    KameEyeTable,
    KameLoop,
    FishModel1,
    FishModel2,
    FishModel3,
    FishTexlist1,
    FishTexlist2,
    FishTexlist3,
    // Crates, warps, plants and butterflies, props, pots and the pool.
    CrateTexlist0,
    CrateTexlist1,
    CrateModel0,
    CrateModel1,
    CratePieces0,
    CratePieces1,
    WarpTexlist0,
    WarpTexlist1,
    WarpModel0,
    WarpModel1,
    SasaTexlist0,
    SasaTexlist1,
    SasaModel0,
    SasaModel1,
    SasaRustle0,
    SasaRustle1,
    FlowerTexlist0,
    FlowerTexlist1,
    FlowerModel0,
    FlowerModel1,
    FlowerRustle0,
    FlowerRustle1,
    LeafTexlist0,
    LeafTexlist1,
    LeafModel0,
    LeafModel1,
    LeafRustle0,
    LeafRustle1,
    Plant2Texlist,
    Plant2Tree,
    Plant2Motion,
    Plant2Shape,
    Plant3Texlist,
    Plant3Tree,
    Plant3Motion,
    Plant3Shape,
    ButterflyTexlist0,
    ButterflyTexlist1,
    ButterflyTexlist2,
    ButterflyWing00,
    ButterflyWing01,
    ButterflyWing02,
    ButterflyWing10,
    ButterflyWing11,
    ButterflyWing12,
    ButterflyWing20,
    ButterflyWing21,
    ButterflyWing22,
    PalmTexlist,
    PalmModel,
    PalmTemplate,
    CanoeTexlist,
    CanoeModel,
    CanoeTemplate,
    ChinTexlist,
    ChinModel,
    ChinTemplate,
    Chin2Texlist,
    Chin2Model,
    Chin2Template,
    Chin3Texlist,
    Chin3Model,
    Chin3Template,
    ShelfTexlist,
    ShelfModel,
    ShelfTemplate,
    StakeTexlist0,
    StakeTexlist1,
    StakeModel0,
    StakeModel1,
    PotTexlist,
    PotModel,
    PotPieces,
    MiniPotTexlist,
    MiniPotModel,
    PoolTexlist,
    PoolBasin,
    PoolFloorTemplate,
    PoolWaterTexlist,
    PoolWater,
    // The currents.
    Count,
};
constexpr int kStg18DataCount = int(Stg18Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg18Data>& Stg18Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg18DataOverride[kStg18DataCount];

// A texture list of the stage data whose first texture is bound to a loaded
// texture (the names of a list that no archive loaded bind nothing), else
// `fallback`.
struct VxTexlist;
VxTexlist* Stg18BoundTexlist(Stg18Data item, VxTexlist* fallback);
