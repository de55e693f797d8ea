// Stage 11's (and stage 58's) names of their own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg11";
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
// the same place of the name table in stg11_data.cpp.
enum class Stg11Data : uint16_t {
    // The modules: the sky-less base needs only its visibility picture name (a NUL-ended string).
    VisibilityPicture,
    // The explosion light flashes.
    // The rocket launchers, blast shutters, lock shutters and the shutter manager.
    // Nodes over mesh models: the frame (a node tree), the doors, the door
    // part and debris, the launcher's base, lamp, rotor and rocket; texture
    // lists; records: the four {lock node, lamp node} references per lock-door
    // kind, the camera shot's four points (look-at from and to, eye from and to).
    ShutterFrame,
    ShutterFrameTexlist,
    BlastDoorV,
    BlastDoorVTexlist,
    BlastDoorH,
    BlastDoorHTexlist,
    LockDoorV,
    LockDoorH,
    LockDoorTexlist,
    LockDoorPart,
    LockDebrisV,
    LockDebrisH,
    LockNodesV,
    LockNodesH,
    LockTexlist,
    LauncherBase,
    LauncherTexlist,
    WarningLamp,
    WarningLampTexlist,
    Rotor,
    Rocket,
    ShutterShotPoints,
    // The elevators, bridges and lifts; the tanks, bombs and cameras.
    // Nodes over mesh models (their positions are used): the elevator's cage and
    // its railings (gate 1: the three railings, gate 2: the exit railing), the
    // bridge, the lift and its second part (drawn 3 higher); nodes over land
    // collision models: the land templates of the three; the texture list.
    ElevatorCage,
    ElevatorGate1,
    ElevatorGate2,
    ElevatorLand,
    BridgeModel,
    BridgeLand,
    LiftModel,
    LiftTop,
    LiftLand,
    PlatformTexlist,
    // The tank's base and body, the bomb, the camera's base and head (the head
    // node's position is its offset), the head's most turn a frame (one
    // little-endian int32), the six-piece tables (a count word, then
    // CrashPiece rows) and the texture list.
    TankBase,
    TankBody,
    TankPieces,
    BombeModel,
    BombePieces,
    CameraBase,
    CameraHead,
    CameraMaxTurn,
    BreakableTexlist,
    // The lamps, sirens, signs, fixed scenery and the laser gates.
    // Nodes over mesh models, texture lists; the sign's and the posts' nodes are
    // placed at their offsets.
    FluoTexlist,
    FluoTube,
    FluoGlow,
    SirenTexlist,
    SirenBase,
    SirenLamp,
    SignaTexlist,
    SignaBody,
    SignaLamp,
    MechaTexlist,
    MechaBody,
    MechaLampTexlist,
    MechaLamp,
    SGoal,
    SGoalTexlist,
    FenceS,
    FenceSTexlist,
    FenceL,
    FenceLTexlist,
    LaserTexlist,
    LaserPostA,
    LaserPostB,
    LaserBeam,
    Count,
};
constexpr int kStg11DataCount = int(Stg11Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg11Data>& Stg11Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg11DataOverride[kStg11DataCount];
