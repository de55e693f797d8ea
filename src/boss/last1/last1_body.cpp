// The first final boss's body: creation, the frame, the drawing, the
// destructor, the arena measures, the side update, the 58 body spheres and
// the body contact. The states live in last1_states.cpp.
#include "src/boss/last1/last1_body.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_motionctl.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_camera.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_flash.h"
#include "src/boss/last1/last1_parts.h"
#include "src/boss/last1/last1_states.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* LastBoss1Task = nullptr;
int32_t BL1RebuffFlag = 0;

namespace {

constexpr const char* kBL1BodySource = "last1_body";
constexpr float kBL1StartDistance = 265.0f;
constexpr float kBL1StartHeight = 10.0f;
constexpr VxVector kBL1HeadLocal = {-300.0f, 0.0f, 0.0f};
constexpr int32_t kBL1ModelYaw = 0x4000;  // the model's extra quarter turn
constexpr uint16_t kBL1ContactCool = 7;
constexpr int32_t kBL1ContactEffect = 9;
constexpr int32_t kBL1GlideAction = 71;

// The sphere rows copied from the stage data (their centres are written every
// frame) and the shapes made from them.
BL1SphereRow gBL1Spheres[kBL1BodySpheres] = {};
CollisionShape gBL1SphereShapes[kBL1BodySpheres] = {};
bool gBL1SpheresTaken = false;

// The motion table: the Part's rows over the stage data's motions.
struct BL1MotionRow {
    uint16_t loop;
    float start, end, speed;
    int32_t blend;
};
constexpr BL1MotionRow kBL1MotionRows[kBL1MotionRowCount] = {
    {3, 0.0f, 269.0f, 0.55f, 15}, {1, 0.0f, 31.0f, 0.34f, 60},  {1, 0.0f, 31.0f, 0.34f, 60},
    {1, 0.0f, 63.0f, 1.0f, 60},   {1, 63.0f, 0.0f, -1.0f, 60},  {1, 0.0f, 63.0f, 1.0f, 60},
    {1, 63.0f, 0.0f, -1.0f, 60},  {3, 0.0f, 31.0f, 0.08f, 60},  {3, 0.0f, 31.0f, 0.08f, 60},
    {1, 0.0f, 63.0f, 0.6f, 60},   {1, 0.0f, 63.0f, 0.6f, 60},   {3, 0.0f, 31.0f, 0.8f, 60},
    {3, 0.0f, 31.0f, 0.8f, 60},   {6, 0.0f, 70.0f, 0.42f, 60},  {3, 70.0f, 89.0f, 0.42f, 60},
    {1, 0.0f, 31.0f, 0.3f, 10},   {3, 0.0f, 63.0f, 0.26f, 60},  {3, 0.0f, 64.0f, 0.4f, 60},
    {3, 0.0f, 64.0f, 0.4f, 60},   {3, 0.0f, 159.0f, 0.35f, 20}, {3, 0.0f, 9.0f, 0.4f, 60},
    {3, 9.0f, 17.0f, 0.4f, 60},   {3, 17.0f, 31.99f, 0.4f, 60}, {3, 0.0f, 9.0f, 0.4f, 60},
    {3, 9.0f, 17.0f, 0.4f, 60},   {3, 17.0f, 31.99f, 0.4f, 60},
};
MotionTableEntry gBL1MotionTable[kBL1MotionRowCount] = {};

// The body spheres: attack level 1, no damage classes, absolute centres.
CollisionShape BodySphereShape(float radius) {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = 0x70;
    s.strength = 0x01;
    s.flags = kShapeAbsolute;
    s.a = radius > 0.0f && std::isfinite(radius) ? radius : 0.0f;
    return s;
}

bool BodyTakeSpheres() {
    StageItemFinds<Last1Data>& f = Last1Finds();
    const auto* rows =
        static_cast<const BL1SphereRow*>(f.Record(Last1Data::BodySpheres, sizeof(BL1SphereRow) * kBL1BodySpheres));
    if (rows == nullptr) return false;
    for (int i = 0; i < kBL1BodySpheres; ++i) {
        gBL1Spheres[i] = rows[i];
        gBL1Spheres[i].centre = {0.0f, 0.0f, 0.0f};
        gBL1SphereShapes[i] = BodySphereShape(rows[i].radius);
    }
    gBL1SpheresTaken = true;
    return true;
}

bool BodyTakeMotions() {
    auto* motions =
        static_cast<const Ref32<VxMotion>*>(Last1Finds().Record(Last1Data::BodyMotions, 4 * kBL1MotionRowCount));
    if (motions == nullptr) return false;
    for (int i = 0; i < kBL1MotionRowCount; ++i) {
        VxMotion* m = motions[i];
        if (m != nullptr && Last1Finds().Overridden(Last1Data::BodyMotions) == nullptr &&
            !InsideDataModule(m, sizeof(VxMotion)))
            m = nullptr;
        const BL1MotionRow& r = kBL1MotionRows[i];
        MotionTableEntry& e = gBL1MotionTable[i];
        e = MotionTableEntry{};
        e.motion = m;
        e.loopMode = r.loop;
        e.next = i == kBL1MotionIkura0 ? kBL1MotionIkura1 : -1;
        e.blendFrames = r.blend;
        e.start = r.start;
        e.end = r.end;
        e.speed = r.speed;
    }
    return true;
}

// The caption: the stage data's descriptor with its glyph tables inside the
// module, drawn with the arena's title list.
void CreateBL1Title(Task* boss) {
    StageItemFinds<Last1Data>& f = Last1Finds();
    const auto* title =
        static_cast<const BossTitleDescriptor*>(f.Record(Last1Data::BodyTitle, sizeof(BossTitleDescriptor)));
    if (title == nullptr) return;
    BossTitleDescriptor copy = *title;
    if (copy.count < 0 || copy.subCount < 0) return;
    if (f.Overridden(Last1Data::BodyTitle) == nullptr) {
        if (copy.glyphs != nullptr && !InsideDataModule(copy.glyphs, sizeof(BossTitleGlyph) * size_t(copy.count)))
            return;
        if (copy.subGlyphs != nullptr &&
            !InsideDataModule(copy.subGlyphs, sizeof(BossTitleGlyph) * size_t(copy.subCount)))
            return;
    }
    if (VxTexlist* list = BL1TitleTexlist()) copy.texlist = list;
    CreateBossTitle(boss, &copy);
}

// The boss's own matrix: translate, rotate z, x, y, the model's quarter
// turn, scale.
VxMatrix BodyBodyMatrix(const ObjectWork* o) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(&m, o->ang.z);
    vxRotateX(&m, o->ang.x);
    vxRotateY(&m, o->ang.y);
    vxRotateY(&m, kBL1ModelYaw);
    vxScale(&m, o->scale.x, o->scale.y, o->scale.z);
    return m;
}

