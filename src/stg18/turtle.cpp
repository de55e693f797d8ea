// Stage 18's turtles: see turtle.h.
#include "src/stg18/turtle.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/enemy_work.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg18/debris.h"
#include "src/stg18/stg18_data.h"

const KameLoop* KameLoopOverride = nullptr;
int16_t KameFerryModeWords[2] = {};

namespace {

constexpr int32_t kKameClass = 4;
constexpr uint32_t kKameLandAttributes = 0x58200001u;
constexpr float kKameCameraRadius = 20.0f, kKameCameraLastWord = 400.0f;
// The swimmer's body: kind 5 (what a swimming bat holds on to), radius 17.
const CollisionShape kKameSwimmerShape = {5,     kShapeSphere, 0x70, 0x0C, 0x2000, {0.0f, 0.0f, 5.0f},
                                          17.0f, 25.0f,        0.0f, 0,    0,      0};
// The ferry's back: a sphere kept on the shell by the child task.
const CollisionShape kKameBackShape = {0,    kShapeSphere, 0x77, 0x0C, 0x2000, {0.0f, -3.5f, 21.0f},
                                       6.0f, 0.0f,         0.0f, 0,    0,      0};
constexpr float kKameBackCentreY = -3.5f, kKameBackCentreZ = 21.0f, kKameBackRadius = 6.0f;
// Points nearer than this are one point (no segment between them).
constexpr float kKameLeastSegmentSquared = 0.025f * 0.025f;
constexpr int32_t kKameMaxTreeNodes = 128;
constexpr float kKameBlinkOdds = 240.0f;
constexpr int32_t kKameEyeFrames = 8;
constexpr float kKameSaddleZ = -17.0f;
constexpr float kKameBankGain = 0.003f, kKameBankDamping = 0.04f;
constexpr int32_t kKameBankTurnScale = 16;
constexpr float kKameDisplaySquared = 250000.0f;
// The plain shell drawn without the tree: a flat box round the shell's middle.
constexpr float kKamePlainHalfWidth = 18.0f, kKamePlainHalfHeight = 4.0f, kKamePlainHalfLength = 22.0f;
constexpr uint16_t kKameDrawFlags = 0x2400;
constexpr float kKameCrossSink = 0.25f;
constexpr float kKameBoardLift = 21.0f, kKameBoardAhead = 2.0f, kKameBoardApex = 2.5f;
constexpr uint32_t kKameFadeBlack = 0xFF000000u;
constexpr int32_t kKameCrossSoundStep = 30;
constexpr uint32_t kKamePadJump = input_bits::kA;  // pad 0's pressed mask, bit 0x4
constexpr float kKameHomeSoundChance = 0.1f;
constexpr int32_t kKameHomeSoundPeriod = 60, kKameHomeStirPeriod = 500;
// The ferry's sounds (the stage's effects 0-5) with their volume offsets.
constexpr int32_t kKameSoundHome = 0, kKameSoundDive = 1, kKameSoundStroke = 2, kKameSoundSplash = 3,
                  kKameSoundCross = 4, kKameSoundSwim = 5;

float KameRandom() { return float(crt::rand()) / 32768.0f; }

uint16_t KeepBit0(int32_t angle, int32_t previous) { return uint16_t((angle & ~1) | (previous & 1)); }

struct KamePlace {
    VxVector position;
    int32_t angleX, angleY;
};
constexpr KamePlace kKameShore = {{kKameShoreX, kKameShoreY, kKameShoreZ}, 0, kKameShoreAngleY};
constexpr KamePlace kKameFar = {{kKameFarX, kKameFarY, kKameFarZ}, 0, kKameFarAngleY};

bool IsFerry(const ObjectWork* o) { return (o->ang.z & 1) != 0; }

// The turtle's tree (null: a plain shape) with its node count.
VxObject* KameTreeOf(uint32_t* nodes) {
    VxObject* root = Stg18Finds().Node(Stg18Data::KameTree);
    if (nodes != nullptr) *nodes = 0;
    if (root == nullptr) return nullptr;
    const bool given = Stg18DataOverride[int(Stg18Data::KameTree)] != nullptr;
    const VxObject* stack[kKameMaxTreeNodes];
    uint32_t top = 0, n = 0;
    const VxObject* node = root;
    while (node != nullptr || top > 0) {
        if (node == nullptr) node = stack[--top];
        if (!given && !InsideDataModule(node, sizeof *node)) return nullptr;
        if (++n >= uint32_t(kKameMaxTreeNodes)) break;
        if (node->child.get() != nullptr) {
            if (node->sibling.get() != nullptr && top < uint32_t(kKameMaxTreeNodes)) stack[top++] = node->sibling.get();
            node = node->child.get();
        } else {
            node = node->sibling.get();
        }
    }
    if (nodes != nullptr) *nodes = n;
    return root;
}

// A motion of the turtle's that fits its tree (null: the tree's own pose).
const VxMotion* KameMotionOf(Stg18Data item) {
    const auto* motion = static_cast<const VxMotion*>(Stg18Finds().Record(item, sizeof(VxMotion)));
    if (motion == nullptr) return nullptr;
    if (Stg18DataOverride[int(item)] != nullptr) return motion;
    uint32_t nodes = 0;
    if (KameTreeOf(&nodes) == nullptr || motion->frameCount == 0 || !MotionKeysInsideDataModule(motion, nodes)) {
        StageDataSayOnce("stage 18: a turtle motion does not fit the turtle's tree: the turtle keeps its pose\n");
        return nullptr;
    }
    return motion;
}

uint32_t KameMotionFrames(const VxMotion* motion) { return motion != nullptr ? motion->frameCount : 0; }

void SetKameMotion(KameWork* w, Stg18Data item) {
    w->motion = const_cast<VxMotion*>(KameMotionOf(item));
    w->motionFrame = 0;
}

// The motion frame one on; true when it wrapped at the motion's end.
bool AdvanceKameMotion(KameWork* w) {
    ++w->motionFrame;
    const uint32_t frames = KameMotionFrames(w->motion);
    if (frames == 0 || uint32_t(w->motionFrame) >= frames) {
        w->motionFrame = 0;
        return true;
    }
    return false;
}

bool KameMotionIs(const KameWork* w, Stg18Data item) { return w->motion != nullptr && w->motion == KameMotionOf(item); }

void KameTransform(VxMatrix* m, const ObjectWork* o) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxRotateX(m, o->ang.x);
    vxRotateZ(m, o->ang.z);
}

