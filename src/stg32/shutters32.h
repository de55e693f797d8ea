// Stage 32's two doors, both solid ground while closed: the big four-leaf
// shutter BIGSHUTTER (row 74) that its switch (the low byte of angle x)
// opens in two stages, inner panels first (130 frames), then the leaves
// (65 more), after which it is gone for good; and METEOSHUT (row 76), which
// opens only when a big meteor's shape (kind 19) hits it and closes again
// only by respawning.
//
// The BIGSHUTTER's solid halves (one child per leaf and one per inner panel)
// exist only while a player is within 200 of its centre and within 50 in
// height. Destructors clear the work slots they free.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

namespace stg32 {

constexpr float kShutterPanelTravel = 65.0f;  // the first stage's end
constexpr float kShutterLeafTravel = 65.5f;   // the second stage's end
constexpr float kShutterPanelStep = 0.5f;     // a frame
constexpr float kShutterLeafStep = 1.0f;      // a frame
constexpr float kShutterNear = 200.0f;
constexpr float kShutterNearHeight = 50.0f;
constexpr int32_t kShutterEffect = 0x09;
constexpr int32_t kShutterVolume = 100;
constexpr int32_t kMeteorShapeKind = 19;
constexpr float kMeteoShutNear = 120.0f;

// The BIGSHUTTER's record in the task's user-work slot.
struct BigShutterRecord {
    float panelOpening;  // 0 to 65
    float leafOpening;   // 0 to 65.5
    uint32_t unused[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(BigShutterRecord) == 16, "BigShutterRecord is 16 bytes");

// A solid half's record: its copy of the collision tree's node.
struct BigShutterHalfRecord {
    VxObject node;
    uint32_t attributes;
};

// The dynamic-collision attribute of a shutter's node of that model radius.
uint32_t ShutterAttributes(float radius);
// The shutter's openings (0 without a record).
float ShutterPanelOpening(const Task* shutter);
float ShutterLeafOpening(const Task* shutter);

void LoadBigShutter(Task* task);  // "BIGSHUTTER"
void BigShutterExec(Task* task);
void BigShutterDisplay(Task* task);
void BigShutterDestructor(Task* task);
void CreateBigShutterHalf(Task* task);
void BigShutterHalfExec(Task* task);
void BigShutterHalfDestructor(Task* task);
// The world position of a half (its leaf node and, for an inner panel, the
// panel node) at the shutter's openings.
VxVector PlaceBigShutterHalf(const Task* shutter, const VxObject* leaf, const VxObject* panel);

void LoadMeteoShut(Task* task);  // "METEOSHUT"
void MeteoShutExec(Task* task);
void MeteoShutDisplay(Task* task);
void MeteoShutDestructor(Task* task);

}  // namespace stg32
