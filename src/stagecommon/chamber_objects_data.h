// The stage data of the chamber objects that several stages place: the
// sandglass, the timed door and the warp pads. Each stage looks them up in
// the data module under names of its own: the stage's prefix
// ("korvaleStg" and the two digits of the stage number, then "Obj") and the
// item's name. Stages 25 and 59 keep them in their own chamber finds (the
// items come first there, in this order); the others use the finds here.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class ChamberObjData : uint16_t {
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
    DoorModels,  // TimedDoorModelRow rows, kind x 4 + variant
    DoorSolids,  // references to the kinds' solid templates (land nodes)
    DoorLights,  // 6 DoorLightModelRow rows
    // The warp pads.
    WarpPadMesh,  // WARP: a lit mesh model
    WarpPadTexlist,
    WarpFlatPad,  // WARP2: a chunk model
    WarpFlatTexlist,
    Count,
};
constexpr int kChamberObjDataCount = int(ChamberObjData::Count);

// The names after the stage's prefix, in the order of ChamberObjData.
extern const char* const kChamberObjItemNames[kChamberObjDataCount];

// The look-ups by item on a stage's finds (whatever its own enumeration).
class ChamberFinds {
public:
    explicit ChamberFinds(StageDataFinds& finds) : finds_(finds) {}
    const char* Name(ChamberObjData item) { return finds_.Name(int32_t(item)); }
    VxObject* Node(ChamberObjData item) { return finds_.Node(int32_t(item)); }
    VxObject* MeshNode(ChamberObjData item) { return finds_.MeshNode(int32_t(item)); }
    VxObject* ChunkNode(ChamberObjData item) { return finds_.ChunkNode(int32_t(item)); }
    VxTexlist* Texlist(ChamberObjData item, uint32_t least = 0) { return finds_.Texlist(int32_t(item), least); }
    void* Record(ChamberObjData item, uint32_t bytes) { return finds_.Record(int32_t(item), bytes); }
    const void* Overridden(ChamberObjData item) const { return finds_.Overridden(int32_t(item)); }
    void SayMissing(ChamberObjData item, const char* what) { finds_.SayMissing(int32_t(item), what); }

private:
    StageDataFinds& finds_;
};

// The stages whose chamber objects are found here (stage 28 so far).
constexpr int32_t kChamberStages = 1;
// The finds of a stage of that list (its index), e.g. "korvaleStg28ObjDoorModels".
StageItemFinds<ChamberObjData>& ChamberObjFinds(int32_t stageIndex);
constexpr int32_t kChamberStage28 = 0;
// Stage 28's finds (a plain function, for the stage records).
StageDataFinds& ChamberObjFinds28();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* ChamberObjDataOverride[kChamberStages][kChamberObjDataCount];
