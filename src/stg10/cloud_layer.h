// Stage 10's cloud layer ("CloudExec"): while the launch missile carries its
// rider above the docks, the camera climbs through a column of cloud. The
// layer keeps itself on the missile's axis at the camera's height and scrolls
// 16 textured cloud bands and 80 cloud puffs downward past the camera,
// wrapping them at the top and bottom of a 5,000-unit column and fading them
// near both ends; the puffs part round a sphere about the camera's point on
// the axis. Drawn additively in the third display pass.
//
// The task's ObjectWork: position x and z the missile's when the layer
// starts, height the camera eye's (never below kCloudLowestEye); `character`
// the player whose presence keeps the layer alive (player 0); the word after
// the flags the fade-in level 0..255; a non-zero action byte freezes and
// hides the layer. The CloudLayerWork is a tagged block in the
// velocity-work slot; the bands and puffs are tagged blocks it points to, all
// allocated once at the start.
//
// The band model (a node over a chunk model, drawn tinted when its first
// vertex chunk carries colours), its texture list, its texture scroll and
// the puffs' list of three textures are stage data (src/stg10/stg10_data.h).
// Without the model each band draws as a plain sheet; without the puffs'
// list each puff draws as a plain quad; without the scroll the bands' texture
// offsets are left alone (each said once).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// Starts the cloud layer at `position` (its x and z are kept). `ownerSlot` is
// the owner's slot for the layer task: the layer's destructor clears it when
// it still holds the task, and the owner frees the layer through it. Returns
// the task, or null (nothing left behind) when the camera eye is not there or
// an allocation fails.
Task* StartCloudLayer(const VxVector& position, Task** ownerSlot);

// One puff (positions relative to the task position).
struct CloudPuff {
    float x, y, z;
    uint32_t colour;  // ARGB
    float sizeA;      // billboard half width
    float sizeB;      // billboard half height
    float fade;       // 0..1
};
KORVALE_ASSERT_LAYOUT32(sizeof(CloudPuff) == 28, "CloudPuff is 28 bytes");

// One band (relative to the task position).
struct CloudBand {
    float x, y, z;
    int32_t yaw;       // 65,536 per turn
    int32_t yawSpeed;  // added to the yaw every frame
    uint32_t colour;   // the band's tint (ARGB); 0x00FFFFFF unseen, 0xFFFFFFFF drawn untinted
    int16_t u, v;      // offsets of the band model's texture coordinates
};
KORVALE_ASSERT_LAYOUT32(sizeof(CloudBand) == 28, "CloudBand is 28 bytes");

// The task's record.
struct CloudLayerWork {
    CloudPuff* puffs;
    int32_t puffCount;
    CloudBand* bands;
    int32_t bandCount;
    Task** ownerSlot;  // the owner's slot for the task, or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(CloudLayerWork) == 20, "CloudLayerWork is 20 bytes");

constexpr int32_t kCloudBands = 16;
constexpr int32_t kCloudPuffs = 80;
// The column: heights -kCloudColumnHalf to kCloudColumnHalf about the task;
// the fades begin kCloudFadeDepth short of either end.
constexpr float kCloudColumnHalf = 2500.0f;
constexpr float kCloudFadeStart = 2300.0f;
constexpr float kCloudFadeDepth = 200.0f;
// The lowest eye height the layer follows: its bottom stays at -320 or above.
constexpr float kCloudLowestEye = 2180.0f;
// The bands' spacing at the start, their fall and the puffs' fall a frame.
constexpr float kCloudBandSpacing = 294.11765f;
constexpr float kCloudBandFall = 10.0f;
constexpr float kCloudPuffFall = 40.0f;
// A band's largest alpha, the fade-in's step, the puffs' roll and the alpha
// at or below which a puff is not drawn.
constexpr int32_t kCloudBandAlpha = 64;
constexpr int32_t kCloudFadeInStep = 3;
constexpr int32_t kCloudPuffRoll = 6144;
constexpr int32_t kCloudPuffLeastAlpha = 5;
// The puffs' colours run from the first to the second (LerpColor).
constexpr uint32_t kCloudPuffColourA = 0x10FFB0FFu;
constexpr uint32_t kCloudPuffColourB = 0x20D0FFB0u;
// The colour a band is left untinted with.
constexpr uint32_t kCloudBandUntinted = 0xFFFFFFFFu;

// Copies the camera eye (player 0's camera) into `position`, an eye lower
// than kCloudLowestEye reading as kCloudLowestEye; false (the origin, so the
// lowest eye) while no camera runs.
bool FollowCameraHeight(VxVector* position);
// Gives the puff a new place in a disc of radius `radius` about the axis:
// near the column's top when `top` is set, else anywhere over the column's
// height 2 x radius; a new colour and sizes, fade 0 (six draws of crt::rand).
void ResetCloudPuff(CloudPuff* puff, float radius, bool top);

// The task's functions.
void CloudExec(Task* task);
void DrawCloudLayer(Task* task);  // the third display pass
void CloudLayerDestructor(Task* task);
// The task's record, or null.
CloudLayerWork* CloudLayerWorkOf(Task* task);
// A band's tint for its fade f (0..1): 0x00FFFFFF at 0, else the alpha
// trunc(f x 64) over white.
uint32_t CloudBandColour(float fade);