void BodyEndTask(Task*& t) {
    if (t != nullptr) t->exec = &FreeTask;
    t = nullptr;
}

// ---- The body contact

bool BodyIsGliding(int32_t player) {
    const PlayerWork* w = PlayerWorks[player];
    return w != nullptr && w->motion.current == kBL1GlideMotionSlot;
}

// The push direction from the hit sphere (see BL1CheckBodyContact).
VxVector BodyPushDirection(int32_t sphere, const VxVector& p, const VxVector& d, bool gliding) {
    if (p.y > 60.0f) return {p.x - kBL1ArenaCentre.x, 1.0f, p.z - kBL1ArenaCentre.z};
    if (gliding) {
        VxVector v = {d.x, 0.0f, d.z};
        const float l = std::sqrt(v.x * v.x + v.z * v.z);
        if (l > 0.0f) v = {v.x / l, 0.0f, v.z / l};
        else v = {0.0f, 0.0f, 0.0f};
        v.y = 2.0f;
        return v;
    }
    if ((sphere >= 21 && sphere <= 26) || sphere == 10) {
        const int32_t b = BL1BossHeadAngle() + (BL1IsPlayerOnRight() != 0 ? -0x4000 : 0x4000);
        return {vxSin(b), 0.5f, vxCos(b)};
    }
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l > 0.0f) return {d.x / l, d.y / l, d.z / l};
    return {0.0f, 0.0f, 0.0f};
}

