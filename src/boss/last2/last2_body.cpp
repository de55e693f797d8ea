// The second final boss's body: creation, the frame, taking strikes and body
// contacts, the 34 body shapes, the drawing with its node records, the
// cameras and the destructor. The states live in last2_states.cpp.
#include "src/boss/last2/last2_body.h"

#include <cmath>
#include <cstddef>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_flash.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_attack.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/stage_lights.h"
#include "src/player/camera_requests.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

Task* LastBoss2Task = nullptr;
VxVector BL2NodePoints[kBL2NodePointCount] = {};
VxMatrix BL2NodeFrames[kBL2NodeFrameCount] = {};

const int8_t kBL2AttackPlan[kBL2PlanRows][4] = {
    {12, -1, -1, -1}, {11, 2, -1, -1}, {10, 7, 2, -1}, {9, 7, 2, -1}, {8, 6, 2, -1}, {5, -1, -1, -1},
};

namespace {

constexpr const char* kBL2BodySource = "last2_body";
constexpr int32_t kBL2ModelYaw = 0x4000;  // the model's extra quarter turn
constexpr int32_t kBL2BodyLight = 8;
constexpr uint32_t kBL2BodyDrawBits = 0x2400u;
constexpr uint16_t kBL2PauseFrames = 180;
constexpr int32_t kBL2ContactEffect = 9;
constexpr float kBL2PushOut = 10.0f;
constexpr uint32_t kBL2PlainColour = 0xFF705878u;
constexpr float kBL2PlainHalf = 120.0f;
// The boss-point camera: the adjust and blend the fight asks for, the rest
// of the request our own.
constexpr int32_t kBL2PointAdjust = 0x101;
constexpr float kBL2PointBlend = 0.5f;
constexpr float kBL2PointDistance = 160.0f;
constexpr float kBL2PointHeight = 30.0f;
constexpr uint32_t kBL2CameraFlags = 0x48;
constexpr int32_t kBL2CameraTopLayer = 13;

// The motion table: the four rows over the stage data's motions.
struct BL2BodyMotionRow {
    uint16_t loop;
    int32_t next;
    int32_t blend;
    float start, end, speed;
};
constexpr BL2BodyMotionRow kBL2BodyMotionRows[4] = {
    {kMotionLoopHold, -1, 15, 0.0f, 139.0f, 0.22f},
    {kMotionLoopWrapLate, -1, 15, 0.0f, 63.0f, 0.34f},
    {kMotionLoopBlendNext, 1, 15, 0.0f, 63.0f, 0.25f},
    {kMotionLoopHold, -1, 15, 0.0f, 159.0f, 0.22f},
};
MotionTableEntry gBL2BodyMotionTable[4] = {};

// The shapes as made at creation; the boss's record keeps its own copy.
CollisionShape BL2BodyShape(uint8_t form, float x, float y, float z, float a, float b, int32_t ax, int32_t ay,
                            int32_t az, uint32_t flags) {
    CollisionShape s{};
    s.kind = 0;
    s.form = form;
    s.classMask = 0x71;
    s.strength = 0x2D;
    s.flags = flags;
    s.centre = {x, y, z};
    s.a = a;
    s.b = b;
    s.angleX = ax;
    s.angleY = ay;
    s.angleZ = az;
    return s;
}

// The draw's node records: the boss being drawn, its marked rows and the
// inverse of the view the draw began under.
struct BL2BodyDraw {
    const BL2NodePointRow* rows;
    const VxObject* root;
    VxMatrix inverseView;
    VxVector bossPosition;
};
BL2BodyDraw gBL2BodyDraw = {};

void BL2BodyNodeCallback(VxObject* node) {
    const BL2BodyDraw& d = gBL2BodyDraw;
    VxMatrix* top = vxCurrentMatrix();
    if (d.rows == nullptr || node == nullptr || node == d.root || top == nullptr) return;
    for (int i = 0; i < kBL2NodePointCount; ++i) {
        const BL2NodePointRow& r = d.rows[i];
        if (r.node.get() != node) continue;
        VxMatrix world;
        vxMultiplyMatrix(&d.inverseView, &world, top);
        VxVector offset = r.offset;
        vxTransformPoint(&world, &BL2NodePoints[i], &offset);
        if (r.frame >= 0 && r.frame < kBL2NodeFrameCount) {
            VxMatrix& f = BL2NodeFrames[r.frame];
            f = world;
            f.m[0][3] -= d.bossPosition.x;
            f.m[1][3] -= d.bossPosition.y;
            f.m[2][3] -= d.bossPosition.z;
        }
    }
}

// The marked-node rows, checked: every node inside the data module (an
// override as it is).
const BL2NodePointRow* BL2BodyNodeRows() {
    StageItemFinds<Last2Data>& f = Last2Finds();
    const auto* rows = static_cast<const BL2NodePointRow*>(
        f.Record(Last2Data::BodyNodes, sizeof(BL2NodePointRow) * kBL2NodePointCount));
    if (rows == nullptr || f.Overridden(Last2Data::BodyNodes) != nullptr) return rows;
    for (int i = 0; i < kBL2NodePointCount; ++i)
        if (rows[i].node != nullptr && !InsideDataModule(rows[i].node.get(), sizeof(VxObject))) {
            StageDataSayOnce("boss_last2: a marked node lies outside the data module: no node points\n");
            return nullptr;
        }
    return rows;
}

bool BL2BodyTakeMotions() {
    StageItemFinds<Last2Data>& f = Last2Finds();
    auto* motions = static_cast<const Ref32<VxMotion>*>(f.Record(Last2Data::BodyMotions, 4 * 4));
    if (motions == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        VxMotion* m = motions[i];
        if (m != nullptr && f.Overridden(Last2Data::BodyMotions) == nullptr && !InsideDataModule(m, sizeof(VxMotion)))
            m = nullptr;
        const BL2BodyMotionRow& r = kBL2BodyMotionRows[i];
        MotionTableEntry& e = gBL2BodyMotionTable[i];
        e = MotionTableEntry{};
        e.motion = m;
        e.loopMode = r.loop;
        e.next = r.next;
        e.blendFrames = r.blend;
        e.start = r.start;
        e.end = r.end;
        e.speed = r.speed;
    }
    return true;
}

const VxMotion* BL2BodyCameraPath(int32_t kind) {
    static constexpr Last2Data kPaths[3] = {Last2Data::CameraAppear, Last2Data::CameraHit, Last2Data::CameraDefeat};
    if (kind < 0 || kind > 2) return nullptr;
    return static_cast<const VxMotion*>(Last2Finds().Record(kPaths[kind], sizeof(VxMotion)));
}

void BL2BodyEndTask(Task*& t) {
    if (t != nullptr) t->exec = &FreeTask;
    t = nullptr;
}

int32_t BL2BodyActivePlayer() { return PlayersManagerActivePlayer(); }

bool BL2BodyGuard(const Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    return o != nullptr && o->action != kBL2StateDefeat && (o->flags & kBL2FlagNoHits) == 0;
}

// The world centre of a body shape as the collision system places it.
VxVector BL2BodyShapeCentre(const ObjectWork* o, int32_t shape) {
    VxVector c = {0.0f, 0.0f, 0.0f};
    const CollisionRecord* r = o->collision;
    if (r != nullptr && r->shapes != nullptr && shape < r->shapeCount) CollisionShapeCenter(o, &r->shapes[shape], &c);
    return c;
}

}  // namespace

