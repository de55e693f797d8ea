// The names stage 13 looks its own stage data up by in the data module (through
// FindStageData and FindStageModelNode of src/kernel/stage_data.h): the truck,
// the road-side tables, the boards' looks, the module's sky and scenery and the
// road fixtures. The sample tree and users' trees export them under these
// names.
#pragma once
#include <cstdint>

// ---- Stage 13's truck and road-side props
//
// The truck's route (a PathRecord of 12-byte points), its model tree (a
// VxObject node tree; its first child the lamps), the texture lists of its
// body and of its lamps lit and unlit (VxTexlist), the road-side tables
// (RoadsideModelTable: rows and count) and the truck's light points. The road
// lights' names are the shared RoadLightData of src/kernel/stage_data.h.
enum class Stg13Data {
    TruckRoute,
    TruckModel,
    TruckTexlist,
    TruckLampsLit,
    TruckLampsUnlit,
    RoadObjTable,
    SignsTable,
    TruckLightPoints,  // six VxVector points in the truck's frame
};
const char* Stg13DataName(Stg13Data data);

// ---- Stage 13's board looks
//
// BoardLook records (src/stg13/board.h: model tree, texture list, a motion per
// board motion 121-144): the default look, then the two-player looks of the
// riders' character kinds 1, 8 and 12 and of every other kind.
enum class Stg13BoardData { LookDefault, LookKind1, LookKind8, LookKind12, LookOther };
const char* Stg13BoardDataName(Stg13BoardData data);

// Stage 13's module: the sky tree (a VxObject tree of mesh models, drawn at
// the camera with the background list "bgtex13") and the five scenery pieces,
// each a base and a camera-facing model (VxObject nodes of mesh models; the
// facing node's position is its offset from the piece's anchor). `index` is
// the piece (0-4); the sky takes 0.
enum class Stg13ModuleData { Sky, SceneryBase, SceneryFacing };
const char* Stg13ModuleDataName(Stg13ModuleData data, int32_t index);

// ---- Road fixtures and sky objects of stages 13 and 14
//
// The static objects' kind tables (StaticObjectTable of src/stg13/road_fixtures.h:
// {row pointer, row count} over 40-byte rows): "SARROW" (its row's object the
// sign, whose first child and that child's siblings are the three lamps) and
// "TRBACK" (the backdrop). The props' models (VxObject nodes whose model is a
// mesh model) and texture lists; the fan (housing, its first child the rotor),
// the airship's two looks (hull, its first child the gondola) and the lamp sign
// (board, its first child and that child's siblings the six lamps), VxObject
// nodes whose models are mesh models.
enum class Stg13FixtureData {
    SarrowTable,
    TrbackTable,
    Pic13Model,
    Pic13Texlist,
    Pic14Model,
    Pic14Texlist,
    FanModel,
    AirshipLarge,
    AirshipSmall,
    LampSignModel,
};
const char* Stg13FixtureDataName(Stg13FixtureData data);
