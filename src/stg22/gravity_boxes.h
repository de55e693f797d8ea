// Stage 22's gravity boxes: the solid box SGOLID (row 25), the wooden
// container CGWOOD (row 19) and the iron container CGIRON (row 20). Each
// slides and bounces within an axis-aligned range of its placement in
// whatever direction the stage's gravity points, so turning gravity moves
// them. The containers break when a player attacks them (the iron one only
// for a player with the iron-breaking upgrade), scatter pieces and may free a
// small animal; the solid box never breaks.
//
// Placement: angle y turns the box about its up axis; for the containers the
// low byte of angle z is the content byte (high nibble n: an animal is freed
// with n per cent, always for n >= 10; low nibble mod 3: the animal's
// selector); position = the range's start corner S; parameters 1 to 3 = the
// signed extents R: along each axis the box stays between S and S + R.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

// The box record in the task's user-work slot: S and the velocity.
struct GravityBoxWork {
    VxVector start;
    VxVector velocity;
};
static_assert(sizeof(GravityBoxWork) == 24, "GravityBoxWork is S and the velocity");

enum class GravityBoxKind : uint8_t { Solid, Wood, Iron };

// One row of a container's piece table in the stage data (the items
// WoodPieces and IronPieces: three rows): the piece's texture list and chunk
// model. The rows fly 16, 4 and 4 pieces.
struct GravityBoxPieceRow {
    Ref32<VxTexlist> texlist;
    Ref32<VxChunkModel> model;
};
static_assert(sizeof(GravityBoxPieceRow) == 8, "a piece row is two words");
constexpr int32_t kGravityBoxPieceRows = 3;
constexpr int32_t kGravityBoxPieceCounts[kGravityBoxPieceRows] = {16, 4, 4};

constexpr int32_t kGravityBoxImpactSound = 0x10;
constexpr int32_t kWoodContainerBreakSound = 0x1010;
constexpr int32_t kIronContainerBreakSound = 0x1011;
constexpr float kGravityBoxImpactSpeed = 2.0f;
constexpr float kGravityBoxVibrateDistance = 150.0f;
constexpr uint8_t kGravityBoxBreakerKeepAction = 69;
constexpr int32_t kGravityBoxPieceFrame = 4;  // the pieces appear on the fourth breaking frame
// The states in the next-action byte.
constexpr uint8_t kGravityBoxStanding = 0, kGravityBoxBreaking = 1, kGravityBoxBroken = 2;

// The rows' load functions.
void LoadGravityBox(Task* task);     // "SGOLID"
void LoadWoodContainer(Task* task);  // "CGWOOD"
void LoadIronContainer(Task* task);  // "CGIRON"
void GravityBoxExec(Task* task);
void WoodContainerExec(Task* task);
void IronContainerExec(Task* task);
void GravityBoxDisplay(Task* task);
void WoodContainerDisplay(Task* task);
void IronContainerDisplay(Task* task);
void ReleaseGravityBox(Task* task);
void ReleaseWoodContainer(Task* task);
void ReleaseIronContainer(Task* task);
// The impact effect of a hard bounce (sound, dust, vibration), shared by the three.
void GravityBoxImpact(Task* task);

// The box's record, or null.
GravityBoxWork* GravityBoxWorkOf(const Task* task);
// The bounce factor drawn at load (0.1 to 0.12).
float GravityBoxBounceFactor(const Task* task);