// ---- The shape tables

const CollisionShape kBL2BodyShapes[kBL2BodyShapeCount] = {
    BL2BodyShape(kShapeCapsule, 20, 55, -75, 85, 60, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, 85, 75, -70, 48, 30, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, 60, 75, -35, 45, 30, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, -55, 52, -65, 48, 32, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, -40, 72, -85, 48, 30, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, -15, 40, -120, 55, 65, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, -40, 65, -30, 35, 35, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeCapsule, 20, 90, -140, 75, 20, 0, 0x4000, 0x4000, 0x80400),
    BL2BodyShape(kShapeSphere, 95, 90, -140, 50, 0, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeSphere, 0, 155, -170, 30, 0, 0x4000, 0, 0x4000, 0x80400),
    BL2BodyShape(kShapeCapsule, 0, 35, -120, 55, 65, 0x5555, 0x4000, 0, 0x80400),
    BL2BodyShape(kShapeSphere, 5, -15, -20, 40, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -12, 0, 30, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 10, -20, 0, 37, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -20, -10, 32, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -5, 0, 37, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeCapsule, 13, 2, 5, 55, 15, 0, 0x4000, 0x4000, 0x80620),
    BL2BodyShape(kShapeSphere, -10, 20, -30, 30, 0, 0, 0, 0, 0x80620),
    BL2BodyShape(kShapeCapsule, 50, 20, 5, 65, 17, 0, 0x4000, 0x4000, 0x80620),
    BL2BodyShape(kShapeSphere, 0, -5, 10, 45, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -5, 10, 37, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -5, 0, 33, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -3, 0, 30, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, -10, -3, 0, 27, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, -10, 0, 0, 25, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, 0, 0, 52, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -15, 0, 33, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, -10, 0, 28, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, 0, 0, 25, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, 0, 0, 25, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeSphere, 0, 0, 0, 40, 0, 0, 0, 0, 0x80420),
    BL2BodyShape(kShapeCapsule, 25, -50, 0, 55, 25, 0, 0, 0x5555, 0x80420),
    BL2BodyShape(kShapeCapsule, 25, -50, 0, 55, 25, 0, 0x4000, 0x4000, 0x80620),
    BL2BodyShape(kShapeCapsule, -10, 100, -200, 40, 60, -0x2800, 0, 0, 0x80400),
};