VxVector MatrixPoint(const VxMatrix* m, VxVector p) {
    return {m->m[0][0] * p.x + m->m[0][1] * p.y + m->m[0][2] * p.z + m->m[0][3],
            m->m[1][0] * p.x + m->m[1][1] * p.y + m->m[1][2] * p.z + m->m[1][3],
            m->m[2][0] * p.x + m->m[2][1] * p.y + m->m[2][2] * p.z + m->m[2][3]};
}

VxVector MatrixTranslation(const VxMatrix* m) { return {m->m[0][3], m->m[1][3], m->m[2][3]}; }

// The shell's pose: matrix B = A followed by the root node's transform at the
// current frame of the current motion (the tree's own root pose without one).
void PoseKameShell(KameWork* w, const ObjectWork* o) {
    KameTransform(w->matrixA, o);
    *w->matrixB = *w->matrixA;
    VxObject* tree = KameTreeOf(nullptr);
    if (tree == nullptr) return;
    VxAngle3 angles{};
    VxMotionQuat quat{1.0f, 0.0f, 0.0f, 0.0f};
    VxVector pos{}, scale{};
    int32_t code;
    if (w->motion != nullptr) {
        VxMotionSlot* saved = vxCurrentMotionSlot;
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(w->motion, float(w->motionFrame));
        code = vxEvalMotionNode(tree, &angles, &quat, &pos, &scale);
        vxCurrentMotionSlot = saved;
    } else {
        pos = {tree->pos[0], tree->pos[1], tree->pos[2]};
        angles = {tree->ang[0], tree->ang[1], tree->ang[2]};
        code = kVxRotateZYX;
    }
    vxTranslate(w->matrixB, pos.x, pos.y, pos.z);
    if (code == kVxRotateQuat) {
        // The quaternion as a matrix on the right.
        VxMatrix q{};
        const float x = quat.x, y = quat.y, z = quat.z, s = quat.w;
        q.m[0][0] = 1 - 2 * (y * y + z * z), q.m[0][1] = 2 * (x * y - s * z), q.m[0][2] = 2 * (x * z + s * y);
        q.m[1][0] = 2 * (x * y + s * z), q.m[1][1] = 1 - 2 * (x * x + z * z), q.m[1][2] = 2 * (y * z - s * x);
        q.m[2][0] = 2 * (x * z - s * y), q.m[2][1] = 2 * (y * z + s * x), q.m[2][2] = 1 - 2 * (x * x + y * y);
        vxMultiplyMatrix(w->matrixB, w->matrixB, &q);
    } else {
        vxRotateZ(w->matrixB, angles.z);
        vxRotateY(w->matrixB, angles.y);
        vxRotateX(w->matrixB, angles.x);
    }
}

float KameGravity() {
    const PlayerWork* pw = PlayerWorks[0];
    return pw != nullptr ? pw->physics.gravity : 0.0f;
}

uint8_t Player0Action() { return PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0]->action : 0; }

void SetPlayer0Facing(int32_t heading) { SetPlayerAngles(0, 0, heading, 0); }

