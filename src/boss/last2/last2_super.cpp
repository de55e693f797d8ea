// The super forms: loaders, the exec and its flight physics, the action
// machine, the homing dash, the displays and the destructor.
#include "src/boss/last2/last2_super.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/figure/commoneffect/powder.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/stage_lights.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/stage_clear.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"

Task* SuperFormEffectHolder = nullptr;
VxTexlist* SuperFormEffectTexlist = nullptr;

namespace {

const char kBL2SuperSource[] = "..\\..\\src\\boss\\last2\\last2_super";

// ---- Motion tables

// The motions the fight names; every other row of a table plays the hover.
constexpr int kBL2SuperMotionRows = 120;
struct BL2SuperNamedRow {
    int16_t row;
    int16_t mode;  // controller mode: 3 loops, 4 plays once into `next`, 6 holds the last frame
    uint8_t next;
    float blend, speed;
};
constexpr BL2SuperNamedRow kBL2SuperNamedRows[] = {
    {0, 3, 0, 1.0f, 0.5f},      {8, 3, 8, 0.25f, 0.5f},     {9, 3, 9, 0.25f, 0.5f},     {10, 3, 10, 0.25f, 0.5f},
    {18, 6, 18, 0.25f, 0.5f},   {21, 4, 22, 0.25f, 0.5f},   {22, 3, 22, 0.25f, 0.5f},   {27, 4, 87, 0.25f, 0.5f},
    {59, 3, 59, 0.25f, 0.5f},   {87, 3, 87, 0.25f, 0.5f},   {88, 3, 88, 0.25f, 0.5f},   {89, 3, 89, 0.25f, 1.0f},
    {90, 4, 91, 0.25f, 0.5f},   {91, 3, 91, 0.25f, 0.5f},   {92, 4, 93, 0.25f, 0.5f},   {93, 3, 93, 0.25f, 0.5f},
    {94, 4, 95, 0.25f, 0.5f},   {95, 3, 95, 0.25f, 0.5f},   {96, 4, 97, 0.25f, 0.5f},   {97, 3, 97, 0.25f, 0.5f},
    {98, 3, 98, 0.25f, 0.5f},   {99, 4, 87, 0.25f, 0.5f},   {100, 4, 87, 1.0f, 0.5f},   {101, 3, 101, 0.25f, 0.5f},
    {102, 3, 102, 0.25f, 0.5f}, {103, 3, 103, 0.25f, 0.5f}, {104, 6, 104, 0.25f, 0.5f}, {107, 6, 107, 1.0f, 0.5f},
    {109, 6, 109, 0.25f, 0.5f}, {112, 3, 112, 0.25f, 0.5f}, {113, 3, 113, 0.25f, 0.5f}, {116, 6, 116, 0.25f, 0.5f},
};
constexpr int kBL2SuperNamedCount = int(sizeof kBL2SuperNamedRows / sizeof kBL2SuperNamedRows[0]);
constexpr bool BL2SuperRowsMatchLists() {
    if (kBL2SuperNamedCount != kSuperFormMotionCount) return false;
    for (int k = 0; k < kBL2SuperNamedCount; ++k)
        if (kBL2SuperNamedRows[k].row != kSuperFormMotions[k]) return false;
    return true;
}
static_assert(BL2SuperRowsMatchLists(), "the named rows follow the motion lists' order");

// The characters' constants. Motion slot of named row k: slotBase + k; the
// model rows of the body, its marked nodes and the effect models.
struct BL2SuperCharacter {
    int8_t id;
    const char* texlist;
    const char* modelList;
    const char* motionList;
    const char* taskName;
    uint8_t deformerKind;
    int32_t hurtSound;
    int32_t lostVoice;
    float wobbleScale, wobbleThreshold;
    int32_t phaseJump;
    int16_t slotBase;
    int16_t bodyRow;
    int16_t lookAtRows[3];
    int16_t nodeRows[3];  // the body point, the hand and the foot (matrices kept for the auras)
    int16_t auraRows[3][2];
    int16_t glowRow;
    int16_t dashAuraRow;
};
constexpr BL2SuperCharacter kBL2SuperCharacters[2] = {
    {kSuperVantuId,
     "SVANTUTEX",
     "SVANTUMDL.PRS",
     "SVANTUMTN.PRS",
     "SuperVantu",
     0x12,
     0x300B,
     0x61F,
     0.25f,
     0.8f,
     8192,
     kSuperHeroMotionSlots,
     kSuperHeroBodyRow,
     {kSuperHeroBodyRow + 1, kSuperHeroBodyRow + 1, kSuperHeroBodyRow + 1},
     {kSuperHeroBodyRow + 2, kSuperHeroBodyRow + 3, kSuperHeroBodyRow + 4},
     {{-1, -1}, {-1, -1}, {-1, -1}},
     kSuperHeroBodyRow + 6,
     kSuperHeroBodyRow + 7},
    {kSuperKazrelId,
     "SKAZRELTEX",
     "SKAZRELMDL.PRS",
     "SKAZRELMTN.PRS",
     "SuperVantu",
     0x13,
     0x301D,
     0x61C,
     0.2f,
     0.64f,
     6144,
     kSuperRivalMotionSlots,
     kSuperRivalBodyRow,
     {kSuperRivalBodyRow + 1, kSuperRivalBodyRow + 1, kSuperRivalBodyRow + 1},
     {kSuperRivalBodyRow + 2, kSuperRivalBodyRow + 3, kSuperRivalBodyRow + 4},
     {{kSuperRivalBodyRow + 8, kSuperRivalBodyRow + 9},
      {kSuperRivalBodyRow + 10, kSuperRivalBodyRow + 11},
      {kSuperRivalBodyRow + 12, kSuperRivalBodyRow + 13}},
     kSuperRivalBodyRow + 6,
     kSuperRivalBodyRow + 7},
};

struct BL2SuperTables {
    PlayerMotionRow rows[2][kBL2SuperMotionRows];
    BL2SuperTables() {
        for (int c = 0; c < 2; ++c) {
            const BL2SuperCharacter& ch = kBL2SuperCharacters[c];
            int16_t hoverSlot = ch.slotBase;
            for (int k = 0; k < kBL2SuperNamedCount; ++k)
                if (kBL2SuperNamedRows[k].row == kSuperMotionHover) hoverSlot = int16_t(ch.slotBase + k);
            for (int n = 0; n < kBL2SuperMotionRows; ++n)
                rows[c][n] = {hoverSlot, ch.bodyRow, 3, uint8_t(kSuperMotionHover), 0.25f, 0.5f};
            for (int k = 0; k < kBL2SuperNamedCount; ++k) {
                const BL2SuperNamedRow& r = kBL2SuperNamedRows[k];
                rows[c][r.row] = {int16_t(ch.slotBase + k), ch.bodyRow, r.mode, r.next, r.blend, r.speed};
            }
        }
    }
};
const BL2SuperTables& BL2SuperMotionTables() {
    static const BL2SuperTables tables;
    return tables;
}

// ---- Collision: the body (pushing classes 0-2) and the attack sphere
// (attack 2, defence 1), disabled until a rise, sink or dash.
const CollisionShape kBL2SuperShapes[2] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, 0, 0},
    {0, kShapeSphere, 0x72, 0xE6, 0x430, {0.0f, 0.0f, 0.0f}, 7.0f, 0.0f, 0.0f, 0, 0, 0},
};

