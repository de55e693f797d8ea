// The ghost boss's body: creation, the per-frame exec with its movement
// modes and collision update, the display with its node hook, the destructor,
// the calls its servants read, the track geometry and the common steps its
// states share.
#include "src/boss/murkane/bogy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/bogy_states.h"
#include "src/boss/murkane/bogy_tail.h"
#include "src/boss/murkane/murkane.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_sandglass.h"

namespace {

Task* g_bogyTask = nullptr;
VxVector g_bogyNodePoints[kBogyNodePointCount] = {};
VxMatrix g_bogyInverseView = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
VxObject* g_bogyHookNodes[kBogyNodePointCount] = {};
// The frame counter at the last draw that stored the node points.
uint32_t g_bogyNodesDrawnAt = 0;
bool g_bogyNodesDrawn = false;

// Where the six nodes sit in the boss's own frame when the tree lacks them
// (x across, y up, z ahead): the eyes, the bowl, the sweep, shape 5's node,
// the top.
constexpr VxVector kBogyNodeRest[kBogyNodePointCount] = {{-12.0f, 70.0f, 40.0f}, {12.0f, 70.0f, 40.0f},
                                                         {30.0f, 40.0f, 45.0f},  {0.0f, 20.0f, 45.0f},
                                                         {-30.0f, 40.0f, 45.0f}, {0.0f, 95.0f, 0.0f}};

constexpr const char* kBogySource = "murkane";

// The phase table by the health as an integer (row 0 is never read).
constexpr BogyPhaseRow kBogyPhases[5] = {
    {0, 0, 0, 0, 0.0f, 0.0f},  {10, 8, 10, 2, 0.97f, 1.2f}, {10, 6, 10, 2, 0.9f, 0.8f},
    {0, 4, 10, 1, 0.0f, 0.8f}, {0, 4, 15, 0, 0.5f, 0.0f},
};

// The 11 shapes (class 3). Shapes 5-7 follow model nodes (absolute centres
// put there every frame); 8-10 are the small body, enabled only while small.
constexpr uint8_t kBogyShapeMask = 0x70;
constexpr CollisionShape kBogyShapes[kBogyShapeCount] = {
    {0, kShapeSphere, kBogyShapeMask, 0, 0, {0.0f, 50.0f, -12.0f}, 48.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, 0, {0.0f, 70.0f, -12.0f}, 48.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, 0, {0.0f, 30.0f, -12.0f}, 50.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeBox, kBogyShapeMask, 0, 0, {0.0f, 10.0f, 0.0f}, 110.0f, 40.0f, 5.0f, 0, 0, 0},
    {0, kShapeCapsule, kBogyShapeMask, 0, 0, {0.0f, 25.0f, -75.0f}, 30.0f, 8.0f, 0.0f, 0x4000, 0x4000, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeAbsolute, {0.0f, 0.0f, 0.0f}, 40.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeDisabled, {0.0f, 5.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeDisabled, {0.0f, 5.0f, 6.0f}, 15.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kBogyShapeMask, 0, kShapeDisabled, {0.0f, 5.0f, 0.0f}, 20.0f, 0.0f, 0.0f, 0, 0, 0},
};

template <class T>
T& Word(uint32_t& word) {
    static_assert(sizeof(T) == sizeof(uint32_t), "a word");
    return *reinterpret_cast<T*>(&word);
}

bool Alive(const Task* t) { return t != nullptr && t->exec != nullptr && t->exec != &FreeTask; }

// The motion table, checked when it comes from the data module: every row's
// motion inside it, its next row a row of the table, its frames finite.
MotionTableEntry* TakeBogyMotionTable() {
    StageItemFinds<MurkaneData>& finds = MurkaneFinds();
    auto* t = static_cast<MotionTableEntry*>(
        finds.Record(MurkaneData::BossMotions, uint32_t(sizeof(MotionTableEntry) * bogy::kMotionRows)));
    if (t == nullptr || finds.Overridden(MurkaneData::BossMotions) != nullptr) return t;
    for (int i = 0; i < bogy::kMotionRows; ++i) {
        const MotionTableEntry& e = t[i];
        if (e.next < -1 || e.next >= bogy::kMotionRows) return nullptr;
        if (e.motion != nullptr && !InsideDataModule(e.motion, sizeof(VxMotion))) return nullptr;
        if (!std::isfinite(e.start) || !std::isfinite(e.end) || !std::isfinite(e.speed)) return nullptr;
    }
    return t;
}

// The caption: our descriptor with its glyph tables inside the module, drawn
// with the arena's title texture list.
void CreateBogyTitle(Task* boss) {
    StageItemFinds<MurkaneData>& finds = MurkaneFinds();
    const auto* title =
        static_cast<const BossTitleDescriptor*>(finds.Record(MurkaneData::BossTitle, sizeof(BossTitleDescriptor)));
    if (title == nullptr) return;
    BossTitleDescriptor copy = *title;
    if (copy.count < 0 || copy.subCount < 0) return;
    if (finds.Overridden(MurkaneData::BossTitle) == nullptr) {
        if (copy.glyphs != nullptr && !InsideDataModule(copy.glyphs, sizeof(BossTitleGlyph) * size_t(copy.count)))
            return;
        if (copy.subGlyphs != nullptr &&
            !InsideDataModule(copy.subGlyphs, sizeof(BossTitleGlyph) * size_t(copy.subCount)))
            return;
    }
    copy.texlist = BogyTitleTexlist();
    CreateBossTitle(boss, &copy);
}

void BogyNodeHook(VxObject* node) {
    if (node == nullptr) return;
    for (int i = 0; i < kBogyNodePointCount; ++i) {
        if (g_bogyHookNodes[i] != node) continue;
        VxMatrix world;
        vxMultiplyMatrix(&g_bogyInverseView, &world, vxCurrentMatrix());
        g_bogyNodePoints[i] = {world.m[0][3], world.m[1][3], world.m[2][3]};
    }
}

void FillHookNodes() {
    StageItemFinds<MurkaneData>& f = MurkaneFinds();
    const MurkaneData items[kBogyNodePointCount] = {MurkaneData::BossEyeNodeA,   MurkaneData::BossEyeNodeB,
                                                    MurkaneData::BossBowlNode,   MurkaneData::BossSweepNode,
                                                    MurkaneData::BossShape5Node, MurkaneData::BossExtraNode};
    for (int i = 0; i < kBogyNodePointCount; ++i) g_bogyHookNodes[i] = f.Node(items[i]);
}

// Node points the boss has not drawn yet sit at its body's middle.
void ResetNodePoints(const VxVector& at) {
    for (VxVector& p : g_bogyNodePoints) p = {at.x, at.y + 40.0f, at.z};
}

void PlaceNodePointsAtRest(const bogy::Boss& b) {
    const ObjectWork* o = b.o;
    const int32_t yaw = o->ang.y;
    const float c = vxCos(yaw), s = vxSin(yaw);
    for (int i = 0; i < kBogyNodePointCount; ++i) {
        const VxVector r = kBogyNodeRest[i];
        g_bogyNodePoints[i] = {o->pos.x + (r.x * c + r.z * s) * o->scale.x, o->pos.y + r.y * o->scale.y,
                               o->pos.z + (r.z * c - r.x * s) * o->scale.z};
    }
}

void UpdateCollision(const bogy::Boss& b) {
    if (b.w->movementMode == 0) {
        CollisionSetShapeCenter(b.task, 5, &g_bogyNodePoints[4]);
        CollisionSetShapeCenter(b.task, 6, &g_bogyNodePoints[2]);
        VxVector sweep = g_bogyNodePoints[3];
        sweep.y -= 10.0f;
        CollisionSetShapeCenter(b.task, 7, &sweep);
    }
    if (b.o->action != kBogyIntro) CollisionRegister(b.task);
}

// Player 0 touched while at least 130 from the centre: knocked back along the
// boss's track angle (away when facing the other way).
void KnockPlayer(const bogy::Boss& b, ObjectWork* p) {
    const VxVector local = {3.0f, p->pos.y < -25.0f ? 2.0f : 0.0f, 0.0f};
    int32_t yaw = bogy::F(b).trackAngle;
    const int32_t off = bogy::Signed16(bogy::AngleXZ(b.o->pos, p->pos) - b.o->ang.y);
    if (std::abs(off) >= 0x4000) yaw += 0x8000;
    const VxAngle3 angles = {0, int32_t(yaw & 0xFFFF), 0};
    KnockPlayerBack(&local, &angles, 0, 60);
}

void MoveHorizontal(const bogy::Boss& b) {
    BogyMoveFields f = bogy::F(b);
    MoveWork* m = b.m;
    ObjectWork* o = b.o;
    float speed = bogy::HorizontalSpeed(b) + m->acceleration.x;
    float cap = f.maxSpeed;
    if (const ObjectWork* p = bogy::Player0()) {
        const int32_t off = bogy::Signed16(bogy::AngleXZ(o->pos, p->pos) - o->ang.y);
        if (std::abs(off) > 0x2AAA) cap *= 0.5f;
    }
    speed = std::clamp(speed, 0.0f, std::max(cap, 0.0f));
    if ((o->flags & kBogyFlagSteer) != 0) {
        const int32_t d = bogy::AngleXZ(o->pos, m->target);
        m->velocity.x = vxSin(d) * speed;
        m->velocity.z = vxCos(d) * speed;
        o->pos.x += m->velocity.x;
        o->pos.z += m->velocity.z;
        f.trackRadius = bogy::XZDistance(o->pos, {f.centreX, 0.0f, f.centreZ});
    } else {
        const int32_t d = f.trackAngle;
        m->velocity.x = vxSin(d) * speed;
        m->velocity.z = vxCos(d) * speed;
        const VxVector next = {o->pos.x + m->velocity.x, o->pos.y, o->pos.z + m->velocity.z};
        const VxVector on = bogy::OnCircle(next, f.trackRadius);
        o->pos.x = on.x;
        o->pos.z = on.z;
    }
}

void MoveVertical(const bogy::Boss& b, float lowest) {
    MoveWork* m = b.m;
    m->velocity.y += m->acceleration.y + m->gravity;
    b.o->pos.y += m->velocity.y;
    if (b.o->pos.y < lowest) {
        b.o->pos.y = lowest;
        if (m->velocity.y < 0.0f) m->velocity.y = 0.0f;
    }
}

void ClearImpulse(MoveWork* m) { m->acceleration = {0.0f, 0.0f, 0.0f}; }

void MovementMode0(const bogy::Boss& b, bool checks) {
    BogyMoveFields f = bogy::F(b);
    ObjectWork* o = b.o;
    f.trackAngle = BogyTrackDirectionAt(o->pos);
    b.m->targetYaw = f.trackAngle;
    MoveHorizontal(b);
    const float lowest = !checks                   ? f.floorHeight
                         : o->action == kBogyIntro ? f.floorHeight + 20.0f
                                                   : f.floorHeight - 4.0f;
    MoveVertical(b, lowest);
    ClearImpulse(b.m);
    f.trackAngle = BogyTrackDirectionAt(o->pos);
    // The look point of the cameras.
    if (o->action != kBogyIntro) {
        VxVector look = {o->pos.x, o->pos.y + 40.0f, o->pos.z};
        if (o->action == kBogySweep) {
            Task* ghost = BogyCompanionGhost(b.w->companion);
            const ObjectWork* p = bogy::Player0();
            if (ghost != nullptr && ghost->objectWork != nullptr && p != nullptr &&
                vxDistance(&ghost->objectWork->pos, &p->pos) < 300.0f)
                look.y = f.floorHeight + 7.0f;
        }
        b.bw->target = look;
    }
    if (!checks) return;
    // The companion carries the sand timer while it can.
    Task* sand = b.w->sandTimer;
    if (sand != nullptr && sand->objectWork != nullptr && sand->objectWork->action == kSandglassHeld &&
        BogyCarrySandTimer(sand, b.w->companion) == 0) {
        bogy::ShapeAttack(b, 0, 7, 0);
        SetBogyState(b.task, kBogyShrink);
        return;
    }
    ObjectWork* p = bogy::Player0();
    if (p == nullptr) return;
    if (bogy::TouchedByPlayer0(b) && bogy::XZDistance(p->pos, {kBogyCentreX, 0.0f, kBogyCentreZ}) >= 130.0f) {
        KnockPlayer(b, p);
        return;
    }
    const uint8_t s = o->action;
    if (s != kBogyIntro && s != kBogyWarp && s != kBogySweep && p->action == 15) {
        if (Alive(b.w->attack)) EndBogyFireBowl(b.w->attack);
        b.w->attack = nullptr;
        if (s == kBogyLunge) bogy::PlayEffect(b, bogy::kEffectSwoop, 100, 60);
        SetBogyState(b.task, kBogyWarp);
    }
}

void RunMovement(const bogy::Boss& b) {
    BogyMoveFields f = bogy::F(b);
    switch (b.w->movementMode) {
        case 0: MovementMode0(b, true); break;
        case 1:
        case 4:
            MoveVertical(b, f.floorHeight - 4.0f);
            ClearImpulse(b.m);
            b.bw->target = {b.o->pos.x, b.o->pos.y + 40.0f, b.o->pos.z};
            break;
        case 2: {
            const float y = b.w->pattern == 6 ? f.floorHeight - 10.0f : b.o->pos.y;
            b.bw->target = {b.o->pos.x, y, b.o->pos.z};
            break;
        }
        case 3:
            MovementMode0(b, false);
            b.bw->target = {b.o->pos.x, b.o->pos.y + 7.0f, b.o->pos.z};
            break;
        case 5: b.bw->target = {b.o->pos.x, b.o->pos.y + 12.0f, b.o->pos.z}; break;
        default: break;
    }
}

// The mini event's idle: bob, wobble, the motion and the movement.
void IdleStep(const bogy::Boss& b) {
    bogy::Bob(b, 0.1f, 0.02f);
    bogy::HeadWobble(b);
    StepMotionControl(b.c);
    RunMovement(b);
}

}  // namespace

// ---- records and geometry

BogyMoveFields BogyMove(MoveWork* m) {
    return BogyMoveFields{Word<float>(m->owner5[0]),   Word<float>(m->owner5[1]),   Word<float>(m->owner5[2]),
                          Word<int32_t>(m->owner5[3]), Word<int32_t>(m->owner5[4]), Word<int32_t>(m->owner5[5]),
                          Word<int32_t>(m->owner5[6]), Word<int32_t>(m->owner5[7]), Word<int32_t>(m->owner5[8]),
                          Word<float>(m->owner5[9]),   Word<float>(m->owner5[10]),  Word<float>(m->owner5[11]),
                          Word<float>(m->owner2[0]),   Word<float>(m->owner2[1]),   Word<float>(m->owner2[2]),
                          Word<float>(m->owner2[3]),   Word<float>(m->owner2[4]),   m->footOffset};
}

const BogyPhaseRow& BogyPhase(float health) {
    const int32_t i = std::clamp(crt::FloatToInt(health), 0, 4);
    return kBogyPhases[i];
}

int32_t BogyAngleAboutCentre(const VxVector& point) {
    return crt::FloatToInt(std::atan2(point.x - kBogyCentreX, point.z - kBogyCentreZ) * kRadiansToAngleF) & 0xFFFF;
}

int32_t BogyTrackDirectionAt(const VxVector& point) {
    const int32_t a = BogyAngleAboutCentre(point);
    return (IsBossBogyReversed() == 1 ? a - 0x4000 : a + 0x4000) & 0xFFFF;
}

VxVector BogyTrackPointAhead(const VxVector& point, int32_t k) {
    const int32_t turn = IsBossBogyReversed() == 1 ? -k : k;
    const int32_t a = BogyAngleAboutCentre(point) + turn;
    return {kBogyCentreX + vxSin(a) * kBogyTrackRadius, point.y, kBogyCentreZ + vxCos(a) * kBogyTrackRadius};
}

const VxVector& BogyNodePoint(int index) { return g_bogyNodePoints[std::clamp(index, 0, kBogyNodePointCount - 1)]; }

BogyWork* GetBogyWork(Task* task) {
    BossWork* bw = GetBogyBossWork(task);
    return bw != nullptr ? static_cast<BogyWork*>(bw->extra) : nullptr;
}

BossWork* GetBogyBossWork(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<BossWork*>(task->userWork) : nullptr;
}

// ---- the calls the servants read

Task* GetBossBogyTask() { return g_bogyTask; }

uint8_t GetBossBogyState() {
    return g_bogyTask != nullptr && g_bogyTask->objectWork != nullptr ? g_bogyTask->objectWork->action : 255;
}

uint8_t IsBossBogyReversed() {
    if (g_bogyTask == nullptr || g_bogyTask->objectWork == nullptr) return 255;
    return (g_bogyTask->objectWork->flags & kBogyFlagReversed) != 0 ? 1 : 0;
}

float GetBossBogyScale() {
    return g_bogyTask != nullptr && g_bogyTask->objectWork != nullptr ? g_bogyTask->objectWork->scale.x : 0.0f;
}

uint8_t GetBossBogyPatternClass(uint8_t pattern) {
    switch (pattern) {
        case 1: return 1;
        case 2: return 2;
        case 3: {
            bogy::Boss b{};
            const bool left = bogy::Take(g_bogyTask, &b) && bogy::BowlsLeft(b) > 0;
            return left ? 4 : 6;
        }
        case 4: return 6;
        default: return 255;
    }
}

void SetBogyLightMode(Task* task, int32_t mode) {
    BogyWork* w = GetBogyWork(task);
    for (uint32_t& mask : LandVisibilityMask) {
        if (mode == 0) mask = (mask | 0x2u) & ~0x4u;
        else mask = (mask | 0x4u) & ~0x2u;
    }
    if (w != nullptr) w->lightMode = uint8_t(mode != 0 ? 1 : 0);
}

void SetBogyState(Task* task, int32_t state) {
    bogy::Boss b{};
    if (!bogy::Take(task, &b)) return;
    bogy::KillAttack(b);
    b.o->ang.x = 0;
    b.o->ang.z = 0;
    b.o->flags = uint16_t(b.o->flags & ~kBogyFlagSteer);
    bogy::F(b).wobbleX = 0;
    b.o->action = uint8_t(state);
    b.o->nextAction = 0;
}

// ---- creation

Task* CreateBossBogy(const VxVector& position, int32_t yaw, const VxVector& arenaCentre) {
    MotionTableEntry* table = TakeBogyMotionTable();
    if (table == nullptr) {
        SayOnce("ghost boss: the motion table is missing or unsound; no boss, the arena runs\n");
        return nullptr;
    }
    if (g_bogyTask != nullptr) return nullptr;
    // 1. The task and its records.
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, BossBogyExec, "BossBogyExec");
    if (task == nullptr) return nullptr;
    BossWork* bw = CreateBossWorkWithMove(task);
    BogyWork* w = bw != nullptr ? static_cast<BogyWork*>(AllocBossExtraWork(bw, sizeof(BogyWork))) : nullptr;
    if (w == nullptr) {
        KillTaskNextStep(task);
        return nullptr;
    }
    (void)kBogySource;
    // 2. The motion; the boss remembered.
    InitMotionControl(bw->motion, table);
    g_bogyTask = task;
    // 3. Track, floor, place, scale, radius, gravity.
    ObjectWork* o = task->objectWork;
    MoveWork* m = bw->move;
    BogyMoveFields f = BogyMove(m);
    f.centreX = arenaCentre.x;
    f.centreZ = arenaCentre.z;
    f.hover = arenaCentre.y;
    f.floorHeight = arenaCentre.y;
    o->pos = position;
    o->ang = {0, int32_t(yaw & 0xFFFF), 0};
    o->scale = {1.0f, 1.0f, 1.0f};
    f.trackRadius = bogy::XZDistance(position, arenaCentre);
    m->gravity = -0.02f;
    // 4. State 0, movement mode 0, pattern 2, health 4.
    o->action = kBogyIntro;
    o->nextAction = 0;
    w->movementMode = 0;
    w->pattern = 2;
    bw->health = 4.0f;
    ResetNodePoints(position);
    FillHookNodes();
    // 5. The companion and its ghost, the sand timer above the ghost, player 0
    // on the track 0x5000 back from the boss.
    w->companion = CreateBogyCompanion(task);
    Task* ghost = BogyCompanionGhost(w->companion);
    if (ghost != nullptr && ghost->objectWork != nullptr) {
        const VxVector at = {ghost->objectWork->pos.x, ghost->objectWork->pos.y + 10.0f, ghost->objectWork->pos.z};
        w->sandTimer = CreateBogySandglass(&at, ghost->objectWork->ang.y, kBogySandKey, kBogySandRunTime);
    }
    const VxVector start = BogyTrackPointAhead(position, -0x5000);
    SetPlayerPosition(0, start.x, start.y, start.z);
    // 6. Collision, and the arena's column.
    CollisionInit(task, kBogyShapes, kBogyShapeCount, 3);
    if (o->collision != nullptr) o->collision->flags = uint16_t(o->collision->flags & ~kCollisionNearList);
    CollisionSetRadius(task, 400.0f);
    for (int i = 0; i <= 7; ++i) CollisionSetShapeAttack(task, i, 3);
    CreateBogyColli();
    // 7. The caption, the glow, the eyes, the tail parts.
    CreateBogyTitle(task);
    StageItemFinds<MurkaneData>& finds = MurkaneFinds();
    if (auto* glowByte = static_cast<uint8_t*>(finds.Record(MurkaneData::BossGlowByte, 1))) {
        const BogyGlowDescriptor glow = {64, 100, 64, 0, 180, glowByte};
        w->glow = CreateBogyGlow(task, &glow);
    } else {
        w->glow = CreateBogyGlow(task, nullptr);
    }
    const BogyEyeDescriptor eyeB = {1, finds.Node(MurkaneData::BossEyeNodeB), &g_bogyNodePoints[1]};
    const BogyEyeDescriptor eyeA = {0, finds.Node(MurkaneData::BossEyeNodeA), &g_bogyNodePoints[0]};
    w->eyeB = CreateBogyEye(task, &eyeB);
    w->eyeA = CreateBogyEye(task, &eyeA);
    VxObject* tree = finds.Node(MurkaneData::BossTree);
    w->tailA = CreateBogyTail(task, tree, finds.Node(MurkaneData::BossTailNodeA));
    w->tailB = CreateBogyTail(task, tree, finds.Node(MurkaneData::BossTailNodeB));
    // 8. Light 2 and the land group; the eight viewpoints.
    w->lightLevel = kBogyStartDiffuse;
    StageLights[2].diffuse = w->lightLevel;
    SetBogyLightMode(task, 0);
    for (int i = 0; i < 8; ++i) {
        const int32_t a = BogyAngleAboutCentre(position) + i * (65536 / 8);
        const float r = f.trackRadius;
        w->viewpoints[i] = {arenaCentre.x + vxSin(a) * r, 140.0f, arenaCentre.z + vxCos(a) * r};
    }
    // 9. The first pose; no control during the intro; the passes; the floor
    // image's target.
    SetMotionControl(bw->motion, bogy::kMotionIdle);
    DisablePlayerControl(0);
    task->display = BogyDisplay;
    task->destructor = BogyDestroy;
    task->preDisplay = BogyFloorImageDisplay;
    InitTopDownProjectionTarget(256, &w->floorImage);
    return task;
}

