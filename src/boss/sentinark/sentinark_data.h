// The guard-robot arenas' names of their own stage data.
// They look their own stage data up in the data module by these names
// (through FindStageData of src/kernel/stage_data.h) under the prefix
// "korvaleSentinark"; the sample tree and users' trees export the data under
// them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in sentinark_data.cpp.
enum class SentinarkData : uint16_t {
    // The arenas, the cockpit target, jets, cameras, take-off sound and caption.
    CaptionTexts,
    // The parts: guns, cursor, bullets, marks, flashes, missiles, the energy gun, bombs and 3D cursor.
    CursorModel,
    BulletModel,
    ImpactModel0,
    ImpactModel1,
    ImpactModel2,
    FlashModel0,
    FlashModel1,
    MissileModel,
    EBallModel,
    EBombModel,
    ETorusModel,
    EPillarModel,
    Cursor3DModel,
    Cursor3DMotion,
    // The robots: trees, model points, motion tables, tube tables.
    VorleskTree,
    VorleskModel,
    VorleskMotions,
    VorleskTubes,
    TundrelTree,
    TundrelModel,
    TundrelMotions,
    QuorravelTree,
    QuorravelModel,
    QuorravelMotions,
    Count,
};
constexpr int kSentinarkDataCount = int(SentinarkData::Count);

// The arenas' finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<SentinarkData>& SentinarkFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* SentinarkDataOverride[kSentinarkDataCount];