SuperFormWork* BL2SuperWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<SuperFormWork*>(task->userWork) : nullptr;
}
const BL2SuperCharacter& BL2SuperCharacterOf(const PlayerWork* work) {
    return kBL2SuperCharacters[work->characterId == kSuperKazrelId ? 1 : 0];
}

float BL2SuperRandom() { return float(crt::rand()) / 32768.0f; }

VxTexlist* BL2SuperLoadTexlist(const char* name) {
    VxTexlist* list = CreateTexlistFromFile(name);
    if (list != nullptr && list->count == 0) {
        FreeTexlistBlock(list);
        list = nullptr;
    }
    return list;
}
void BL2SuperReleaseTexlist(VxTexlist* list) {
    if (list == nullptr) return;
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);
}

// The effect texture holder's destructor.
void BL2SuperFreeEffectHolder(Task* task) {
    if (SuperFormEffectHolder != task) return;
    BL2SuperReleaseTexlist(SuperFormEffectTexlist);
    SuperFormEffectTexlist = nullptr;
    SuperFormEffectHolder = nullptr;
}

void BL2SuperLoadEffects() {
    if (SuperFormEffectHolder != nullptr) return;
    Task* holder = CreateTask(0, &EmptyFunction, "ManTex");
    if (holder == nullptr) return;
    SuperFormEffectTexlist = BL2SuperLoadTexlist("SVANEFFTEX");
    holder->destructor = &BL2SuperFreeEffectHolder;
    SuperFormEffectHolder = holder;
}

// The body shape rides the collision height above the position; the attack
// sphere shares its centre.
void BL2SuperPlaceShapes(ObjectWork* object, const PlayerWork* work) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr) return;
    VxVector offset = {0.0f, work->physics.centreHeight, 0.0f};
    VectorToObjectWorld(&offset, object);
    const VxVector centre = {object->pos.x + offset.x, object->pos.y + offset.y, object->pos.z + offset.z};
    for (int i = 0; i < record->shapeCount && i < 2; ++i) {
        record->shapes[i].centre = centre;
        record->shapes[i].flags |= 0x20u;
    }
}

void BL2SuperEmptyCollision(ObjectWork* object) {
    CollisionRecord* record = object->collision;
    if (record == nullptr) return;
    record->lastPartnerShape = -1;
    record->lastPartner = nullptr;
    record->flags = uint16_t(record->flags & ~0x1F);
}

void BL2SuperLoad(int index) {
    const BL2SuperCharacter& ch = kBL2SuperCharacters[index];
    // 1. The task and its works.
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 1, &SuperVantuExec, ch.taskName);
    if (task == nullptr) return;
    auto* super = static_cast<SuperFormWork*>(AllocTagged(sizeof(SuperFormWork), kBL2SuperSource, 1));
    if (super == nullptr) {
        FreeTask(task);
        return;
    }
    std::memset(super, 0, sizeof *super);
    task->userWork = reinterpret_cast<TaskUserWork*>(super);
    // 2. Identity and the common set-up.
    PlayerWork* work = &super->player;
    ObjectWork* object = task->objectWork;
    work->playerNumber = int8_t(index);
    work->characterId = ch.id;
    work->kind = ch.id;
    object->character = uint8_t(ch.id);
    object->action = kSuperActionHover;
    object->nextAction = 0;
    if (!InitPlayerWork(task, index)) {
        FreeTask(task);
        return;
    }
    task->destructor = &FreeSuperForm;
    work->status = uint16_t(work->status & ~kPlayerStatusInvincible);
    work->motion.requested = 0;
    work->motion.current = 0;
    work->motion.rows = BL2SuperMotionTables().rows[index];
    // 3. Collision.
    if (CollisionInit(task, kBL2SuperShapes, 2, 0) != 0 && object->collision != nullptr &&
        object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    // 4. Texture, model and motion lists; the controller's first step.
    super->texlist = BL2SuperLoadTexlist(ch.texlist);
    super->modelList = LoadCharacterModelList(ch.modelList);
    super->motionList = LoadCharacterMotionList(ch.motionList);
    PlayerMotionControlExec(&work->motion);
    // 5. The look-at nodes.
    StartPlayerLookAt(index, CharacterModelAt(ch.lookAtRows[0]), CharacterModelAt(ch.lookAtRows[1]),
                      CharacterModelAt(ch.lookAtRows[2]));
    // 6. The body's deformer.
    if (VxObject* body = CharacterModelAt(ch.bodyRow)) {
        super->deformer = CreateVertexDeformer(body);
        if (super->deformer != nullptr) {
            super->deformer->kind = ch.deformerKind;
            super->deformer->factor = 0.4f;
            super->deformer->phase = 0;
            super->deformer->phaseStep = 0x400;
        }
    }
    // 7, 8.
    super->previousPosition = object->pos;
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(index);
    task->display = &DisplaySuperForm;
    task->display4 = &DisplaySuperFormAura;
    // 9, 10.
    CreatePlayersManager();
    BL2SuperLoadEffects();
}