// ---- the frame

void BossBogyExec(Task* task) {
    bogy::Boss b{};
    if (!bogy::Take(task, &b)) {
        FreeTask(task);
        return;
    }
    if (ObjectFreezeFlag != 0) return;
    if (MiniEventActive != 0) {
        IdleStep(b);
        return;
    }
    // Undrawn (headless, or off screen) the node points follow the boss at
    // their rest places.
    if (!g_bogyNodesDrawn || GlobalFrameCounter - g_bogyNodesDrawnAt > 1) PlaceNodePointsAtRest(b);
    bogy::RunState(b);
    StepMotionControl(b.c);
    RunMovement(b);
    UpdateCollision(b);
}

// ---- the display

void BogyDisplay(Task* task) {
    bogy::Boss b{};
    if (!bogy::Take(task, &b) || b.w->movementMode == 2) return;
    ObjectWork* o = b.o;
    BogyMoveFields f = bogy::F(b);
    if (vxInvertMatrixTo(vxCurrentMatrix(), &g_bogyInverseView) == 0) vxIdentityMatrix(&g_bogyInverseView);
    if (vxPushMatrix() == 0) return;
    const VxNodeHook savedHook = vxSetMotionNodeHook(&BogyNodeHook);
    if (MurkaneFinds().Node(MurkaneData::BossTree) != nullptr && b.c->motion != nullptr) {
        g_bogyNodesDrawn = true;
        g_bogyNodesDrawnAt = GlobalFrameCounter;
    }
    VxMatrix* mt = vxCurrentMatrix();
    vxTranslate(mt, o->pos.x, o->pos.y, o->pos.z);
    vxScale(mt, o->scale.x, o->scale.y, o->scale.z);
    vxTranslate(mt, 0.0f, 55.0f + 0.9f * vxSin(f.wobbleY), 0.0f);
    vxRotateZ(mt, o->ang.z);
    vxRotateX(mt, o->ang.x);
    vxRotateY(mt, o->ang.y);
    if (f.spin != 0) vxRotateX(mt, f.spin);
    vxRotateX(mt, crt::FloatToInt(3.0f * vxSin(f.wobbleX) * kDegreesToAngleF));
    vxTranslate(mt, 0.0f, -55.0f, 0.0f);
    vxRotateZ(mt, crt::FloatToInt(5.5f * vxSin(f.wobbleZ) * kDegreesToAngleF));
    vxRotateY(mt, 0x4000);
    if (VxTexlist* list = BogyModelTexlist()) vxSetTexlist(list);
    const uint32_t savedFlags = VxDrawFlags;
    float savedColour[4];
    std::memcpy(savedColour, VxColorOverride, sizeof savedColour);
    const bool translucent = (o->flags & kBogyFlagTranslucent) != 0;
    if (translucent) {
        VxDrawFlags |= 0x820u;
        SetMaterialColorOffset(f.fade, 0.0f, 0.0f, 0.0f);
    }
    const bool blink = o->action == kBogyKnocked && o->nextAction == 5 && (o->flags & kBogyFlagRecoil) != 0 &&
                       (GlobalFrameCounter / 10) % 2 == 0;
    SetStageLight(blink ? 4 : 3);
    VxObject* tree = MurkaneFinds().Node(MurkaneData::BossTree);
    if (tree != nullptr && b.c->motion != nullptr) {
        DrawMotionControl(b.c, tree);
    } else {
        // The stand-in: a pale box of the body's size, its translucency kept.
        uint8_t alpha = 0xFF;
        if (translucent) alpha = uint8_t(std::clamp(crt::FloatToInt((1.0f + f.fade) * 255.0f), 0, 255));
        vxTranslate(nullptr, 0.0f, 45.0f, 0.0f);
        vxDrawPlainBox3D(45.0f, 45.0f, 45.0f, uint32_t(alpha) << 24 | 0xD8D8F0u);
        static bool said = false;
        SayOnce(said, "ghost boss: its model tree is missing: a plain shape stands in\n");
    }
    SetStageLight(StageLightIndexes.objectIndex);
    std::memcpy(VxColorOverride, savedColour, sizeof savedColour);
    VxDrawFlags = savedFlags;
    vxPopMatrix();
    vxSetMotionNodeHook(savedHook);
}

