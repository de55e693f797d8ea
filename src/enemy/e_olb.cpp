// E OLB, the rolling robot: see e_olb.h.
#include "src/enemy/e_olb.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

// cos(4096): a ground normal whose y lies below it is steeper than 22.5 degrees.
const float kSlopeCos = std::cos(4096.0f * float(kAngleToRadians));

// ---- Textures ----

VxTexName g_olbNames[7] = {{"gun_num03", 0, {}}, {"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}},
                           {"enemy2", 0, {}},    {"enemy3", 0, {}},   {"enemy4", 0, {}}};
VxTexlist g_olbList = {g_olbNames, 7};
VxTexName g_altNames[6] = {{"enemy_01", 0, {}}, {"gun01", 0, {}},  {"gun_logo001", 0, {}},
                           {"enemy2", 0, {}},   {"enemy3", 0, {}}, {"enemy4", 0, {}}};
VxTexlist g_altList = {g_altNames, 6};

// ---- Bodies ----

// The four sets: first (types 0 and 2), second (type 1), bomber (type 3),
// fourth (type 4).
constexpr int kSetCount = 4;
int32_t SetOfType(int32_t type) {
    switch (type) {
        case 1: return 1;
        case 3: return 2;
        case 4: return 3;
        default: return 0;
    }
}

// Each tree: the body with the wheel below it, the eye in front and, by set,
// a top block (second set), the throwing arm (bomber) or the shield plate
// (fourth). Front is +z in the model: the display turns the model by the
// facing + 0x4000, so it faces along the facing (+x of the robot's frame).
struct OlbTreeModels {
    EnemyBlockModel body, wheel, eye, extra;
    VxObject nodes[4];
    VxChunkModel* pieces[5];
    // The wheel's key animation: a stepped pattern on the wheel material's
    // blue-green word, so its shade runs round as the wheel turns.
    int16_t wheelPattern[4];
    KeyAnimation wheelAnimation;
};

// The motion table the four sets share, by row: 0 first set rolling, 1 its
// aim; 2 the bomber standing, 3 its throw (once, then 2), 4 its aim; 5 the
// fourth set rolling, 6 its aim; 7 the second set rolling, 8 its aim.
constexpr int kRowCount = 9;

struct OlbBodies {
    OlbTreeModels trees[kSetCount];
    VxMotion motions[kRowCount];
    EnemyMotionEntry table[kRowCount];
};

void OlbInitNode(VxObject* node, VxChunkModel* model) {
    std::memset(node, 0, sizeof *node);
    node->model = model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
}

// The wheel colour's green byte and the blue range its pattern runs through.
constexpr uint8_t kWheelGreen = 0x30;
constexpr uint8_t kWheelBlueBase = 0x30;
constexpr uint16_t kWheelBlueSteps = 0x80;

OlbBodies* OlbModels() {
    static OlbBodies* bodies = [] {
        static OlbBodies b;
        const VxVector extraCentre[kSetCount] = {{0, 9.5f, -7.0f}, {0, 17.0f, 0}, {0, 20.0f, 3.0f}, {0, 9.0f, 10.0f}};
        const VxVector extraHalf[kSetCount] = {{5, 2, 1.5f}, {6, 4, 6}, {1.5f, 5, 1.5f}, {7, 5, 1}};
        const uint8_t extraColour[kSetCount][3] = {{90, 90, 90}, {230, 230, 230}, {40, 40, 40}, {200, 200, 60}};
        for (int s = 0; s < kSetCount; ++s) {
            OlbTreeModels& m = b.trees[s];
            const uint8_t* c = kOlbBodyColours[s];
            BuildEnemyBlockModel(&m.body, {0, 10.0f, 0}, {7.5f, 4.5f, 9.0f}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&m.wheel, {0, 4.5f, 0}, {5.0f, 4.5f, 4.5f}, 40, kWheelGreen, kWheelBlueBase);
            BuildEnemyBlockModel(&m.eye, {0, 11.0f, 9.5f}, {3.0f, 2.0f, 1.0f}, 250, 230, 80);
            BuildEnemyBlockModel(&m.extra, extraCentre[s], extraHalf[s], extraColour[s][0], extraColour[s][1],
                                 extraColour[s][2]);
            OlbInitNode(&m.nodes[0], &m.body.model);
            OlbInitNode(&m.nodes[1], &m.wheel.model);
            OlbInitNode(&m.nodes[2], &m.eye.model);
            OlbInitNode(&m.nodes[3], &m.extra.model);
            m.nodes[0].child = &m.nodes[1];
            m.nodes[1].sibling = &m.nodes[2];
            m.nodes[2].sibling = &m.nodes[3];
            m.pieces[0] = &m.body.model;
            m.pieces[1] = &m.wheel.model;
            m.pieces[2] = &m.eye.model;
            m.pieces[3] = &m.extra.model;
            m.pieces[4] = nullptr;
            // Word 2 of the block's polygon data holds blue | green << 8.
            m.wheelPattern[0] = 1;
            m.wheelPattern[1] = 2;
            m.wheelPattern[2] = int16_t(kWheelBlueBase | (kWheelGreen << 8));
            m.wheelPattern[3] = int16_t(kWheelBlueSteps);
            m.wheelAnimation = {0, 0, 256, nullptr, nullptr, nullptr, m.wheelPattern};
        }
        // Still poses of these lengths (frames); the throw plays once at a
        // quarter frame per update, so its frame meets 3.0 exactly once.
        const uint32_t frames[kRowCount] = {4, 4, 4, 6, 4, 4, 4, 4, 4};
        for (int i = 0; i < kRowCount; ++i) b.motions[i] = {nullptr, frames[i], 0, 0};
        b.table[0] = {&b.motions[0], 3, 0, 0.25f, 0.2f};
        b.table[1] = {&b.motions[1], 3, 1, 0.25f, 0.2f};
        b.table[2] = {&b.motions[2], 3, 2, 0.25f, 0.2f};
        b.table[3] = {&b.motions[3], 4, 2, 0.25f, 0.25f};
        b.table[4] = {&b.motions[4], 3, 4, 0.25f, 0.2f};
        b.table[5] = {&b.motions[5], 3, 5, 0.25f, 0.2f};
        b.table[6] = {&b.motions[6], 3, 6, 0.25f, 0.2f};
        b.table[7] = {&b.motions[7], 3, 7, 0.25f, 0.2f};
        b.table[8] = {&b.motions[8], 3, 8, 0.25f, 0.2f};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kOlbShapes[3] = {
    {0, kShapeCylinder, 0x07, 0x21, 0x400, {0.0f, 6.5f, 0.0f}, 12.0f, 6.5f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {14.0f, 6.5f, 0.0f}, 2.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeBox, 0x07, 0x26, 0x400, {0.0f, 17.0f, 0.0f}, 12.0f, 7.0f, 12.0f, 0, 0, 0},
};
const CollisionShape kRiderShape[1] = {
    {0, kShapeCylinder, 0x07, 0x29, 0x8400, {0.0f, 6.5f, 0.0f}, 12.0f, 6.5f, 0.0f, 0, 0, 0},
};

// ---- Small helpers ----

int32_t OlbType(const ObjectWork* o) { return o->nextAction; }

uint8_t& OlbGuard(ObjectWork* o) { return o->character; }

void OlbSay(const char* line) { OlbCalls.debugLine(line); }

// Type 4 on a slope steeper than 22.5 degrees (the ground normal not zero).
bool OnSteepSlope(const ObjectWork* o, const EnemyWork* e) {
    const VxVector& n = e->groundNormal;
    const bool zero = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
    return OlbType(o) == 4 && !zero && n.y < kSlopeCos && (e->flags & kEnemyOnGround) != 0;
}

bool FlatGround(const EnemyWork* e) {
    const VxVector& n = e->groundNormal;
    const bool zero = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
    return !zero && n.y >= kSlopeCos && (e->flags & kEnemyOnGround) != 0;
}

void RequestRow(EnemyWork* e, int8_t row) { e->motion.requested = row; }

int8_t AimRow(int32_t type) {
    switch (type) {
        case 1: return 8;
        case 4: return 6;
        case 3: return 4;
        default: return 1;
    }
}

int8_t RollRow(int32_t type) {
    switch (type) {
        case 1: return 7;
        case 4: return 5;
        case 3: return 2;
        default: return 0;
    }
}

EnemyTexHolder* HolderOfType(int32_t type) { return type == 1 ? &OlbAltTexHolder : &OlbTexHolder; }

// ---- Movement ----

void MoveEnemyOlb(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    if (OnSteepSlope(o, e) || (e->flags & kEnemyOnGround) == 0) {
        // Downhill: the normal's horizontal part, projected onto the surface.
        const VxVector& n = e->groundNormal;
        VxVector d = {n.x, 0.0f, n.z};
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        bool moved = false;
        if (flat > 0.0f) {
            d.x /= flat;
            d.z /= flat;
            const float nn = n.x * n.x + n.y * n.y + n.z * n.z;
            if (nn > 0.0f) {
                const float k = (d.x * n.x + d.z * n.z) / nn;
                d = {d.x - k * n.x, -k * n.y, d.z - k * n.z};
            }
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length > 0.0f) {
                o->pos.x += 2.0f * d.x / length;
                o->pos.y += 2.0f * d.y / length;
                o->pos.z += 2.0f * d.z / length;
                moved = true;
            }
        }
        if (!moved) o->pos.y -= 2.0f;
        o->action = kOlbFalling;
        e->flags = uint16_t(e->flags & ~kEnemyEdgeGuard);
    }
    float& speed = e->velocity.x;
    float& acceleration = e->velocity.z;
    if (speed < 0.0f && acceleration < 0.0f) acceleration = -acceleration;
    const bool wasPositive = speed > 0.0f;
    speed += acceleration;
    if (wasPositive && speed < 0.0f) speed = 0.0f;
    if (speed > 3.4f) speed = 3.4f;
    if (speed < -3.4f) speed = -3.4f;
    e->velocity.y -= 0.01f * e->velocity.y + 0.4f;
    const int32_t heading = o->ang.y & 0xFFFF;
    o->pos.x += vxCos(heading) * speed;
    o->pos.y += e->velocity.y;
    o->pos.z -= vxSin(heading) * speed;
}

void OlbSurfaceSteps(ObjectWork* o, EnemyWork* e) {
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
}

// ---- Defeat and the throw-back ----

// The hero-family spins: a hero or rival in actions 61-68, or a character of
// kind 4 in actions 71-76.
bool SpinningPlayer(int32_t player) {
    const ObjectWork* po = PlayerObjectWorks[player];
    const PlayerWork* pw = PlayerWorks[player];
    if (po == nullptr || pw == nullptr) return false;
    if ((pw->characterId == 0 || pw->characterId == 1) && po->action >= 61 && po->action <= 68) return true;
    return pw->kind == 4 && po->action >= 71 && po->action <= 76;
}

void ThrowBack(Task* task, ObjectWork* o, EnemyWork* e) {
    // Only an attacker that is player 0 or 1 with records counts; any other
    // partner leaves the robot as it is.
    const int32_t player = DoskCheckedPlayer(OlbCalls.lastPartnerPlayer(task));
    if (player < 0) return;
    if (SpinningPlayer(player)) {
        e->velocity.z = -0.15f;
        o->action = kOlbStopping;
        AngleToPlayer(o, player, e);
        o->ang.y = e->targetAngle & 0xFFFF;
        return;
    }
    if ((PlayerObjectWorks[player]->flags & 0x3) != 0) return;
    const VxVector speed = {-2.5f, 1.8f, 0.0f};
    const VxAngle3 angles = {0, int32_t((uint32_t(o->ang.y) + 0xC000u) & 0xFFFF), 0};
    OlbCalls.knockBack(&speed, &angles, player, 0);
    OlbGuard(o) = 5;
    OlbCalls.soundAt(&o->pos, 0x401F, 0, 0, 10);
    OlbCalls.vibrate(player, 7, 0, 3);
    OlbSay("E OLB: throw back\n");
}

void CheckEnemyOlbDefeat(Task* task, ObjectWork* o, EnemyWork* e) {
    const int32_t type = OlbType(o);
    if (EnemyCheckDamage(o, e) != 0) {
        o->action = kOlbDefeated;
        OlbCalls.countDestructed(OlbCalls.spinAttack(task) != 0 ? 200 : 100);
        EnemyDefeated(o, e);
        if ((e->flags & kEnemyCaught) != 0) {
            const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
            if (player >= 0) {
                const VxVector scale = {kEnemyBallScale, kEnemyBallScale, kEnemyBallScale};
                OlbCalls.createBall(player, OlbModelTree(type), HolderOfType(type)->list, &scale, nullptr);
            }
        }
        OlbSay("E OLB: defeated\n");
        return;
    }
    if (type != 4) return;
    ThrowBack(task, o, e);
    const CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 1) return;
    uint8_t& strength = record->shapes[0].strength;
    if (OlbGuard(o) != 0) {
        OlbGuard(o) = uint8_t(OlbGuard(o) - 1);
        strength = uint8_t(strength & ~0x3u);
    } else {
        strength = uint8_t((strength & ~0x3u) | 0x1u);
    }
}

void OlbMoveStep(Task* task, ObjectWork* o, EnemyWork* e) {
    MoveEnemyOlb(o, e);
    OlbSurfaceSteps(o, e);
    CheckEnemyOlbDefeat(task, o, e);
}

// ---- States ----

void Roll(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.z = 0.02f;
    if (e->velocity.x > 0.3f) e->velocity.x = 0.3f;
    e->turnStep = 0;
    if (OlbCalls.touchedClass4(task) != 0) {
        RandomWanderPoint(e, o);
        o->action = kOlbTurning;
        o->spare = 0;
        o->pos.x = e->previousPosition.x;
        o->pos.z = e->previousPosition.z;
    }
}

void Watch(ObjectWork* o, EnemyWork* e) {
    const int32_t type = OlbType(o);
    bool spotted = false;
    if ((e->flags & kEnemyAirborne) == 0 && PointDistanceSquared(o->pos, e->home) < e->nearRange2) {
        const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
        if (player >= 0) {
            const float dy = PlayerObjectWorks[player]->pos.y - o->pos.y;
            if (dy * dy < e->sightRange2 && FindPlayerNearHome(e) != 0) {
                o->spare = 0;
                o->action = kOlbAiming;
                RequestRow(e, AimRow(type));
                if (IsPointOnScreen(&o->pos) != 0) {
                    e->target = PlayerObjectWorks[player]->pos;
                } else {
                    SetTargetAroundPlayer(player, crt::rand() % 4, e);
                }
                OlbCalls.soundAt(&o->pos, 0x401D, 0, 0, -10);
                OlbSay("E OLB: spotted\n");
                spotted = true;
            }
        }
    }
    if (!OnSteepSlope(o, e)) e->flags = uint16_t(e->flags & ~kEnemyAirborne);
    if (spotted) return;
    if (TurnToHome(e, o) > 2048) o->action = kOlbTurning;
}

void OlbTurn(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x = 0.0f;
    o->ang.y = ApproachAngle(e->targetAngle, 240, o->ang.y);
    e->turnStep = 240;
    if (AngleDifference(o->ang.y, e->targetAngle) <= 2048) {
        o->action = kOlbRolling;
        o->spare = 0;
    }
}

void OlbAim(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    if (PointDistanceSquared(o->pos, e->home) > e->nearRange2) {
        e->velocity.x = 0.0f;
        e->velocity.z = 0.0f;
    } else {
        e->velocity.z = -0.5f;
    }
    e->turnStep = 768;
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
    if (player >= 0) TurnToPlayer(e, player, o);
    if (o->spare >= 100) {
        o->spare = 0;
        o->action = kOlbCharging;
        OlbCalls.holdOnTask(task, 0x401E, -10);
    }
}

void OlbCharge(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->turnStep = 64;
    TurnToTarget(e, o);
    e->velocity.z = 0.1f;
    bool behind = false;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const int32_t heading = o->ang.y & 0xFFFF;
        const float dx = p->pos.x - o->pos.x, dz = p->pos.z - o->pos.z;
        behind = vxCos(heading) * dx - vxSin(heading) * dz < 0.0f;
    }
    if (behind || o->spare >= 180) {
        o->action = kOlbBraking;
        o->spare = 0;
        const int32_t type = OlbType(o);
        RequestRow(e, type == 1 ? 7 : (type == 4 ? 5 : (type == 3 ? 2 : 0)));
    }
}