// ---- Flight

// Turns of the flight model by the stick angle (the ground model's rules).
float BL2SuperSteer(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, int32_t theta, float f) {
    const PlayerPhysicsParams& P = work->physics;
    const float s = work->localSpeed.x;
    const int32_t raw = int16_t(uint16_t(theta - object->ang.y));
    const int32_t d = raw < 0 ? -raw : raw;
    PlayerVelocityOf(velocity)->target.y = theta;
    if (s == 0.0f && d > 0x1000) {
        TurnPlayerKeepMomentum(object, work, theta);
        return 0.0f;
    }
    if (s >= (P.walkSpeed + P.jogSpeed) / 2.0f && d > 0x1000) {
        TurnPlayerToAngle(object, work, theta);
        return P.groundSlowDown;
    }
    if (s >= P.walkSpeed && d < 0x1000) {
        TurnPlayerLimited(theta, object, work);
        return f;
    }
    if (s >= P.walkSpeed && s <= P.runSpeed && d > 0x2000) f *= 0.8f;
    TurnPlayerToAngle(object, work, theta);
    return f;
}

// The stick angle turned to run along a touched wall when it points into it.
int32_t BL2SuperAlongWall(const ObjectWork* object, const PlayerWork* work, int32_t theta) {
    const VxVector& n = work->wallNormal;
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return theta;
    ObjectWork turned = *object;
    turned.ang.y = theta;
    VxVector f = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&f, &turned);
    if (vxDotProduct(&n, &f) >= 0.0f) return theta;
    const VxVector& up = work->surfaceUp;
    VxVector line = {n.y * up.z - n.z * up.y, n.z * up.x - n.x * up.z, n.x * up.y - n.y * up.x};
    if (vxDotProduct(&line, &f) < 0.0f) line = {-line.x, -line.y, -line.z};
    if (vxNormalize(&line) > 0.0f) return theta - AngleBetweenVectors(&up, &f, &line);
    return theta;
}

void BL2SuperFlight(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, bool drift) {
    const PlayerPhysicsParams& P = work->physics;
    const float b0 = P.freeRunSpeed, b1 = P.walkSpeed, b2 = P.jogSpeed, b3 = P.runSpeed;
    const float p = P.groundAcceleration, k = P.groundSlowDown;
    const float dx = P.groundDrag, dy = P.verticalDrag, dz = P.sidewaysDrag;
    const float s = work->localSpeed.x, u = work->localSpeed.y, w = work->localSpeed.z;
    int32_t theta = 0;
    float m = 0.0f;
    const bool stick = !drift && GetPlayerStickInput(object, work, &theta, &m) != 0;
    // 1, 2.
    VxVector a = PlayerVelocityOf(velocity)->push;
    VectorToObjectLocal(&a, object);
    if (!stick) {
        if (s > b2 || s < 0.0f) a.x += dx * s;
    } else {
        if (s > b0) a.x += 1.7f * dx * (s - b0);
        else if (s < 0.0f) a.x += dx * s;
    }
    a.y += dy * u;
    a.z += dz * w;
    // 3.
    if (!stick) {
        const float f = s > 0.0f ? k : (s < 0.0f ? -k : 0.0f);
        work->stickAcceleration = 0.0f;
        work->acceleration = {a.x + f, a.y, a.z};
        return;
    }
    // 4.
    float f = 0.0f;
    if (s >= b0) {
        f = m * p;
        if (!(work->slopeFactor < 0.0f)) f = 0.4f * m * p;
    } else if ((s >= b1 && s < b2) || (s >= b3 && s < b0)) {
        f = m * p;
    } else if (s >= b2 && s < b3) {
        f = m > 0.9f ? m * p : 0.3f * m * p;
    } else if (m > 0.6f) {
        f = m * p;
    } else if (s < 0.4f * b1) {
        f = std::fmax(m, 0.5f) * p;
    }
    // 5, 6.
    theta = BL2SuperAlongWall(object, work, theta);
    f = BL2SuperSteer(object, velocity, work, theta, f);
    work->stickAcceleration = f;
    work->acceleration = {a.x + f, a.y, a.z};
}

void BL2SuperPhysicsSteps(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    IntegratePlayerSpeed(object, work, velocity);
    PlayerCollideAndMove(object, velocity, work);
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
}

