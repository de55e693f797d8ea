// Road fixtures, wind zones and sky objects of stages 13 and 14: the static
// kind-table objects ("SARROW", an arrow sign with three chasing lamps shown
// while player 0 stands close, and "TRBACK", a scaled backdrop), the throwable
// prop ("PIC"), the fan ("FUN"), the updraft zones ("WIND", "WIND2"), the
// drifting airship ("AIRSHIP") and the lamp sign ("LAMPSIGN").
//
// The models and tables come from the stage data under names of our own
// (src/kernel/stage_data.h, Stg13FixtureData). A tree that lacks one runs without it
// and says so once in the debug output: a static object or a sky object
// without its model only keeps to its range.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxObject;
struct CollisionShape;
struct ObjectWork;

// One row of a static object's kind table. The rows come from the stage data,
// so the display and per-frame words are never called as code: the display
// word picks one of the program's displays (StaticDisplayKind) and a per-frame
// word is not run (the collision is registered instead).
enum StaticDisplayKind : uint32_t {
    kStaticNoDisplay = 0,
    kStaticDisplaySign = 1,      // ObjectStaticSignDisplay
    kStaticDisplayBackdrop = 2,  // ObjectStaticBackdropDisplay
};
struct StaticObjectRow {
    uint32_t flags;
    Ref32<VxTexlist> texlist;
    Ref32<VxObject> object;
    Ref32<CollisionShape> shapes;  // null: none
    uint32_t shapeCount;
    uint32_t display;   // StaticDisplayKind; any other value: not drawn
    uint32_t perFrame;  // not run
    uint32_t spare[3];
};
struct StaticObjectTable {
    Ref32<StaticObjectRow> rows;
    uint32_t count;
};
static_assert(sizeof(StaticObjectRow) == 40, "StaticObjectRow is 40 bytes");
static_assert(sizeof(StaticObjectTable) == 8, "StaticObjectTable is 8 bytes");

// StaticObjectRow::flags.
constexpr uint32_t kStaticKeepMatrix = 0x2;  // a private placement matrix
constexpr uint32_t kStaticObjectTree = 0x4;  // the model drawn as an object tree
constexpr uint32_t kStaticNoBase = 0x8000;   // no base model
// Most rows a table may have.
constexpr uint32_t kStaticTableCapacity = 256;

// "SARROW"'s box about its placement (in its frame): player 0 strictly inside
// shows the sign.
constexpr float kSignBoxHalfX = 60.0f, kSignBoxHalfY = 30.0f, kSignBoxHalfZ = 130.0f;
// The lamps' chase: a 90-frame cycle, 30 frames a lamp, 8 frames of fade.
constexpr uint32_t kSignChaseCycle = 90, kSignChaseStep = 30, kSignChaseFade = 8;
constexpr int kSignLamps = 3;

// The loads of "SARROW" and "TRBACK" (their tables from the stage data), and
// the shared load over a given table: row = angle X low byte, at most count - 1,
// kept in the angle X word. A table without rows loads nothing: the placement
// only keeps to its range.
void ObjectSarrow(Task* task);
void ObjectTrback(Task* task);
void ObjectStaticObject(Task* task, const StaticObjectTable* table);
void ObjectStaticObjectExec(Task* task);
void ObjectStaticObjectDestroy(Task* task);
void ObjectStaticSignDisplay(Task* task);
void ObjectStaticBackdropDisplay(Task* task);
// The row a static object loaded (null when none).
const StaticObjectRow* StaticObjectRowOf(const Task* task);
// The brightness (0 to 1) of sign lamp `lamp` (0 to 2) at frame t.
float SignLampBrightness(uint32_t t, int lamp);
// Opaque black to white by brightness b (0 to 1).
uint32_t SignLampColour(float b);

// "PIC": the throwable prop of stage 13 (flags 0x34) and of stage 14 (0x4),
// worth 768.
constexpr int32_t kPicValue = 768;
void ObjectPic13(Task* task);
void ObjectPic14(Task* task);

// "FUN": the fan of stage 14. The rotor turns 384 a frame and hums (effect 6,
// 5 frames, renewed every frame) unless the game is frozen.
constexpr int32_t kFanEffect = 6, kFanEffectFrames = 5, kFanTurn = 384;
void ObjectFan(Task* task);
void ObjectFanExec(Task* task);
void ObjectFanDisplay(Task* task);

// "WIND" (no floor: anywhere below its origin) and "WIND2" (within its
// height): a player inside, rising no faster than 1 a frame, is pushed up for
// 9 frames; the first frame of a push vibrates his pad.
constexpr int32_t kWindFrames = 9;
constexpr float kWindPush = 0.4f;
constexpr int32_t kWindVibrateValue = 38, kWindVibrateFrames = 1, kWindVibrateStrength = 2;
void ObjectWind(Task* task);
void ObjectWind2(Task* task);
void ObjectWindExec(Task* task);
// A player's push frames left (player 0: the 16-bit counter; player 1: the timer byte).
int32_t WindTimer(const ObjectWork* wind, int32_t player);

// "AIRSHIP": the hull turned by angle Y; its gondola rocks about Z by
// sin(phase) x 30 degrees (phase += angle X a frame) and is drawn with fog off.
void ObjectAirship(Task* task);
void ObjectAirshipExec(Task* task);
void ObjectAirshipDisplay(Task* task);

// "LAMPSIGN": six lamps that light one by one every 31 frames, then 31 frames
// dark and 31 frames all lit; the sign turns by angle X a frame.
constexpr int kLampSignLamps = 6;
constexpr uint32_t kLampSignUnlit = 0xFF308030u;
constexpr float kLampSignBehind = 300.0f;
void ObjectLampSign(Task* task);
void ObjectLampSignExec(Task* task);
void ObjectLampSignDisplay(Task* task);
void ObjectLampSignDestroy(Task* task);
// The lit lamps (0 to 7: 7 all), the mode (0 filling, 1 blinking) and the flash.
int32_t LampSignCount(const Task* task);
int32_t LampSignMode(const Task* task);
float LampSignFlash(const Task* task);