float BodyPushSpeed(int32_t sphere, bool gliding) {
    if (gliding) return 7.0f;
    if (sphere >= 21 && sphere <= 26) return 10.0f;
    if (sphere == 9 || sphere == 10 || (sphere >= 14 && sphere <= 20)) return 7.0f;
    return 5.0f;
}

}  // namespace

// ---- Records

BL1BossExtra* BL1ExtraOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return nullptr;
    auto* bw = reinterpret_cast<BossWork*>(task->userWork);
    return static_cast<BL1BossExtra*>(bw->extra);
}

BL1TurnWork* BL1TurnOf(Task* task) {
    return task != nullptr ? reinterpret_cast<BL1TurnWork*>(task->velocityWork) : nullptr;
}

bool BL1TakeBoss(Task* task, BL1Boss* b) {
    if (task == nullptr || task->objectWork == nullptr || task->userWork == nullptr) return false;
    b->task = task;
    b->o = task->objectWork;
    b->bw = reinterpret_cast<BossWork*>(task->userWork);
    b->x = static_cast<BL1BossExtra*>(b->bw->extra);
    b->t = BL1TurnOf(task);
    b->c = b->bw->motion;
    return b->x != nullptr && b->t != nullptr && b->c != nullptr;
}

MotionTableEntry* BL1MotionTable() { return gBL1MotionTable; }

BL1SphereRow* BL1BodySphereRows() { return gBL1SpheresTaken ? gBL1Spheres : nullptr; }

// ---- Arena measures

int32_t BL1ArenaAngle(const VxVector* p) {
    return crt::FloatToInt(std::atan2(p->x - kBL1ArenaCentre.x, p->z - kBL1ArenaCentre.z) * kRadiansToAngle2PlacesF);
}

int32_t BL1ArenaAngleDiff(const VxVector* a, const VxVector* b) {
    return int16_t(uint16_t(BL1ArenaAngle(b) - BL1ArenaAngle(a)));
}

int32_t BL1ArenaAngleGap(const VxVector* a, const VxVector* b) { return uint16_t(std::abs(BL1ArenaAngleDiff(a, b))); }

float BL1ArenaDistance(const VxVector* p, VxVector* offset) {
    const VxVector d = {p->x - kBL1ArenaCentre.x, p->y - kBL1ArenaCentre.y, p->z - kBL1ArenaCentre.z};
    if (offset != nullptr) *offset = d;
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// ---- What the other parts read

int32_t BL1BossHeadAngle() {
    const BL1TurnWork* t = BL1TurnOf(LastBoss1Task);
    return t != nullptr ? int32_t(uint16_t(t->headAngle)) : 0;
}

int32_t BL1BossAttackCode() {
    const BL1BossExtra* x = BL1ExtraOf(LastBoss1Task);
    return x != nullptr ? x->attackCode : -1;
}

int32_t BL1IsPlayerOnRight() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 0;
    return BL1ArenaAngleDiff(&BL1NodePoints[kBL1HeadPoint], &p->pos) < 0 ? 1 : 0;
}

float BL1PlayerDistanceFactor() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return 0.0f;
    const float d = BL1ArenaDistance(&p->pos);
    if (d < 200.0f) return 0.0f;
    if (d > 400.0f) return 1.0f;
    return (d - 200.0f) * 0.005f;
}