// 15 ring sparkles around the lost character.
void BL2SuperLostSparkles(const ObjectWork* object) {
    for (int i = 0; i < 15; ++i) {
        const VxVector v = {-0.1f - 0.3f * BL2SuperRandom(), 0.1f - 0.15f * BL2SuperRandom(),
                            0.2f * BL2SuperRandom() - 0.1f};
        VxVector at;
        RandomPointInSphere(&at, 5.5f + 4.0f * BL2SuperRandom());
        at = {at.x + object->pos.x, at.y + object->pos.y, at.z + object->pos.z};
        SpawnRingSparkle(&at, &v, 2.0f + BL2SuperRandom());
    }
}

void BL2SuperMove(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, SuperFormWork* super) {
    switch (object->action) {
        case 0:
        case kSuperActionHover:
            if (work->motion.current == kSuperMotionRecover) {
                BL2SuperFlight(object, velocity, work, true);
            } else {
                TurnPlayerByStick(object, velocity, work);
                BL2SuperFlight(object, velocity, work, false);
            }
            BL2SuperPhysicsSteps(object, velocity, work);
            break;
        case kSuperActionKnockedBack: BL2SuperPhysicsSteps(object, velocity, work); break;
        case kSuperActionFly:
            BL2SuperFlight(object, velocity, work, false);
            BL2SuperPhysicsSteps(object, velocity, work);
            break;
        case kSuperActionRise:
        case kSuperActionSink:
        case kSuperActionFlyRise:
        case kSuperActionFlySink: {
            const uint8_t a = object->action;
            const float target = a == kSuperActionRise      ? kSuperRiseTarget
                                 : a == kSuperActionSink    ? -kSuperRiseTarget
                                 : a == kSuperActionFlyRise ? kSuperFlyRiseTarget
                                                            : -kSuperFlyRiseTarget;
            const float step = a <= kSuperActionSink ? kSuperRiseStep : kSuperFlyRiseStep;
            work->localSpeed.y = ApproachValue(work->localSpeed.y, target, step);
            BL2SuperFlight(object, velocity, work, false);
            BL2SuperPhysicsSteps(object, velocity, work);
            break;
        }
        case kSuperActionDash:
            BL2SuperPhysicsSteps(object, velocity, work);
            if (TwoPlayerMode == 0 && (SessionLogicSteps & 1) == 0) {
                const PlayerMotionRow& row = work->motion.rows[work->motion.current];
                VxObject* model = CharacterModelAt(row.modelSlot);
                const VxMotion* motion = CharacterMotionAt(row.motionSlot);
                if (model != nullptr && vxPushMatrix() != 0) {
                    VxMatrix* m = vxCurrentMatrix();
                    vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
                    vxRotateZ(m, object->ang.z);
                    vxRotateX(m, object->ang.x);
                    vxRotateY(m, 0x8000 - object->ang.y);
                    if (super->texlist != nullptr) vxSetTexlist(super->texlist);
                    StartPlayerDrawMotionWithAlphaReducing(model, motion, 0, work->motion.frame, work->playerNumber);
                    vxPopMatrix();
                }
            }
            break;
        case kSuperActionPlayMotion:
            BL2SuperFlight(object, velocity, work, true);
            BL2SuperPhysicsSteps(object, velocity, work);
            break;
        case kSuperActionFreeMove: {
            const ControlRecord& pad = ControlRecords[work->playerNumber & 7];
            if ((pad.pressed & input_bits::kB) != 0) {
                PlacePlayerAtStart(work->playerNumber);
                break;
            }
            const float x = std::fabs(pad.stickX) > 14 ? float(pad.stickX) / 128.0f : 0.0f;
            const float y = std::fabs(pad.stickY) > 14 ? float(pad.stickY) / 128.0f : 0.0f;
            if ((pad.held & input_bits::kAction) != 0) {
                object->pos.y -= 5.0f * y;
            } else {
                object->pos.x += 5.0f * x;
                object->pos.z += 5.0f * y;
            }
            break;
        }
        case kSuperActionLost:
            if (super->deathTimer >= 40 && work->motion.current != kSuperMotionLost &&
                work->motion.requested != kSuperMotionLost) {
                work->motion.requested = kSuperMotionLost;
                BL2SuperLostSparkles(object);
            }
            if (super->deathTimer < 0x7FFF) ++super->deathTimer;
            AlignPlayerToGravityInAir(object, work);
            BL2SuperFlight(object, velocity, work, true);
            BL2SuperPhysicsSteps(object, velocity, work);
            break;
        default: break;  // 12, 18, 54, 66: no movement
    }
}

// ---- Action machine

void BL2SuperGo(ObjectWork* object, PlayerWork* work, uint8_t action, int16_t motion) {
    object->action = action;
    work->motion.requested = motion;
}

bool BL2SuperStick(const ObjectWork* object, const PlayerWork* work) {
    return GetPlayerStickInput(object, work, nullptr, nullptr) != 0;
}
const ActionButtonBytes& BL2SuperButtons(const PlayerWork* work) { return ActionButtons[work->playerNumber & 1]; }

// Requests from outside (flag 0x1000).
void BL2SuperRequests(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, SuperFormWork* super) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return;
    const int16_t stored = int16_t(work->actionArgument);
    bool changed = true;
    switch (object->nextAction) {
        case 9:
            BL2SuperGo(object, work, 18, stored);
            ClearPlayerSpeed(work, velocity);
            break;
        case 15:
            object->action = kSuperActionHover;
            if (stored > 0) work->motion.requested = stored;
            PlayerImmunityTimer(object) = 0;
            break;
        case 33: BL2SuperGo(object, work, kSuperActionPlayMotion, stored); break;
        case 36:
            object->action = kSuperActionHover;
            work->status =
                uint16_t(work->status & ~(kPlayerStatusBarriers | kPlayerStatusMissed | kPlayerStatusInvincible));
            break;
        case 37:
            BL2SuperGo(object, work, kSuperActionLost, 59);
            PlayVoice(2, BL2SuperCharacterOf(work).lostVoice);
            super->deathTimer = 0;
            break;
        default: changed = false; break;
    }
    object->flags = uint16_t(object->flags & ~kPlayerFlagActionRequest);
    if (changed) object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
}

