// E SHOUKO, the flying gunship: see e_shouko.h.
#include "port/vx_math.h"
#include "src/enemy/e_shouko.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bomb.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/object_hooks.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kShoukoSource = "e_shouko";
constexpr int32_t kShoukoRecordLine = 249;

// ---- Textures ----

VxTexName g_shoukoNames[4] = {{"enemy_01", 0, {}}, {"gun_logo001", 0, {}}, {"airforce", 0, {}}, {"logo", 0, {}}};
VxTexlist g_shoukoList = {g_shoukoNames, 4};

// ---- Small helpers ----

int32_t ShoukoToAngle(float radians) { return crt::FloatToInt(radians * kRadiansToAngleF); }

float ClampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

void ShoukoTurnAboutY(int32_t angle, VxVector* v) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, angle);
    VxVector out;
    vxTransformVector(v, &out, &m);
    *v = out;
}

// The angle turned toward `target` by at most `step` (16-bit angles).
int32_t ShoukoApproachAngle(int32_t angle, int32_t target, int32_t step) {
    const int32_t d = SignedAngle16(target - angle);
    if (d > step) return (angle + step) & 0xFFFF;
    if (d < -step) return (angle - step) & 0xFFFF;
    return target & 0xFFFF;
}

CollisionShape* ShoukoShape(Task* task, int32_t index) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return nullptr;
    if (index < 0 || index >= o->collision->shapeCount) return nullptr;
    return &o->collision->shapes[index];
}

void ClearSlot(Task* task) {
    if (task->setEntry != nullptr)
        task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
}

void ShoukoSay(const char* text) { win::OutputDebugString(text); }

// ---- Built-in paths ----

// A path of `count` points whose segments all have the same length (the
// total over count - 1), flown along the headings `heading(i)` (radians
// about y, 0 along +x, positive toward +z) and climbs `climb(i)` (radians)
// of each segment, ending at `end`. Each point banks by the turn between its
// two segments.
struct ShoukoPathData {
    PathPoint points0[60];
    PathPoint points1[16];
    PathRecord paths[2];
};

template <class Heading, class Climb>
void BuildPath(PathPoint* points, int32_t count, float total, const VxVector& end, Heading heading, Climb climb) {
    const int32_t segments = count - 1;
    const float length = total / float(segments);
    VxVector steps[64];
    VxVector sum = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < segments; ++i) {
        const double h = heading(i), c = climb(i);
        steps[i] = {float(std::cos(c) * std::cos(h)) * length, float(std::sin(c)) * length,
                    float(std::cos(c) * std::sin(h)) * length};
        sum.x += steps[i].x;
        sum.y += steps[i].y;
        sum.z += steps[i].z;
    }
    VxVector p = {end.x - sum.x, end.y - sum.y, end.z - sum.z};
    for (int32_t i = 0; i < count; ++i) {
        points[i].position = p;
        points[i].length = i < segments ? length : 0.0f;
        const int32_t a = i > 0 ? i - 1 : 0;
        const int32_t b = i < segments ? i : segments - 1;
        const double turn = heading(b) - heading(a);
        int32_t bank = crt::FloatToInt(float(turn * 6.0) * kRadiansToAngleF);
        bank = bank > 0x1800 ? 0x1800 : (bank < -0x1800 ? -0x1800 : bank);
        points[i].angleX = int16_t(bank);
        points[i].angleY = 0;
        if (i < segments) {
            p.x += steps[i].x;
            p.y += steps[i].y;
            p.z += steps[i].z;
        }
    }
}

ShoukoPathData* ShoukoPaths() {
    static ShoukoPathData* data = [] {
        static ShoukoPathData d;
        constexpr double kPi = 3.14159265358979323846;
        // Path 0: a long descending sweep that swings out toward +z and back,
        // its second-to-last point 1,700 short of the origin heading +x (a
        // gunship slowing down from there comes to rest near its home).
        BuildPath(
            d.points0, 60, 5888.7f, {-1700.0f + 5888.7f / 59.0f, 150.0f, 0.0f},
            [&](int32_t i) { return 1.2 * std::sin(kPi * double(i) / 58.0); },
            [](int32_t i) { return i < 40 ? -0.05 : 0.0; });
        // Path 1: a bombing run over the origin with a gentle weave.
        BuildPath(
            d.points1, 16, 2693.4f, {1300.0f, 250.0f, 0.0f},
            [&](int32_t i) { return 0.25 * std::sin(2.0 * kPi * double(i) / 15.0); },
            [](int32_t i) { return i < 6 ? -0.04 : 0.0; });
        d.paths[0] = {1, 60, 5888.7f, d.points0, nullptr};
        d.paths[1] = {1, 16, 2693.4f, d.points1, nullptr};
        return &d;
    }();
    return data;
}

