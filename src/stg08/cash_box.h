// Stage 8's coloured cash boxes ("CASHBOX") and the table of light strips that
// stand in for the boxes not spawned.
//
// A box's placement picks two three-way choices from the low byte of its x
// angle: the colour group g = ((angle x >> 4) & 0xF) mod 3 and the look variant
// k = (angle x & 0xF) mod 3; it is drawn with texture set (g + k) mod 3. The
// three colour switches (Stg08SwitchColour) make the boxes of one colour
// active; in two-player play every box is. A player in action 62 or 66 who
// hits a box opens it: the lid spins (41 frames), the box slides forward (26),
// splits into two halves moving apart (51) with a glow of 28 frames after the
// lid has spun, and once both players are farther than the collision model's
// radius + 20 from its centre it is gone for good and scores 20. A box whose
// active flag no longer matches the switches frees itself as soon as a player
// comes within 65, and the placement manager makes it again with the new flag.
//
// The ObjectWork: action byte = state (0 closed to 4 open), next-action byte
// = active flag, fourth byte = glow counter (0 off, 1 to 28), the word after
// the flags = state timer, angle z = lid spin. The box's record sits in the
// velocity-work slot.
//
// A box out of range (freed by the placement manager's range test) leaves a
// light strip in a stage-wide table of 120; the stage's background draws the
// table while viewport 0's camera is on the lower floor, and a box that loads
// takes its strip out again. The placement's saved byte remembers its entry
// (index + 1); a remembered index is used only when it is below 120 and the
// entry's key is that very placement, so a stale byte can neither reach past
// the table nor free another box's strip.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct SetFileEntry;
struct VxMeshModel;
struct VxTexlist;

// The box's record.
struct CashboxWork {
    VxObject copy;                      // the collision template placed (model null: not solid)
    float centre[3];                    // the template's bounding centre in the world
    float split;                        // how far each half has moved out
    VxTexturedVertex3D stripVertex[4];  // the box's own light strip, in the world
};
// 168 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(CashboxWork) == 164, "CashboxWork is 164 bytes");

// One entry of the strip table.
struct CashboxStrip {
    int32_t variant;  // the texture set + 1 (1 to 3); 0: free
    VxTexturedVertex3D vertex[4];
    const SetFileEntry* key;  // the placement that registered it
};
KORVALE_ASSERT_LAYOUT32(sizeof(CashboxStrip) == 104, "CashboxStrip is 104 bytes");
constexpr int32_t kCashboxStripCapacity = 120;
struct CashboxStripTable {
    CashboxStrip entry[kCashboxStripCapacity];
    int32_t count;  // entries in use
};
extern CashboxStripTable CashboxStrips;

// States (the action byte).
enum : uint8_t {
    kCashboxClosed = 0,
    kCashboxLidSpinning = 1,
    kCashboxSliding = 2,
    kCashboxSplitting = 3,
    kCashboxOpen = 4,
};
// Timers set on entering states 1 to 3 (each state lasts timer + 1 frames).
constexpr uint16_t kCashboxLidTimer = 40;
constexpr uint16_t kCashboxSlideTimer = 25;
constexpr uint16_t kCashboxSplitTimer = 50;
constexpr int32_t kCashboxLidStep = 3276;  // angle units a frame
constexpr float kCashboxSlideStep = 0.2f;  // along the box's own z
constexpr float kCashboxSplitStep = 1.0f;
constexpr uint8_t kCashboxGlowFrames = 28;
// A closed box does nothing while no player is within this of its position.
constexpr float kCashboxWakeDistance = 65.0f;
// Margins over the collision model's radius: the land copy is live within
// radius + 10 of the centre; an open box waits for the players to pass
// radius + 20.
constexpr float kCashboxNearMargin = 10.0f;
constexpr float kCashboxLeaveMargin = 20.0f;
// The radius taken when the data lacks the collision template.
constexpr float kCashboxPlainRadius = 25.0f;
constexpr int32_t kCashboxScore = 20;
constexpr int32_t kCashboxOpenEffect = 0x02;
constexpr int32_t kCashboxGlowEffect = 0x03;
// Player actions that open a box.
constexpr uint8_t kCashboxOpeningAction1 = 62;
constexpr uint8_t kCashboxOpeningAction2 = 66;
// A look-variant-0 box nearer than this to the viewport's camera is drawn as
// models; every other box draws its light strip.
constexpr float kCashboxModelDistance = 280.0f;
// The lamp of a closed active box is lit while StageFrameCounter mod 48 > 20.
constexpr uint32_t kCashboxLampPeriod = 48;
constexpr uint32_t kCashboxLampDark = 20;
// Dynamic-collision bit of an active box.
constexpr uint32_t kCashboxActiveBit = 0x20u;
// The graphics control bits set around the box's model draws.
constexpr uint32_t kCashboxDrawControl = 0x2400u;