int32_t BL1IsHitRebuffed(const CollisionHit* hit, const Task* part) {
    if (hit == nullptr || part == nullptr || part->objectWork == nullptr || hit->partner == nullptr) return 0;
    const CollisionRecord* own = part->objectWork->collision;
    const ObjectWork* po = hit->partner->objectWork;
    const CollisionRecord* other = po != nullptr ? po->collision : nullptr;
    if (own == nullptr || other == nullptr || own->shapes == nullptr || other->shapes == nullptr) return 0;
    if (hit->ownShape >= own->shapeCount || hit->partnerShape >= other->shapeCount) return 0;
    const uint8_t attack = own->shapes[hit->ownShape].strength & 0x3u;
    const uint8_t defence = (other->shapes[hit->partnerShape].strength >> 2) & 0x3u;
    return defence < attack ? 1 : 0;
}

// ---- The side update and the distance factor

void BL1UpdateHeadPoint(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    VxMatrix m = BodyBodyMatrix(b.o);
    VxVector local = kBL1HeadLocal;
    vxTransformPoint(&m, &BL1NodePoints[kBL1HeadPoint], &local);
    b.t->headAngle = BL1ArenaAngle(&BL1NodePoints[kBL1HeadPoint]);
}

void BL1EaseDistanceFactor(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b) || (b.o->flags & kBL1FlagHoldFactor) != 0) return;
    const float goal = BL1PlayerDistanceFactor();
    const float d = goal - b.x->distanceFactor;
    if (std::fabs(d) < 0.02f) b.x->distanceFactor = goal;
    else b.x->distanceFactor += d > 0.0f ? 0.02f : -0.02f;
}

void BL1UpdateSide(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    BL1UpdateHeadPoint(task);
    // A struck weak point: the damage state, or the death at the last health.
    Task* weak = b.x->weakPoint;
    const uint8_t s = b.o->action;
    if (weak != nullptr && weak->objectWork != nullptr && (weak->objectWork->flags & 0x4u) != 0 &&
        s != kBL1StateDamage && s != kBL1StateDead) {
        if (b.bw->health > 1.0f) {
            b.o->flags = uint16_t(b.o->flags | kBL1FlagHurt);
            BL1SetState(task, kBL1StateDamage);
        } else {
            BL1SetState(task, kBL1StateDead);
        }
    }
    const ObjectWork* p = PlayerObjectWorks[0];
    const bool right = p != nullptr && BL1ArenaAngleDiff(&BL1NodePoints[kBL1HeadPoint], &p->pos) < 0;
    b.x->sideFlags = uint8_t(right ? b.x->sideFlags | kBL1SidePlayerRight : b.x->sideFlags & ~kBL1SidePlayerRight);
    if ((b.x->sideFlags & kBL1SideRelatch) != 0) {
        if (right) {
            b.o->flags = uint16_t(b.o->flags | kBL1FlagLatchedRight);
            b.x->sideFlags = uint8_t(b.x->sideFlags | kBL1SideLatchedRight);
        } else {
            b.o->flags = uint16_t(b.o->flags & ~kBL1FlagLatchedRight);
            b.x->sideFlags = uint8_t(b.x->sideFlags & ~kBL1SideLatchedRight);
        }
        b.x->sideFlags = uint8_t(b.x->sideFlags & ~kBL1SideRelatch);
    }
    BL1EaseDistanceFactor(task);
}

// ---- The body spheres and the contact

void BL1MoveBodySpheres(Task* task) {
    if (!gBL1SpheresTaken || task == nullptr) return;
    for (int i = 0; i < kBL1BodySpheres; ++i) {
        BL1SphereRow& r = gBL1Spheres[i];
        // A negative point, or one past the 32 body points, keeps the sphere
        // where it is.
        if (r.point < 0 || r.point >= kBL1NodePointCount) continue;
        const VxVector& p = BL1NodePoints[r.point];
        r.centre = {p.x + r.offset.x, p.y + r.offset.y, p.z + r.offset.z};
        CollisionSetShapeCenter(task, i, &r.centre);
    }
}