// ---- Built-in bodies ----

// The body in the facing frame (+x the nose, +y up): fuselage, cockpit,
// two wings, tail fin, two engines. The model's front is +z (the display
// turns it by the facing + 0x4000), so a facing-frame point (x, y, z) is the
// model point (-z, y, x).
struct ShoukoPart {
    VxVector centre, half;
    uint8_t colour[3];
};
const ShoukoPart kShoukoParts[7] = {
    {{0.0f, 6.0f, 0.0f}, {62.0f, 8.0f, 9.0f}, {96, 112, 56}},
    {{70.0f, 8.0f, 0.0f}, {14.0f, 6.0f, 7.0f}, {200, 200, 90}},
    {{-5.0f, 5.0f, -32.0f}, {14.0f, 2.0f, 24.0f}, {70, 90, 45}},
    {{-5.0f, 5.0f, 32.0f}, {14.0f, 2.0f, 24.0f}, {70, 90, 45}},
    {{-72.0f, 18.0f, 0.0f}, {10.0f, 10.0f, 2.0f}, {150, 40, 40}},
    {{-40.0f, 3.0f, -14.0f}, {25.0f, 4.0f, 4.0f}, {60, 60, 60}},
    {{-40.0f, 3.0f, 14.0f}, {25.0f, 4.0f, 4.0f}, {60, 60, 60}},
};

struct ShoukoBodies {
    EnemyBlockModel parts[7];
    VxObject nodes[7];
    VxChunkModel* pieces[8];
    EnemyBlockModel bomb;
    VxObject bombNode;
};