void Brake(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->turnStep = 0;
    e->velocity.z = -0.15f;
    if (e->velocity.x > -0.5f && e->velocity.x < 0.5f) {
        e->velocity.x = 0.0f;
        e->velocity.z = 0.0f;
        RandomWanderPoint(e, o);
        o->action = kOlbTurning;
        o->spare = 0;
    }
}

void Stop(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->turnStep = 0;
    e->velocity.z = -0.15f;
    if (e->velocity.x > -0.5f && e->velocity.x < 0.5f) {
        e->velocity.x = 0.0f;
        e->velocity.z = 0.0f;
        if ((e->flags & kEnemyAirborne) != 0) e->flags = uint16_t(e->flags & ~kEnemyEdgeGuard);
        else o->action = kOlbRolling;
    }
}

void FallStep(Task* task, ObjectWork* o, EnemyWork* e) {
    MoveEnemyOlb(o, e);
    e->flags = uint16_t(e->flags & ~kEnemyAirborne);
    OlbSurfaceSteps(o, e);
    CheckEnemyOlbDefeat(task, o, e);
    if (FlatGround(e)) o->action = kOlbRolling;
}

void OlbEmitJets(Task* task, ObjectWork* o) {
    const int32_t type = OlbType(o);
    VxVector a, b, v;
    int32_t jet;
    switch (type) {
        case 0:
            a = {-17.0f, 12.0f, -8.0f};
            b = {-17.0f, 12.0f, 8.0f};
            v = {-1.2f, 0.5f, 0.0f};
            jet = 0;
            break;
        case 4:
            a = {-15.0f, 7.5f, -8.8f};
            b = {-15.0f, 7.5f, 8.8f};
            v = {-0.5f, 0.0f, 0.0f};
            jet = 2;
            break;
        case 1:
            a = {-14.9f, 7.1f, -8.6f};
            b = {-14.9f, 7.1f, 8.6f};
            v = {-0.5f, 0.0f, 0.0f};
            jet = 2;
            break;
        default: return;
    }
    LocalToWorldPoint3(o, &a);
    LocalToWorldPoint3(o, &b);
    LocalToWorldVector3(o, &v);
    OlbCalls.createJet(task, &a, jet, &v);
    OlbCalls.createJet(task, &b, jet, &v);
}