const BL2ShapeMount kBL2ShapeMounts[kBL2BodyShapeCount] = {
    {-1, {}},          {-1, {}},           {-1, {}},
    {-1, {}},          {-1, {}},           {-1, {}},
    {-1, {}},          {-1, {}},           {-1, {}},
    {-1, {}},          {-1, {}},           {7, {5, -15, -20}},
    {8, {0, -12, 0}},  {9, {10, -20, 0}},  {10, {0, -20, -10}},
    {11, {0, -5, 0}},  {12, {13, 2, 5}},   {12, {-10, 20, -30}},
    {12, {50, 20, 5}}, {13, {0, -5, 10}},  {14, {0, -5, 10}},
    {15, {0, -5, 0}},  {16, {0, -3, 0}},   {17, {-10, -3, 0}},
    {18, {-10, 0, 0}}, {19, {0, 0, 0}},    {20, {0, -15, 0}},
    {21, {0, -10, 0}}, {22, {0, 0, 0}},    {23, {0, 0, 0}},
    {25, {0, 0, 0}},   {26, {25, -50, 0}}, {26, {25, -50, 0}},
    {-1, {}},
};

// ---- Records

LastBoss2Work* LastBoss2WorkOf(Task* task) {
    BossWork* bw = LastBoss2BossWorkOf(task);
    return bw != nullptr ? static_cast<LastBoss2Work*>(bw->extra) : nullptr;
}

BossWork* LastBoss2BossWorkOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return nullptr;
    return reinterpret_cast<BossWork*>(task->userWork);
}

MotionTableEntry* LastBoss2MotionTable() { return gBL2BodyMotionTable; }

// ---- What the other parts ask of the boss

int32_t IsLastBoss2Finished() {
    const Task* t = LastBoss2Task;
    if (t == nullptr || t->objectWork == nullptr) return 0xFF;
    return BL2BodyGuard(t) ? 0 : 1;
}

int32_t IsLastBoss2Paused() {
    const LastBoss2Work* x = LastBoss2WorkOf(LastBoss2Task);
    if (x == nullptr) return 0xFF;
    return x->pause & 0xFF;
}

int32_t PauseLastBoss2Attacks() {
    LastBoss2Work* x = LastBoss2WorkOf(LastBoss2Task);
    if (x == nullptr || !BL2BodyGuard(LastBoss2Task)) return 0xFF;
    x->timer = kBL2PauseFrames;
    x->pause = 1;
    return 0;
}

void ResumeLastBoss2Attacks() {
    LastBoss2Work* x = LastBoss2WorkOf(LastBoss2Task);
    if (x == nullptr) return;
    x->timer = 0;
    x->pause = 0;
}