ShoukoBodies* ShoukoModels() {
    static ShoukoBodies* bodies = [] {
        static ShoukoBodies b;
        for (int i = 0; i < 7; ++i) {
            const ShoukoPart& p = kShoukoParts[i];
            BuildEnemyBlockModel(&b.parts[i], {-p.centre.z, p.centre.y, p.centre.x}, {p.half.z, p.half.y, p.half.x},
                                 p.colour[0], p.colour[1], p.colour[2]);
            InitEnemyModelNode(&b.nodes[i], &b.parts[i].model);
            b.pieces[i] = &b.parts[i].model;
        }
        b.pieces[7] = nullptr;
        b.nodes[0].child = &b.nodes[1];
        for (int i = 1; i < 6; ++i) b.nodes[i].sibling = &b.nodes[i + 1];
        // The bomb: long along +z (its heading turns +z onto its flight).
        BuildEnemyBlockModel(&b.bomb, {0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 4.5f}, kShoukoBombColour[0],
                             kShoukoBombColour[1], kShoukoBombColour[2]);
        InitEnemyModelNode(&b.bombNode, &b.bomb.model);
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kShoukoBodyShapes[6] = {
    {0, kShapeCapsule, 0x07, 0x21, 0x400, {74.0f, 3.0f, 0.0f}, 5.0f, 15.0f, 0.0f, 0, 0, 0x3400},
    {0, kShapeCapsule, 0x07, 0x21, 0x400, {0.0f, 8.0f, 0.0f}, 8.0f, 45.0f, 0.0f, 0, 0, 0xC400},
    {0, kShapeSphere, 0x07, 0x21, 0x400, {45.0f, 10.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeCapsule, 0x07, 0x21, 0x400, {-80.0f, 6.0f, 0.0f}, 2.5f, 25.0f, 0.0f, 0, 0, 0x4000},
    {0, kShapeCapsule, 0x07, 0x21, 0x400, {-35.0f, 2.0f, -15.0f}, 6.0f, 40.0f, 0.0f, 0, 0, 0x3F00},
    {0, kShapeCapsule, 0x07, 0x21, 0x400, {-35.0f, 2.0f, 15.0f}, 6.0f, 40.0f, 0.0f, 0, 0, 0x3F00},
};
const CollisionShape kShoukoBulletShape[1] = {
    {0x0D, kShapeSphere, 0x00, 0xE1, 0x00888400, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kBombShapes[2] = {
    {0x0D, kShapeCapsule, 0x70, 0xE1, 0x2200, {0.0f, 0.0f, 0.0f}, 4.0f, 4.0f, 0.0f, 0, 0, 0},
    {0x0D, kShapeSphere, 0x70, 0xE2, 0x8010, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
};

constexpr uint16_t kShoukoContactSide = 0x04;
constexpr uint16_t kShoukoContactRests = 0x08;
constexpr uint16_t kShoukoRecordNearList = 0x40;
constexpr uint16_t kRecordPushed = 0x10;

// ---- Gunship ----

ShoukoRecord* Record(Task* task) { return reinterpret_cast<ShoukoRecord*>(task->userWork); }

uint8_t ShoukoType(const ObjectWork* o) { return o->nextAction; }

// The path point in the world: turned by the path's rotation and moved by home.
VxVector PathToWorld(VxVector p, const EnemyWork* e) {
    ShoukoTurnAboutY(e->work1, &p);
    return {p.x + e->home.x, p.y + e->home.y, p.z + e->home.z};
}

// Places the gunship on its path at `float0`: false past the path's end.
bool FollowPath(const PathRecord* path, ObjectWork* o, EnemyWork* e) {
    if (path == nullptr) return false;
    int32_t index = 0;
    if (FindPathSegment(path, e->float0, &index) == 0 || index >= path->count - 2) return false;
    PathState state{};
    state.distance = e->float0;
    if (CalcPathPosition(path, &state) == 0) return false;
    const VxVector p = PathToWorld(state.position, e);
    if (e->float0 <= 25.0f) {
        // The first step leaves home for the path: the jump there is no
        // flight. The velocity is the path's own step instead.
        VxVector step = {state.direction.x * 25.0f, state.direction.y * 25.0f, state.direction.z * 25.0f};
        ShoukoTurnAboutY(e->work1, &step);
        e->velocity = step;
    } else {
        e->velocity = {p.x - o->pos.x, p.y - o->pos.y, p.z - o->pos.z};
    }
    o->pos = p;
    // The body's up: (0, 1, 0) turned about y by the path's rotation, then by
    // the path's two angles (about z, then x).
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, e->work1);
    vxRotateZ(&m, state.angleY);
    vxRotateX(&m, state.angleX);
    const VxVector unitY = {0.0f, 1.0f, 0.0f};
    VxVector up;
    vxTransformVector(&unitY, &up, &m);
    const int32_t ax = ShoukoToAngle(std::asin(ClampUnit(up.z)));
    const int32_t az = ShoukoToAngle(-std::atan2(up.x, up.y));
    // The velocity seen without the tilt: the inverse (transpose) of z-then-x.
    VxMatrix tilt;
    vxIdentityMatrix(&tilt);
    vxRotateZ(&tilt, az);
    vxRotateX(&tilt, ax);
    const VxVector& v = e->velocity;
    VxVector d;
    d.x = tilt.m[0][0] * v.x + tilt.m[1][0] * v.y + tilt.m[2][0] * v.z;
    d.y = tilt.m[0][1] * v.x + tilt.m[1][1] * v.y + tilt.m[2][1] * v.z;
    d.z = tilt.m[0][2] * v.x + tilt.m[1][2] * v.y + tilt.m[2][2] * v.z;
    o->ang.x = ax & 0xFFFF;
    o->ang.y = ShoukoToAngle(-std::atan2(d.z, d.x)) & 0xFFFF;
    o->ang.z = az & 0xFFFF;
    return true;
}

void ShoukoMove(Task* task, ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    switch (o->action) {
        case kShoukoOnPath: {
            e->float0 += 25.0f;
            const ShoukoRecord* r = Record(task);
            const PathRecord* path = r != nullptr ? r->path : nullptr;
            if (FollowPath(path, o, e)) break;
            if (ShoukoType(o) == 0) {
                o->action = kShoukoSlowing;
                VxVector p = {0.0f, 0.0f, 0.0f};
                if (path != nullptr) GetPathPoint(path, path->count - 2, &p);
                o->pos = PathToWorld(p, e);
            } else {
                o->action = kShoukoStraight;
            }
            break;
        }
        case kShoukoStraight:
            o->pos.x += e->velocity.x;
            o->pos.y += e->velocity.y;
            o->pos.z += e->velocity.z;
            break;
        case kShoukoSlowing: {
            const float speed = VecLength(e->velocity);
            if (speed < 0.3f) {
                e->velocity = {0.0f, 0.0f, 0.0f};
                o->action = kShoukoToHover;
                break;
            }
            const float k = (speed - 0.2f) / speed;
            e->velocity.x *= k;
            e->velocity.y *= k;
            e->velocity.z *= k;
            o->pos.x += e->velocity.x;
            o->pos.y += e->velocity.y;
            o->pos.z += e->velocity.z;
            break;
        }
        case kShoukoToHover: {
            const VxVector d = {e->target.x - o->pos.x, e->target.y - o->pos.y, e->target.z - o->pos.z};
            const float distance = VecLength(d);
            if (distance < 1.0f) {
                o->pos = e->target;
                e->velocity = {0.0f, 0.0f, 0.0f};
                o->action = kShoukoHovering;
                e->work0 = o->ang.y;
                break;
            }
            e->velocity = {d.x / distance, d.y / distance, d.z / distance};
            o->pos.x += e->velocity.x;
            o->pos.y += e->velocity.y;
            o->pos.z += e->velocity.z;
            break;
        }
        default: break;
    }
}

void ShoukoTurn(ObjectWork* o, EnemyWork* e) {
    if (o->action == kShoukoHovering) {
        TurnToPlayer(e, GetNearestPlayer(&o->pos), o);
        const int32_t d = SignedAngle16(o->ang.y - e->work0);
        if (d > 2730) o->ang.y = (e->work0 + 2730) & 0xFFFF;
        if (d < -2730) o->ang.y = (e->work0 - 2730) & 0xFFFF;
        return;
    }
    e->targetAngle = ShoukoToAngle(-std::atan2(e->velocity.z, e->velocity.x)) & 0xFFFF;
    o->ang.y = ShoukoApproachAngle(o->ang.y, e->targetAngle, 1024);
}

// True when the gunship was destroyed this frame.
bool ShoukoCheckDefeat(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return false;
    o->action = kShoukoDefeated;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    ShoukoCalls.spawnDebris(o, ShoukoDebrisPieces(), ShoukoTexHolder.list);
    ShoukoCalls.countDestructed(ShoukoCalls.spinAttack(task) != 0 ? 1000 : 500);
    EnemyDefeated(o, e);
    // The gunship is huge: its ball is scaled down much further than a robot's.
    GiveCaughtEnemyBall(e, ShoukoCalls.createBall, ShoukoBodyTree(), ShoukoTexHolder.list, 0.026f);
    ShoukoSay("E SHOUKO: destroyed\n");
    return true;
}

void FireBullets(Task* task, const ObjectWork* o) {
    const VxVector muzzles[2] = {{40.0f, 6.0f, 10.0f}, {40.0f, 6.0f, -10.0f}};
    for (const VxVector& m : muzzles) {
        VxVector p = m;
        LocalToWorldPoint3(o, &p);
        VxVector v = {5.0f, 0.0f, 0.0f};
        AimShotAtPlayer(&p, o, &v);
        ShoukoCalls.fireBullet(task, &v, &p);
    }
}

void DropBomb(Task* task, const ObjectWork* o, const EnemyWork* e) {
    VxVector p = {4.0f, 0.0f, 0.0f};
    LocalToWorldPoint3(o, &p);
    ShoukoCalls.launchBomb(task, &e->target, &p, e->float1, e->subKind);
    char line[48];
    std::snprintf(line, sizeof line, "E SHOUKO: bomb %d dropped\n", int(e->subKind));
    ShoukoSay(line);
}

void BombSchedule(Task* task, const ObjectWork* o, EnemyWork* e) {
    const uint8_t type = ShoukoType(o);
    if (type < 1 || type > 3) return;
    const float d = e->float0, s = e->float2;
    if (e->subKind == 0 && d >= s) {
        if (type == 1 || type == 2) DropBomb(task, o, e);
        e->subKind = 1;
    } else if (e->subKind == 1 && d >= s + 140.0f) {
        if (type == 1 || type == 3) DropBomb(task, o, e);
        e->subKind = 2;
    } else if (e->subKind == 2 && d >= s + 280.0f) {
        if (type == 1 || type == 2) DropBomb(task, o, e);
        e->subKind = 3;
    }
}

void FlyStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (o->action == kShoukoToHover) ShoukoTurn(o, e);
    ShoukoMove(task, o, e);
    if (ShoukoCheckDefeat(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (o->action == kShoukoToHover && (o->spare & 0x40) != 0) {
        const int16_t before = e->timer;
        e->timer = int16_t(before + 1);
        if (before > 8) {
            FireBullets(task, o);
            e->timer = 0;
        }
    }
    if (o->action == kShoukoOnPath) BombSchedule(task, o, e);
}

void HoverStep(Task* task, ObjectWork* o, EnemyWork* e) {
    ShoukoTurn(o, e);
    e->work8 = int32_t(uint32_t(e->work8) + 512u);
    o->pos.y = e->target.y + 5.0f * vxSin(e->work8 & 0xFFFF);
    if (ShoukoCheckDefeat(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    const int16_t before = e->timer;
    e->timer = int16_t(before + 1);
    if (before > 8 && (o->spare & 0x40) != 0) {
        FireBullets(task, o);
        e->timer = 0;
    }
}

void ShoukoEmitJets(const ObjectWork* o, const EnemyWork* e) {
    if (WorldFrozen()) return;
    const VxVector nozzles[2] = {{-80.0f, 4.0f, 12.0f}, {-80.0f, 4.0f, -12.0f}};
    for (const VxVector& n : nozzles) {
        VxVector p = n;
        LocalToWorldPoint3(o, &p);
        VxVector v = {VecLength(e->velocity) - 1.2f, 0.0f, 0.0f};
        LocalToWorldVector3(o, &v);
        ShoukoCalls.createJet(nullptr, &p, 0, &v);
    }
}

void EngineSound(const ObjectWork* o, int32_t effect) {
    const uint32_t owner = EnemySoundOwner(o);
    ShoukoCalls.holdSoundAt(owner, &o->pos, effect, 127);
    ShoukoCalls.soundPosition(&o->pos, owner, effect);
}

void LoadShouko(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    int32_t type = o->ang.x & 0x0F;
    if (type > 3) type = 0;
    int32_t number = (o->ang.x >> 4) & 0x0F;
    if (number > 1) number = 0;
    const int32_t startPoint = (o->ang.x >> 8) & 0xFF;
    auto* record = static_cast<ShoukoRecord*>(CallocTagged(1, sizeof(ShoukoRecord), kShoukoSource, kShoukoRecordLine));
    if (record == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    record->path = ShoukoPath(number);
    float start = 0.0f;
    if (GetPathLengthTo(record->path, startPoint, &start) == 0) start = 0.0f;
    if (CollisionInit(task, kShoukoBodyShapes, 6, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    e->float0 = 0.0f;
    e->float2 = start;
    e->float1 = float(o->ang.z);
    e->target = o->scale;
    e->work1 = o->ang.y;
    e->work0 = 0;
    e->work8 = 0;
    e->timer = 0;
    e->subKind = 0;
    e->counter = uint8_t(number);
    e->turnStep = 1024;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    // The two words after the wall turn step, as the gunship's record keeps them.
    e->probe.point.x = 12.0f;
    e->probe.point.y = 1.2f;
    e->home = o->pos;
    o->ang.x = 0;
    o->ang.z = 0;
    o->nextAction = uint8_t(type);
    o->character = uint8_t(e->groupId & 0x0F);
    o->spare = 0;
    o->action = kShoukoWaiting;
    e->motion.object = ShoukoBodyTree();
    task->display = &DisplayEnemyShouko;
    task->destructor = &EnemyDestructor;
    LoadEnemyJetTextures();
    LoadEnemyLightTextures();
    if (type >= 1) LoadExplosionTextures();
    LoadEnemyTexHolder(&ShoukoTexHolder);
}

// ---- Shot ----

// The shot keeps its front end point in the three angle words.
VxVector BulletFront(const ObjectWork* o) {
    VxVector v;
    std::memcpy(&v, &o->ang, sizeof v);
    return v;
}
void SetBulletFront(ObjectWork* o, const VxVector& v) { std::memcpy(&o->ang, &v, sizeof v); }
static_assert(sizeof(VxAngle3) == sizeof(VxVector), "the angle words hold a point");

void SetupBullet(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, kShoukoBulletShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    o->collision->flags = uint16_t(o->collision->flags & ~kShoukoRecordNearList);
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    const VxVector v = o->scale;
    const float speed = VecLength(v);
    CollisionSetRadius(task, speed + 2.0f);
    const int32_t pitch = ShoukoToAngle(speed > 0.0f ? std::asin(ClampUnit(-v.y / speed)) : 0.0f);
    const int32_t heading = ShoukoToAngle(speed > 0.0f ? std::atan2(v.x, v.z) : 0.0f);
    // (0, 0, 1) turned by the heading, then the pitch (a positive pitch dips).
    const float cp = vxCos(pitch & 0xFFFF), sp = vxSin(pitch & 0xFFFF);
    const float ch = vxCos(heading & 0xFFFF), sh = vxSin(heading & 0xFFFF);
    const VxVector axis = {sh * cp, -sp, ch * cp};
    const VxVector at = o->pos;
    SetBulletFront(o, {at.x + 2.0f * axis.x, at.y + 2.0f * axis.y, at.z + 2.0f * axis.z});
    o->pos = {at.x - 2.0f * axis.x, at.y - 2.0f * axis.y, at.z - 2.0f * axis.z};
    task->display = &DisplayEnemyShoukoBullet;
    task->destructor = &EmptyFunction;
}

void BulletStep(Task* task, ObjectWork* o) {
    const uint16_t record = o->collision != nullptr ? o->collision->flags : 0;
    if ((o->flags & (kShoukoContactSide | kShoukoContactRests)) != 0 || (record & kRecordPushed) != 0) {
        o->action = 1;
        CollisionDisableShape(task, 0);
        ShoukoCalls.soundAt(&o->pos, 0x4022, 0, 0, 0);
    }
    const VxVector v = o->scale;
    VxVector front = BulletFront(o);
    front = {front.x + v.x, front.y + v.y, front.z + v.z};
    SetBulletFront(o, front);
    o->pos = {o->pos.x + v.x, o->pos.y + v.y, o->pos.z + v.z};
}

// ---- Bomb ----

void SetupBomb(Task* task) {
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, kBombShapes, 2, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    o->collision->flags = uint16_t(o->collision->flags & ~kShoukoRecordNearList);
    CollisionSetRadius(task, 40.0f);
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    e->target = o->scale;
    const VxVector d = {e->target.x - o->pos.x, e->target.y - o->pos.y, e->target.z - o->pos.z};
    const float distance = VecLength(d);
    // A target at the drop point has no direction: the bomb keeps still,
    // level, and lands at once.
    float heading = 0.0f, pitch = 0.0f;
    if (distance > 0.0f) {
        e->velocity = {d.x / distance * 7.0f, d.y / distance * 7.0f, d.z / distance * 7.0f};
        heading = std::atan2(e->velocity.x, e->velocity.z);
        pitch = std::asin(ClampUnit(-e->velocity.y / 7.0f));
    } else {
        e->velocity = {0.0f, 0.0f, 0.0f};
    }
    o->ang.y = ShoukoToAngle(heading) & 0xFFFF;
    o->ang.x = ShoukoToAngle(pitch) & 0xFFFF;
    o->scale = {1.0f, 1.0f, 1.0f};
    o->spare = 0;
    e->home = o->pos;
    task->destructor = &EnemyDestructor;
    task->display = &DisplayEnemyShoukoBomb;
}

void BombEffects(const VxVector& at, bool landed) {
    ShoukoCalls.createExplosion(&at, landed ? 0 : 1);
    const VxVector still = {0.0f, 0.0f, 0.0f};
    EnemyCalls.explosionParticle(&at, &still, 15.0f);
    ShoukoCalls.soundAt(&at, 0x4019, 0, 0, 70);
    // The alternative characters' play never rumbles for these bombs.
    if (AltCharacterBytes[0] != 0 || AltCharacterBytes[1] != 0) return;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    const VxVector d = {player->pos.x - at.x, player->pos.y - at.y, player->pos.z - at.z};
    const float distance = VecLength(d);
    int32_t strength = 7, value = 18;
    if (distance > 400.0f) {
        strength = 1;
        value = 50;
    } else if (distance > 300.0f) {
        strength = 2;
        value = 50;
    } else if (distance > 200.0f) {
        strength = 4;
        value = 40;
    } else if (distance > 100.0f) {
        strength = 5;
        value = 25;
    }
    ShoukoCalls.vibrate(0, value, 0, strength);
}

void ExplodeBomb(Task* task, ObjectWork* o, bool landed) {
    o->scale.x = 5.0f;
    o->scale.y = 0.0f;
    CollisionEnableShape(task, 1);
    CollisionDisableShape(task, 0);
    BombEffects(o->pos, landed);
    o->action = kShoukoBombBlasting;
    task->display = &EmptyFunction;
}

void BombFall(Task* task, ObjectWork* o, EnemyWork* e) {
    if (o->spare > 20 && (o->flags & (kShoukoContactSide | kShoukoContactRests)) != 0) {
        ExplodeBomb(task, o, false);
        return;
    }
    if (!WorldFrozen()) {
        o->pos.x += e->velocity.x;
        o->pos.y += e->velocity.y;
        o->pos.z += e->velocity.z;
    }
    const VxVector d = {e->target.x - o->pos.x, e->target.y - o->pos.y, e->target.z - o->pos.z};
    if (VecLength(d) < 7.0f) {
        o->pos = e->target;
        o->action = kShoukoBombLying;
        o->spare = 0;
        o->character = 0;
        task->display = &DisplayEnemyShoukoBombLanded;
    }
}

void BombLie(Task* task, ObjectWork* o) {
    if ((o->flags & (kShoukoContactSide | kShoukoContactRests)) != 0) {
        ExplodeBomb(task, o, false);
        return;
    }
    if (o->character == 0) {
        ExplodeBomb(task, o, true);
        return;
    }
    if (o->spare > o->character) {
        o->character = uint8_t(o->character - 1);
        o->spare = 0;
    }
    if (!WorldFrozen()) {
        o->scale.z -= 0.003f;
        if (o->scale.z < 0.0f) o->scale.z = 0.0f;
    }
}

void ShoukoBombBlast(Task* task, ObjectWork* o) {
    if (WorldFrozen()) return;
    if (o->scale.x < 25.0f) {
        o->scale.x += 1.0f;
        if (CollisionShape* blast = ShoukoShape(task, 1)) blast->a += 1.0f;
    } else {
        o->scale.y -= 0.05f;
        if (o->scale.y < -1.0f) o->action = kShoukoBombDone;
    }
    o->ang.y = (o->ang.y + 256) & 0xFFFF;
}

void DrawBomb(const ObjectWork* o) {
    vxSetTexlist(ShoukoTexHolder.list);
    if (vxPushMatrix() == 0) return;
    vxTranslateTop(&o->pos);
    vxRotateYTop(o->ang.y, nullptr);
    vxRotateXTop(o->ang.x, nullptr);
    vxResetChunkDrawState();
    vxWalkObjectTree(ShoukoBombTree(), &vxChunkNodeCallback);
    vxPopMatrix();
}

// ---- Real outside calls ----

void RealGunfire(const VxVector* direction, const VxVector* position) {
    if (ObjectCalls.gunfireFlash != nullptr) ObjectCalls.gunfireFlash(direction, position);
}
void RealSoundPosition(const VxVector* p, uint32_t owner, int32_t effect) { SetSoundEffectPosition(p, owner, effect); }
int32_t RealSwitchToucher(Task* task) {
    const ObjectWork* o = task->objectWork;
    const CollisionRecord* record = o != nullptr ? o->collision : nullptr;
    if (record == nullptr || (record->flags & kCollisionTouched) == 0) return -1;
    const CollisionRecord* partner = record->lastPartner;
    if (partner == nullptr || partner->owner == nullptr) return -1;
    return GetPlayerNumberOfTask(partner->owner);
}

constexpr ShoukoOutsideCalls kRealShoukoCalls = {
    &HoldSoundEffectAt,     &RealSoundPosition,     &PlaySoundEffectAt,     &Vibrate,           &CountDestructedEnemy,
    &SpawnEnemyDebris,      &CreateEnemyBall,       &CreateEnemyJet,        &CreateExplosion,   &RealGunfire,
    &FireEnemyShoukoBullet, &LaunchEnemyShoukoBomb, &IsTaskHitBySpinAttack, &RealSwitchToucher,
};

// A shot or bomb task: a child of the parent, or a level-3 task.
Task* CreateProjectile(Task* parent, TaskCallback exec, const char* name) {
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, exec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

}  // namespace

const uint8_t kShoukoBodyColour[3] = {96, 112, 56};
const uint8_t kShoukoBombColour[3] = {150, 60, 40};

EnemyTexHolder ShoukoTexHolder = {nullptr, "E_SHOTEX", &g_shoukoList};

ShoukoOutsideCalls ShoukoCalls = kRealShoukoCalls;
void ResetShoukoCalls() { ShoukoCalls = kRealShoukoCalls; }

void ReleaseEnemyShoukoTextures(Task* task) { EnemyTexHolderDestructor(task); }

const PathRecord* ShoukoPath(int32_t number) { return &ShoukoPaths()->paths[number == 1 ? 1 : 0]; }
VxObject* ShoukoBodyTree() { return &ShoukoModels()->nodes[0]; }
VxChunkModel* const* ShoukoDebrisPieces() { return ShoukoModels()->pieces; }
VxObject* ShoukoBombTree() { return &ShoukoModels()->bombNode; }

// ---- Gunship ----

void EnemyShoukoExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kShoukoLoad) {
        LoadShouko(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // No range test on the path, nor while shots or bombs of its own live.
    if (o->action != kShoukoOnPath && task->child == nullptr && CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kShoukoWaiting:
            if ((ShoukoSwitchMask & (1u << (o->character & 0x0F))) != 0) {
                o->action = kShoukoOnPath;
                ClearSlot(task);
                ShoukoMove(task, o, e);
            }
            return;
        case kShoukoOnPath:
        case kShoukoStraight:
            FlyStep(task, o, e);
            ShoukoEmitJets(o, e);
            EngineSound(o, 0x4020);
            break;
        case kShoukoSlowing:
        case kShoukoToHover:
            FlyStep(task, o, e);
            ShoukoEmitJets(o, e);
            EngineSound(o, 0x4021);
            break;
        case kShoukoHovering:
            HoverStep(task, o, e);
            ShoukoEmitJets(o, e);
            EngineSound(o, 0x4021);
            break;
        case kShoukoDefeated:
            o->action = kShoukoLeaving;
            if (task->child != nullptr) return;
            [[fallthrough]];
        case kShoukoLeaving:
            ClearSlot(task);
            task->exec = &FreeTask;
            return;
        default: break;
    }
    if (!WorldFrozen()) EnemySavePosition(e, o);
    CollisionRegister(task);
}

void DisplayEnemyShouko(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action <= kShoukoWaiting) return;
    VxObject* tree = e->motion.object != nullptr ? e->motion.object : ShoukoBodyTree();
    SetStageLight(8);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateZTop(o->ang.z, nullptr);
        vxRotateXTop(o->ang.x, nullptr);
        const int32_t yaw = (o->ang.y + 0x4000) & 0xFFFF;
        if (yaw != 0) vxRotateYTop(yaw, nullptr);
        vxSetTexlist(ShoukoTexHolder.list);
        vxResetChunkDrawState();
        vxWalkObjectTree(tree, &vxChunkNodeCallback);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}

// ---- Switch ----

void LoadEnemyShoukoSwitch(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    const bool sphere = (o->ang.x & 1) != 0;
    CollisionShape shape = {0, kShapeSlopeBox, 0xF0, 0x04, 0x00382000, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 0};
    if (sphere) {
        shape.form = kShapeSphere;
        shape.a = o->scale.x;
    } else {
        shape.a = o->scale.x;
        shape.b = o->scale.y;
        shape.c = o->scale.z;
        shape.angleZ = o->ang.z & 0xFF00;
    }
    if (CollisionInit(task, &shape, 1, 4) == 0) {
        task->exec = &FreeTask;
        return;
    }
    o->character = uint8_t(o->ang.y & 0x0F);
    o->ang.x &= ~0xFF;
    o->ang.y &= ~0xFF;
    o->ang.z &= ~0xFF;
    CollisionCalcRadius(task);
    task->exec = &EnemyShoukoSwitchExec;
    task->display = &EmptyFunction;
    task->destructor = &EmptyFunction;
    ShoukoSwitchMask = uint16_t(ShoukoSwitchMask & ~(1u << o->character));
}

void EnemyShoukoSwitchExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    if (!WorldFrozen() && ShoukoCalls.switchToucher(task) != -1) {
        ShoukoSwitchMask = uint16_t(ShoukoSwitchMask | (1u << (o->character & 0x0F)));
        char line[48];
        std::snprintf(line, sizeof line, "E SHOUKO: switch %d touched\n", int(o->character & 0x0F));
        ShoukoSay(line);
        DestroySetObject(task);
        return;
    }
    CollisionRegister(task);
}

// ---- Shot ----

void FireEnemyShoukoBullet(Task* parent, const VxVector* velocity, const VxVector* position) {
    if (velocity == nullptr || position == nullptr) return;
    Task* task = CreateProjectile(parent, &EnemyShoukoBulletExecutor, "EnemyShoukoBulletExecutor");
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->pos = *position;
    o->scale = *velocity;
    SetupBullet(task);
    ShoukoCalls.gunfire(velocity, position);
}

void EnemyShoukoBulletExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOut(task, 1000000.0f) != 0) return;
    if (o->action == 0) {
        BulletStep(task, o);
    } else {
        task->exec = &FreeTask;
    }
    const uint16_t before = o->spare;
    o->spare = uint16_t(before + 1);
    if (before > 4) CollisionRegister(task);
}

void DisplayEnemyShoukoBullet(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const VxVector front = BulletFront(o);
    const float points[6] = {front.x, front.y, front.z, o->pos.x, o->pos.y, o->pos.z};
    const uint32_t colours[2] = {0xFFFFFF00u, 0xFFFFFF00u};
    EnemyCalls.drawLine(points, colours, 0);
}

// ---- Bomb ----

void LaunchEnemyShoukoBomb(Task* parent, const VxVector* target, const VxVector* position, float spread,
                           int32_t dropIndex) {
    if (target == nullptr || position == nullptr) return;
    Task* task = CreateProjectile(parent, &EnemyShoukoBombExecutor, "EnemyShoukoBombExecutor");
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->pos = *position;
    VxVector aim = *target;
    const float dx = target->x - position->x, dz = target->z - position->z;
    const float flat = std::sqrt(dx * dx + dz * dz);
    const float shift = dropIndex == 0 ? -0.75f * spread : (dropIndex == 2 ? 0.75f * spread : 0.0f);
    // Straight below the drop point there is no line to spread along.
    if (flat > 0.0f) {
        aim.x += dx / flat * shift;
        aim.z += dz / flat * shift;
    }
    o->scale = aim;
    SetupBomb(task);
}

void EnemyShoukoBombExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (task->parent == nullptr && CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kShoukoBombFalling: BombFall(task, o, e); break;
        case kShoukoBombLying: BombLie(task, o); break;
        case kShoukoBombBlasting:
            ShoukoBombBlast(task, o);
            if (o->action != kShoukoBombBlasting) {
                task->exec = &FreeTask;
                return;
            }
            break;
        default: task->exec = &FreeTask; return;
    }
    CollisionRegister(task);
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
}

void DisplayEnemyShoukoBomb(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    SetStageLight(8);
    DrawBomb(o);
    SetStageLight(StageLightIndexes.objectIndex);
}

void DisplayEnemyShoukoBombLanded(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const BombFlash flash = BeginBombFlash(o->spare <= 2);
    DrawBomb(o);
    EndBombFlash(flash);
}
