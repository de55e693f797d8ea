// The ball toy: rest, rolling (pushes, kicks, water, the roll of its
// orientation), carried by the player and held by a creature.
#include "src/pomu/al_toy/al_ball.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/plain_square.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/stagecommon/stage_data_finds.h"

Task* ALO_BallTask = nullptr;
uint8_t ALO_BallInWater = 0;
uint8_t ALO_BallRollingFast = 0;
const void* GardenBallModelOverride[kBallModelCount] = {};

namespace {

constexpr const char* kAlBallSource = "alo_ball";
constexpr int32_t kAlBallLevel = 2;
constexpr int32_t kAlBallCollisionClass = 5;
constexpr int32_t kAlBallContactKind = 10;
constexpr int32_t kAlBallToyTexlist = 10;  // "AL_TOY" among the garden's lists
constexpr uint32_t kAlBallHighlight = 0x2400;

// The MoveWork settings.
constexpr float kAlBallGravity = -0.05f;
constexpr float kAlBallProbeHeight = 1.0f;
constexpr float kAlBallSecondHeight = 1.5f;
constexpr float kAlBallFootOffset = -2.5f;
constexpr float kAlBallBounce = 0.85f;
constexpr float kAlBallFriction = 0.99f;
constexpr int32_t kAlBallCarryWord = 3328;
constexpr int32_t kAlBallCarryWordScientist = -4864;
constexpr int8_t kAlBallScientist = 3;

// The roll.
constexpr float kAlBallInverseRadius = 0.6667f;
constexpr float kAlBallStill = 0.0001f;
constexpr float kAlBallGroundDrag = 0.99f;
constexpr float kAlBallFast = 0.4f;

// Pushes and kicks.
constexpr float kAlBallPushNear = 0.01f;
constexpr float kAlBallPushGain = 1.1f;
constexpr float kAlBallKickGain = 2.9f;
constexpr float kAlBallKickHop = 0.28f;
constexpr float kAlBallPushLimit = 1.0f;

// Water.
constexpr float kAlBallFloatBand = 1.5f;
constexpr VxVector kAlBallWaterDrag = {0.975f, 0.93f, 0.975f};
constexpr float kAlBallWaterRollDrag = 0.96f;

// The player's hands.
constexpr VxVector kAlBallDropKeep = {0.4f, 0.7f, 0.4f};
constexpr float kAlBallCarriedLift = 0.4f;

// A creature's hold.
constexpr int32_t kAlBallHoldPeriod = 181;
constexpr uint16_t kAlBallHandsPlaced = 0x2;  // the holder placed the ball this frame

enum AlBallShape : int32_t { kAlBallSense = 0, kAlBallBody = 1, kAlBallCarry = 2 };

// ---- Small steps ----

ObjectWork* AlBallObject(Task* task) { return task->objectWork; }
bool AlBallCarried(const Task* task) { return (task->objectWork->flags & kAlCarried) != 0; }
uint16_t& AlBallTimer(Task* task) { return task->objectWork->spare; }
uint32_t& AlBallRememberedYaw(Task* task) { return TaskSpareWord32(task, 0); }
int32_t AlBallPlayerYaw() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->ang.y : 0; }

void AlBallEnter(Task* task, uint8_t state) {
    task->objectWork->action = state;
    task->objectWork->nextAction = 0;
}

void AlBallSetShapes(Task* task, bool sense, bool body, bool carry) {
    const bool on[3] = {sense, body, carry};
    for (int32_t i = 0; i < 3; ++i) {
        if (on[i]) CollisionEnableShape(task, i);
        else CollisionDisableShape(task, i);
    }
}