// ---- the destructor

void BogyDestroy(Task* task) {
    StopAllVoices();
    if (BogyWork* w = GetBogyWork(task)) {
        // The floor image's light goes with its texture and matrix.
        RemovePointLightsProjectedBy(&w->floorImage.projection);
        ReleaseTopDownProjectionTarget(&w->floorImage);
    }
    FreeBossWork(task);
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    if (g_bogyTask == task) {
        g_bogyTask = nullptr;
        g_bogyNodesDrawn = false;
    }
}

// ---- the common steps

namespace bogy {

bool Take(Task* task, Boss* out) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    BossWork* bw = GetBogyBossWork(task);
    if (bw == nullptr || bw->move == nullptr || bw->motion == nullptr || bw->extra == nullptr) return false;
    *out = {task, task->objectWork, bw, bw->move, static_cast<BogyWork*>(bw->extra), bw->motion};
    return true;
}

void SetMotion(const Boss& b, int32_t row) { SetMotionControl(b.c, row); }
void Blend(const Boss& b, int32_t row) { BlendMotionControl(b.c, row); }
void BlendFrames(const Boss& b, int32_t row, int32_t frames) {
    BlendMotionControlFrames(b.c, row, uint16_t(std::max(frames, 1)));
}
bool MotionIs(const Boss& b, int32_t row) { return b.c->index == row && (b.c->flags & kMotionCtlBlending) == 0; }
bool MotionEnded(const Boss& b) { return (b.c->flags & kMotionCtlBlending) == 0 && HasMotionControlLooped(b.c) != 0; }
bool MotionHeld(const Boss& b) { return (b.c->flags & kMotionCtlBlending) == 0 && IsMotionControlHeld(b.c) != 0; }

