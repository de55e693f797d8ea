// The machine-hall scenery the last story stage's sections share (stages 35 to
// 38): animated wall panels with a ping-pong texture, poison pools, turning
// fans and wheels, light pulses running along rails, fans of colour-cycling
// light blades, chase lights, and the pool of light on the floor under player
// 0 in the dark areas. Every group is drawn only while the land's visibility
// mask (LandVisibilityMask[0], written by the stage's clip task) shares a bit
// with the group's area mask; all phases come from the frame counter t the
// caller passes.
//
// The scenery is stage data: each stage finds its trees and records in the
// data module under names of its own and hands them over in a
// SectionBackdrop record. Trees are walked through their child and sibling
// links, at most kSectionWalkLimit nodes, and a node of the data module is
// followed only while it lies whole inside the module image. Tints go through
// a scratch copy of the model's first vertex chunk, never the model itself:
// a chunk that is not whole (its own size word, its end word, the module's
// end) or does not fit the scratch is drawn plainly.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct KeyAnimation;
struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// ---- Stage data records ----

// An animated model as the data module holds it: the tree drawn, its texture
// key animation (null: none) and the animation's frame count.
struct SectionAnimModel {
    Ref32<VxObject> object;
    Ref32<const KeyAnimation> animation;
    int32_t frames;
};
static_assert(sizeof(SectionAnimModel) == 12, "SectionAnimModel is three 32-bit words");

// The hue ramp: one 16-bit colour per 4 degrees of hue (red bits 0-4, green
// 5-9, blue 10-14, each channel scaled by 4 to 0-124).
constexpr int32_t kHueRampEntries = 91;

// ---- Walks ----
constexpr int32_t kSectionWalkLimit = 4096;
// The child nodes of a node (its child, then that child's siblings) into
// `out`, at most `capacity` of them; the walk stops at kSectionWalkLimit nodes
// and at a node of the data module that does not lie whole inside it. The
// count taken.
int32_t CollectSectionNodes(VxObject* root, VxObject** out, int32_t capacity);
// True when the node may be drawn: outside the data module (built in code),
// or lying whole inside it.
bool SectionNodeSound(const VxObject* node);

// ---- Phases ----
// The panels' texture number: m = (t / 2) mod 8, m below 5 as it is, else
// 8 - m (0, 1, 2, 3, 4, 3, 2, 1 over 16 frames).
uint32_t PanelTextureNumber(uint32_t t);
// The poison pools' texture number: (t / 2) mod 13.
constexpr uint32_t kPoolFrames = 13;
uint32_t PoolTextureNumber(uint32_t t);
// A rail pulse: the cycle length (the animation's frame count / 0.375; 0
// when the count is below 1) and a pulse's frame 0.375 x ((t + offset + 0.25
// x rail x cycle) mod cycle) (frame 0 when the cycle is 0).
float RailPulseCycle(int32_t frames);
float RailPulseFrame(uint32_t t, float offset, int32_t rail, float cycle);
// A chase run of n lights: cycle 12n + 48; light i's brightness (0-255) at
// s = t mod cycle while s lies in [12i, 12i + 60) (a 14-frame rise, a
// 45-frame fall), -1 while it is dark.
uint32_t ChaseCycle(int32_t lights);
int32_t ChaseBrightness(uint32_t s, int32_t light);
// The mirrored chase: 120 frames; lamps j and 5 - j of every group lit while
// t mod 120 lies in [12j, 12j + 60), with the same brightness (-1: dark).
constexpr uint32_t kMirroredChaseCycle = 120;
int32_t MirroredChaseBrightness(uint32_t t, int32_t lamp);
// The light-blade fan's blade count: min(|spread| / 10, 18).
constexpr int32_t kBeamFanMostBlades = 18;
int32_t BeamFanBlades(int32_t spread);
// The hue ramp's colour (ARGB) at brightness b and hue h (degrees): h = |h|
// mod 360, entry e = h / 4 blended with e + 1 by the fraction; alpha b x 255.
// A null ramp gives white of that alpha.
uint32_t HueRampColour(const uint16_t* ramp, float b, float h);

