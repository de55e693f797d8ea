// The kart courses' objects, loaded through the mode's object list: rings and
// ring groups, item balloons, dash and jump panels, signboards, sky balloons,
// line decals, the poster decorations of the course display, and the
// invincibility sparkle ("Muteki") a kart's invincibility starts.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// ---- Numbers the objects act by
constexpr int32_t kKartObjectHideFrames = 3600;  // a taken ring or balloon stays away this long
constexpr int32_t kKartPanelSoundGap = 30;       // a panel sounds at most once in this many frames
constexpr int32_t kKartInvincibleFrames = 1260;
constexpr int32_t kKartRingSound = 0x8005;
constexpr int32_t kKartBalloonSound = 0x800D;
constexpr float kKartObjectCullReach = 2000.0f;  // displays draw nothing this far from the camera
inline constexpr int32_t kKartBalloonRings[3] = {5, 10, 20};
inline constexpr int32_t kKartPosterTextures[4] = {12, 39, 67, 68};
constexpr int32_t kKartPosterTag = 39;

// Ring phases (the ObjectWork action byte).
enum : uint8_t {
    kKartRingStart = 0,
    kKartRingGrowFromZero = 1,
    kKartRingShown = 2,
    kKartRingTaken = 3,
    kKartRingHidden = 4,
    kKartRingRemove = 5,
};
// Balloon phases.
enum : uint8_t {
    kKartBalloonStart = 0,
    kKartBalloonFromZero = 1,
    kKartBalloonGrow = 2,
    kKartBalloonShown = 3,
    kKartBalloonPop = 4,
    kKartBalloonHidden = 5,
    kKartBalloonRemove = 6,
};

// ---- The object rows' loaders (each the object's first exec)
void LoadKartJumpPanel(Task* task);   // "JUMP PANEL"
void LoadKartDashPanel(Task* task);   // "DASH PANEL"
void LoadKartSignboard(Task* task);   // "KANBAN"
void LoadKartRing(Task* task);        // "CART RING"
void LoadKartBalloon(Task* task);     // "BALOON"
void LoadKartSkyBalloon(Task* task);  // "HIKOUSEN"
void LoadKartLine(Task* task);        // "KAKUSI"
void LoadKartRingGroup(Task* task);   // "G RING"

// One ring task ("CartRingExec", level 2) at the position; null without memory.
Task* CreateCartRing(const VxVector* position);
void CartRingExec(Task* task);

// Displays.
void DrawCartRing(Task* task);
void DrawItemBalloon(Task* task);
void DrawDashPanel(Task* task);
void DrawJumpPanel(Task* task);
void DrawSignboard(Task* task);
// A course part's decoration slot: the signboard's poster (0-3) at the slot
// record's position and yaw (a 16-byte record: x, y, z as f32, then the yaw as
// a 32-bit angle), drawn in the part's frame (the current matrix).
void DrawKartDecoration(const void* slotRecord, int32_t poster);

// ---- The invincibility sparkle
// Starts a "Muteki" task (level 3) for the kart's slot: while the kart's
// invincible flag is set it throws sparkle children (one on odd counts, two
// on even) and draws an aura at the kart; it frees itself, with them, when the
// flag clears. Null when the kart or the task cannot be had.
Task* StartKartMuteki(Task* kart);
void KartMutekiExec(Task* task);

// ---- The models the objects draw
// Looked up in the data module at each use (the common object set for the
// ring and the item balloon, the course's objects by name, the jump panel as
// stage data); a test may put its own in place of the lookups.
struct KartObjectModels {
    VxChunkModel* ring;
    VxChunkModel* balloon;
    VxObject* dashPanel;
    VxObject* dashPlate;
    VxObject* jumpPanel;
    VxObject* jumpRamp;  // the ramp's collision object
    VxObject* poster;
    VxObject* ringBalloon;
    VxObject* soapBalloon;
    VxObject* line;
    VxTexlist* courseTexlist;
};
extern const KartObjectModels* KartObjectModelOverride;
KartObjectModels CurrentKartObjectModels();