void PlayEffect(const Boss& b, int32_t effect, int32_t volumeOffset, int32_t frames, int32_t priority) {
    const uint32_t key = SoundOwnerKey(b.task);
    if (frames > 0) PlaySoundEffectTimed(effect, key, priority, volumeOffset, frames);
    else PlaySoundEffect(effect, key, priority, volumeOffset);
}

void PlayEffectAtBoss(const Boss& b, int32_t effect, int32_t volumeOffset, int32_t frames, int32_t priority) {
    PlaySoundEffectTimedAt(SoundOwnerKey(b.task), &b.o->pos, effect, priority, volumeOffset, frames);
}

void Voice(int32_t voice) { PlayVoice(0, voice); }

ObjectWork* Player0() { return PlayerObjectWorks[0]; }

float PlayerSpeed() { return PlayerWorks[0] != nullptr ? PlayerWorks[0]->physics.freeRunSpeed : 3.0f; }

float XZDistance(const VxVector& a, const VxVector& b) { return VecHorizontalDistance(a, b); }

int32_t AngleXZ(const VxVector& from, const VxVector& to) {
    return crt::FloatToInt(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToAngleF) & 0xFFFF;
}

int32_t Signed16(int32_t angle) { return int16_t(uint16_t(angle & 0xFFFF)); }

