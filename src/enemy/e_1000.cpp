// E 1000, the robot gunner: see e_1000.h.
#include "src/enemy/e_1000.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

// ---- Textures ----

VxTexName g_e1000Names[2] = {{"e1000_flame", 0, {}}, {"enemy_01", 0, {}}};
VxTexlist g_e1000List = {g_e1000Names, 2};

// ---- Bodies ----

// The flame: one textured strip of ten vertices, a ribbon narrowing from the
// nozzle downward in the jet node's x-y plane.
struct FlameModel {
    int32_t vlist[2 + 10 * 6 + 1];
    int16_t plist[4 + 2 + 3 + 1 + 10 * 3 + 1];
    int16_t* uv[10];  // each vertex's (u, v) words in the strip
    VxChunkModel model;
};

struct E1000Bodies {
    EnemyBlockModel body, head, gunA, gunB, nozzle;
    VxObject root, headNode, gunNodeA, gunNodeB, jetNode;
    VxChunkModel* pieces[6];
    FlameModel flame;
    VxMotion motions[8];
    EnemyMotionEntry table[8];
};

void BuildFlame(FlameModel* f) {
    int32_t* v = f->vlist;
    *v++ = int32_t(41u | (uint32_t(1 + 10 * 6) << 16));
    *v++ = int32_t(0u | (10u << 16));
    const float half[5] = {1.8f, 1.5f, 1.1f, 0.6f, 0.1f};
    for (int i = 0; i < 10; ++i) {
        const float p[6] = {(i & 1) != 0 ? half[i / 2] : -half[i / 2], -3.0f * float(i / 2), 0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(v, p, sizeof p);
        v += 6;
    }
    *v++ = 255;
    int16_t* p = f->plist;
    *p++ = int16_t(17 | (4 << 11) | (5 << 8));
    *p++ = 2;
    *p++ = int16_t(kE1000FlameColour[2] | (kE1000FlameColour[1] << 8));
    *p++ = int16_t(kE1000FlameColour[0] | (255 << 8));
    *p++ = 8;  // the flame texture, entry 0 of the list
    *p++ = 0;
    *p++ = int16_t(65 | (kVxStripNoLight << 8));
    *p++ = int16_t(1 + 1 + 10 * 3);
    *p++ = 1;
    *p++ = 10;
    for (int i = 0; i < 10; ++i) {
        *p++ = int16_t(i);
        f->uv[i] = p;
        *p++ = kE1000FlameUv[i][0];
        *p++ = kE1000FlameUv[i][1];
    }
    *p++ = 255;
    f->model.vlist = f->vlist;
    f->model.plist = f->plist;
    f->model.center[0] = 0.0f;
    f->model.center[1] = -6.0f;
    f->model.center[2] = 0.0f;
    f->model.r = 6.5f;
}

E1000Bodies* E1000Models() {
    static E1000Bodies* bodies = [] {
        static E1000Bodies b;
        const uint8_t* c = kE1000BodyColour;
        // Front is +z in the model (the display turns it by the heading + 0x4000).
        BuildEnemyBlockModel(&b.body, {0, 9, 0}, {4.5f, 6.0f, 3.5f}, c[0], c[1], c[2]);
        BuildEnemyBlockModel(&b.head, {0, 17, 0.5f}, {2.5f, 2.0f, 2.5f}, 230, 230, 230);
        // The guns point along their node's +x; the nodes turn +x to the
        // model's front and are upside down, so that turning a gun about its
        // z axis by minus the body pitch raises it toward a player above.
        BuildEnemyBlockModel(&b.gunA, {3.0f, 0, 0}, {3.4f, 0.9f, 0.9f}, 60, 60, 60);
        BuildEnemyBlockModel(&b.gunB, {3.0f, 0, 0}, {3.4f, 0.9f, 0.9f}, 60, 60, 60);
        BuildEnemyBlockModel(&b.nozzle, {0, -1.0f, 0}, {1.6f, 1.0f, 1.6f}, 90, 90, 100);
        InitEnemyModelNode(&b.root, &b.body.model, 0, 0, 0);
        InitEnemyModelNode(&b.headNode, &b.head.model, 0, 0, 0);
        InitEnemyModelNode(&b.gunNodeA, &b.gunA.model, 5.6f, 11.0f, 0.0f);
        InitEnemyModelNode(&b.gunNodeB, &b.gunB.model, -5.6f, 11.0f, 0.0f);
        InitEnemyModelNode(&b.jetNode, &b.nozzle.model, 0.0f, 6.0f, -4.5f);
        for (VxObject* gun : {&b.gunNodeA, &b.gunNodeB}) {
            gun->ang[0] = 0x8000;
            gun->ang[1] = 0xC000;
        }
        b.root.child = &b.headNode;
        b.headNode.sibling = &b.gunNodeA;
        b.gunNodeA.sibling = &b.gunNodeB;
        b.gunNodeB.sibling = &b.jetNode;
        b.pieces[0] = &b.body.model;
        b.pieces[1] = &b.head.model;
        b.pieces[2] = &b.gunA.model;
        b.pieces[3] = &b.gunB.model;
        b.pieces[4] = &b.nozzle.model;
        b.pieces[5] = nullptr;
        BuildFlame(&b.flame);
        // Still poses of a few frames each (the firing rows pass frame 1.1).
        for (VxMotion& m : b.motions) m = {nullptr, 4, 0, 0};
        b.table[0] = {&b.motions[0], 3, 0, 0.25f, 0.05f};
        b.table[1] = {&b.motions[1], 4, 2, 0.125f, 0.11f};
        b.table[2] = {&b.motions[2], 3, 2, 0.125f, 0.11f};
        b.table[3] = {&b.motions[3], 4, 2, 1.0f, 0.11f};
        b.table[4] = {&b.motions[4], 4, 0, 1.0f, 0.05f};
        b.table[5] = {&b.motions[5], 3, 5, 0.125f, 0.11f};
        b.table[6] = {&b.motions[6], 3, 6, 0.125f, 0.11f};
        b.table[7] = {&b.motions[7], 4, 6, 1.0f, 0.11f};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kE1000Shape = {0,    kShapeCylinder, 0x7,  0x21, 0x8400, {0.0f, 10.0f, 0.0f},
                                    4.0f, 10.0f,          0.0f, 0,    0,      0};

// ---- Small helpers ----

int32_t Volleys(const EnemyWork* e) { return int8_t(e->subKind); }

// The motion controller plays the row (not blending into it).
bool E1000Runs(const EnemyMotionControl& m, int32_t row) { return m.current == row && m.mode >= 3; }

// The centre of the player's first collision shape (its position without one).
bool E1000PlayerCentre(int32_t player, VxVector* out) {
    if (player != 0 && player != 1) return false;
    const ObjectWork* p = PlayerObjectWorks[player];
    if (p == nullptr) return false;
    *out = EnemyPlayerCentre(p);
    return true;
}

int32_t E1000AsinAngle(float s) {
    s = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    return crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
}

// The heading toward `targetAngle` by at most `turnStep`.
void TurnTowardTargetAngle(ObjectWork* o, const EnemyWork* e) {
    const int32_t facing = o->ang.y & 0xFFFF;
    const int32_t d = int16_t(uint16_t(e->targetAngle - facing));
    int32_t next = e->targetAngle;
    if (d > e->turnStep) next = facing + e->turnStep;
    if (d < -e->turnStep) next = facing - e->turnStep;
    o->ang.y = next & 0xFFFF;
}

// The body touches something: the contact bit and a first hit entry.
bool E1000Touching(const ObjectWork* o) {
    if ((o->flags & 0x1) == 0) return false;
    const CollisionRecord* record = o->collision;
    return record != nullptr && record->hits[0].partnerShape != 0xFF;
}

// ---- Steps ----

void E1000Leash(ObjectWork* o, const EnemyWork* e) {
    const float dx = o->pos.x - e->home.x, dy = o->pos.y - e->home.y, dz = o->pos.z - e->home.z;
    const float r = o->scale.z + 60.0f;
    SetObjectWorkFlag(o, kE1000ReturnHome, dx * dx + dy * dy + dz * dz > r * r);
}

void E1000Detect(ObjectWork* o, const EnemyWork* e) {
    SetObjectWorkFlag(o, kE1000Detected, FindPlayerNearHome(e) != 0);
}

void PickWanderTarget(ObjectWork* o, EnemyWork* e, E1000Work* w) {
    RandomWanderPoint(e, o);
    const float r = float(crt::rand()) / 32768.0f;
    w->wanderCountdown = int16_t(60 + crt::FloatToInt(180.0f * r));
}

void E1000WanderStep(ObjectWork* o, EnemyWork* e, E1000Work* w) {
    if (WorldFrozen()) return;
    if ((o->flags & kE1000ReturnHome) != 0) {
        TurnToHome(e, o);
    } else if ((o->flags & kE1000Detected) == 0) {
        w->wanderCountdown = int16_t(w->wanderCountdown - 1);
        if (w->wanderCountdown >= 0 && !E1000Touching(o)) TurnTowardTargetAngle(o, e);
        else PickWanderTarget(o, e, w);
    } else {
        const int32_t player = GetNearestPlayer(&o->pos);
        if ((player == 0 || player == 1) && PlayerObjectWorks[player] != nullptr) TurnToPlayer(e, player, o);
    }
}

void E1000Move(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.x += e->acceleration.x;
    e->velocity.z += e->acceleration.z;
    if (e->velocity.x < 0.5f) e->velocity.x = 0.5f;
    if (e->velocity.x > 1.0f) e->velocity.x = 1.0f;
    const int32_t h = o->ang.y;
    const float f = e->velocity.x, s = e->velocity.z;
    o->pos.x += vxCos(h) * f + vxSin(h) * s;
    o->pos.z += vxCos(h) * s - vxSin(h) * f;
    o->pos.y += e->velocity.y;
    o->pos.y -= vxSin(e->work8) * o->scale.y;
    e->work8 = int32_t(uint32_t(e->work8) + 0x300u);
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
    o->pos.y += vxSin(e->work8) * o->scale.y;
    HoverSettle(e, 2.0f * o->scale.y);
    LeashToHome(e, o, o->scale.z + 60.0f);
}

void Pitch(const ObjectWork* o, E1000Work* w) {
    VxVector c;
    const int32_t player = GetNearestPlayer(&o->pos);
    if (!E1000PlayerCentre(player, &c)) return;
    const float dx = c.x - o->pos.x, dy = c.y - o->pos.y, dz = c.z - o->pos.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    int32_t target;
    if (distance > 0.0f) target = E1000AsinAngle(dy / distance);
    else target = c.y > o->pos.y + kE1000Shape.centre.y ? 0x4000 : -0x4000;
    int32_t d = target - w->pitch;
    if (d > 0x200) d = 0x200;
    if (d < -0x200) d = -0x200;
    int32_t pitch = w->pitch + d;
    if (pitch > 0x2800) pitch = 0x2800;
    if (pitch < -0x2800) pitch = -0x2800;
    w->pitch = pitch;
}

// The bullet's velocity: (speed, 0, 0) turned toward the nearest player's
// centre seen from the muzzle, the yaw within 0x800 of the heading, the pitch
// within 0x1800 of the body pitch.
VxVector E1000Aim(const ObjectWork* o, const EnemyWork* e, const E1000Work* w, const VxVector& muzzle) {
    const int32_t facing = o->ang.y & 0xFFFF;
    int32_t yaw = facing, pitch = w->pitch;
    VxVector c;
    if (E1000PlayerCentre(GetNearestPlayer(&muzzle), &c)) {
        const float dx = c.x - muzzle.x, dy = c.y - muzzle.y, dz = c.z - muzzle.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance > 0.0f) {
            yaw = (crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
            const int32_t dyaw = int16_t(uint16_t(yaw - facing));
            if (dyaw > 0x800) yaw = facing + 0x800;
            if (dyaw < -0x800) yaw = facing - 0x800;
            pitch = E1000AsinAngle(dy / distance);
            if (pitch > w->pitch + 0x1800) pitch = w->pitch + 0x1800;
            if (pitch < w->pitch - 0x1800) pitch = w->pitch - 0x1800;
        }
    }
    const VxVector speed = {e->float0, 0.0f, 0.0f};
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, yaw & 0xFFFF);
    vxRotateZ(&m, pitch);
    VxVector out;
    vxTransformVector(&speed, &out, &m);
    return out;
}

void E1000Fire(Task* task, const ObjectWork* o, const EnemyWork* e, const E1000Work* w, const VxVector& muzzle) {
    const VxVector v = E1000Aim(o, e, w, muzzle);
    E1000Calls.fireBullet(task, &v, 1, &muzzle);
}

void Volley(Task* task, ObjectWork* o, const EnemyWork* e, const E1000Work* w) {
    E1000Fire(task, o, e, w, w->muzzleA);
    E1000Fire(task, o, e, w, w->muzzleB);
    win::OutputDebugString("E 1000: volley\n");
    o->character = uint8_t(o->character + 1);
    if (int32_t(o->character) >= Volleys(e)) {
        o->character = 0;
        o->spare = 0;
    }
}

bool E1000Damage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return false;
    o->action = kE1000Destroyed;
    const VxVector offset = {0.0f, -11.0f, 0.0f};
    WreckEnemy(task, o, e, 200, {E1000ModelTree(), E1000DebrisPieces(), E1000TexHolder.list, 0.17f, &offset},
               E1000Calls);
    win::OutputDebugString("E 1000: destroyed\n");
    return true;
}

void Scroll(EnemyWork* e) { e->work6 = int16_t(e->work6 - 34); }

void E1000Wait(Task* task, ObjectWork* o, EnemyWork* e) {
    E1000Detect(o, e);
    o->spare = uint16_t(o->spare + 1);
    if ((o->flags & kE1000Detected) != 0) {
        e->motion.requested = 1;
        o->action = kE1000Stand;
        o->spare = uint16_t(e->timer - 60);
    }
    E1000Damage(task, o, e);
}

void Stand(Task* task, ObjectWork* o, EnemyWork* e, E1000Work* w) {
    E1000Detect(o, e);
    if (E1000Runs(e->motion, 2)) E1000WanderStep(o, e, w);
    Pitch(o, w);
    if (E1000Damage(task, o, e)) return;
    o->spare = uint16_t(o->spare + 1);
    if (EnemyVariant(o) != 0 || Volleys(e) < 1) return;
    if ((o->flags & kE1000Detected) == 0) {
        o->spare = 0;
        o->character = 0;
        e->motion.requested = 4;
        o->action = kE1000Wait;
        return;
    }
    if (int32_t(o->spare) <= e->timer) return;
    if (E1000Runs(e->motion, 2)) e->motion.requested = 3;
    const float frame = e->motion.frame;
    if (E1000Runs(e->motion, 3) && frame >= 1.0f && frame < 1.11f) Volley(task, o, e, w);
}

void Patrol(Task* task, ObjectWork* o, EnemyWork* e, E1000Work* w) {
    E1000Leash(o, e);
    E1000Detect(o, e);
    E1000WanderStep(o, e, w);
    E1000Move(o, e);
    Scroll(e);
    if (E1000Damage(task, o, e)) return;
    o->spare = uint16_t(o->spare + 1);
    if ((o->flags & kE1000Detected) != 0) {
        o->spare = 0;
        o->character = 0;
        e->motion.requested = 6;
        o->action = kE1000Attack;
    }
}

void Attack(Task* task, ObjectWork* o, EnemyWork* e, E1000Work* w) {
    E1000Leash(o, e);
    E1000Detect(o, e);
    E1000WanderStep(o, e, w);
    E1000Move(o, e);
    Pitch(o, w);
    Scroll(e);
    if (E1000Damage(task, o, e)) return;
    o->spare = uint16_t(o->spare + 1);
    if (Volleys(e) < 1) return;
    if ((o->flags & kE1000Detected) == 0) {
        o->spare = 0;
        o->character = 0;
        e->motion.requested = 5;
        o->action = kE1000Patrol;
        return;
    }
    if (int32_t(o->spare) <= e->timer) return;
    if (E1000Runs(e->motion, 6)) e->motion.requested = 7;
    const float frame = e->motion.frame;
    if (E1000Runs(e->motion, 7) && frame > 1.0f && frame < 1.11f) Volley(task, o, e, w);
}

constexpr int32_t kE1000WorkLine = 170;

void E1000Setup(Task* task, ObjectWork* o) {
    // The gunner's own record in the user-work slot (a plain user work the
    // row may have given is smaller: it is given back first).
    if (AllocEnemyUserRecord(task, sizeof(E1000Work), "e_1000", kE1000WorkLine) == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return;
    task->destructor = &EnemyTaskSoundDestructor;
    const int32_t whole = crt::FloatToInt(o->scale.x);
    const int32_t variant = whole == 1 ? 1 : 0;
    o->nextAction = uint8_t(variant);
    o->character = 0;
    if (CollisionInit(task, &kE1000Shape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionSetRadius(task, 22.0f);
    e->subKind = uint8_t(o->ang.x & 0xFF);
    const int32_t limit = int16_t(uint16_t(o->ang.z));
    e->timer = int16_t(limit < 60 ? 60 : limit);
    e->float0 = o->scale.y;
    o->scale.y = 1.0f;
    o->ang.x = 0;
    o->ang.z = 0;
    e->sightRange2 = 3600.0f;
    e->sightAngle = 29127;
    e->turnStep = 0x800;
    const float reach = o->scale.z + 60.0f;
    e->nearRange2 = reach * reach;
    e->velocity.x = 1.0f;
    e->home = o->pos;
    e->flags |= kEnemyDeathBurst | kEnemyDropsAnimal;
    e->motion.table = E1000Models()->table;
    e->motion.object = E1000ModelTree();
    LoadEnemyBulletTextures();
    LoadEnemyLightTextures();
    LoadEnemyJetTextures();
    if (variant == 1) {
        o->action = kE1000Patrol;
        e->groundOffset = -6.4f;
        e->motion.requested = 5;
        E1000Calls.holdSoundOnTask(task, 0x401C, -15);
    } else {
        o->action = kE1000Wait;
        e->motion.requested = 0;
    }
    UpdateEnemyMotion(&e->motion);
    task->display = &DisplayEnemyE1000;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyTexHolder(&E1000TexHolder);
}

// ---- The draw's node callback ----

struct E1000DrawContext {
    E1000Work* work = nullptr;
    VxMatrix inverseView{};
    VxMatrix jet{};
    bool jetSeen = false;
};
E1000DrawContext g_e1000Draw;

void E1000ToWorld(const VxVector& local, VxVector* out) {
    VxVector view;
    vxTransformPoint(vxCurrentMatrix(), &view, &local);
    vxTransformPoint(&g_e1000Draw.inverseView, out, &view);
}

void DrawFlame(const EnemyWork* e) {
    FlameModel& f = E1000Models()->flame;
    for (int i = 0; i < 10; ++i) {
        f.uv[i][0] = int16_t(e->work5 + kE1000FlameUv[i][0]);
        f.uv[i][1] = int16_t(e->work6 + kE1000FlameUv[i][1]);
    }
    if (vxPushMatrixCopy(&g_e1000Draw.jet) == 0) return;
    vxDrawChunkModelPreTransformed(&f.model);
    vxPopMatrix();
}

uint8_t RealHoldSoundOnTask(Task* task, int32_t effect, int32_t volumeOffset) {
    return HoldSoundEffectOnTask(task, effect, volumeOffset);
}

constexpr E1000OutsideCalls kRealE1000Calls = {
    &RealHoldSoundOnTask, &CountDestructedEnemy, &FireEnemyBullet,
    &SpawnEnemyDebris,    &CreateEnemyBall,      &IsTaskHitBySpinAttack,
};

}  // namespace

const uint8_t kE1000BodyColour[3] = {210, 50, 45};
const uint8_t kE1000FlameColour[3] = {255, 170, 40};
const int16_t kE1000FlameUv[10][2] = {{433, 202}, {512, 0},   {412, 224}, {362, 18}, {256, 255},
                                      {256, 19},  {100, 224}, {150, 18},  {79, 202}, {0, 0}};

EnemyTexHolder E1000TexHolder = {nullptr, "E_1000TEX", &g_e1000List};

E1000OutsideCalls E1000Calls = kRealE1000Calls;
void ResetE1000Calls() { E1000Calls = kRealE1000Calls; }

VxObject* E1000ModelTree() { return &E1000Models()->root; }
VxObject* E1000GunNode(int32_t gun) { return gun == 0 ? &E1000Models()->gunNodeA : &E1000Models()->gunNodeB; }
VxObject* E1000JetNode() { return &E1000Models()->jetNode; }
VxChunkModel* E1000FlameModel() { return &E1000Models()->flame.model; }
VxChunkModel* const* E1000DebrisPieces() { return E1000Models()->pieces; }
const EnemyMotionEntry* E1000MotionTable() { return E1000Models()->table; }

E1000Work* GetE1000Work(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<E1000Work*>(task->userWork) : nullptr;
}

void EnemyE1000Exec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kE1000Load) {
        E1000Setup(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    E1000Work* w = GetE1000Work(task);
    if (e == nullptr || w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kE1000Wait: E1000Wait(task, o, e); break;
        case kE1000Stand: Stand(task, o, e, w); break;
        case kE1000Patrol: Patrol(task, o, e, w); break;
        case kE1000Attack: Attack(task, o, e, w); break;
        case kE1000Destroyed: o->action = kE1000Gone; return;
        case kE1000Gone: DestroySetObject(task); return;
        default: return;
    }
    if (o->action < kE1000Wait || o->action > kE1000Attack) return;
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
    }
    CollisionRegister(task);
}

void E1000NodeCallback(VxObject* node) {
    E1000Work* w = g_e1000Draw.work;
    if (w == nullptr || node == nullptr || vxCurrentMatrix() == nullptr) return;
    E1000Bodies* b = E1000Models();
    if (node == &b->gunNodeA || node == &b->gunNodeB) {
        vxRotateZ(vxCurrentMatrix(), -w->pitch);
        E1000ToWorld({6.1f, 0.0f, 0.05f}, node == &b->gunNodeA ? &w->muzzleA : &w->muzzleB);
    } else if (node == &b->jetNode) {
        g_e1000Draw.jet = *vxCurrentMatrix();
        g_e1000Draw.jetSeen = true;
    }
}

void DisplayEnemyE1000(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    E1000Work* w = GetE1000Work(task);
    if (o == nullptr || e == nullptr || w == nullptr || vxCurrentMatrix() == nullptr) return;
    if (o->action == kE1000Load) return;
    SetStageLight(8);
    vxInvertMatrixTo(vxCurrentMatrix(), &g_e1000Draw.inverseView);
    g_e1000Draw.work = w;
    g_e1000Draw.jetSeen = false;
    vxSetMotionNodeHook(&E1000NodeCallback);
    vxSetTexlist(E1000TexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x4000u) & 0xFFFF);
        if (turn != 0) vxRotateYTop(turn, nullptr);
        DrawEnemyMotion(&e->motion);
        vxPopMatrix();
    }
    vxSetMotionNodeHook(nullptr);
    g_e1000Draw.work = nullptr;
    const int8_t row = e->motion.current;
    if (row >= 5 && row <= 7 && g_e1000Draw.jetSeen) DrawFlame(e);
    SetStageLight(StageLightIndexes.objectIndex);
}
