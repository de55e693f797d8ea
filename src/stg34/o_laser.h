// The laser barrier "LAZER" and the electric pillars "ELEPIL" and "ELEPIL2"
// of the last story stage, with the additive and tinted drawing routines and
// the slight vibration task the kit's objects share (declared in
// src/stg34/last_kit_objects.h; the rest is here).
//
// A laser is one or more rows of beams between pairs of emitters. Players
// touching its sheet are hurt (attack power 3) and hear a contact sound; while
// the world is frozen it has no collision and shows no beam. In sphere mode
// each present player has a small sphere of his own that follows him over the
// sheet; in box mode one box covers the whole barrier.
//
// Placement: angle y and angle z turn the barrier (about y, then about z);
// angle x bit 0 is box mode; scale x is half the distance between a row's
// emitters, scale y the row gap (rows lie scale y + 10 apart), scale z the
// row count (truncated, 1 to 64).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct ObjectWork;
struct VxChunkModel;
struct VxObject;
struct VxMotion;
struct VxShapeMotion;

// ---- Lasers ----
constexpr int32_t kLaserMaxRows = 64;
constexpr int32_t kLaserContactEffect = 15;  // the stage's laser contact sound
constexpr int32_t kLaserContactFrames = 120;
constexpr int32_t kLaserContactVolume = 125;

void ObjectLaserBarrierExec(Task* task);
void ObjectLaserBarrierDisplay(Task* task);       // emitters (main pass)
void ObjectLaserBarrierDisplayBeams(Task* task);  // beams (third pass, additive)
// One row's beam at phase p (the matrix at the row's centre).
void DrawLaserBeamRow(uint32_t phase, const ObjectWork* object);
// The beam model stretched over [c - h, c + h] clipped to [-limit, limit] of
// the row's x axis.
void DrawLaserBeamSegment(float centre, float half, float limit);
// The laser's row count: truncation of scale z, at least 1 and at most 64.
int32_t LaserRowCount(const ObjectWork* object);
// Whether the laser is in box mode (angle x bit 0).
bool LaserBoxMode(const ObjectWork* object);

// ---- Electric pillars ----
void ObjectElepilDisplay(Task* task);
void ObjectElepil2Display(Task* task);
// The frames of "ELEPIL2"'s flicker (the data module's "sUn5Denki").
constexpr int32_t kElepil2Frames = 30;
// The flicker's frame array, looked up once per data module (and again at
// each "ELEPIL2" load); null when the module lacks it or it does not fit.
const Ref32<VxChunkModel>* Elepil2FrameArray();
// Entry f of the array when it and its model lie inside the module; else null.
VxChunkModel* Elepil2Frame(uint32_t f);

// The glow's animated strip list: the 11 leading words of `source` copied,
// then the strips of its strip chunk (a signed count and |count| triples of
// vertex index, u, v) with u := 16 (trunc((u + 2) / 16) + 4 (T mod 4)) and
// v := 16 (trunc((v + 2) / 16) + 4 ((T / 4) mod 4)), until the list's end word
// (255), the end of the strip chunk by its size, or the capacity of `out`
// (16-bit words), whichever comes first; only whole strips are copied, the
// copy's strip count and size are set to what was copied and it is ended by
// 255. Returns the words written, or 0 when the leading words do not end in
// a strip chunk's header or the capacity cannot hold them.
uint32_t BuildElepilGlowStrips(const int16_t* source, uint32_t frame, int16_t* out, uint32_t capacity);
// The scratch copy's capacity in 16-bit words.
constexpr uint32_t kElepilGlowScratchWords = 8192;

// ---- Shared drawing ----
// Draws the object tree with the motion and the shape motion at the frame,
// the first model's vertex colours tinted by the colour (ARGB; -1 none). The
// caller sets the drawing state around it.
void DrawKeyAnimAdditive(int32_t colour, VxObject* object, const VxMotion* motion, const VxShapeMotion* shape,
                         float frame);
// The additive pass over the object tree drawn with the shape motion at the
// frame (untinted, no node motion).
void DrawShapeMotionAdditive(VxObject* object, const VxShapeMotion* shape, float frame);

// ---- Vibration ----
// The slight vibration task for a player: strength 2, second value 20, a
// pulse every 30 frames, three pulses. Null when it cannot be made.
Task* StartVibSlightFor(int32_t player);
constexpr int32_t kVibSlightStrength = 2;
constexpr int32_t kVibSlightValue = 20;
constexpr int32_t kVibSlightPeriod = 30;
constexpr int32_t kVibSlightCount = 3;