bool TouchedByPlayer0(const Boss& b) {
    const CollisionRecord* r = b.o->collision;
    if (r == nullptr || PlayerTasks[0] == nullptr) return false;
    for (const CollisionHit& h : r->hits)
        if (h.partner == PlayerTasks[0] && h.partnerShape != 0xFF) return true;
    return false;
}

void Bob(const Boss& b, float base, float random) {
    BogyMoveFields f = F(b);
    ObjectWork* o = b.o;
    if (o->pos.y < f.hover) b.m->acceleration.y += crt::Rand01() * random + base;
    if (f.floorHeight > f.hover) {
        if (o->pos.y <= f.floorHeight && b.m->velocity.y < 0.0f) b.m->velocity.y = 0.0f;
    } else if (o->pos.y < f.hover - 4.0f && b.m->velocity.y < 0.0f) {
        b.m->velocity.y = 0.0f;
    }
    b.m->velocity.y *= 0.96f;
}

void HeadWobble(const Boss& b) {
    BogyMoveFields f = F(b);
    f.wobbleX = (f.wobbleX + 256 + crt::FloatToInt(crt::Rand01() * 256.0f)) & 0xFFFF;
    f.wobbleY = (f.wobbleY + 512) & 0xFFFF;
    f.wobbleZ = (f.wobbleZ + 512 + crt::FloatToInt(crt::Rand01() * 336.0f)) & 0xFFFF;
}