void OlbBomberStep(Task* task, ObjectWork* o, EnemyWork* e) {
    e->turnStep = 768;
    const int32_t player = DoskCheckedPlayer(GetNearestPlayer(&o->pos));
    if (player >= 0) TurnToPlayer(e, player, o);
    if (int32_t(o->spare) > e->timer) {
        const EnemyMotionControl& m = e->motion;
        const bool playing = m.current == 3 && m.mode != 2;
        if (!playing) {
            RequestRow(e, 3);
        } else if (m.frame >= 3.0f && m.frame < 3.14f) {
            VxVector at = {8.7f, 25.1f, 0.0f};
            LocalToWorldPoint(o, &at);
            OlbCalls.createBomb(nullptr, &at, e->subKind, kBombLob);
            o->spare = 0;
            OlbCalls.soundAt(&o->pos, 0x4003, 0, 0, 90);
            OlbSay("E OLB: bomb\n");
        }
    }
    CheckEnemyOlbDefeat(task, o, e);
}

// ---- Load ----

void OlbLoad(Task* task, ObjectWork* o) {
    const int32_t type = OlbTypeOfScale(o->scale.x);
    o->nextAction = uint8_t(type);
    EnemyWork* e = type == 4 ? AllocEnemyWork(task) : AllocEnemyWorkWithId(task);
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // From here on the record (and its group count) goes with the task.
    task->destructor = &EnemyTaskSoundDestructor;
    const bool rider = type == 4;
    const int32_t shapes = rider ? 1 : (type == 1 ? 3 : 2);
    if (CollisionInit(task, rider ? kRiderShape : kOlbShapes, shapes, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionCalcRadius(task);
    if (type == 3) {
        const int32_t kind = o->ang.x & 0xFF;
        e->subKind = uint8_t(kind <= 4 ? kind : 0);
        // The pause is compared with the 16-bit timer: kept within its range.
        const float pause = o->scale.y;
        e->timer = int16_t(pause >= 32767.0f ? 32767 : (pause <= -32768.0f ? -32768 : crt::FloatToInt(pause)));
    }
    o->action = type == 2 ? kOlbStanding : (type == 3 ? kOlbBomber : kOlbRolling);
    o->spare = 0;
    const float reach = o->scale.z + 80.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->probeOffset = {0.0f, 6.0f, 0.0f};
    e->ceilingClearance = 6.0f;
    e->wallRadius = 18.0f;
    e->groundOffset = -9.0f;
    e->groundBounce = 0.2f;
    e->groundFriction = 1.0f;
    if (rider) e->groundSnap = 1.0f;
    e->flags |= kEnemyEdgeGuard | kEnemyAlignToGround | kEnemyDropsDrive | kEnemyDeathBurst;
    // The two words after the wall turn step (the probe point, rewritten by
    // every probe) take the values the robot's record starts with.
    e->probe.point.x = 12.0f;
    e->probe.point.y = 1.2f;
    e->home = o->pos;
    const float floor = GetFloorBelow(o->pos.x, o->pos.y, o->pos.z, nullptr);
    if (floor > -1000000.0f) o->pos.y = floor;
    o->ang.x = 0;
    o->ang.z = 0;
    e->motion.table = OlbModels()->table;
    e->motion.object = OlbModelTree(type);
    e->motion.requested = RollRow(type);
    UpdateEnemyMotion(&e->motion);
    if (type == 0 || type == 1 || type == 4) LoadEnemyJetTextures();
    if (type == 3) LoadEnemyBombTextures();
    LoadEnemyTexHolder(HolderOfType(type));
    task->display = &DisplayEnemyOlb;
}

// ---- Range ----

// True when the robot was told to unload.
bool RangeOut(Task* task, const ObjectWork* o, const EnemyWork* e) {
    if (e != nullptr) {
        const float range = task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kEnemyDefaultRange2;
        for (int player = 0; player < 2; ++player) {
            const ObjectWork* p = PlayerObjectWorks[player];
            if (p != nullptr && PointDistanceSquared(p->pos, e->home) <= range) return false;
        }
    }
    if (o->action == kOlbLoad) return false;
    return CheckRangeOutDefault(task) != 0;
}

// ---- Outside calls ----

int32_t RealLastPartnerPlayer(Task* task) {
    const CollisionRecord* record = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (record == nullptr || record->lastPartner == nullptr || record->lastPartner->owner == nullptr) return -1;
    return GetPlayerNumberOfTask(record->lastPartner->owner);
}

int32_t RealTouchedClass4(Task* task) {
    const CollisionRecord* record = task->objectWork != nullptr ? task->objectWork->collision : nullptr;
    if (record == nullptr) return 0;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partnerShape == 0xFF || hit.partner == nullptr || hit.partner->objectWork == nullptr) continue;
        const CollisionRecord* other = hit.partner->objectWork->collision;
        if (other != nullptr && other->collisionClass == 4) return 1;
    }
    return 0;
}

