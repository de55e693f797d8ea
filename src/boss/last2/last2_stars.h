// The star field of the second final boss arena: 600 points scattered in a
// ball of radius 500 around a centre 500 units in front of the view. Each
// frame the centre follows the view; the stars drift against its motion (and
// by a steady wind while the game runs) at twice the speed, and a star that
// leaves the ball comes back on the far side. A view jump above 100 units (a
// camera cut) moves no star. The stars draw as one billboard array.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;

constexpr int32_t kBL2StarCount = 600;
constexpr float kBL2StarRadius = 500.0f;
constexpr float kBL2StarAnchorDistance = 500.0f;
// The drift a frame while the game is not paused, and the largest centre
// move the stars follow.
inline constexpr VxVector kBL2StarWind = {2.15f, 2.0f, 0.05f};
constexpr float kBL2StarJump = 100.0f;
// The stars' billboards.
constexpr float kBL2StarHalfSize = 0.5f;
constexpr float kBL2StarDepthOffset = -48.0f;
inline constexpr const char* kBL2StarTexArchive = "hikari";

// The field's work (its own block in the task's user slot).
struct StarFieldWork {
    VxVector* stars;  // kBL2StarCount offsets from the centre
    int32_t count;
    Task** holder;  // the global that holds the task
};
KORVALE_ASSERT_LAYOUT32(sizeof(StarFieldWork) == 12, "StarFieldWork is three words");

// The field's task ("HosiExec"), or null.
extern Task* LastBoss2StarFieldTask;

// Creates the field unless it exists (then returns the one there is); null
// when an allocation fails. The ObjectWork's action 0 runs it; its view
// index byte (the ObjectWork's `id`) names the view it follows and draws in.
Task* CreateLastBoss2StarField();
void StarFieldExec(Task* task);
void StarFieldDisplay(Task* task);  // third display pass
void StarFieldDestructor(Task* task);
// The point 500 units in front of the view (its Y then X angles turning
// (0, 0, -500)) plus the view's position.
void GetViewAnchorPoint(VxVector* out, int32_t view);
// The star offsets of the field's task (null without one).
StarFieldWork* BL2StarFieldWork(Task* task);