int32_t NextLastBoss2Attack(Task* task) {
    LastBoss2Work* x = LastBoss2WorkOf(task);
    const BossWork* bw = LastBoss2BossWorkOf(task);
    if (x == nullptr || bw == nullptr) return kBL2StateIdle;
    int32_t row = crt::FloatToInt(bw->health) - 1;
    if (row < 0) row = 0;
    if (row >= kBL2PlanRows) row = kBL2PlanRows - 1;
    int32_t index = x->planIndex + 1;
    if (index < 0 || index >= 4 || kBL2AttackPlan[row][index] < 0) index = 0;
    x->planIndex = int8_t(index);
    return kBL2AttackPlan[row][index];
}

void SetLastBoss2State(Task* task, int32_t state) {
    if (!BL2BodyGuard(task)) return;
    task->objectWork->action = uint8_t(state);
    task->objectWork->nextAction = 0;
}

void PushPlayerFromBoss(const VxVector* direction, float speed) {
    const int32_t player = BL2BodyActivePlayer();
    if (player < 0 || player > 1) return;
    if (direction != nullptr) {
        VxVector v;
        SetVectorLength(direction, &v, speed);
        SetPlayerVelocity(player, v.x, v.y, v.z);
        return;
    }
    const ObjectWork* p = PlayerObjectWorks[player];
    const float lift = p != nullptr && p->pos.y < -100.0f ? 4.0f : kBL2ArenaLift;
    SetPlayerVelocity(player, 0.0f, lift, player == 0 ? speed : -speed);
}

void StartLastBoss2Camera(int32_t kind, float speed) {
    const VxMotion* path = BL2BodyCameraPath(kind);
    if (path == nullptr) {
        StageDataSayOnce("boss_last2: a camera path is missing: the camera stays where it is\n");
        return;
    }
    static const VxVector kOrigin = {0.0f, 0.0f, 0.0f};
    static CameraMotionRequest request;
    request = {speed, 0, path, &kOrigin, kBL2CameraFlags, nullptr};
    const int32_t top = CameraGetTopLayer(0);
    if (top > kBL2CameraTopLayer) CameraReleaseLayer(top, 0);
    CameraStartMotion(0, &request);
}

void StartLastBoss2PointCamera() {
    BossWork* bw = LastBoss2BossWorkOf(LastBoss2Task);
    if (bw == nullptr) return;
    CameraBossPointRequest r{};
    r.point = &bw->target;
    r.distance = kBL2PointDistance;
    r.height = kBL2PointHeight;
    r.adjust = kBL2PointAdjust;
    r.collision = 0;
    r.lookAround = 0;
    r.lean = kBL2PointBlend;
    r.targetRaise = 0.0f;
    r.hold = 0;
    CameraStartBossPoint(0, &r);
}

// ---- The frame's steps

void LastBoss2TakeHits(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    LastBoss2Work* x = LastBoss2WorkOf(task);
    BossWork* bw = LastBoss2BossWorkOf(task);
    if (o == nullptr || x == nullptr || bw == nullptr) return;
    // A strike on the weak point.
    const Task* weak = x->weakPoint;
    if (weak != nullptr && weak->objectWork != nullptr && (weak->objectWork->flags & kWeakPointFlagStruck) != 0 &&
        o->action != kBL2StateHit) {
        bw->health -= 1.0f;
        if (bw->health <= 0.0f) {
            if (BL2BodyGuard(task)) {
                o->action = kBL2StateDefeat;
                o->nextAction = 0;
            }
        } else if (BL2BodyGuard(task)) {
            o->action = kBL2StateHit;
            o->nextAction = 0;
        }
        o->flags = uint16_t(o->flags | kBL2FlagNoHits);
        return;
    }
    // The body touching the player.
    CollisionHit* hit = CollisionNextPlayerHit(task);
    if (hit == nullptr || hit->partner == nullptr || hit->partner->objectWork == nullptr) return;
    const VxVector c = BL2BodyShapeCentre(o, hit->ownShape);
    const VxVector p = hit->partner->objectWork->pos;
    VxVector u;
    const float l = VectorDistance(&c, &p, &u);
    // A player at the shape's centre has no way out of it: the push without
    // a direction.
    const bool along = l > 0.0f && std::isfinite(l);
    VxVector point = p;
    VxVector direction = {0.0f, 0.0f, 0.0f};
    if (along) {
        const float k = (l + kBL2PushOut) / l;
        point = {c.x + u.x * k, c.y + u.y * k, c.z + u.z * k};
        direction = {point.x - c.x, point.y - c.y, point.z - c.z};
    }
    if (BL1IsHitRebuffed(hit, task) != 0) {
        PushPlayerFromBoss(along ? &direction : nullptr, 5.0f);
        PauseLastBoss2Attacks();
    } else {
        PushPlayerFromBoss(along ? &direction : nullptr, 10.0f);
        Vibrate(0, 5, 0, 1);
    }
    CreateBL1DefendCtl(&point, along ? &direction : nullptr);
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimed(kBL2ContactEffect, key, 1, 0, 30);
    SetSoundEffectVolume(30, kBL2ContactEffect, key);
}

