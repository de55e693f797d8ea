// The messenger: a small flying creature that hovers at a point of the stage,
// greets a player on contact and reads out a stage message, can be carried and
// thrown, chats while carried, reacts when it is hit, and flies away when it is
// left far behind. Object-list names "MSGER" and "MSGER_F"; stage scripts make
// messengers and message-only tasks through `CreateMessenger`.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/talk_request.h"
#include "src/object/topdown_target.h"

struct Trail;

struct MessengerWork {
    VxVector steerTarget;
    float flightSpeed;
    VxVector anchor;
    int32_t propellerAngle;
    int32_t spinAngle;
    int32_t limbAngle1, limbAngle2;
    int32_t headSway;
    float extraPartSize;
    int32_t timer;
    int32_t talkTimer;
    Task* window;
    VxVector home;
    int32_t spare;  // -1
    int32_t followPlayer;
    int32_t carrier;
    float shake, shakeTarget;
    int32_t chatterCount;
    int32_t awayCounter;
    float wobble;
    int32_t quietFrames;
    int32_t carriedFrames;
    Trail* trails[4];               // 0 and 2 for viewport 0, 1 and 3 for viewport 1
    TopDownProjectionTarget shade;  // 32 x 32
    uint32_t shadeLight[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(MessengerWork) == 224, "the messenger's record is 224 bytes");

// Messenger states (ObjectWork action byte).
enum MessengerState : uint8_t {
    kMsgerHover = 0,
    kMsgerFlyHome = 1,
    kMsgerStruck = 2,
    kMsgerCompanionHit = 3,
    kMsgerKnockedOver = 4,
    kMsgerGreeting = 5,
    kMsgerRising = 6,
    kMsgerTalking = 7,
};
// Mode bits (ObjectWork next-action byte).
constexpr uint8_t kMsgerFollow = 0x1;
constexpr uint8_t kMsgerFlying = 0x2;
constexpr uint8_t kMsgerDrawn = 0x4;

// Talk requests of players 0 and 1 (`MessengerTalkRequests`, talk_request.h):
// 1 a remark from common 78, 2 the stage's remark, 3 a remark from common 82.

// The body model every messenger draws: the data's "Messenger" common model,
// taken at load (and kept in the task's second spare word), unless a model is
// set here first.
struct VxChunkModel;
extern VxChunkModel* MessengerModelOverride;

// The parts drawn in the body's frame besides the body: the data's common
// models, taken again at every messenger's load; a part set in the overrides
// stands in for the data's.
enum MessengerPart : int32_t {
    kMsgerPartPropeller,
    kMsgerPartFace,
    kMsgerPartHighlight,
    kMsgerPartNearDetail,
    kMsgerPartFarDetail,
    kMsgerPartExtra,
    kMsgerPartCount,
};
extern VxChunkModel* MessengerPartOverrides[kMsgerPartCount];
// Detail parts show only this near the camera.
constexpr float kMsgerNearDetailDistance = 150.0f;
constexpr float kMsgerFarDetailDistance = 200.0f;
// The extra part is drawn while its size is above this.
constexpr float kMsgerExtraPartMin = 0.01f;
// Whether the face shows in a state on a frame: hidden in states 1 and 4; in
// states 5 and 6 hidden for the second 10 frames of every 20.
bool MessengerFaceShown(uint8_t state, uint32_t frame);

void ObjectMessenger(Task* task);
void MessengerExec(Task* task);
void MessengerDisplay(Task* task);
void MessengerSortedDisplay(Task* task);
// Draws the body from above into the shade target and registers the target as
// a point light of range 82, while the messenger lies less than 100 behind the view.
void MessengerPreDisplay(Task* task);
constexpr int32_t kMessengerShadeSize = 32;
constexpr float kMessengerShadeRange = 82.0f;
void MessengerDestructor(Task* task);
// Types 0 and 1: a message-only task; 2: a messenger that rises and reads the
// message at once; other types: null.
Task* CreateMessenger(int32_t type, Task* parent, const VxVector* position, int32_t player, int32_t messageIndex);
void MsgerDmyTaskExec(Task* task);

// Opens common message base + (trunc(random x 100) mod 4) in the slot (type 5,
// 120 frames); nothing while another window is open and the slot holds none.
void ShowRandomCommonMessage(Task** slot, int32_t base);
void ShowCommonMessage(int32_t index, Task** slot);
// The common message of the stage's remark (talk request 2), or -1.
int32_t MessengerStageRemark(int32_t stage);

// The placeholders shown for an index outside a table or an empty entry.
extern const char kMessengerStagePlaceholder[];
extern const char kMessengerCommonPlaceholder[];