void BL1CheckBodyContact(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) return;
    CollisionHit* hit = CollisionNextPlayerHit(task);
    if (hit == nullptr) return;
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr || player->action == 57 || player->action == 15) return;
    if (b.x->contactCool > 0) {
        --b.x->contactCool;
        return;
    }
    const CollisionRecord* r = b.o->collision;
    const int32_t sphere = hit->ownShape;
    if (r == nullptr || r->shapes == nullptr || sphere >= r->shapeCount) return;
    VxVector c;
    CollisionShapeCenter(b.o, &r->shapes[sphere], &c);
    VxVector u = {player->pos.x - c.x, player->pos.y - c.y, player->pos.z - c.z};
    const float l = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    VxVector pt = player->pos;
    if (l > 0.0f) {
        const float k = (l + 10.0f) / l;
        pt = {c.x + u.x * k, c.y + u.y * k, c.z + u.z * k};
    }
    const VxVector d = {pt.x - c.x, pt.y - c.y, pt.z - c.z};
    const bool gliding = BodyIsGliding(0);
    VxVector v = BodyPushDirection(sphere, pt, d, gliding);
    CreateBL1DefendCtl(&pt, &d);
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimed(kBL1ContactEffect, key, 1, 0, 30);
    SetSoundEffectVolume(30, kBL1ContactEffect, key);
    const float speed = BodyPushSpeed(sphere, gliding);
    if (gliding) player->flags = uint16_t(player->flags & ~kPlayerFlagAutoRun);
    if (player->pos.y < 12.0f) v.y += 2.0f;
    // A zero-length horizontal direction gives no horizontal push.
    const float h = std::sqrt(v.x * v.x + v.z * v.z);
    const float hx = h > 0.0f ? v.x / h * speed : 0.0f;
    const float hz = h > 0.0f ? v.z / h * speed : 0.0f;
    SetPlayerVelocity(0, hx, v.y, hz);
    Vibrate(0, 7, 1, 1);
    if (BL1IsHitRebuffed(hit, task) != 0) BL1RebuffFlag = 1;
    b.x->contactCool = kBL1ContactCool;
}

// ---- The boss