void BL2SuperRiseSound(const ObjectWork* object) { PlaySoundEffectAt(&object->pos, 4, 0, 0, 76); }

// Enters a rise (A) or a sink (the action button) from `rise` / `sink` with
// the upward speed at least 2.7 or at most -2.7; true when one began.
bool BL2SuperStartVertical(ObjectWork* object, PlayerWork* work, uint8_t rise, int16_t riseMotion, uint8_t sink,
                           int16_t sinkMotion, int32_t vibratePlayer) {
    const ActionButtonBytes& b = BL2SuperButtons(work);
    if (b.aHeld != 0) {
        BL2SuperGo(object, work, rise, riseMotion);
        work->localSpeed.y = std::fmax(work->localSpeed.y, 2.7f);
    } else if (b.actionHeld != 0) {
        BL2SuperGo(object, work, sink, sinkMotion);
        work->localSpeed.y = std::fmin(work->localSpeed.y, -2.7f);
    } else {
        return false;
    }
    object->flags = uint16_t(object->flags | kPlayerFlagAttacking);
    BL2SuperRiseSound(object);
    Vibrate(vibratePlayer, 15, 0, 4);
    return true;
}

void BL2SuperActionStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, SuperFormWork* super) {
    int16_t& timer = PlayerImmunityTimer(object);
    // The common part: invincibility, the damage timer, damage.
    if ((work->status & kPlayerStatusInvincible) != 0) {
        object->flags = uint16_t(object->flags | kPlayerFlagHurt);
        timer = 0;
    } else if (timer > 0) {
        --timer;
        object->flags = uint16_t(object->flags & ~kPlayerFlagDamaged);
    } else {
        CheckPlayerDamage(object, work);
        if (timer > 0) {
            PlaySoundEffectAt(&object->pos, BL2SuperCharacterOf(work).hurtSound, 0, 0, 127);
            object->flags =
                uint16_t((object->flags | kPlayerFlagHurt) & ~(kPlayerFlagActionRequest | kPlayerFlagAttacking));
            work->status = uint16_t(work->status & ~kPlayerStatusBarriers);
            BL2SuperGo(object, work, kSuperActionKnockedBack, kSuperMotionHurt);
            work->localSpeed.x = -work->physics.jogSpeed;
        }
    }
    const ActionButtonBytes& b = BL2SuperButtons(work);
    switch (object->action) {
        case 0:
        case kSuperActionHover:
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != kSuperActionHover && object->action != 0) break;
            object->action = kSuperActionHover;
            if (BL2SuperStick(object, work)) BL2SuperGo(object, work, kSuperActionFly, kSuperMotionFly);
            else
                BL2SuperStartVertical(object, work, kSuperActionRise, kSuperMotionRise, kSuperActionSink,
                                      kSuperMotionSink, 0);
            break;
        case kSuperActionFly:
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != kSuperActionFly) break;
            if (!BL2SuperStick(object, work) && work->localSpeed.x <= 0.0f) {
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
            } else if ((b.aPressed != 0 || b.actionPressed != 0) && HomingDashAtWeakPoint(object, work) != 0) {
                BL2SuperRiseSound(object);
                Vibrate(work->playerNumber, 7, 0, 3);
                work->holdTimer = 0;
            } else {
                BL2SuperStartVertical(object, work, kSuperActionFlyRise, kSuperMotionFlyRise, kSuperActionFlySink,
                                      kSuperMotionFlySink, work->playerNumber);
            }
            break;
        case kSuperActionRise:
        case kSuperActionSink: {
            const uint8_t a = object->action;
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != a) break;
            const bool rise = a == kSuperActionRise;
            if (BL2SuperStick(object, work)) {
                BL2SuperGo(object, work, rise ? kSuperActionFlyRise : kSuperActionFlySink,
                           rise ? kSuperMotionFlyRise : kSuperMotionFlySink);
            } else if ((rise ? b.aHeld : b.actionHeld) == 0) {
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
                object->flags = uint16_t(object->flags & ~kPlayerFlagAttacking);
            }
            break;
        }
        case kSuperActionFlyRise:
        case kSuperActionFlySink: {
            const uint8_t a = object->action;
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != a) break;
            const bool rise = a == kSuperActionFlyRise;
            if (!BL2SuperStick(object, work)) {
                BL2SuperGo(object, work, rise ? kSuperActionRise : kSuperActionSink,
                           rise ? kSuperMotionRise : kSuperMotionSink);
            } else if ((rise ? b.aHeld : b.actionHeld) == 0) {
                BL2SuperGo(object, work, kSuperActionFly, kSuperMotionFly);
                object->flags = uint16_t(object->flags & ~kPlayerFlagAttacking);
            }
            break;
        }
        case kSuperActionDash:
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != kSuperActionDash) break;
            if (!BL2SuperStick(object, work)) {
                object->flags = uint16_t(object->flags & ~kPlayerFlagAttacking);
            } else if ((b.aHeld != 0 || b.actionHeld != 0) && work->holdTimer < 121 &&
                       HomingDashAtWeakPoint(object, work) != 0) {
                ++work->holdTimer;
            } else {
                object->flags = uint16_t(object->flags & ~kPlayerFlagAttacking);
                BL2SuperGo(object, work, kSuperActionFly, kSuperMotionFly);
                work->holdTimer = 0;
            }
            break;
        case kSuperActionKnockedBack:
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != kSuperActionKnockedBack) break;
            if (((work->motion.current == 21 || work->motion.current == 22) && timer <= 0) ||
                !BL2SuperStick(object, work))
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionRecover);
            break;
        case 12:
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != 12) break;
            if (work->localSpeed.y < 0.0f && work->localSpeed.x <= 0.0f && BL2SuperStick(object, work) &&
                IsStickAwayFromFacing(object, work) != 0) {
                BL2SuperGo(object, work, 1, 27);
            } else if (work->motion.current != 18) {
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
            }
            break;
        case kSuperActionPlayMotion:
        case kSuperActionHandOverPose: {
            const uint8_t a = object->action;
            BL2SuperRequests(object, velocity, work, super);
            if (object->action != a) break;
            if ((work->motion.flags & kMotionEnded) != 0)
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
            break;
        }
        case kSuperActionWaitHurt:
            if (object->nextAction == kSuperActionKnockedBack) {
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
                object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear);
            }
            break;
        case kSuperActionFreeMove:
            if ((ControlRecords[work->playerNumber & 7].pressed & input_bits::kA) != 0)
                BL2SuperGo(object, work, kSuperActionHover, kSuperMotionHover);
            break;
        default: BL2SuperRequests(object, velocity, work, super); break;
    }
}