float AlBallLength(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The first frame of a state: its shapes, and what state 2 remembers.
void AlBallOnEntry(Task* task) {
    ObjectWork* o = AlBallObject(task);
    if (o->nextAction != 0) return;
    o->nextAction = 1;
    switch (o->action) {
        case kBallAtRest:
        case kBallRolling: AlBallSetShapes(task, true, true, false); break;
        case kBallCarried:
            AlBallSetShapes(task, false, false, true);
            AlBallRememberedYaw(task) = uint32_t(o->ang.y + AlBallPlayerYaw());
            ALW_ClearLink(task);
            break;
        default: AlBallSetShapes(task, false, false, false); break;
    }
}

// A push out of another shape this frame is taken over into the velocity,
// 1.1 times what the velocity lacks along the push; a kicking shape on the
// ball makes it 2.9 times and adds a hop. At most 1.0 is gained.
void AlBallPush(Task* task, MoveWork* m) {
    const ObjectWork* o = AlBallObject(task);
    if (o->collision == nullptr || (o->collision->flags & kCollisionPushed) == 0) return;
    const VxVector* was = AL_RememberedPosition(m);
    const VxVector d = {o->pos.x - was->x, o->pos.y - was->y, o->pos.z - was->z};
    const float length = AlBallLength(d);
    const VxVector n = length < kAlBallPushNear ? d : VxVector{d.x / length, d.y / length, d.z / length};
    const float p = n.x * d.x + n.y * d.y + n.z * d.z;
    const float v = m->velocity.x * n.x + m->velocity.y * n.y + m->velocity.z * n.z;
    if (!(p > v)) return;
    float s = (p - v) * kAlBallPushGain;
    if (AL_FindTouchingTask(task, kAlBallBody, kBallKickKind) != nullptr) {
        s *= kAlBallKickGain;
        m->velocity.y += kAlBallKickHop;
    }
    if (s > kAlBallPushLimit) s = kAlBallPushLimit;
    m->velocity.x += s * n.x;
    m->velocity.y += s * n.y;
    m->velocity.z += s * n.z;
}

// Below the water line plus 1.5 the ball floats: near the surface with a lift
// by its depth, deeper with a constant lift of twice the gravity.
void AlBallWater(Task* task, MoveWork* m, AlBallRoll* roll) {
    const float y = AlBallObject(task)->pos.y;
    const float w = m->waterHeight;
    if (!(y < w + kAlBallFloatBand)) return;
    if (y > w - kAlBallFloatBand) m->acceleration.y += (w - y + kAlBallFloatBand) * -m->gravity * kAlBallInverseRadius;
    else m->acceleration.y -= 2.0f * m->gravity;
    m->velocity.x *= kAlBallWaterDrag.x;
    m->velocity.y *= kAlBallWaterDrag.y;
    m->velocity.z *= kAlBallWaterDrag.z;
    roll->rollAngle = crt::FloatToInt(float(roll->rollAngle) * kAlBallWaterRollDrag);
    ALO_BallInWater = 1;
}

// On the ground the ball rolls about the axis across its motion by the
// angle its horizontal speed turns a ball of its radius.
void AlBallTurn(Task* task, MoveWork* m, AlBallRoll* roll) {
    if ((AlBallObject(task)->flags & kObjectOnGround) != 0) {
        m->velocity.x *= kAlBallGroundDrag;
        m->velocity.z *= kAlBallGroundDrag;
        if (AlBallLength(m->velocity) > kAlBallStill) {
            // velocity x (0, 1, 0)
            VxVector axis = {-m->velocity.z, 0.0f, m->velocity.x};
            const float a = AlBallLength(axis);
            axis = a > 0.0f ? VxVector{axis.x / a, 0.0f, axis.z / a} : VxVector{0.0f, 1.0f, 0.0f};
            roll->rollAxis = axis;
            const float h = std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z);
            roll->rollAngle = crt::FloatToInt(h * roll->inverseRadius * kRadiansToAngle2PlacesF);
        } else {
            roll->rollAngle = 0;
        }
    }
    if (roll->rollAngle != 0) {
        VxMatrix turn;
        vxIdentityMatrix(&turn);
        vxRotateAxis(&turn, &roll->rollAxis, roll->rollAngle);
        vxMultiplyMatrix(&turn, &roll->orientation, &roll->orientation);
    }
}

void AlBallRolling(Task* task, MoveWork* m, AlBallRoll* roll) {
    AlBallPush(task, m);
    AlBallWater(task, m, roll);
    MoveIntegrate(task);
    AL_RememberPosition(task);
    MoveCheckLand(task);
    AlBallTurn(task, m, roll);
    if (AlBallCarried(task)) {
        roll->rollAngle = 0;
        AlBallEnter(task, kBallCarried);
    }
}