// The carry of the shell's motion to a player standing on it: player 0's
// pose taken from last frame's shell (C) to this frame's (B); the difference
// into the carry record (angles, then position).
void CarryKameRider(Task* task, KameWork* w) {
    LandCarryRecord* r = LandCarryOf(task, 0);
    ObjectWork* p = PlayerObjectWorks[0];
    if (r == nullptr || p == nullptr) return;
    VxMatrix pose;
    vxIdentityMatrix(&pose);
    vxTranslate(&pose, p->pos.x, p->pos.y, p->pos.z);
    vxRotateZ(&pose, p->ang.z);
    vxRotateX(&pose, p->ang.x);
    vxRotateY(&pose, p->ang.y);
    VxMatrix inverseC;
    if (vxInvertMatrixTo(w->matrixC, &inverseC) == 0) return;
    VxMatrix carried;
    vxMultiplyMatrix(&inverseC, &carried, &pose);
    vxMultiplyMatrix(w->matrixB, &carried, &carried);
    int32_t ax = 0, ay = 0, az = 0;
    MatrixToAnglesYXZ(&carried, &ax, &ay, &az);
    r->angleChange = {int32_t(int16_t(ax - p->ang.x)), int32_t(int16_t(ay - p->ang.y)),
                      int32_t(int16_t(az - p->ang.z))};
    const VxVector to = MatrixTranslation(&carried);
    r->positionChange = {to.x - p->pos.x, to.y - p->pos.y, to.z - p->pos.z};
}

// Whether any player stands within the land model's radius + 10.
bool KamePlayerNear(const KameWork* w) {
    if (w->land == nullptr) return false;
    const VxVector at = {w->land->node.pos[0], w->land->node.pos[1], w->land->node.pos[2]};
    return IsPlayerNearPoint(&at, LandModelRadius(&w->land->node) + 10.0f) != 0;
}

void UpdateKameBackFlag(ObjectWork* o, const KameWork* w) {
    bool solid = true;
    if (Player0Action() == kKameHoldAction) solid = false;
    if (!KamePlayerNear(w)) solid = false;
    if (o->action == kKameWaitShore && w->boardState == 1 && w->jumpFrame < w->jumpRiseFrames) solid = false;
    if (solid) o->flags = uint16_t(o->flags | kKameBackSolidFlag);
    else o->flags = uint16_t(o->flags & ~kKameBackSolidFlag);
}

void HoldKameAt(ObjectWork* o, const KamePlace& place) {
    o->pos = place.position;
    o->ang.x = place.angleX;
    o->ang.y = place.angleY;
}