// ---- Exec steps

// 3. Strengths: invincible attack 3 / defence 3; dashing (0x400) attack 2 /
// defence 1 and the body's flag 0x4000; else 0 / 0. The attack sphere only
// while rising, sinking or dashing.
void BL2SuperStrengths(ObjectWork* object, const PlayerWork* work) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 2) return;
    CollisionShape& body = record->shapes[0];
    body.flags &= ~0x4000u;
    int attack = 0, defence = 0;
    if ((work->status & kPlayerStatusInvincible) != 0) {
        attack = 3;
        defence = 3;
    } else if ((object->flags & kPlayerFlagAttacking) != 0) {
        attack = 2;
        defence = 1;
        body.flags |= 0x4000u;
    }
    body.strength = uint8_t((body.strength & 0xF0) | (defence << 2) | attack);
    const uint8_t a = object->action;
    CollisionShape& sphere = record->shapes[1];
    if ((a >= kSuperActionRise && a <= kSuperActionFlySink) || a == kSuperActionDash) sphere.flags &= ~0x10u;
    else sphere.flags |= 0x10u;
}

bool BL2SuperQuietMotion(int16_t motion) {
    return motion == 54 || motion == 100 || motion == 101 || motion == 102 || motion == 112 || motion == 113 ||
           motion == 85;
}

// 8. The body wobble.
void BL2SuperWobble(ObjectWork* object, PlayerWork* work, SuperFormWork* super) {
    VertexDeformer* deformer = super->deformer;
    const BL2SuperCharacter& ch = BL2SuperCharacterOf(work);
    VxVector d = {object->pos.x - super->previousPosition.x, object->pos.y - super->previousPosition.y,
                  object->pos.z - super->previousPosition.z};
    const float m = vxVectorLength(&d) * ch.wobbleScale;
    super->previousPosition = object->pos;
    if (deformer == nullptr) return;
    if (m > std::fabs(deformer->factor)) deformer->factor = m;
    if (m >= ch.wobbleThreshold) deformer->phase += crt::FloatToInt(float(ch.phaseJump) * (1.0f + BL2SuperRandom()));
    else if (m > 0.4f) deformer->phase = 0x4000;
    UpdateVertexDeformer(deformer);
}

}  // namespace

void LoadSuperVantu() { BL2SuperLoad(0); }
void LoadSuperKazrel() { BL2SuperLoad(1); }

int32_t HomingDashAtWeakPoint(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr || LastBoss2Task == nullptr) return 0;
    Task* weak = LastBoss2WeakPoint();
    if (weak == nullptr || weak->objectWork == nullptr || IsWeakPointStruck(weak) != 0) return 0;
    const VxVector& at = weak->objectWork->pos;
    VxVector d = {at.x - object->pos.x, at.y - object->pos.y, at.z - object->pos.z};
    const float length = vxVectorLength(&d);
    // On the weak point itself there is no direction to dash in.
    if (!(length <= kSuperDashReach) || !(length > 0.0f)) return 0;
    d = {d.x / length, d.y / length, d.z / length};
    if (d.x != 0.0f || d.z != 0.0f) object->ang.y = Atan2Angle(d.z, d.x);
    object->ang.x = 0;
    object->ang.z = 0;
    VxVector local = {d.x * kSuperDashSpeed, d.y * kSuperDashSpeed, d.z * kSuperDashSpeed};
    VectorToObjectLocal(&local, object);
    work->localSpeed = local;
    object->action = kSuperActionDash;
    work->motion.requested = kSuperMotionDash;
    object->flags = uint16_t(object->flags | kPlayerFlagAttacking);
    // The dash started: non-zero whatever the direction.
    return 1;
}

void SuperFormActions(Task* task) {
    SuperFormWork* super = BL2SuperWorkOf(task);
    if (super == nullptr || task->objectWork == nullptr || task->velocityWork == nullptr) return;
    BL2SuperActionStep(task->objectWork, task->velocityWork, &super->player, super);
}

