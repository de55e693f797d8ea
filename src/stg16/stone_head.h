// Stage 16's pushable stone heads ("STONEHEAD"): a large stone head lying in
// a straight groove. A player grabs it with the carry action and pushes or
// pulls it along the groove; the head is solid ground and wall while it
// moves. Its place along the groove (1..255) is kept in the placement slot's
// saved byte, so a head that was moved stays where it was left.
//
// The groove task (the placement's) holds the groove's two ends in its
// user-work record; its child task is the head (kind 11, a carriable object),
// whose user-work slot holds its land object and whose aux work carries the
// movement of its last step.
//
// With s = scale x + 1 and the facing (sin Y, 0, cos Y): the groove's middle
// lies 12 s ahead of the placement, its half length is 20 s (scale y + 0.5);
// end A is the far end, end E the near one.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// The groove task's user-work record (from the memory manager).
struct StoneHeadGroove {
    VxVector endA;
    VxVector endE;
    VxVector span;  // endE - endA
    uint32_t spare;
};
KORVALE_ASSERT_LAYOUT32(sizeof(StoneHeadGroove) == 40, "the groove record is 40 bytes");

constexpr float kStoneHeadMiddleAhead = 12.0f;   // × s
constexpr float kStoneHeadHalfLength = 20.0f;    // × s × (scale y + 0.5)
constexpr float kStoneHeadBodyBehind = 12.0f;    // × s, from the grab point back to the body centre
constexpr float kStoneHeadNearRadius = 38.3f;    // a player this near makes it visible (flag 0x100)
constexpr float kStoneHeadMoveSquared = 0.001f;  // a step that moves more than this sounds
constexpr int32_t kStoneHeadSound = 5;           // the stage's effect 5, at volume 127
constexpr int32_t kStoneHeadSoundVolume = 127;
constexpr float kStoneHeadDustChance = 0.05f;
constexpr float kStoneHeadShortestGroove = 0.001f;  // a shorter groove saves byte 1
constexpr uint8_t kStoneHeadKind = 11;              // carriable by the carry action
constexpr uint32_t kStoneHeadCollisionClass = 0x48000081u;

// The groove's ends for a placement (position, Y angle, scale x and y).
StoneHeadGroove StoneHeadGrooveFor(const VxVector& position, uint16_t angleY, float scaleX, float scaleY);
// The point of the groove nearest to a point (horizontal parts): A before
// its start, E past its end.
VxVector ClampToGroove(const StoneHeadGroove& groove, const VxVector& point);

// The row's loader (row 66).
void ObjectStoneHead(Task* task);
void StoneHeadGrooveExec(Task* task);
void StoneHeadGrooveDisplay(Task* task);
// Saves the head's place into the slot and frees the groove record.
void StoneHeadGrooveDestructor(Task* task);
void StoneHeadExec(Task* task);
void StoneHeadDisplay(Task* task);
void StoneHeadDestructor(Task* task);

// Puts the head at the place b (0..255) of its groove.
void PlaceStoneHead(Task* head, const StoneHeadGroove& groove, uint8_t b);
// The head's place along the groove, 1..255 (1 for a groove shorter than
// 0.001); written into the slot's saved byte when the groove task has a slot.
uint8_t SaveStoneHeadPosition(Task* grooveTask);
// The place byte of a point on a groove (what SaveStoneHeadPosition saves).
uint8_t StoneHeadPlaceByte(const StoneHeadGroove& groove, const VxVector& point);

// The groove's record and the head task of a groove task (null without).
StoneHeadGroove* StoneHeadGrooveOf(const Task* grooveTask);
Task* StoneHeadOf(const Task* grooveTask);

// The plain shapes' colours drawn in place of missing models (ARGB).
constexpr uint32_t kStoneHeadPlainColour = 0xFF8A8478u;
constexpr uint32_t kStoneGroovePlainColour = 0xFF5A544A;

// The sample tree's head: placement of the stage's set file and the demo.
constexpr float kSampleStoneHeadX = -300.0f, kSampleStoneHeadY = 0.0f, kSampleStoneHeadZ = 0.0f;
constexpr uint16_t kSampleStoneHeadAngleY = 0x4000;  // the groove runs along x
constexpr float kSampleStoneHeadScaleX = 0.0f, kSampleStoneHeadScaleY = 1.0f;
