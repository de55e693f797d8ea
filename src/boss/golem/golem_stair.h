// The hero-side golem's steps (three on the body, three on the head), the
// head's targets, gem and collision, the rings the head sends out, and the
// rocks that crumble off the limbs of both golems. The piece routine that
// moves the rocks also moves the weak points' bursts.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxTexlist;
struct VxChunkModel;

// One per step.
struct GolemStepWork {
    int32_t state;      // 0 extending, 1 out, 2 retracting, 3 in
    int32_t nextState;  // -1 none
    int32_t stateFrames;
    int32_t stepNumber;  // 0-2 in its group
    int32_t node;        // 0 body, 1 head
    int32_t floorId;     // also the step task's ObjectWork kind byte
    float retractRate;   // -0.0005
    float retractBase;   // 0.004
    float extendRate;    // 0.005
    float depth;
    float fullDepth;
    float depthLimit;
    float side;
    float fullSide;
    int32_t spare[3];
    int32_t hasTarget;
    int32_t targetHit;
    int32_t targetTimer;
    VxObject* stepObject;
    VxObject* glowObject;
    VxTexlist* texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GolemStepWork) == 92, "GolemStepWork keeps its 32-bit layout");

// The steps' tasks (null when gone) and their records.
extern Task* GolemBodySteps[3];
extern Task* GolemHeadSteps[3];
extern Task* GolemHeadTargets[3];
GolemStepWork* GetGolemStepWork(Task* step);

constexpr float kGolemNearRadius = 165.0f;   // player 0 counts as near the golem within this
constexpr int32_t kGolemStepOutDelay = 180;  // frames in before a step comes out again
constexpr int32_t kGolemTargetRearm = 180;   // frames before a struck head target arms again
constexpr int32_t kGolemDebrisLimit = 32;    // no new rock while more are alive

// One flying piece of a limb-debris or burst task.
struct GolemPiece {
    VxVector position;
    VxVector velocity;
    VxAngle3 angles;
    VxAngle3 spins;
    VxVector scale;
    int32_t age;
    int32_t lifetime;
    int32_t live;
};

// A task of flying pieces: limb rocks (counted in the golem's debris count)
// or a burst's pieces (outside that count).
struct GolemPieceSet {
    int32_t capacity;
    int32_t liveCount;
    int32_t smoke;    // 1: rocks trail smoke
    int32_t counted;  // 1: each piece that ends lowers the golem's debris count
    int32_t fade;     // 1: hero-side rocks fade as they age
    VxChunkModel* model;
    VxTexlist* texlist;
    GolemPiece pieces[10];
};

// Creates an empty piece task (child of parent, level 2); null on failure.
Task* CreateGolemPieceTask(Task* parent, int32_t capacity, int32_t counted, int32_t smoke, int32_t fade,
                           VxChunkModel* model, VxTexlist* texlist);
GolemPieceSet* GetGolemPieceSet(Task* pieces);
// One frame of every live piece (the piece task's exec).
void StepGolemPieces(Task* pieces);

// The plain box drawn in place of a model the data module lacks: half sizes
// hx, hy, hz about the current matrix's origin, in the colour (ARGB;
// translucent when its alpha is below 255). The first one is said once in the
// debug output.
void DrawGolemPlainBox(float hx, float hy, float hz, uint32_t colour);
// Colours of the plain shapes.
constexpr uint32_t kGolemPlainStep = 0xFF8C7860u;
constexpr uint32_t kGolemPlainRock = 0xFFA08040u;
constexpr uint32_t kGolemPlainGem = 0xFF30C060u;
constexpr uint32_t kGolemPlainGlow = 0xFF60E0F0u;
constexpr uint32_t kGolemPlainArmour = 0xFF3050D0u;
constexpr uint32_t kGolemPlainMechanism = 0xFFE0C020u;
constexpr uint32_t kGolemPlainWreck = 0xFF702020u;