void AlBallInHands(Task* task, MoveWork* m) {
    ObjectWork* o = AlBallObject(task);
    o->ang.y = int32_t(AlBallRememberedYaw(task)) - AlBallPlayerYaw();
    if (AlBallCarried(task)) return;
    m->velocity.x *= kAlBallDropKeep.x;
    m->velocity.y *= kAlBallDropKeep.y;
    m->velocity.z *= kAlBallDropKeep.z;
    m->acceleration = {0.0f, 0.0f, 0.0f};
    AL_RememberPosition(task);
    AlBallEnter(task, kBallRolling);
}

// The holder's placing of the ball in its hands: the ball takes the point the
// holder left in the ball's entry while the link stands both ways.
bool AlBallFollowHolder(Task* task) {
    ALW_Entry* e = ALW_EntryOf(task);
    if (e == nullptr || e->partner == nullptr || e->partner->partner != e) return false;
    if ((e->linkState & kAlBallHandsPlaced) == 0) return false;
    VxVector point;
    static_assert(sizeof e->objectValues >= sizeof point, "the entry holds a point");
    std::memcpy(&point, e->objectValues, sizeof point);
    AlBallObject(task)->pos = point;
    return true;
}

// Held by a creature. Returns false when the ball has finished.
bool AlBallHeldByCreature(Task* task) {
    ObjectWork* o = AlBallObject(task);
    const int32_t command = ALW_TakeMessage(task);
    if (command == kBallCommandLetGo) {
        AlBallEnter(task, kBallRolling);
        return true;
    }
    if (command == kBallCommandPlaying && ++AlBallTimer(task) >= kAlBallHoldPeriod) {
        AlBallTimer(task) = 0;
        // Byte 3 counts the hold periods left (0 wraps to 255).
        o->character = uint8_t(o->character - 1);
        if (o->character == 0) {
            ALW_SendMessage(task, kBallCommandPlayedOut);
            task->exec = FreeTask;
            return false;
        }
    }
    if (!AlBallFollowHolder(task)) AlBallEnter(task, kBallRolling);
    return true;
}

// ---- The models ----

const char* const* AlBallModelNames() {
    static const char* names[kBallModelCount] = {};
    static bool built = false;
    if (!built) {
        for (int32_t g = 0; g < kBallModelCount; ++g) names[g] = GardenPlayToyDataName(GardenPlayToyData::Ball, g + 1);
        built = true;
    }
    return names;
}

StageDataFinds& AlBallFinds() {
    static StageDataFinds finds("", "the garden balls", AlBallModelNames(), kBallModelCount, GardenBallModelOverride);
    return finds;
}

void AlBallDrawModel() {
    const int32_t garden = AL_CurrentArea;
    VxObject* node = garden >= 1 && garden <= kBallModelCount ? AlBallFinds().ChunkNode(garden - 1) : nullptr;
    vxResetChunkDrawState();
    if (node != nullptr) {
        vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
        return;
    }
    static PlainSquareModel shape(1.5f);
    vxDrawChunkModel(&shape.model);
}

}  // namespace

AlBallRoll* AL_BallRollOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return nullptr;
    if (task->exec != ALO_Ball && task->display != AL_BallDisplay) return nullptr;
    return reinterpret_cast<AlBallRoll*>(task->userWork);
}