void SuperVantuExec(Task* task) {
    SuperFormWork* super = BL2SuperWorkOf(task);
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    if (super == nullptr || object == nullptr || velocity == nullptr || super->player.sphereQuery == nullptr) return;
    PlayerWork* work = &super->player;
    // 1, 2.
    UpdatePlayerGroundContact(task, object, velocity, work);
    const bool frozen = ((FrozenPlayersMask >> (work->playerNumber & 7)) & 1) != 0;
    if (!frozen) SuperFormActions(task);
    // 3.
    BL2SuperStrengths(object, work);
    // 4.
    if (frozen) {
        BL2SuperPlaceShapes(object, work);
        ProbePlayerFloorAndCeiling(object, work);
        if (BL2SuperQuietMotion(work->motion.current)) BL2SuperEmptyCollision(object);
        else CollisionRegister(task);
        ResetPlayerFrameState(velocity, object, work);
        return;
    }
    // 5.
    if (++super->sparkleCycle > 5) super->sparkleCycle = 0;
    const uint8_t a = object->action;
    if (a != kSuperActionKnockedBack && a != kSuperActionPlayMotion && a != 0 && a != kSuperActionHover &&
        a != kSuperActionLost && vxVectorLength(&work->localSpeed) > work->physics.runSpeed) {
        const int32_t count = crt::FloatToInt(3.0f * BL2SuperRandom());
        if (count > 0)
            CreateSpeedLines(work->playerNumber, count, &work->draw.nodes[kPlayerBodyNode],
                             &PlayerVelocityOf(velocity)->velocity);
    }
    // 6, 7.
    BL2SuperMove(object, velocity, work, super);
    PlayerMotionControlExec(&work->motion);
    BL2SuperPlaceShapes(object, work);
    // 8.
    BL2SuperWobble(object, work, super);
    // 9.
    ProbePlayerFloorAndCeiling(object, work);
    if (work->motion.current == 54 || work->motion.current == 85 || object->action == kSuperActionWaitHurt) {
        BL2SuperEmptyCollision(object);
    } else {
        CollisionRegister(task);
        CollisionSetRadius(task, vxVectorLength(&work->localSpeed) + work->physics.bodyHeight);
    }
    ResetPlayerFrameState(velocity, object, work);
    RecordPlayerRunTrace(object, work);  // the players' paths for the exit report
}

// ---- Display

namespace {

struct BL2SuperDrawContext {
    SuperFormWork* super = nullptr;
    const BL2SuperCharacter* character = nullptr;
    VxMatrix inverseView{};
};
BL2SuperDrawContext g_bl2SuperDraw;
// The node matrices each character's last draw kept (body point, hand, foot).
VxMatrix g_bl2SuperKept[2][3];
bool g_bl2SuperKeptValid[2][3];

void BL2SuperNodeCallback(VxObject* node) {
    SuperFormWork* super = g_bl2SuperDraw.super;
    const BL2SuperCharacter* ch = g_bl2SuperDraw.character;
    if (super == nullptr || ch == nullptr || node == nullptr) return;
    const int p = super->player.playerNumber & 1;
    // Body, head and the two limbs for the effects and the look-at.
    const int16_t rows[4] = {ch->nodeRows[0], ch->lookAtRows[0], ch->nodeRows[1], ch->nodeRows[2]};
    const int points[4] = {kPlayerBodyNode, kPlayerHeadNode, kPlayerLimbNodeA, kPlayerLimbNodeB};
    for (int i = 0; i < 4; ++i) {
        if (CharacterModelAt(rows[i]) != node) continue;
        VxMatrix* current = vxCurrentMatrix();
        if (current == nullptr) continue;
        VxVector view, world;
        const VxVector origin = {0.0f, 0.0f, 0.0f};
        vxTransformPoint(current, &view, &origin);
        vxTransformPoint(&g_bl2SuperDraw.inverseView, &world, &view);
        super->player.draw.nodes[points[i]] = world;
    }
    for (int j = 0; j < 3; ++j) {
        if (CharacterModelAt(ch->nodeRows[j]) != node) continue;
        if (VxMatrix* current = vxCurrentMatrix()) {
            g_bl2SuperKept[p][j] = *current;
            g_bl2SuperKeptValid[p][j] = true;
        }
    }
}

bool BL2SuperShown(const PlayerWork* work) {
    return StageEnded != 0 || PlayersManagerActivePlayer() == work->playerNumber;
}

}  // namespace

void DisplaySuperForm(Task* task) {
    SuperFormWork* super = BL2SuperWorkOf(task);
    ObjectWork* object = task->objectWork;
    if (super == nullptr || object == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &super->player;
    if (!BL2SuperShown(work)) return;
    const PlayerMotionControl& control = work->motion;
    if (control.rows == nullptr || control.current < 0 || control.current >= kBL2SuperMotionRows) return;
    const BL2SuperCharacter& ch = BL2SuperCharacterOf(work);
    const uint32_t savedFlags = VxDrawFlags;
    const int8_t light = StageLightIndexes.player[work->playerNumber & 1];
    if (light != 1 && light != 5) VxDrawFlags |= 0x2400u;
    SetPlayerLight(work->playerNumber);
    g_bl2SuperDraw.super = super;
    g_bl2SuperDraw.character = &ch;
    for (bool& valid : g_bl2SuperKeptValid[work->playerNumber & 1]) valid = false;
    if (VxMatrix* view = vxCurrentMatrix()) vxInvertMatrixTo(view, &g_bl2SuperDraw.inverseView);
    const VxNodeHook savedHook = vxMotionNodeHook;
    vxSetMotionNodeHook(&BL2SuperNodeCallback);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
        vxRotateZ(m, object->ang.z);
        vxRotateX(m, object->ang.x);
        vxRotateY(m, 0x8000 - object->ang.y);
        if (super->texlist != nullptr) vxSetTexlist(super->texlist);
        // The body through its deformed copy.
        VertexDeformer* deformer = super->deformer;
        void* sourceModel = nullptr;
        if (deformer != nullptr && deformer->source != nullptr && deformer->copy != nullptr) {
            sourceModel = deformer->source->model;
            deformer->source->model = deformer->copy->model;
        }
        const PlayerMotionRow& row = control.rows[control.current];
        const VxMotion* motion =
            control.state == 2 && control.blend != nullptr ? control.blend : CharacterMotionAt(row.motionSlot);
        if (VxObject* model = CharacterModelAt(row.modelSlot))
            vxDrawMotion(motion, model, motion != nullptr ? control.frame : 0.0f);
        if (sourceModel != nullptr) deformer->source->model = sourceModel;
        vxPopMatrix();
    }
    vxSetMotionNodeHook(savedHook);
    g_bl2SuperDraw.super = nullptr;
    g_bl2SuperDraw.character = nullptr;
    VxDrawFlags = savedFlags;
    SetStageLight(StageLightIndexes.defaultIndex);
}