void CalmHead(const Boss& b) {
    BogyMoveFields f = F(b);
    f.wobbleX = ApproachAngle(0, 0x200, f.wobbleX);
    f.wobbleY = ApproachAngle(0, 0x200, f.wobbleY);
    f.wobbleZ = ApproachAngle(0, 0x200, f.wobbleZ);
}

void ResetHeadWobble(const Boss& b) {
    BogyMoveFields f = F(b);
    f.wobbleX = f.wobbleY = f.wobbleZ = 0;
}

void Accelerate(const Boss& b, float value) {
    b.m->acceleration.x = value;
    b.m->velocity.x *= 0.96f;
    b.m->velocity.z *= 0.96f;
}

void HeightFollow(const Boss& b) {
    BogyMoveFields f = F(b);
    const ObjectWork* p = Player0();
    if (p != nullptr && p->pos.y > f.floorHeight + 100.0f) {
        f.hover = p->pos.y - 100.0f;
        if (b.o->pos.y < f.hover) b.o->pos.y = std::min(b.o->pos.y + 2.0f, f.hover);
    } else {
        f.hover = f.floorHeight;
    }
    const float cap = f.floorHeight + (b.o->action == kBogyWarp ? 20.0f : 40.0f);
    if (b.o->pos.y > cap) b.o->pos.y = cap;
}