// ---- Drawing ----
// The additive glow pass over a model: tinted through the scratch copy
// (argb; -1 no tint) when its first vertex chunk carries colours and is
// whole, else plainly; the blend state restored afterwards.
constexpr int32_t kSectionNoTint = -1;
void DrawSectionModelAdditive(VxChunkModel* model, int32_t argb);
// The same over a tree (every node with a chunk model, its transform).
void DrawSectionTreeAdditive(VxObject* tree, int32_t argb);
// A piece drawn when its mask meets the visibility mask: the texture number
// into the low 14 bits of the model's first texture chunk, the piece's
// transform (translate, then rotate Z, Y, X where non-zero), its key
// animation at time 2t, the model drawn.
void DrawAnimatedPiece(uint32_t mask, VxObject* piece, const KeyAnimation* animation, uint32_t texture, uint32_t t);
// A tree drawn at a place turned about Y (65,536 a turn).
void DrawSectionTreeAt(VxObject* tree, const VxVector& at, int32_t angleY);

// ---- Atlas offsets ----
// A model whose texture is a 4 x 4 atlas shows cell (t / period) mod 16 (a
// period below 1 counts as 1): the texture coordinates of its first strip
// chunk with coordinates (types 65 and 66) are rounded to a multiple of 16
// (16 x trunc((c + 2) / 16)) and moved by u 64 x (cell mod 4), v 64 x
// (cell / 4). The model itself is never changed: it is drawn through a
// scratch copy of its polygon list.
struct SectionAtlasOffset {
    int32_t u, v;
};
SectionAtlasOffset AtlasCellOffset(uint32_t t, uint32_t period);
// The scratch copy's capacity, in 16-bit words.
constexpr uint32_t kSectionAtlasScratchWords = 8192;
// The polygon list copied whole into `out` (its end word included) with the
// offset applied to the first strip chunk with coordinates, strip by strip
// while a strip's records lie inside the chunk's own size. The words copied,
// or 0 (no copy) when the list has no such chunk, does not end within
// `capacity` words, or (a list of the data module) runs past the module's
// end.
uint32_t BuildAtlasOffsetList(const int16_t* plist, SectionAtlasOffset offset, int16_t* out, uint32_t capacity);
// The model drawn through the offset copy, or plainly when the copy cannot
// be made; additively (tint argb, kSectionNoTint none) when asked. True when
// the offset copy was drawn.
bool DrawAtlasOffsetModel(VxChunkModel* model, SectionAtlasOffset offset, bool additive = false, int32_t argb = -1);
// An atlas list: every child node of the tree with a chunk model, at its
// transform, drawn through the offset, when the mask meets the visibility
// mask.
void DrawSectionAtlasList(uint32_t mask, VxObject* list, SectionAtlasOffset offset, bool additive = false);

// What a stage hands to the shared mechanisms. Every member may be null or
// 0: the group is then left out.
struct SectionChaseRun {
    VxObject* lights;  // a tree whose child nodes are the run's lights, in order
    VxVector at;
};
struct SectionBeamFan {
    SectionAnimModel blade;  // the blade, its animation and frame count L
    VxObject* glow;          // the blade's base glow
    VxObject* halo;          // the blade's halo
};
struct SectionBackdrop {
    // Panels: a tree whose child nodes are the pieces in the stage's order,
    // their key animations (an array of `count` references, or null) and the
    // stage's area masks for them.
    VxObject* panels;
    const Ref32<const KeyAnimation>* panelAnimations;
    const uint32_t* panelMasks;
    int32_t panelCount;
    VxTexlist* panelTexlist;
    // Pools: a tree of the pool surfaces, with their masks.
    VxObject* pools;
    const uint32_t* poolMasks;
    int32_t poolCount;
    VxTexlist* poolTexlist;
    // The hue ramp (kHueRampEntries) and the warm-light factor k.
    const uint16_t* hueRamp;
    float warmLight;
};

// The draw log: the pieces, pools, blades, glows, lights and floor glows the
// mechanisms drew since the log was last cleared (each with its index in its
// group and the texture number or colour it drew with). Kept only while
// enabled.
enum class SectionDrawKind : uint8_t {
    Panel,
    Pool,
    Fan,
    RailPulse,
    Blade,
    BladeGlow,
    BladeHalo,
    Chase,          // a light of a chase run
    MirroredChase,  // a lamp of the mirrored chase (group x 6 + lamp)
    FloorGlow,
    Atlas,  // a node of an atlas list (value: the cell, or 0xFFFFFFFF drawn plainly)
};
struct SectionDraw {
    SectionDrawKind kind;
    int32_t index;
    uint32_t value;
};
extern bool SectionDrawLogOn;
std::vector<SectionDraw>& SectionDrawLog();