void LastBoss2MoveShapes(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    for (int i = 0; i < kBL2BodyShapeCount; ++i) {
        const BL2ShapeMount& m = kBL2ShapeMounts[i];
        if (m.point <= 0 || m.point >= kBL2NodePointCount) continue;
        const VxVector& n = BL2NodePoints[m.point];
        const VxVector c = {n.x + m.offset.x, n.y + m.offset.y, n.z + m.offset.z};
        CollisionSetShapeCenter(task, i, &c);
    }
    CollisionRegister(task);
}

// ---- The boss

Task* CreateLastBoss2() {
    if (LastBoss2Task != nullptr) return nullptr;
    if (!BL2BodyTakeMotions()) {
        SayOnce("boss_last2: no body motions: no boss, the arena runs\n");
        return nullptr;
    }
    // 1-2. The task and its records.
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &LastBoss2Exec, "LastBoss2Exec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->display = &DisplayLastBoss2;
    task->destructor = &FreeLastBoss2;
    BossWork* bw = CreateBossWork(task, 0);
    auto* x = bw != nullptr ? static_cast<LastBoss2Work*>(AllocBossExtraWork(bw, sizeof(LastBoss2Work))) : nullptr;
    void* scratch = x != nullptr ? CallocTagged(1, sizeof(PlayerVelocityWork), kBL2BodySource, 1) : nullptr;
    if (scratch == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->velocityWork = static_cast<PlayerVelocityWork*>(scratch);
    *x = LastBoss2Work{};
    x->planIndex = -1;
    // 3. Place and health.
    ObjectWork* o = task->objectWork;
    o->pos = {0.0f, 0.0f, 0.0f};
    o->ang = {0, -0x4000, 0};
    o->scale = {1.0f, 1.0f, 1.0f};
    o->action = kBL2StateAppear;
    o->nextAction = 0;
    bw->health = kBL2Health;
    // 4. The body shapes.
    if (CollisionInit(task, kBL2BodyShapes, kBL2BodyShapeCount, 3) != 0 && o->collision != nullptr) {
        o->collision->flags = uint16_t(o->collision->flags & ~kCollisionNearList);
        CollisionSetRadius(task, kBL2BodyBound);
    }
    // 5. The motions.
    InitMotionControl(bw->motion, gBL2BodyMotionTable);
    // 6. The global, the glow, the target, the camera.
    LastBoss2Task = task;
    // Until the first draw records them, the node frames stand at the boss
    // and the node points on it.
    for (VxMatrix& f : BL2NodeFrames) vxIdentityMatrix(&f);
    for (VxVector& p : BL2NodePoints) p = o->pos;
    CreateLastBoss2Glow(task);
    bw->target = o->pos;
    StartLastBoss2PointCamera();
    // 7. The weak point.
    x->lastPlayer = int8_t(BL2BodyActivePlayer());
    x->weakPoint = CreateWeakPoint(task, BL2BodyActivePlayer());
    if (x->weakPoint == nullptr) SayOnce("boss_last2: no weak point: the boss cannot be hurt\n");
    return task;
}

void LastBoss2Exec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    LastBoss2Work* x = LastBoss2WorkOf(task);
    BossWork* bw = LastBoss2BossWorkOf(task);
    if (o == nullptr || x == nullptr || bw == nullptr || bw->motion == nullptr) {
        if (task != nullptr) task->exec = &FreeTask;
        return;
    }
    // 1-3. The state copy; the freeze; the mini event.
    x->stateCopy = o->action;
    if (ObjectFreezeFlag != 0) return;
    if (MiniEventActive != 0) {
        StepMotionControl(bw->motion);
        return;
    }
    const int32_t active = BL2BodyActivePlayer();
    // 4. A hand-over: the attacks go when the active player changes.
    if (PlayersManagerState() != kPlayersManagerPlay) {
        if (active != x->lastPlayer) {
            BL2BodyEndTask(x->bombs);
            BL2BodyEndTask(x->cannons);
        }
        StepMotionControl(bw->motion);
        return;
    }
    // 5. The fight.
    if (active != x->lastPlayer) {
        ResumeLastBoss2Attacks();
        if (CameraBossPointRunning[0] != nullptr) CameraBossPointRunning[0]->framedPlayer = active;
        x->planIndex = -1;
        SetLastBoss2State(task, kBL2StateChoose);
    }
    if (x->pause == 1) {
        if (x->timer > 0) --x->timer;
        if (x->timer == 0) ResumeLastBoss2Attacks();
    } else {
        switch (o->action) {
            case kBL2StateAppear: LastBoss2Appear(task); break;
            case kBL2StateChoose: LastBoss2ChooseAttack(task); break;
            case kBL2StateHit: LastBoss2TakeHit(task); break;
            case kBL2StateBombs0:
            case kBL2StateBombs1:
            case kBL2StateBombs2: LastBoss2BombAttack(task); break;
            case kBL2StateCannonFixed:
            case kBL2StateCannonSweep:
            case kBL2StateCannonSweep2: LastBoss2CannonAttack(task); break;
            case kBL2StateCombined:
            case kBL2StateCombinedEndless: LastBoss2CombinedAttack(task); break;
            case kBL2StateDefeat: LastBoss2Defeat(task); break;
            default: break;
        }
    }
    StepMotionControl(bw->motion);
    if (x->weakPoint != nullptr) WeakPointCameraTarget(&bw->target, active);
    LastBoss2TakeHits(task);
    LastBoss2MoveShapes(task);
    x->lastPlayer = int8_t(active);
}