float Player0DistanceSquaredTo(const VxVector& p) {
    const ObjectWork* q = PlayerObjectWorks[0];
    if (q == nullptr) return 1e30f;
    const float dx = q->pos.x - p.x, dy = q->pos.y - p.y, dz = q->pos.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// ---- The states ----

void KameSwimState(Task* task, KameWork* w) {
    ObjectWork* o = task->objectWork;
    float speed = -o->scale.x;
    if (Player0Action() == kKameHoldAction) speed *= 2.0f;
    else if (Player0DistanceSquaredTo(o->pos) < kKameSlowDistance * kKameSlowDistance) speed *= 0.5f;
    const KameLoop loop = KameStageLoop();
    VxVector at = o->pos;
    at.y -= o->scale.y;
    int32_t ax = o->ang.x, ay = o->ang.y;
    KameFollowLoop(loop, &w->loopSegment, &w->loopFraction, speed, &at, &ax, &ay);
    w->previousPosition = o->pos;
    const int32_t oldY = o->ang.y;
    o->pos = {at.x, at.y + o->scale.y, at.z};
    o->ang.x = ax;
    o->ang.y = ay;
    const int32_t d = int16_t(uint16_t(uint32_t(ay - oldY)));
    const int32_t e = kKameBankTurnScale * d - int32_t(int16_t(uint16_t(o->ang.z)));
    w->rollSpeed =
        crt::FloatToInt(float(w->rollSpeed) + kKameBankGain * float(e) - kKameBankDamping * float(w->rollSpeed));
    o->ang.z = KeepBit0(o->ang.z + w->rollSpeed, o->ang.z);
    if (Player0Action() == kKameHoldAction) {
        const VxVector saddle = MatrixPoint(w->matrixB, {0.0f, 0.0f, kKameSaddleZ});
        SetPlayerPosition(0, saddle.x, saddle.y, saddle.z);
        SetPlayerAngles(0, o->ang.x, o->ang.y ^ 0x8000, o->ang.z);
        SetPlayerPush(0, 0.0f, 0.0f, 0.0f);
    }
    AdvanceKameMotion(w);
    if (w->motionFrame == 15) PlaySoundEffectAt(&w->ridePoint, kKameSoundSwim, 0, 0, 25);
}

void KameHomeState(Task* task, KameWork* w) {
    ObjectWork* o = task->objectWork;
    const uint32_t frame = StageFrameCounter;
    if (frame % uint32_t(kKameHomeSoundPeriod) == 0 && KameRandom() < kKameHomeSoundChance)
        PlaySoundEffectAt(&w->ridePoint, kKameSoundHome, 0, 0, 95);
    if (frame % uint32_t(kKameHomeStirPeriod) == 0) {
        PlaySoundEffectAt(&w->ridePoint, kKameSoundHome, 0, 0, 95);
        SetKameMotion(w, Stg18Data::KameHomeStirMotion);
    }
    if (EnemyGroupCounts[kKameFerryGroup] == 0) {
        SetKameMotion(w, Stg18Data::KameSwimOverMotion);
        o->nextAction = kKameSwimOver;
    }
    if (AdvanceKameMotion(w) && KameMotionIs(w, Stg18Data::KameHomeStirMotion))
        SetKameMotion(w, Stg18Data::KameHomeIdleMotion);
}

void KameToShore(ObjectWork* o, KameWork* w) {
    o->kind = kKameLandingKind;
    HoldKameAt(o, kKameShore);
    SetKameMotion(w, Stg18Data::KameLandingMotion);
    o->nextAction = kKameWaitShore;
}

void KameSwimOverState(Task* task, KameWork* w) {
    ObjectWork* o = task->objectWork;
    const uint32_t owner = SoundOwnerKey(task);
    const int32_t f = w->motionFrame;
    if (f == 45) {
        PlaySoundEffect(kKameSoundDive, owner, 0, 0);
        SetSoundEffectVolume(125, kKameSoundDive, owner);
    }
    if (f == 108 || f == 168 || f == 228 || f == 288 || f == 348)
        PlaySoundEffectAt(&w->ridePoint, kKameSoundStroke, 0, 0, 50);
    if (f == 364) {
        const VxVector splash = {180.0f, 0.0f, -60.0f};
        CreateEffectShibuki(&splash, 1.0f);
        PlaySoundEffectAt(&w->ridePoint, kKameSoundSplash, 0, 0, 125);
    }
    if (AdvanceKameMotion(w)) KameToShore(o, w);
}

// The ferry waiting at a landing place (the shore: state 5, going out; the
// far place: state 7, coming back).
void KameWaitState(Task* task, KameWork* w, const KamePlace& place, uint8_t crossing) {
    ObjectWork* o = task->objectWork;
    HoldKameAt(o, place);
    if (w->arrived != 0) {
        w->arrived = 0;
        w->boardState = 3;
    }
    ObjectWork* p = PlayerObjectWorks[0];
    PlayerWork* pw = PlayerWorks[0];
    switch (w->boardState) {
        case 0:
            if (p != nullptr && pw != nullptr && (p->flags & kPlayerFlagOnGround) != 0 && pw->objectUnder != nullptr &&
                pw->objectUnder->objectWork != nullptr && pw->objectUnder->objectWork->kind == kKameLandingKind) {
                VxVector v{};
                KameCalcBoardJump(task, &v);
                w->boardState = 1;
            }
            break;
        case 1: {
            KameFerryModeWords[0] = 2;
            const float n = float(w->jumpFrame);
            const float g = KameGravity();
            SetPlayerPosition(0, w->jumpStart.x + w->jumpVelocity.x * n,
                              w->jumpStart.y + w->jumpVelocity.y * n - n * n * g * 0.5f,
                              w->jumpStart.z + w->jumpVelocity.z * n);
            RequestPlayerAction(0, kKameJumpAction, kKameJumpArgument);
            w->jumpFacing = AngleLerpWeighted(w->jumpFacing, o->ang.y ^ 0x8000, 8, 1);
            SetPlayer0Facing(w->jumpFacing);
            ++w->jumpFrame;
            if (w->jumpFrame >= w->jumpTotalFrames) {
                w->boardState = 2;
                SetPlayer0Facing(o->ang.y ^ 0x8000);
                RequestPlayerAction(0, kKameLandAction, 0);
            }
            break;
        }
        case 2:
            KameFerryModeWords[0] = 2;
            if ((ControlRecords[0].pressed & kKamePadJump) != 0) w->boardState = 3;
            break;
        case 3: {
            if (p == nullptr) break;
            const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z;
            if (dx * dx + dz * dz > kKameLeaveDistanceSquared) {
                w->boardState = 0;
                break;
            }
            if (p->action == kKameCrossAction) {
                w->riderOffset = VecSub(p->pos, w->ridePoint);
                const uint32_t owner = SoundOwnerKey(task);
                PlaySoundEffect(kKameSoundDive, owner, 0, 0);
                SetSoundEffectVolume(125, kKameSoundDive, owner);
                o->nextAction = crossing;
                w->crossTimer = 0;
                Vibrate(0, 0, 0, 3);
                HudClockFlag = 0;
                PauseLocked = 1;
                FadeColour &= 0x00FFFFFFu;
            }
            break;
        }
        default: break;
    }
    AdvanceKameMotion(w);
}

void KameCrossState(Task* task, KameWork* w, bool out) {
    ObjectWork* o = task->objectWork;
    const KamePlace& to = out ? kKameFar : kKameShore;
    const KamePlace& from = out ? kKameShore : kKameFar;
    const int32_t t = w->crossTimer;
    SetPlayerPosition(0, w->ridePoint.x + w->riderOffset.x, w->ridePoint.y + w->riderOffset.y,
                      w->ridePoint.z + w->riderOffset.z);
    if (t == kKameCrossSoundStep) {
        const uint32_t owner = SoundOwnerKey(task);
        PlaySoundEffect(kKameSoundCross, owner, 0, 0);
        SetSoundEffectVolume(125, kKameSoundCross, owner);
    }
    if (t < kKameCrossMoveStep) {
        o->pos.y -= kKameCrossSink;
        ScreenFadeOut();
    }
    if (t == kKameCrossMoveStep) {
        o->pos = {to.position.x, to.position.y - kKameCrossDepth, to.position.z};
        o->ang.x = to.angleX;
        o->ang.y = to.angleY;
        if (ObjectWork* p = PlayerObjectWorks[0]) {
            p->ang.y = int32_t(uint16_t(p->ang.y + (to.angleY - from.angleY)));
            if (PlayerVelocityWorks[0] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = p->ang.y;
        }
        const VxVector rider = VecAdd(o->pos, w->riderOffset);
        SetPlayerPosition(0, rider.x, rider.y, rider.z);
        const VxVector eye = VecAdd(rider, out ? VxVector{0.0f, -10.0f, 50.0f} : VxVector{50.0f, 10.0f, 0.0f});
        CameraResetBehindPlayer(0, &eye);
        UpdateLandVisibilityMask(0);
        // The fade comes back from full black.
        FadeColour = kKameFadeBlack;
    }
    if (t > kKameCrossMoveStep) {
        o->pos.y += kKameCrossSink;
        ScreenFadeIn();
        if (out) {
            const VxVector eye = VecAdd(VecAdd(w->ridePoint, w->riderOffset), VxVector{0.0f, -10.0f, 50.0f});
            CameraResetBehindPlayer(0, &eye);
        }
    }
    if (t == kKameCrossEndStep) {
        w->crossTimer = 0;
        RequestPlayerAction(0, kKameLandAction, 0);
        o->nextAction = out ? kKameWaitFar : kKameWaitShore;
        w->arrived = 1;
        HudClockFlag = 1;
        PauseLocked = 0;
    }
    ++w->crossTimer;
    AdvanceKameMotion(w);
}

void RunKameState(Task* task, KameWork* w) {
    switch (task->objectWork->action) {
        case kKameSwim: KameSwimState(task, w); break;
        case kKameHome: KameHomeState(task, w); break;
        case kKameSwimOver: KameSwimOverState(task, w); break;
        case kKameWaitShore: KameWaitState(task, w, kKameShore, kKameCrossOut); break;
        case kKameCrossOut: KameCrossState(task, w, true); break;
        case kKameWaitFar: KameWaitState(task, w, kKameFar, kKameCrossBack); break;
        case kKameCrossBack: KameCrossState(task, w, false); break;
        default: break;
    }
}

// The eye's texture slot of the turtle's list takes entry i of the table.
struct KameEyeTableRecord {
    uint32_t slot;
    VxTexName entries[kKameEyeFrames];
};

void SetKameEye(int32_t i) {
    const auto* table = static_cast<const KameEyeTableRecord*>(
        Stg18Finds().Record(Stg18Data::KameEyeTable, sizeof(KameEyeTableRecord)));
    VxTexlist* list = Stg18Finds().Texlist(Stg18Data::KameTexlist);
    if (table == nullptr || list == nullptr || list->textures.get() == nullptr) return;
    if (table->slot >= list->count) {
        StageDataSayOnce("stage 18: the turtle's eye slot lies outside its texture list: the turtle does not blink\n");
        return;
    }
    list->textures.get()[table->slot] = table->entries[i & (kKameEyeFrames - 1)];
}

void FreeKameParts(KameWork* w) {
    if (w == nullptr) return;
    if (w->matrixA != nullptr) FreeTagged(w->matrixA, __FILE__, __LINE__);
    if (w->matrixB != nullptr) FreeTagged(w->matrixB, __FILE__, __LINE__);
    if (w->matrixC != nullptr) FreeTagged(w->matrixC, __FILE__, __LINE__);
    FreeTagged(w, __FILE__, __LINE__);
}

VxMatrix* NewKameMatrix() { return static_cast<VxMatrix*>(CallocTagged(1, sizeof(VxMatrix), __FILE__, __LINE__)); }

// The solid back: a pool node copied from the stage's template. Without the
// template or a free node the turtle is not solid ground (said once).
void MakeKameLand(Task* task, KameWork* w) {
    const ObjectWork* o = task->objectWork;
    VxObject* templ = Stg18Finds().Node(Stg18Data::KameLand);
    if (templ == nullptr || LandModelOf(templ) == nullptr) return;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 18: no land object is free for a turtle: its back is not solid\n");
        return;
    }
    n->node = *templ;
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
    n->node.ang[0] = o->ang.x;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->user = 0;
    w->land = n;
    AddDynamicCollision(kKameLandAttributes, task, &n->node);
}

void MakeKameCameraArea(KameWork* w, const ObjectWork* o) {
    struct {
        int32_t shape;
        VxVector centre;
        int32_t angleX, angleY, angleZ;
        float halfWidth, halfHeight, halfDepth;
    } area = {1, o->pos, 0, 0, 0, kKameCameraRadius, 0.0f, kKameCameraLastWord};
    static_assert(sizeof area == 40, "the camera area body is 40 bytes");
    w->cameraArea = CameraAddCollisionArea(&area);
    if (w->cameraArea == nullptr)
        StageDataSayOnce("stage 18: no camera area is free for a turtle: the camera does not keep off it\n");
}

}  // namespace