Task* CreateLastBoss1() {
    if (LastBoss1Task != nullptr) return nullptr;
    VxObject* tree = Last1Finds().Node(Last1Data::BodyTree);
    if (!BodyTakeMotions()) {
        SayOnce("boss_last1: no body motions: no boss, the arena runs\n");
        return nullptr;
    }
    // 1-2. The task and its records.
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &LastBoss1Exec, "LastBoss1Exec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    BossWork* bw = CreateBossWork(task, 0);
    auto* x = bw != nullptr ? static_cast<BL1BossExtra*>(AllocBossExtraWork(bw, sizeof(BL1BossExtra))) : nullptr;
    auto* turn =
        x != nullptr ? static_cast<BL1TurnWork*>(CallocTagged(1, sizeof(BL1TurnWork), kBL1BodySource, 1)) : nullptr;
    if (turn == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(turn);
    task->destructor = &FreeLastBoss1;
    // 3. The body's draw context.
    const auto* partners =
        static_cast<const BL1PartnerRow*>(Last1Finds().Record(Last1Data::BodyPartners, sizeof(BL1PartnerRow) * 8));
    x->bodyDrawer = CreateBL1DrawContext(tree, partners, partners != nullptr ? kBL1PartnerRows : 0);
    if (x->bodyDrawer == nullptr) {
        SayOnce("boss_last1: the body tree is missing or unsound: no boss, the arena runs\n");
        task->exec = &FreeTask;
        return nullptr;
    }
    MarkBL1NodePoints(tree, static_cast<const BL1NodePointRow*>(Last1Finds().Record(
                                Last1Data::NodePoints, sizeof(BL1NodePointRow) * kBL1NodePointCount)));
    // 4. Place, state, health, motion.
    ObjectWork* o = task->objectWork;
    o->pos = kBL1ArenaCentre;
    o->scale = {1.0f, 1.0f, 1.0f};
    o->ang = {0, 0, 0};
    o->action = kBL1StateIntro;
    o->nextAction = 0;
    bw->health = 6.0f;
    InitMotionControl(bw->motion, gBL1MotionTable);
    // 5. The body spheres.
    if (BodyTakeSpheres()) {
        CollisionInit(task, gBL1SphereShapes, kBL1BodySpheres, 3);
        if (o->collision != nullptr) o->collision->flags = uint16_t(o->collision->flags & ~kCollisionNearList);
        CollisionSetRadius(task, kBL1BodyBound);
    } else {
        SayOnce("boss_last1: no body spheres: the body cannot be touched\n");
    }
    // 6. Player 0 at the start.
    const int32_t a = o->ang.y + 0x4000;
    SetPlayerPosition(0, kBL1StartDistance * vxSin(a), kBL1StartHeight, kBL1StartDistance * vxCos(a));
    // 7. The parts.
    LastBoss1Task = task;
    BL1UpdateHeadPoint(task);
    x->camera = CreateBL1CameraControl(task, &bw->target, &o->action);
    x->weakPoint = CreateBL1WeakPoint(task, &BL1NodePoints[2]);
    CreateBL1SplashWatcher(task, &BL1NodePoints[3], -56.0f);
    CreateBL1SplashWatcher(task, &BL1NodePoints[4], -56.0f);
    CreateBL1TailWatcher(task, &BL1NodePoints[23], &BL1NodePoints[1]);
    // 8. The latched side and the rebuff cleared; the passes.
    o->flags = uint16_t(o->flags & ~kBL1FlagLatchedRight);
    BL1RebuffFlag = 0;
    task->display = &DisplayLastBoss1;
    return task;
}

void CreateBL1BossTitle(Task* boss) { CreateBL1Title(boss); }

void LastBoss1Exec(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b)) {
        task->exec = &FreeTask;
        return;
    }
    // 1. The state copy; the freeze and the mini event.
    b.x->stateCopy = b.o->action;
    if (ObjectFreezeFlag != 0) return;
    if (MiniEventActive != 0) {
        StepMotionControl(b.c);
        return;
    }
    // 2-3. The state, the motion.
    BL1RunState(task);
    StepMotionControl(b.c);
    // 4-6. The side, the contact, the spheres, the registration.
    BL1UpdateSide(task);
    BL1CheckBodyContact(task);
    BL1MoveBodySpheres(task);
    if (b.o->action != kBL1StateIntro && b.o->collision != nullptr) CollisionRegister(task);
}

void DisplayLastBoss1(Task* task) {
    BL1Boss b{};
    if (!BL1TakeBoss(task, &b) || b.x->bodyDrawer == nullptr) return;
    const VxMatrix world = BodyBodyMatrix(b.o);
    vxPushMatrix();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, b.o->pos.x, b.o->pos.y, b.o->pos.z);
    vxRotateZ(m, b.o->ang.z);
    vxRotateX(m, b.o->ang.x);
    vxRotateY(m, b.o->ang.y);
    vxRotateY(m, kBL1ModelYaw);
    vxScale(m, b.o->scale.x, b.o->scale.y, b.o->scale.z);
    if (VxTexlist* list = BL1ModelTexlist()) vxSetTexlist(list);
    SetStageLight(kBL1BodyLight);
    DrawBL1Body(b.x->bodyDrawer, b.c, b.x->distanceFactor, &world);
    SetStageLight(StageLightIndexes.objectIndex);
    vxPopMatrix();
}

void FreeLastBoss1(Task* task) {
    if (BL1BossExtra* x = BL1ExtraOf(task)) {
        BodyEndTask(x->glidePath);
        BodyEndTask(x->camera);
        FreeBL1DrawContext(x->bodyDrawer);
    }
    FreeBossWork(task);
    if (task != nullptr && task->velocityWork != nullptr) {
        FreeTagged(task->velocityWork, kBL1BodySource, 2);
        task->velocityWork = nullptr;
    }
    gBL1SpheresTaken = false;
    if (LastBoss1Task == task) LastBoss1Task = nullptr;
}
