// The names stages 25 and 59 look their own stage data up by in the data module.
#pragma once

// ---- Stage 25's drawing side (stage 59's copies under names of their own)
//
// The hall's three models, the rotor, the pit, the gate, the far hall, the two
// east models, the three pool surfaces and the three floor tiles: VxObject
// nodes whose model is a chunk model. The machine: a VxObject tree and its
// 60-frame VxMotion. The spark: 64 {VxTexlist*, VxChunkModel*} pairs. The
// rest: texture lists (VxTexlist).
enum class Stg25DrawData {
    Hall1,
    Hall2,
    Hall3,
    HallTexlist,
    MachineTree,
    MachineMotion,
    MachineTexlist,
    Rotor,
    SparkFrames,
    Pit,
    Gate,
    FarHall,
    East1,
    East2,
    EastTexlist1,
    EastTexlist2,
    Pool1,
    Pool2,
    Pool3,
    Tile1,
    Tile2,
    Tile3,
    TileTexlist1,
    TileTexlist2,
    TileTexlist3,
    Count,
};
const char* Stg25DrawDataName(Stg25DrawData data, bool stage59);