// ---- The loop ----

KameLoop KameStageLoop() {
    if (KameLoopOverride != nullptr) return *KameLoopOverride;
    KameLoop loop;
    const auto* h =
        static_cast<const KameLoopHeader*>(Stg18Finds().Record(Stg18Data::KameLoop, sizeof(KameLoopHeader)));
    if (h == nullptr) return loop;
    const VxVector* points = h->points.get();
    if (h->count <= 0 || points == nullptr ||
        (Stg18DataOverride[int(Stg18Data::KameLoop)] == nullptr &&
         !InsideDataModule(points, sizeof(VxVector) * size_t(h->count)))) {
        StageDataSayOnce("stage 18: the turtle's loop does not lie in the data: the swimmers stay where they are\n");
        return loop;
    }
    loop.pause = h->pause;
    loop.count = h->count;
    loop.points = points;
    return loop;
}

namespace {

float KameSegmentLength(const KameLoop& loop, int32_t index) {
    const int32_t m = loop.count - 1;
    const VxVector& a = loop.points[index];
    const VxVector& b = loop.points[(index + 1) % m];
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    return d2 < kKameLeastSegmentSquared ? 0.0f : std::sqrt(d2);
}

void KameSegmentAngles(const KameLoop& loop, int32_t from, int32_t* ax, int32_t* ay) {
    const int32_t m = loop.count - 1;
    const VxVector& a = loop.points[from % m];
    const VxVector& b = loop.points[(from + 1) % m];
    VectorToAnglesXY(ax, b.x - a.x, b.y - a.y, b.z - a.z, ay);
}

}  // namespace