Task* ALO_CreateBall(const VxVector* position, const VxVector* velocity) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, kAlBallLevel, ALO_Ball, "ALO_Ball");
    if (task == nullptr) return nullptr;
    auto* roll = static_cast<AlBallRoll*>(CallocTagged(1, sizeof(AlBallRoll), kAlBallSource, __LINE__));
    if (roll == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(roll);
    roll->inverseRadius = kAlBallInverseRadius;
    roll->rollAxis = {0.0f, 1.0f, 0.0f};
    vxIdentityMatrix(&roll->orientation);
    MoveWork* m = CreateMoveWork(task);
    if (m == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    if (position != nullptr) o->pos = *position;
    if (velocity != nullptr) m->velocity = *velocity;
    m->gravity = kAlBallGravity;
    m->probeHeight = kAlBallProbeHeight;
    m->ownerValueA = kAlBallSecondHeight;
    m->footOffset = kAlBallFootOffset;
    m->floorBounce = kAlBallBounce;
    m->groundFriction = kAlBallFriction;
    const PlayerWork* player = PlayerWorks[0];
    AL_MoveCarryAngle(m) =
        player != nullptr && player->characterId == kAlBallScientist ? kAlBallCarryWordScientist : kAlBallCarryWord;
    AL_RememberPosition(task);
    ALO_BallInWater = 0;
    return task;
}

void ALO_Ball(Task* task) {
    const CollisionShape shapes[3] = {
        {0, kShapeCylinder, 0x70, 0, 0, {0.0f, 1.5f, 0.0f}, 15.0f, 3.0f, 0.0f, 0, 0, 0},
        {0, kShapeSphere, 0x06, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
        {0xA0, kShapeCylinder, 0x70, 0, 0, {0.0f, -2.0f, 0.0f}, 5.2f, 6.0f, 0.0f, 0, 0, 0},
    };
    CollisionInit(task, shapes, 3, kAlBallCollisionClass);
    if (GetMoveWork(task) != nullptr) SetObjectContactKind(task->objectWork, kAlBallContactKind);
    task->exec = AL_BallExec;
    task->display = AL_BallDisplay;
    task->destructor = AL_BallDestructor;
    AlBallEnter(task, kBallRolling);
    ALW_Register(kAlwToy, task, kBallRegistryKind, nullptr);
    ALO_BallTask = task;
}

void AL_BallExec(Task* task) {
    MoveWork* m = GetMoveWork(task);
    AlBallRoll* roll = AL_BallRollOf(task);
    if (m == nullptr || roll == nullptr || task->objectWork == nullptr) return;
    m->flags |= kMoveBounce;
    ALO_BallInWater = 0;
    AlBallOnEntry(task);
    ObjectWork* o = task->objectWork;
    switch (o->action) {
        case kBallAtRest:
            if (AlBallCarried(task)) AlBallEnter(task, kBallCarried);
            else if (o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0)
                AlBallEnter(task, kBallRolling);
            break;
        case kBallRolling: AlBallRolling(task, m, roll); break;
        case kBallCarried: AlBallInHands(task, m); break;
        default:
            if (!AlBallHeldByCreature(task)) {
                ALO_BallRollingFast = 0;
                return;
            }
            break;
    }
    ALO_BallRollingFast = o->action == kBallRolling && AlBallLength(m->velocity) > kAlBallFast ? 1 : 0;
    CollisionRegister(task);
}

void AL_BallDisplay(Task* task) {
    AlBallRoll* roll = AL_BallRollOf(task);
    if (roll == nullptr || AL_IsOnScreen(task, 2.0f, 2.0f, 0.0f) == 0) return;
    const ObjectWork* o = task->objectWork;
    SetStageLight(StageLightIndexes.player[0]);
    if (vxPushMatrix() != 0) {
        VxMatrix* mx = vxCurrentMatrix();
        vxTranslate(mx, o->pos.x, o->pos.y + (AlBallCarried(task) ? kAlBallCarriedLift : 0.0f), o->pos.z);
        const uint32_t savedFlags = VxDrawFlags;
        if (AL_FindTouchingTask(task, kAlBallBody, kBallHighlightKind) != nullptr) VxDrawFlags |= kAlBallHighlight;
        vxMultiplyMatrix(mx, mx, &roll->orientation);
        vxSetTexlist(GardenTexlist(kAlBallToyTexlist));
        AlBallDrawModel();
        VxDrawFlags = savedFlags & ~kAlBallHighlight;
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

void AL_BallDestructor(Task* task) {
    // The chase of the creatures reads the pointer and the flags: a ball that
    // ends leaves none of them behind.
    if (ALO_BallTask == task) {
        ALO_BallTask = nullptr;
        ALO_BallInWater = 0;
        ALO_BallRollingFast = 0;
    }
    ALO_CommonDestructor(task);
}
