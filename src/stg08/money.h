// Stage 8's money source ("MONEY") and the flying bills.
//
// The source is invisible: while in range it throws a bill upward with a
// chance of 0.3 a frame from a random point of the box its scale spans (in
// its own frame: position and Y angle), and keeps its rustle (effect 0x06,
// owned by its exec) alive for 10 frames each frame, so the sound ends 10
// frames after the source stops.
//
// Every sheet of the stage lives in one list owned by one level-3 task,
// "EfShPaper3DExec", made with the first sheet and freed with the last. A
// sheet flies with a 0.99 drag and a 0.03 pull a frame (fluttering now and
// then), spins, and lands on its floor height: it bounces back up with 0.6 of
// its speed until it is slower than 0.15, then lies still and fades out over
// 15 frames. After its life (80 to 84 frames) it fades out anyway; a sheet
// whose alpha reaches 0 is freed.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

// One sheet (76 bytes on the 32-bit build).
struct ShPaperRecord {
    VxVector position;
    VxVector velocity;
    int32_t ang[3];  // X, Y, Z, 65,536 per turn
    float spin[3];   // degrees a frame about X, Y, Z
    VxTexlist* texlist;
    VxChunkModel* model;  // null: a plain sheet stands in
    void* spare;          // when set, a sheet without kShPaperFades is not drawn
    float floor;
    uint16_t life;  // frames before the fade starts
    uint16_t flags;
    float alpha;
    ShPaperRecord* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ShPaperRecord) == 76, "ShPaperRecord is 76 bytes");

constexpr uint16_t kShPaperPending = 0x2;
constexpr uint16_t kShPaperRests = 0x80;      // bounces and settles on its floor
constexpr uint16_t kShPaperFades = 0x200;     // drawn with its alpha in the vertex colours
constexpr uint16_t kShPaperFlutters = 0x400;  // flutters in flight
constexpr uint16_t kShPaperNewFlags = 0x680;

constexpr float kShPaperDrag = 0.99f;
constexpr float kShPaperGravity = 0.03f;
constexpr float kShPaperBounce = -0.6f;
constexpr float kShPaperSettle = 0.6f;      // x and z speed kept when it comes to rest
constexpr float kShPaperStill = 0.15f;      // slower than this it rests
constexpr float kShPaperBounceSpin = 0.6f;  // spin kept at a bounce
constexpr float kShPaperFade = 1.0f / 15.0f;
constexpr float kShPaperFlutterChance = 0.05f;
constexpr float kShPaperFlutter = 0.6f;
constexpr int32_t kShPaperLife = 80;  // plus int(5r)
constexpr float kDegreeUnits = kDegreesToAngleF;

// The manager task (null without sheets) and the head of the list (newest
// first).
extern Task* ShPaperManager;
extern ShPaperRecord* ShPaperList;

// A new sheet at `position` (the point where the model placed with `angles`
// stands: its bounding centre turned by the angles is added) with the angles,
// floor height and velocity; spins in degrees a frame, or random ones for
// null; the model (null: the plain stand-in) and the bills' texture list.
// Null when the manager or the record cannot be had.
ShPaperRecord* StartShPaper(const VxVector* position, const VxAngle3* angles, float floor, const VxVector* velocity,
                            const VxVector* spins, VxChunkModel* model);
void EfShPaper3DExec(Task* task);
void ShPaperDisplay(Task* task);
void ShPaperDestructor(Task* task);  // frees every sheet, forgets the manager
// The sheets alive.
int32_t CountShPapers();
// One frame of one sheet (steps 1 to 5 of the manager's pass); false once its
// alpha has reached 0.
bool StepShPaper(ShPaperRecord* sheet);

constexpr float kMoneyThrowChance = 0.3f;
constexpr int32_t kMoneyRustleEffect = 0x06;
constexpr int32_t kMoneyRustleFrames = 10;
constexpr float kMoneyFloorBelow = 10.0f;

void MoneyLoad(Task* task);  // "MONEY"
void MoneyExec(Task* task);
// The rustle's owner key: the exec.
uint32_t MoneyRustleOwner();

// The bill's model and list from the stage data (null when missing).
VxChunkModel* BillModel();
VxTexlist* BillTexlist();
// The plain sheet drawn for a missing model: half sizes and colour (ARGB).
constexpr float kBillPlainHalfX = 3.0f;
constexpr float kBillPlainHalfY = 0.1f;
constexpr float kBillPlainHalfZ = 1.5f;
constexpr uint32_t kBillPlainColour = 0xFF5A9A4Au;