float KameLoopLength(const KameLoop& loop) {
    if (loop.points == nullptr || loop.count < 2) return 0.0f;
    float total = 0.0f;
    for (int32_t i = 0; i < loop.count - 1; ++i) total += KameSegmentLength(loop, i);
    return total;
}

int32_t KameFollowLoop(const KameLoop& loop, int32_t* segment, float* fraction, float s, VxVector* position,
                       int32_t* angleX, int32_t* angleY) {
    if (loop.pause != 0 || segment == nullptr || fraction == nullptr) return 0;
    if (loop.points == nullptr || loop.count < 2) return 0;
    const int32_t m = loop.count - 1;  // segments 0..n-2
    int32_t index = ((*segment % m) + m) % m;
    float f = *fraction;
    if (!(f >= 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    // A loop of no length has nowhere to go: the turtle stays at its point.
    if (KameLoopLength(loop) <= 0.0f || !std::isfinite(s)) {
        *segment = index;
        *fraction = f;
        if (position != nullptr) *position = loop.points[index];
        return 0;
    }
    int32_t wrapped = 0;
    int32_t crossed = 0;
    float length = 0.0f;
    if (s >= 0.0f) {
        for (;;) {
            if (index >= m - 1) wrapped = 1;
            length = KameSegmentLength(loop, index);
            const float left = std::fmax(0.0f, length - f * length);
            if (crossed < m && (length == 0.0f || left < s)) {
                s -= left;
                f = 0.0f;
                index = (index + 1) % m;
                ++crossed;
                continue;
            }
            if (length == 0.0f) {
                f = 0.0f;
            } else {
                const float t = (left - s) / length;
                f = 1.0f - t;
                if (f < 0.0f) f = 0.0f;
                if (f > 1.0f) f = 1.0f;
            }
            break;
        }
    } else {
        for (;;) {
            length = KameSegmentLength(loop, index);
            const float done = std::fmin(f * length, length);
            if (crossed < m && (length == 0.0f || done < -s)) {
                s += done;
                f = 1.0f;
                if (--index < 0) {
                    index = m - 1;
                    wrapped = 1;
                }
                ++crossed;
                continue;
            }
            if (length == 0.0f) {
                f = 1.0f;
            } else {
                f = (done + s) / length;
                if (1.0f - f < 0.0f) f = 1.0f;
                if (f < 0.0f) f = 0.0f;
            }
            break;
        }
    }
    *segment = index;
    *fraction = f;
    const int32_t next = (index + 1) % m;
    const VxVector& a = loop.points[index];
    const VxVector& b = loop.points[next];
    if (position != nullptr)
        *position = {a.x * (1.0f - f) + b.x * f, a.y * (1.0f - f) + b.y * f, a.z * (1.0f - f) + b.z * f};
    // The heading turns smoothly into the next segment (a segment of no
    // length takes the direction of the other).
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    KameSegmentAngles(loop, index, &x1, &y1);
    int32_t after = next;
    for (int32_t k = 0; k < m && KameSegmentLength(loop, after) == 0.0f; ++k) after = (after + 1) % m;
    KameSegmentAngles(loop, after, &x2, &y2);
    if (length == 0.0f) x1 = x2, y1 = y2;
    const int32_t wa = crt::FloatToInt((1.0f - f) * 65536.0f), wb = crt::FloatToInt(f * 65536.0f);
    if (angleX != nullptr) *angleX = AngleLerpWeighted(x1, x2, wa, wb);
    if (angleY != nullptr) *angleY = AngleLerpWeighted(y1, y2, wa, wb);
    return wrapped;
}

// ---- The turtle ----

KameWork* KameWorkOf(const Task* task) {
    // The record is the turtle's once its load has installed the destructor.
    return task != nullptr && task->destructor == &ObjectKameDestructor ? reinterpret_cast<KameWork*>(task->userWork)
                                                                        : nullptr;
}

void ObjectKame(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const bool ferry = IsFerry(o);
    const uint8_t saved = task->setEntry != nullptr ? GetSetObjectSavedByte(task) : 0;
    if (ferry) {
        if (saved == kKameWaitShore || saved == kKameSwimOver || saved == kKameCrossBack) {
            HoldKameAt(o, kKameShore);
        } else if (saved == kKameCrossOut || saved == kKameWaitFar) {
            HoldKameAt(o, kKameFar);
        } else {
            o->pos = {0.0f, 0.0f, 0.0f};
            o->ang.x = o->ang.y = 0;
            if (CheckRangeOutDefault(task) != 0) return;
        }
    }
    o->ang.z &= 1;
    auto* w = static_cast<KameWork*>(CallocTagged(1, sizeof(KameWork), __FILE__, __LINE__));
    if (w == nullptr) return;
    w->matrixA = NewKameMatrix();
    w->matrixB = NewKameMatrix();
    w->matrixC = NewKameMatrix();
    if (w->matrixA == nullptr || w->matrixB == nullptr || w->matrixC == nullptr) {
        // The load runs again next frame.
        FreeKameParts(w);
        return;
    }
    w->homePosition = o->pos;
    w->homeAngles[0] = o->ang.x;
    w->homeAngles[1] = o->ang.y;
    w->homeAngles[2] = o->ang.z;
    w->ridePoint = w->previousRidePoint = w->previousPosition = o->pos;
    KameTransform(w->matrixA, o);
    *w->matrixB = *w->matrixA;
    *w->matrixC = *w->matrixB;
    w->ridePoint = MatrixTranslation(w->matrixB);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &ObjectKameExec;
    task->display = &ObjectKameDisplay;
    task->destructor = &ObjectKameDestructor;
    MakeKameLand(task, w);
    MakeKameCameraArea(w, o);
    if (!ferry) {
        SetKameMotion(w, Stg18Data::KameSwimMotion);
        o->action = kKameSwim;
        CollisionInit(task, &kKameSwimmerShape, 1, kKameClass);
    } else {
        if (saved == kKameWaitShore || saved == kKameSwimOver || saved == kKameCrossBack) {
            SetKameMotion(w, Stg18Data::KameLandingMotion);
            o->action = kKameWaitShore;
            o->kind = kKameLandingKind;
        } else if (saved == kKameCrossOut || saved == kKameWaitFar) {
            SetKameMotion(w, Stg18Data::KameLandingMotion);
            o->action = kKameWaitFar;
            o->kind = kKameLandingKind;
        } else {
            SetKameMotion(w, Stg18Data::KameHomeIdleMotion);
            o->action = kKameHome;
        }
        Task* back = CreateChildTask(kTaskWorkObject, &ObjectKameBackExec, task);
        if (back != nullptr && back->objectWork != nullptr) {
            back->objectWork->pos = o->pos;
            CollisionInit(back, &kKameBackShape, 1, kKameClass);
        }
        w->firstFrameDone = 0;
    }
    o->nextAction = 255;
    SetKameEye(0);
}

void ObjectKameExec(Task* task) {
    KameWork* w = KameWorkOf(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->action == kKameHome && CheckRangeOutDefault(task) != 0) return;
    if (IsFerry(o) && w->firstFrameDone == 0) {
        if (EnemyGroupCounts[kKameFerryGroup] == 0) {
            HoldKameAt(o, kKameShore);
            SetKameMotion(w, Stg18Data::KameLandingMotion);
            o->nextAction = kKameWaitShore;
            o->kind = kKameLandingKind;
        }
        w->firstFrameDone = 1;
    }
    if (o->nextAction != 255) {
        o->action = o->nextAction;
        o->nextAction = 255;
        if (task->setEntry != nullptr) task->setEntry->savedByte = o->action;
        w->boardState = 0;
    }
    RunKameState(task, w);
    *w->matrixC = *w->matrixB;
    PoseKameShell(w, o);
    w->previousRidePoint = w->ridePoint;
    w->ridePoint = MatrixTranslation(w->matrixB);
    if (w->land != nullptr) {
        w->land->node.pos[0] = w->ridePoint.x;
        w->land->node.pos[1] = w->ridePoint.y;
        w->land->node.pos[2] = w->ridePoint.z;
        int32_t ax = 0, ay = 0, az = 0;
        MatrixToAnglesZXY(w->matrixB, &ax, &ay, &az);
        w->land->node.ang[0] = ax;
        w->land->node.ang[1] = ay;
        w->land->node.ang[2] = az;
    }
    if (w->cameraArea != nullptr) w->cameraArea->centre = w->ridePoint;
    CarryKameRider(task, w);
    UpdateKameBackFlag(o, w);
    if (!IsFerry(o)) CollisionRegister(task);
    if (w->blinkFrame != 0) {
        w->blinkFrame = (w->blinkFrame + 1) % kKameEyeFrames;
        SetKameEye(w->blinkFrame);
    } else if (crt::FloatToInt(KameRandom() * kKameBlinkOdds) == 0) {
        w->blinkFrame = 1;
        SetKameEye(1);
    }
}

void ObjectKameBackExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr) return;
    const KameWork* w = KameWorkOf(task->parent);
    const ObjectWork* ferry = task->parent->objectWork;
    if (w == nullptr || ferry == nullptr) return;
    if (CollisionRecord* r = task->objectWork->collision; r != nullptr && r->shapes != nullptr && r->shapeCount > 0) {
        r->shapes[0].centre.y = kKameBackCentreY;
        r->shapes[0].centre.z = kKameBackCentreZ;
        r->shapes[0].a = kKameBackRadius;
    }
    task->objectWork->pos = MatrixTranslation(w->matrixB);
    int32_t ax = 0, ay = 0, az = 0;
    MatrixToAnglesYXZ(w->matrixB, &ax, &ay, &az);
    task->objectWork->ang = {ax, ay, az};
    if (ferry->action == kKameSwimOver || ferry->action == kKameWaitShore || ferry->action == kKameWaitFar)
        CollisionRegister(task);
}