void TurnTo(const Boss& b, int32_t angle, int32_t step) {
    b.o->ang.y = ApproachAngle(angle & 0xFFFF, step, b.o->ang.y);
}

void TurnToPlayer(const Boss& b, int32_t step) {
    if (const ObjectWork* p = Player0()) TurnTo(b, AngleXZ(b.o->pos, p->pos), step);
}

void TurnToTrack(const Boss& b, int32_t step) { TurnTo(b, F(b).trackAngle, step); }

bool NearCheck(const Boss& b, float lunge) {
    const ObjectWork* p = Player0();
    const int32_t track = F(b).trackAngle;
    if (p != nullptr) {
        const float d = XZDistance(b.o->pos, p->pos);
        const int32_t toPlayer = AngleXZ(b.o->pos, p->pos);
        if (d < 200.0f && std::abs(Signed16(toPlayer - b.o->ang.y)) < 0x4000) {
            // Toward the player, at most 0x3000 off the track direction.
            const int32_t off = std::clamp(Signed16(toPlayer - track), -0x3000, 0x3000);
            TurnTo(b, track + off, 0x100);
            if (d < lunge) {
                SetBogyState(b.task, kBogyLunge);
                return true;
            }
            return false;
        }
    }
    TurnTo(b, track, 0x100);
    return false;
}