namespace {

// A model at the body point, turned like the character (or by `z` about Z).
void BL2SuperDrawAt(VxObject* model, const VxVector& at, const ObjectWork* object, int32_t z, bool turned) {
    if (model == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, at.x, at.y, at.z);
    if (turned) {
        vxRotateZ(m, object->ang.z);
        vxRotateX(m, object->ang.x);
        vxRotateY(m, 0x8000 - object->ang.y);
    }
    if (z != 0) vxRotateZ(m, z);
    vxDrawChunkObject(model);
    vxPopMatrix();
}

}  // namespace

// The grey level of the time-warning glow at stage frame f (from 4 minutes on).
int32_t SuperFormGlowLevel(uint32_t frame) {
    const int64_t f = int64_t(frame) - 14400;
    const int64_t level = 128 + f * 255 / 18000;
    return int32_t(level < 0 ? 0 : (level > 255 ? 255 : level));
}

void DisplaySuperFormAura(Task* task) {
    SuperFormWork* super = BL2SuperWorkOf(task);
    ObjectWork* object = task->objectWork;
    if (super == nullptr || object == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &super->player;
    if (!BL2SuperShown(work)) return;
    const BL2SuperCharacter& ch = BL2SuperCharacterOf(work);
    if (SuperFormEffectTexlist != nullptr) vxSetTexlist(SuperFormEffectTexlist);
    const int p = work->playerNumber & 1;
    const int16_t motion = work->motion.current;
    const VxVector& body = work->draw.nodes[kPlayerBodyNode];
    const bool dashing = (object->flags & kPlayerFlagAttacking) != 0;
    if (ch.id == kSuperKazrelId && motion >= 8 && motion <= 10) {
        // (1) The rival's three auras at the kept node matrices, two models
        // taking turns frame by frame.
        const int pick = int(SessionLogicSteps & 1);
        for (int j = 0; j < 3; ++j) {
            VxObject* model = CharacterModelAt(ch.auraRows[j][pick]);
            if (model == nullptr || !g_bl2SuperKeptValid[p][j] || vxPushMatrix() == 0) continue;
            *vxCurrentMatrix() = g_bl2SuperKept[p][j];
            vxDrawChunkObject(model);
            vxPopMatrix();
        }
    } else if (motion == kSuperMotionIncoming) {
        // (2) The incoming flash above the character; its picture follows the
        // sparkle cycle.
        if (SuperFormEffectTexlist != nullptr) {
            VxSpriteFrame frame = {32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
            frame.textureNum = int16_t(super->sparkleCycle + 3 + (ch.id == kSuperVantuId ? 6 : 0));
            VxSprite sprite = {
                object->pos.x, object->pos.y + 10.0f, object->pos.z, 1.0f, 1.0f, 0, SuperFormEffectTexlist, &frame};
            vxDrawSprite3D(0, &sprite, kVxSpriteTranslucent);
        }
    } else if (!dashing && PlayersManagerState() != kPlayersManagerLost && StageFrameCounter >= 14400) {
        // (3) The glow brightening as the time runs out.
        VxObject* glow = CharacterModelAt(ch.glowRow);
        if (glow != nullptr && glow->model != nullptr && vxPushMatrix() != 0) {
            VxMatrix* m = vxCurrentMatrix();
            vxTranslate(m, body.x, body.y, body.z);
            vxRotateZ(m, 0xD800);
            const uint32_t g = uint32_t(SuperFormGlowLevel(StageFrameCounter));
            DrawChunkModelTinted(0xFF000000u | g << 16 | g << 8 | g, static_cast<VxChunkModel*>(glow->model));
            vxPopMatrix();
        }
    }
    if (dashing) BL2SuperDrawAt(CharacterModelAt(ch.dashAuraRow), body, object, 0, true);  // (4)
}

void FreeSuperForm(Task* task) {
    SuperFormWork* super = BL2SuperWorkOf(task);
    if (super == nullptr) return;
    if (super->deformer != nullptr) FreeVertexDeformer(0, super->deformer);
    super->deformer = nullptr;
    ReleasePlayerWork(super->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(SoundOwnerKey(task->objectWork));
    BL2SuperReleaseTexlist(super->texlist);
    super->texlist = nullptr;
    ReleaseCharacterModelList(super->modelList);
    super->modelList = nullptr;
    ReleaseCharacterMotionList(super->motionList);
    super->motionList = nullptr;
}