void KameCalcBoardJump(Task* turtle, VxVector* velocity) {
    KameWork* w = KameWorkOf(turtle);
    ObjectWork* p = PlayerObjectWorks[0];
    if (w == nullptr || p == nullptr || turtle->objectWork == nullptr) return;
    const ObjectWork* o = turtle->objectWork;
    const VxVector target = {o->pos.x - kKameBoardAhead * vxSin(o->ang.y), o->pos.y + kKameBoardLift,
                             o->pos.z - kKameBoardAhead * vxCos(o->ang.y)};
    const float apex = target.y + kKameBoardApex;
    const float dx = target.x - p->pos.x, dz = target.z - p->pos.z;
    w->jumpFacing = 0x4000 - crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF);
    SetPlayer0Facing(w->jumpFacing);
    float g = KameGravity();
    // Without gravity the jump has no arc: one frame onto the target.
    float rise = 0.0f, fall = 1.0f;
    if (g > 0.0f) {
        rise = std::sqrt(std::fabs(2.0f * (apex - p->pos.y) / g));
        fall = std::sqrt(std::fabs(2.0f * kKameBoardApex / g));
    } else {
        g = 0.0f;
    }
    w->jumpRiseFrames = crt::FloatToInt(rise);
    w->jumpTotalFrames = crt::FloatToInt(rise + fall);
    if (w->jumpTotalFrames < 1) w->jumpTotalFrames = 1;
    w->jumpFrame = 0;
    w->jumpStart = p->pos;
    const float frames = rise + fall;
    w->jumpVelocity = {dx / frames, rise * g, dz / frames};
    if (velocity != nullptr) *velocity = w->jumpVelocity;
}