int32_t CompanionCheck(const Boss& b) {
    const int32_t report = BogyCompanionReport(b.w->companion);
    if (report == 1) {
        SetBogyState(b.task, kBogyFollow);
        return 1;
    }
    if (report == 255 || report == -1) {
        SetBogyState(b.task, kBogyShrink);
        return -1;
    }
    return 0;
}

void Hum(const Boss& b) { PlayEffectAtBoss(b, kEffectHum, 0, 5); }

float HorizontalSpeed(const Boss& b) {
    return std::sqrt(b.m->velocity.x * b.m->velocity.x + b.m->velocity.z * b.m->velocity.z);
}

void SetSpeedFactor(const Boss& b, float factor) { F(b).maxSpeed = factor * PlayerSpeed(); }

uint8_t BowlsLeft(const Boss& b) { return uint8_t(b.bw->word0 >> 8 & 0xFF); }

void SetBowlsLeft(const Boss& b, uint8_t n) { b.bw->word0 = (b.bw->word0 & ~0xFF00u) | uint32_t(n) << 8; }

void ChooseNextPattern(const Boss& b) {
    const uint8_t from = b.o->action;
    const uint8_t sub = b.o->nextAction;
    const BogyPhaseRow& row = BogyPhase(b.bw->health);
    switch (GetBossBogyPatternClass(b.w->pattern)) {
        case 1:
            Blend(b, kMotionCircleStart);
            b.w->movementMode = 0;
            b.w->pattern = 2;
            SetBogyState(b.task, kBogyCircle);
            b.o->spare = uint16_t(row.circleSeconds * 60);
            break;
        case 2:
            Blend(b, kMotionCircleStart);
            SetBogyState(b.task, kBogyCircle);
            break;
        case 4: SetBogyState(b.task, kBogyVolley); break;
        case 6:
            SetBogyState(b.task, (from == kBogyFollow || from == kBogyWarp) && sub < 3 ? kBogySweep : kBogyDrift);
            break;
        default: SetBogyState(b.task, kBogyDrift); break;
    }
}

void EnableShapes(const Boss& b, int first, int last, bool enable) {
    for (int i = first; i <= last; ++i) {
        if (enable) CollisionEnableShape(b.task, i);
        else CollisionDisableShape(b.task, i);
    }
}

void ShapeAttack(const Boss& b, int first, int last, int32_t level) {
    for (int i = first; i <= last; ++i) CollisionSetShapeAttack(b.task, i, level);
}

void ShapeDefence(const Boss& b, int shape, int32_t level) { CollisionSetShapeDefence(b.task, shape, level); }

VxVector NearestViewpoint(const Boss& b, const VxVector& point) {
    int best = 0;
    float bestD = 1.0e30f;
    for (int i = 0; i < 8; ++i) {
        const float d = XZDistance(b.w->viewpoints[i], point);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return b.w->viewpoints[best];
}

VxVector OnCircle(const VxVector& point, float radius) {
    const int32_t a = BogyAngleAboutCentre(point);
    return {kBogyCentreX + vxSin(a) * radius, point.y, kBogyCentreZ + vxCos(a) * radius};
}

uint8_t SandState(const Boss& b) {
    const Task* s = b.w->sandTimer;
    return s != nullptr && s->objectWork != nullptr ? s->objectWork->action : 255;
}

float SandLeft(const Boss& b) {
    const Task* s = b.w->sandTimer;
    if (s == nullptr || s->objectWork == nullptr || s->objectWork->action != kSandglassRun) return 0.0f;
    return SandglassRunTime(s) - float(BogySandglassElapsed(s));
}

void KillAttack(const Boss& b) {
    if (Alive(b.w->attack)) FreeTask(b.w->attack);
    b.w->attack = nullptr;
}

void KillCamera(const Boss& b) {
    if (Alive(b.w->camera)) FreeTask(b.w->camera);
    b.w->camera = nullptr;
}

}  // namespace bogy
