// The drives that destroyed enemies drop: a small glowing drive in one of four
// colours hops up along the gravity axis, settles spinning above the ground,
// and a character collects it by touching it (an icon of its colour in the
// player's row, 0.1 health, 10 points). Two ribbon trails follow it when the
// stage fills the trail hooks.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct Trail;
struct TrailStyle;

// The drive's parameters.
constexpr float kAuraDriveStartSpeed = 6.0f;
constexpr float kAuraDriveGravity = 0.05f;
constexpr float kAuraDriveSpeedFactor = 0.85f;
constexpr int32_t kAuraDriveSpinY = 640;
constexpr int32_t kAuraDriveSpinZ = 704;
constexpr int32_t kAuraDriveTilt = 0x1400;
constexpr float kAuraDriveGroundMargin = 7.5f;
constexpr float kAuraDriveFade = 0.06f;
constexpr int32_t kAuraDriveColours = 4;  // yellow, green, red, purple
constexpr int32_t kAuraDriveIconBase = 21;
constexpr int32_t kAuraDriveTrailPoints = 8;
// ObjectWork::action of a drive.
constexpr uint8_t kAuraDriveLying = 0;
constexpr uint8_t kAuraDriveCollected = 1;

// The drive's record in its user-work slot: one trail per viewport.
struct AuraDriveWork {
    Trail* trails[2];
};

// A drive at the point (level 2, "AuraDrive"; colour in ObjectWork::character,
// ground height in scale x, speed in scale y, size and fade in scale z).
void SpawnAuraDrive(const VxVector* position);
// The task of the last drive spawned, or null.
extern Task* LastSpawnedAuraDrive;
void AuraDrive(Task* task);
void AuraDriveExec(Task* task);
void DisplayAuraDrive(Task* task);
void ReleaseAuraDrive(Task* task);
AuraDriveWork* AuraDriveWorkOf(Task* task);

// The land along the gravity axis below the point (axis 3: the highest land
// hit within 10 below; other axes: the surrounding surface on the gravity side).
float GroundHeightAlongGravity(const VxVector* point);
// The colour's trail style (head and tail colours) and model colour (ARGB).
const TrailStyle* AuraDriveTrailStyle(int32_t colour);
uint32_t AuraDriveColour(int32_t colour);