void ObjectKameDisplay(Task* task) {
    const KameWork* w = KameWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    if (Player0DistanceSquaredTo(o->pos) > kKameDisplaySquared) return;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kKameDrawFlags;
    vxPushMatrix();
    vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), w->matrixA);
    VxObject* tree = KameTreeOf(nullptr);
    if (tree == nullptr) {
        StageDataSayOnce("stage 18: the turtle's tree is missing: the turtles draw as plain boxes\n");
        VxDrawFlags = savedFlags;
        vxPopMatrix();
        vxPushMatrix();
        vxMultiplyMatrix(vxCurrentMatrix(), vxCurrentMatrix(), w->matrixB);
        vxTranslate(vxCurrentMatrix(), 0.0f, -kKamePlainHalfHeight, 0.0f);
        DrawCarBox(kKamePlainHalfWidth, kKamePlainHalfHeight, kKamePlainHalfLength, kKamePlainColour, 0xFFFFFFFFu);
        vxPopMatrix();
        return;
    }
    if (VxTexlist* list = Stg18Finds().Texlist(Stg18Data::KameTexlist)) vxSetTexlist(list);
    const float frame = float(w->motionFrame);
    tree->flags |= kVxNodeNoDraw;
    if (w->motion != nullptr) vxDrawMotionPalette(w->motion, tree, frame);
    else vxDrawMeshObject(tree);
    tree->flags &= ~uint32_t(kVxNodeNoDraw);
    if (w->land != nullptr) {
        const VxVector at = {w->land->node.pos[0], w->land->node.pos[1], w->land->node.pos[2]};
        const VxAngle3 angles = {w->land->node.ang[0], w->land->node.ang[1], w->land->node.ang[2]};
        EnableNearPointLights(&at, LandModelRadius(&w->land->node));
        SetPointLightTransform(&at, &angles);
    }
    if (w->motion != nullptr) vxDrawMotionPalette(w->motion, tree, frame);
    else vxDrawMeshObject(tree);
    DisablePointLights();
    vxPopMatrix();
    VxDrawFlags = savedFlags;
}

void ObjectKameDestructor(Task* task) {
    KameWork* w = KameWorkOf(task);
    if (w == nullptr) return;
    task->userWork = nullptr;
    if (w->cameraArea != nullptr) w->cameraArea->kind = 0;
    if (w->land != nullptr) {
        RemoveDynamicCollision(task, &w->land->node);
        FreeLandObject(w->land);
    }
    FreeKameParts(w);
}
