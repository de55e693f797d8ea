// The guard robots' remaining parts: the cockpit target through which a robot
// is hurt, the jet flames of its nozzles, two presets of the boss-point
// camera and the landing shake, the one take-off engine sound of a stage, the
// title caption typed letter by letter, and the voice task that comments the
// fight.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"

// ---- Cockpit target

// In the target's user-work slot.
struct GroboPitWork {
    VxVector* position;
    VxAngle3* angles;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GroboPitWork) == 8, "the cockpit target record is two pointers");

constexpr uint16_t kGroboPitLockable = 0x100;
constexpr uint16_t kGroboPitDisabled = 0x4;
constexpr uint8_t kGroboPitLockOnFlag = 0x40;
constexpr float kGroboPitBoundingRadius = 80.0f;
// One shape per form (0 Tundrel, 1 Vorlesk, 2 Quorravel).
extern const CollisionShape kGroboPitShapes[3];

// A child of the robot following *position and *angles; null on failure.
Task* CreateGroboPit(Task* robot, int8_t form, VxVector* position, VxAngle3* angles, float arenaRadius);
void GroboPitExec(Task* target);
void RestoreGroboPit(Task* target);
void DisableGroboPit(Task* target);

// ---- Jet flames

// Fade step, and the size and velocity factor as base + 0.08 r / 0.2 r.
struct GroboBurnKind {
    float fade;
    float size;
    float factor;
};
extern const GroboBurnKind kGroboBurnKinds[3];
// A child of the robot at *position moving by velocity x the kind's factor;
// null on failure (or for a kind outside 0-2).
Task* SpawnGroboBurn(Task* robot, const VxVector* position, int32_t kind, const VxVector* velocity);
void GroboBurnExec(Task* flame);
void DisplayGroboBurn(Task* flame);

// ---- Cameras

// The running boss-point camera's three parameters: (100, 100, 0.2) with the
// near flag before them cleared, or (15, 30, 0.5).
void SetGroboCameraWide();
void SetGroboCameraClose();
// Shake kind 1 for 5 frames, strength = distance from player 0 / 200.
void StartGroboLandingShake(const VxVector* point);

// ---- Take-off sound

extern Task* GroboTakeoffTask;
constexpr int32_t kGroboTakeoffStartPitch = -1536;
constexpr int16_t kGroboTakeoffLife = 240;
// Makes the stage's take-off sound at the robot's position when none exists
// and returns it; when one exists, returns that one.
Task* CreateGroboTakeoff(Task* robot);
// Phase 1: volume 30, pitch 256, then fading.
void StartGroboTakeoff();
void GroboTakeoffExec(Task* task);

// The flying engine's two sounds (effects 4 and 6) of the robot `owner`: the
// pitch of each of its channels, the second's only once a distance is known
// (`pitch6Live`).
void SetGroboEnginePitches(uint32_t owner, int32_t pitch4, int32_t pitch6, bool pitch6Live);

// ---- Title caption

// Glyph widths in pixels, codes 0-20 (19 a space, 20 the end mark).
constexpr int kGroboGlyphCount = 21;
constexpr uint8_t kGroboGlyphSpace = 19;
constexpr uint8_t kGroboGlyphEnd = 20;
extern const uint8_t kGroboGlyphWidths[kGroboGlyphCount];
constexpr float kGroboBandStart = -78.0f;
constexpr float kGroboBandEnd = 256.0f;

// A caption text: pairs of glyph code and delay, `size` bytes.
struct GroboCaptionText {
    const uint8_t* bytes;
    uint32_t size;
};
// The text of caption kind 0-2 from the stage data (empty when missing).
GroboCaptionText GroboCaptionTextOf(int32_t kind);
// Caption texts the program supplies in place of the stage data's (tests).
extern GroboCaptionText GroboCaptionTextOverride[3];

// A child of the robot at the screen position (x, y, depth) with the letters,
// the bar and the band; null when any of them cannot be made.
Task* CreateGroboTitle(Task* robot, int32_t kind, const VxVector* screen);
// The letters shown so far (0 for null or a task that is not a caption).
int32_t GroboTitleShownCount(Task* caption);
// The band child (null once it has freed itself).
Task* GroboTitleBand(Task* caption);

// ---- Voices

// One row per robot and step.
struct GroboAdxVoiceRow {
    int32_t voiceA;
    int32_t voiceB;  // -1: none
    int16_t unused0;
    int16_t unused1;
    uint8_t health;  // 10: none, else the whole health that starts the step
    uint8_t unused2[3];
};
static_assert(sizeof(GroboAdxVoiceRow) == 16, "GroboAdxVoiceRow is 16 bytes");
extern const GroboAdxVoiceRow kGroboAdxVoiceRows[3][3];
constexpr uint8_t kGroboVoiceNoCondition = 10;

// The level-3 voice task for robot 0-2 reading *health; null on failure.
Task* CreateGroboAdx(int32_t robot, const float* health);
void GroboAdxExec(Task* task);
// The voice task's step (0-2, 3 after the last; -1 for null or another task).
int32_t GroboAdxStep(Task* task);
// Frees the voice tasks that read *health: a robot's destructor calls it
// before its health goes with its work.
void EndGroboAdxFor(const float* health);
