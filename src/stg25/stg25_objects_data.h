// The names stages 25 and 59 look their chamber objects' data up by in the
// data module: the sandglasses, the timed doors and door lights, the warp
// pads, the bat flocks, the machines and furnishings, the decorations, the
// wall map, the shrine and the lion head. Both stages use the same names,
// under the prefix "korvaleStg25Obj".
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg25_objects_data.cpp.
enum class Stg25ObjData : uint16_t {
    // The sandglass: frame and glass models, the sand's shape motions, the stream, the shade decal.
    SandglassFrame,          // chunk model node
    SandglassGlass,          // chunk model node
    SandglassTexlist,        // the frame's and glass's textures
    SandglassSurface,        // model tree of the top and bottom sand surfaces
    SandglassSurfaceMotion,  // its 60-frame shape motion
    SandglassPiles,          // model tree of the sand piles
    SandglassPilesMotion,    // its 60-frame shape motion
    SandglassTumble,         // model tree of the tumbling sand
    SandglassTumbleMotion,   // its 60-frame shape motion
    SandglassStream,         // chunk model node: the falling thread of sand
    SandglassShade,          // chunk model node: the small round shade decal
    // The timed doors and the door lights.
    DoorModels,  // 16 TimedDoorModelRow rows, kind x 4 + variant
    DoorSolids,  // 4 references to the kinds' solid templates (land nodes)
    DoorLights,  // 6 DoorLightModelRow rows
    // The warp pads.
    WarpPadMesh,  // WARP: a lit mesh model
    WarpPadTexlist,
    WarpFlatPad,  // WARP2: a chunk model
    WarpFlatTexlist,
    // The bat flocks.
    BatFrame0,  // flying frames 0 to 4 (chunk models), then the hanging model
    BatFrame1,
    BatFrame2,
    BatFrame3,
    BatFrame4,
    BatFrame5,
    BatTexlist,
    // The machines and furnishings, the decorations, the wall map, the shrine and the lion head.
    SpinnerTree,    // SPINNER: its object tree (chunk models)
    SpinnerMotion,  // its 100-frame motion
    SpinnerTexlist,
    ShaftTree,  // SHAFT: the same three
    ShaftMotion,
    ShaftTexlist,
    FanModel,  // chunk model node
    FanTexlist,
    MechaModels,     // 2 Stg25ModelRow rows (chunk models)
    PaintingModels,  // 3 Stg25ModelRow rows (mesh models)
    StoreModels,     // 3 Stg25ModelRow rows (mesh models)
    StoreSolid,      // the land node template of STORE's body
    ScorpionModels,  // 6 Stg25ModelRow rows (mesh models)
    InsectModels,    // 6 Stg25ModelRow rows (mesh models)
    ShadeModels,     // 2 Stg25ModelRow rows (chunk models): large, small
    SparkFrames,     // 64 Stg25ModelRow rows (chunk models), one a frame
    MapBoards,       // 3 Stg25ModelRow rows (mesh models)
    MapPictures,     // 3 Stg25ModelRow rows (mesh models; the "stg25_map" textures)
    MapOverlays,     // 2 WallMapOverlayRow rows
    MapMarker,       // chunk model node
    MapMarkerTexlist,
    ShrineModels,  // 3 Stg25ModelRow rows (mesh models)
    ShrinePieces,  // 3 references to tables of 12 CrashPiece rows
    LionHead,      // mesh model node
    LionHeadTexlist,
    Count,
};
constexpr int kStg25ObjDataCount = int(Stg25ObjData::Count);

// The chamber objects' finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist,
// Record, CountedTable by item).
StageItemFinds<Stg25ObjData>& Stg25ObjFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg25ObjDataOverride[kStg25ObjDataCount];