// Panels with the ping-pong texture number, each when its mask meets the
// visibility mask.
void DrawSectionPanels(const SectionBackdrop& b, uint32_t t);
// Pools with texture (t / 2) mod 13, additively (white, alpha 0x80).
void DrawSectionPools(const SectionBackdrop& b, uint32_t t);
// The turning nodes of a fan list: `count` child nodes from `first`, each at
// its place with its Y angle + rate x t.
void DrawTurningNodes(uint32_t mask, VxObject* const* nodes, int32_t count, int32_t rate, uint32_t t);
// One rail pulse drawn additively (tint 0x60606060) at a place and Y angle,
// its key animation at the frame.
void DrawRailPulse(uint32_t mask, const SectionAnimModel& pulse, float frame, const VxVector& at, int32_t angleY);
// A chase run at its place: each lit light drawn additively in ARGB (c, c,
// c x k, c x 0.25).
void DrawChaseLights(const SectionChaseRun& run, float warmLight, uint32_t t);
// The mirrored chase: six lamp groups (a tree whose child nodes are the
// groups, each group's child nodes its six lamps) at a place, ARGB (c, c, c,
// c x 0.3).
void DrawMirroredChase(VxObject* groups, const VxVector& at, uint32_t t);
// The light-blade fan at a place turned about Y (the caller's transform):
// n blades; `passes` passes of 8 samples, pass q starting q x n x L / passes
// frames later, each blade drawn at its sample frames while the mask meets
// the visibility mask, then each blade's base glow and halo in its averaged
// colour. No blade, an animation without frames or fewer than one pass
// samples nothing.
constexpr int32_t kBeamFanPasses = 4;
void DrawBeamFan(const SectionBeamFan& fan, const uint16_t* hueRamp, int32_t spread, uint32_t mask, uint32_t t,
                 int32_t passes = kBeamFanPasses);

// ---- The pool of light under player 0 ----
// Held in the background task's second spare word; 204 bytes, zeroed when
// made.
struct FloorGlowRecord {
    VxVector centre;
    int32_t kind;    // 2 once placed
    int32_t angleX;  // 65,536 a turn
    int32_t angleZ;
    float floorHeight;
    uint8_t spare[176];
};
static_assert(sizeof(FloorGlowRecord) == 204, "FloorGlowRecord is 204 bytes");
// The record of a background task (allocated on first use by UpdateFloorGlow;
// null before), and the destructor's release, which clears the slot.
FloorGlowRecord* FloorGlowOf(Task* task);
void FreeFloorGlow(Task* task);
// What a probe found below and beside it, for the update's rule (tests may
// feed their own surfaces).
struct FloorGlowProbe {
    bool floor;
    float floorHeight;
    uint32_t floorAttribute;
    bool side;        // the surface on the side towards the centre exists
    float sideCoord;  // its coordinate along the probe's axis
};
// The update from four probes around the centre (P0 +x, P1 -x, P2 +z, P3 -z):
// true when the record was written (centre, kind 2, angles, floor height).
bool PlaceFloorGlow(FloorGlowRecord* record, const VxVector& centre, FloorGlowProbe probes[4]);
// The glow level's target at a frame ((sin(frame x 640) + 1) x 0.1 + 0.8) and
// the displayed level's step a fifth of the way towards it.
float FloorGlowTarget(uint32_t frame);
float FloorGlowStep(float level, float target);
// UpdateFloorGlow of the background task: the record made on first use, the
// next-action byte cleared, player 0's first collision shape probed, the
// record placed, the level moved (scale x the level, scale y the target).
void UpdateFloorGlow(Task* task, uint32_t frame);
// The disc of light (97 vertices, 32 triangles) at the record's place, its
// alpha the level, with the fog off and control bits 0x2400 while drawn.
void DrawFloorGlow(const FloorGlowRecord& record, float level, VxTexlist* texlist);