constexpr OlbOutsideCalls kRealOlbCalls = {
    &PlaySoundEffectAt, &HoldSoundEffectOnTask,  &StopOwnerSoundEffects, &Vibrate,
    &KnockPlayerBack,   &CountDestructedEnemy,   &CreateEnemyBomb,       &CreateEnemyJet,
    &SpawnEnemyDebris,  &CreateEnemyBall,        &IsTaskHitBySpinAttack, &RealLastPartnerPlayer,
    &RealTouchedClass4, &win::OutputDebugString,
};

}  // namespace

const uint8_t kOlbBodyColours[4][3] = {{235, 150, 20}, {90, 200, 120}, {150, 110, 70}, {150, 170, 210}};

EnemyTexHolder OlbTexHolder = {nullptr, "E_OLBTEX", &g_olbList};
EnemyTexHolder OlbAltTexHolder = {nullptr, "E_T_OLBTEX", &g_altList};

OlbOutsideCalls OlbCalls = kRealOlbCalls;
void ResetOlbCalls() { OlbCalls = kRealOlbCalls; }

int32_t OlbTypeOfScale(float scaleX) {
    const int32_t t = crt::FloatToInt(scaleX);
    return t >= 0 && t <= 4 ? t : 0;
}

VxObject* OlbModelTree(int32_t type) { return &OlbModels()->trees[SetOfType(type)].nodes[0]; }
const EnemyMotionEntry* OlbMotionTable(int32_t) { return OlbModels()->table; }
VxChunkModel* const* OlbDebrisPieces(int32_t type) { return OlbModels()->trees[SetOfType(type)].pieces; }
VxChunkModel* OlbWheelModel(int32_t type) { return &OlbModels()->trees[SetOfType(type)].wheel.model; }