void DisplayLastBoss2(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    BossWork* bw = LastBoss2BossWorkOf(task);
    if (o == nullptr || bw == nullptr || vxCurrentMatrix() == nullptr) return;
    VxObject* tree = Last2Finds().Node(Last2Data::BodyTree);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kBL2BodyDrawBits;
    gBL2BodyDraw.rows = tree != nullptr ? BL2BodyNodeRows() : nullptr;
    gBL2BodyDraw.root = tree;
    gBL2BodyDraw.bossPosition = o->pos;
    vxInvertMatrixTo(vxCurrentMatrix(), &gBL2BodyDraw.inverseView);
    const VxNodeHook savedHook = vxMotionNodeHook;
    vxSetMotionNodeHook(&BL2BodyNodeCallback);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateZ(m, o->ang.z);
        vxRotateX(m, o->ang.x);
        vxRotateY(m, o->ang.y);
        vxRotateY(m, kBL2ModelYaw);
        vxScale(m, o->scale.x, o->scale.y, o->scale.z);
        if (VxTexlist* list = BL2ModelTexlist()) vxSetTexlist(list);
        SetStageLight(kBL2BodyLight);
        if (tree != nullptr) DrawMotionControl(bw->motion, tree);
        else DrawCarBox(kBL2PlainHalf, kBL2PlainHalf, kBL2PlainHalf, kBL2PlainColour, 0xFFFFFFFFu);
        SetStageLight(StageLightIndexes.objectIndex);
        vxPopMatrix();
    }
    vxSetMotionNodeHook(savedHook);
    gBL2BodyDraw.rows = nullptr;
    VxDrawFlags = savedFlags;
}

void FreeLastBoss2(Task* task) {
    // The weak point, the attacks and the glow are the boss's children: they
    // go with it.
    if (LastBoss2Work* x = LastBoss2WorkOf(task)) *x = LastBoss2Work{};
    if (task != nullptr && task->velocityWork != nullptr) {
        FreeTagged(task->velocityWork, kBL2BodySource, 2);
        task->velocityWork = nullptr;
    }
    FreeBossWork(task);
    if (LastBoss2Task == task) LastBoss2Task = nullptr;
}
