// The first final boss arena's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleLast1";
// the sample tree and users' trees export the data under them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in last1_data.cpp.
enum class Last1Data : uint16_t {
    // The arena, the defence flash, the body's drawing, the cameras and the
    // body parts.
    Water,
    FlashTree,    // the defence flash's tree (a node)
    FlashMotion,  // its motion (VxMotion)
    FlashShape,   // its shape motion (VxShapeMotion)
    NodePoints,   // the 32 node-point rows (BL1NodePointRow)
    WeakTree,     // the weak point's tree (a node)
    WeakSecond,   // its second model (a node)
    WeakMotion,   // the second model's motion (VxMotion)
    CameraIntro,  // the camera motions (camera-motion records)
    CameraRoe,
    CameraDeath,
    // The body and its states: the tree, motions, partners, spheres.
    BodyTree,
    BodyMotions,   // the 26 motion rows' motions (26 32-bit motion references)
    BodyPartners,  // the 8 partner rows (BL1PartnerRow)
    BodySpheres,   // the 58 sphere rows (BL1SphereRow)
    BodyTitle,     // the title caption (BossTitleDescriptor)
    // The glide paths and the energy balls.
    BallCore,         // the energy ball's core tree (a node)
    BallCoreMotion,   // its motion (VxMotion), evaluated at the ball's texture frame
    BallShell,        // the shell tree (a node)
    BallShellMotion,  // its motion (VxMotion)
    BallDisc,         // the disc under an orbiting ball (a node)
    BallDiscMotion,   // its key-frame motion (VxMotion), evaluated at the ball's age
    PathList,         // the stage's path list (PathRecord references ended by 0)
    GlideMotion,      // the player's 62-node glide motion of slot 202 (VxMotion)
    // The roe rain and its effects.
    EggNearCore,  // the near egg pair's core and shell (nodes)
    EggNearShell,
    EggFarCore,  // the far pair
    EggFarShell,
    EggFlash,     // the egg flash's model tree (a node)
    SparkModel0,  // the spark set object's two models (nodes)
    SparkModel1,
    Count,
};
constexpr int kLast1DataCount = int(Last1Data::Count);

// The arena's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Last1Data>& Last1Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Last1DataOverride[kLast1DataCount];