// The placement's choices.
int32_t CashboxColourGroup(int32_t angleX);
int32_t CashboxLookVariant(int32_t angleX);
int32_t CashboxTextureSet(int32_t angleX);
// The dynamic-collision attribute for a collision model of radius `radius`:
// by r = radius + 10, r > 200 gives 1, r > 100 0x20000001, r > 30 0x40000001,
// else 0x60000001; plus 0x20 for an active box.
uint32_t CashboxCollisionAttribute(float radius, bool active);
// The glow's size factor r and alpha factor a for glow counter e (1 to 28):
// e <= 14: r = e / 30, a = 1; else a = 1 - (e - 15) / 13, r = 0.5 + (1 - a) / 2;
// both clamped to [0, 1].
void CashboxGlowFactors(int32_t e, float* r, float* a);

void CashboxLoad(Task* task);  // "CASHBOX"
void CashboxExec(Task* task);
void CashboxDisplay(Task* task);
void CashboxDestructor(Task* task);  // the land copy removed, the record freed and its slot cleared
CashboxWork* CashboxWorkOf(const Task* task);

// ---- The strip table ----
// Registers the placement's strip unless it has one: when the table's count is
// 0 the table is cleared first; the first free entry takes the texture set + 1,
// the placement as key and the vertices; the count rises and the saved byte
// remembers the entry. Nothing for a task without a placement, or when all 120
// entries are taken.
void CashboxRegisterStrip(Task* task);
// The colour group's four template vertices turned by the object's y angle and
// moved to its position (texture coordinates and colours copied).
void CashboxPlaceStrip(int32_t group, const ObjectWork* object, VxTexturedVertex3D out[4]);
// Frees the placement's entry (the count falls) and forgets it.
void CashboxRemoveStrip(Task* task);
// The placement's entry, or -1: its saved byte - 1 when below 120 and that
// entry is taken under this placement's key.
int32_t CashboxStripIndexOf(const Task* task);
// The number registered, drawing all of them (at the current matrix, which
// must be the view's world matrix), and emptying the table.
int32_t CashboxStripCount();
void CashboxDrawStrips();
void CashboxClearStrips();
// One strip drawn with texture set `set`'s strip list.
void CashboxDrawStrip(int32_t set, const VxTexturedVertex3D vertex[4]);

// ---- Stage data ----
// Under names of ours ("korvaleStg08CashBody0", ...): the collision template
// (a VxObject node over a land collision model); per colour group (index 0 to
// 2) the body, the lamp, the lid and the two halves (nodes over mesh models;
// the lid's node stands at the hinge its mesh turns about, the mesh in the
// box's own space) and the strip's four template vertices (VxTexturedVertex3D,
// 96 bytes); one glow model (a node over a mesh model) and its texture list;
// per texture set (index 0 to 2) the texture lists of the body, of each half
// and of the strip. What the data lacks is left out (said once): a plain box
// stands in for a missing body or half, and a built-in floor quad for a
// missing strip template.
enum class CashboxItem : uint8_t {
    Solid,
    Body,
    Lamp,
    Lid,
    HalfA,
    HalfB,
    StripVertices,
    Glow,
    GlowTexlist,
    BodyTexlist,
    HalfATexlist,
    HalfBTexlist,
    StripTexlist,
    Count,
};
constexpr int kCashboxItemCount = int(CashboxItem::Count);
constexpr int kCashboxChoices = 3;
// Whether an item comes one per colour group or texture set (else once).
bool CashboxItemIndexed(CashboxItem item);
// The data-module name of an item (index ignored for a single item); null
// outside the items or the indices.
const char* CashboxDataName(CashboxItem item, int32_t index);
// The look-ups (null on a miss).
VxObject* CashboxSolid();
VxObject* CashboxModelNode(CashboxItem item, int32_t index);
VxTexlist* CashboxTexlist(CashboxItem item, int32_t index);
// The template vertices of a colour group (the built-in quad on a miss).
const VxTexturedVertex3D* CashboxStripTemplate(int32_t group);
// The built-in template: a square of half size 20 lying 0.5 above the floor.
extern const VxTexturedVertex3D kCashboxPlainStrip[4];
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are: a model a VxObject node, a list a
// VxTexlist, the template four VxTexturedVertex3D.
extern const void* CashboxDataOverride[kCashboxItemCount][kCashboxChoices];