void ReleaseEnemyOlbTextures(Task* task) { EnemyTexHolderDestructor(task); }
void ReleaseEnemyOlbAltTextures(Task* task) { EnemyTexHolderDestructor(task); }

void EnemyOlbExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (RangeOut(task, o, e)) return;
    if (o->action != kOlbLoad && e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    switch (o->action) {
        case kOlbLoad:
            OlbLoad(task, o);
            if (task->exec == &FreeTask) return;
            e = GetEnemyWork(task);
            break;
        case kOlbRolling:
            Roll(task, o, e);
            Watch(o, e);
            OlbMoveStep(task, o, e);
            break;
        case kOlbTurning:
            OlbTurn(o, e);
            OlbMoveStep(task, o, e);
            if (OlbType(o) == 4 && (e->flags & kEnemyAirborne) != 0) {
                o->action = kOlbFalling;
                e->flags = uint16_t(e->flags & ~kEnemyEdgeGuard);
            }
            break;
        case kOlbAiming:
            OlbAim(task, o, e);
            OlbMoveStep(task, o, e);
            if (!WorldFrozen()) OlbEmitJets(task, o);
            break;
        case kOlbCharging:
            OlbCharge(o, e);
            OlbMoveStep(task, o, e);
            if (o->action != kOlbCharging) OlbCalls.stopOwner(EnemyTaskSoundOwner(task));
            if (!WorldFrozen()) OlbEmitJets(task, o);
            break;
        case kOlbBraking:
            Brake(o, e);
            OlbMoveStep(task, o, e);
            break;
        case kOlbBomber: OlbBomberStep(task, o, e); break;
        case kOlbStanding: CheckEnemyOlbDefeat(task, o, e); break;
        case kOlbStopping:
            Stop(o, e);
            OlbMoveStep(task, o, e);
            break;
        case kOlbFalling: FallStep(task, o, e); break;
        case kOlbDefeated: {
            const int32_t type = OlbType(o);
            OlbCalls.spawnDebris(o, OlbDebrisPieces(type), HolderOfType(type)->list);
            DestroySetObject(task);
            return;
        }
        default: break;
    }
    o->spare = uint16_t(o->spare + 1);
    if (CollisionRecord* record = o->collision; record != nullptr && record->shapes != nullptr) {
        uint8_t& mask = record->shapes[0].classMask;
        if (o->action == kOlbTurning && OlbType(o) != 4) mask = uint8_t(mask | 0x70);
        else mask = uint8_t(mask & ~0x70);
    }
    const uint8_t a = o->action;
    if ((a != kOlbRolling && a != kOlbTurning && a != kOlbStopping) ||
        (OlbType(o) == 4 && e->groundNormal.y > kSlopeCos))
        e->flags = uint16_t(e->flags & ~kEnemyAirborne);
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        e->work6 = int16_t(e->work6 - crt::FloatToInt(32.0f * e->velocity.x));
        UpdateEnemyMotion(&e->motion);
    }
    CollisionRegister(task);
}

void DisplayEnemyOlb(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    if (IsPointOutOfCameraView(&o->pos, 30.0f) != 0) return;
    const int32_t type = OlbType(o);
    SetStageLight(8);
    vxSetTexlist(HolderOfType(type)->list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        if ((o->ang.z & 0xFFFF) != 0) vxRotateZTop(o->ang.z, nullptr);
        if ((o->ang.x & 0xFFFF) != 0) vxRotateXTop(o->ang.x, nullptr);
        if ((o->ang.y & 0xFFFF) != 0xC000) vxRotateYTop(int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF), nullptr);
        OlbTreeModels& tree = OlbModels()->trees[SetOfType(type)];
        EvalKeyAnimation(&tree.wheel.model, uint32_t(uint16_t(e->work6)), &tree.wheelAnimation);
        DrawEnemyMotion(&e->motion);
        EnemyCalls.materialColour(0.0f, 0.0f, 0.0f, 0.0f);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
