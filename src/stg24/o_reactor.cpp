// Stage 24's reactor and the energy balls: see o_reactor.h.
#include "src/stg24/o_reactor.h"

#include <cmath>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/enemy_work.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stg24/stg24_data.h"

namespace stg24 {

Task* DoryokuroTask = nullptr;
Task* DoryokuroPartTask = nullptr;

}  // namespace stg24

namespace {

using stg24::DoryokuroPartTask;
using stg24::DoryokuroTask;
using Item = Stg24MachineData;

constexpr const char* kReactorSource = "o_reactor";

// The body node's and the core's places in the reactor's frame, the face frame
// and the core node's place in the core's frame.
constexpr VxVector kBodyNodeAt = {240.1376f, -40.0f, 0.0f};
constexpr VxVector kFaceFrame = {240.7805f, -40.0f, 0.0f};
constexpr VxVector kCoreAt = {195.25f, -41.5f, 0.0f};
constexpr VxVector kCoreNodeAt = {170.25f, -40.0f, 0.0f};
constexpr VxVector kLauncherAt[2] = {{32.2195f, 25.0f, 92.5f}, {32.2195f, 25.0f, -92.5f}};
constexpr float kSolidNearDistance = 500.0f;
constexpr uint16_t kDynamicSolidFlag = 0x100;
constexpr uint16_t kHitFlag = 0x4;

struct FaceBall {
    VxVector at;
    int32_t turn;
};
constexpr FaceBall kFaceBalls[stg24::kReactorBalls] = {
    {{-43.7805f, -20.0f, -87.5f}, 0},     {{-43.7805f, -70.0f, -87.5f}, 0},
    {{-43.7805f, -20.0f, 87.5f}, 0},      {{-43.7805f, -70.0f, 87.5f}, 0},
    {{-100.2805f, -45.0f, 0.0f}, 0},      {{-89.7805f, -70.0f, -33.5f}, -0x1999},
    {{-89.7805f, -70.0f, 33.5f}, 0x1999}, {{-59.0305f, -20.0f, -54.0f}, -0x349F},
    {{-59.0305f, -20.0f, 54.0f}, 0x349F},
};

constexpr CollisionShape kCoreBoxes[3] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 50.0f, 300.0f, 60.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 250.0f}, 30.0f, 300.0f, 200.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, -250.0f}, 30.0f, 300.0f, 200.0f, 0, 0, 0},
};
constexpr CollisionShape kBallSphere = {12, kShapeSphere, 0x77, 0, 0xA000, {0.0f, 0.0f, 0.0f}, 5.0f, 0, 0, 0, 0, 0};
constexpr CollisionShape kEnergySphere = {0, kShapeSphere, 0x77, 0x35, 1, {0.0f, 0.0f, 0.0f}, 2.0f, 0, 0, 0, 0, 0};
constexpr int32_t kObjectClass = 4, kTargetClass = 2;

constexpr TrailStyle kEnergyTrail = {10, 2.2f, 1.6f, 0x80E080FFu, 0x08FF9080u};
constexpr int32_t kEnergyTrailPoints = 12;

// Attribute flags of a solid by its model's radius + 15.
uint32_t SolidAttributes(const VxObject* node) {
    const LandCollisionModel* model = node != nullptr ? LandModelOf(node) : nullptr;
    const float r = (model != nullptr ? model->radius : 0.0f) + 15.0f;
    if (r > 200.0f) return 0x08000001u;
    if (r > 100.0f) return 0x28000001u;
    if (r > 30.0f) return 0x48000001u;
    return 0x68000001u;
}

// The frame of an object: translated to its position, turned by its heading.
void HeadingMatrix(VxMatrix* m, const ObjectWork* o) {
    vxIdentityMatrix(m);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
}

VxVector Apply(VxMatrix* m, const VxVector& v) {
    VxVector out;
    vxMatrixTransform(m, &out, &v, 0);
    return out;
}

VxVector Turn(VxMatrix* m, const VxVector& v) {
    VxVector out;
    vxMatrixTransform(m, &out, &v, 1);
    return out;
}

// A land template of the stage data (a node over a land collision model),
// checked whole, or null (said once).
const LandTemplate* SolidTemplate(Item item) {
    StageItemFinds<Stg24MachineData>& finds = Stg24MachineFinds();
    if (const void* over = finds.Overridden(item)) return static_cast<const LandTemplate*>(over);
    auto* templ = static_cast<const LandTemplate*>(finds.Record(item, sizeof(LandTemplate)));
    if (templ == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        finds.SayMissing(item, " is not a sound land node: that part of the reactor is not solid\n");
        return nullptr;
    }
    return templ;
}

VxObject* NodeOf(Task* task) { return task != nullptr ? reinterpret_cast<VxObject*>(task->velocityWork) : nullptr; }

// A node in the velocity-work slot: a lone copy of the template (zeroed
// without one) placed at `at`, turned by the heading; entered as dynamic land
// when it has a model. Null when it cannot be had.
VxObject* MakeSolidNode(Task* task, Item item, const VxVector& at, int32_t heading) {
    FreeTaskVelocityWork(task);
    auto* node = static_cast<VxObject*>(CallocTagged(1, sizeof(VxObject), kReactorSource, __LINE__));
    if (node == nullptr) return nullptr;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    const VxAngle3 angles = {0, heading, 0};
    if (const LandTemplate* templ = SolidTemplate(item)) {
        PlaceLoneNodeCopy(node, templ->object, at, angles);
    } else {
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
        node->pos[0] = at.x;
        node->pos[1] = at.y;
        node->pos[2] = at.z;
        node->ang[1] = heading;
    }
    if (node->model.get() != nullptr) AddDynamicCollision(SolidAttributes(node), task, node);
    return node;
}

void FreeSolidNode(Task* task) {
    VxObject* node = NodeOf(task);
    if (node == nullptr) return;
    if (node->model.get() != nullptr) RemoveDynamicCollision(task, node);
    FreeTagged(node, kReactorSource, __LINE__);
    task->velocityWork = nullptr;
}

// Flag 0x100 (solid) while a player is within 500 of the node (null: of the
// object's own position).
void SolidNearPlayer(ObjectWork* o, const VxObject* node, bool solid) {
    const VxVector at = node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : o->pos;
    if (solid && IsPlayerNearPoint(&at, kSolidNearDistance) != 0) o->flags = uint16_t(o->flags | kDynamicSolidFlag);
    else o->flags = uint16_t(o->flags & ~kDynamicSolidFlag);
}

int32_t RangeOut(Task* task) {
    return task->setEntry != nullptr ? CheckRangeOutDefault(task)
                                     : CheckRangeOut(task, stg24::kReactorViewerRange * stg24::kReactorViewerRange);
}

// ---- Drawing

void UseTexlist(Item item) {
    if (VxTexlist* list = Stg24MachineFinds().Texlist(item)) vxSetTexlist(list);
}

// A part's mesh at the current matrix moved by its node's position and
// `offset`, or a plain box of `half` in its place.
void DrawPart(Item item, const VxVector& offset, float half, int32_t du = 0) {
    VxObject* node = Stg24MachineFinds().MeshNode(item);
    if (vxPushMatrix() == 0) return;
    const VxVector at = node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : VxVector{};
    vxTranslate(vxCurrentMatrix(), at.x + offset.x, at.y + offset.y, at.z + offset.z);
    VxMeshModel* mesh = node != nullptr ? node->meshModel() : nullptr;
    if (mesh == nullptr) DrawSceneryPlainBox(half);
    else if (du != 0) epDrawModelUVOffset(mesh, int16_t(du), 0);
    else epDrawModel(mesh);
    vxPopMatrix();
}

// A model at the current matrix (no node offset), or a plain box.
void DrawModel(Item item, float half) {
    VxMeshModel* mesh = Stg24MachineFinds().Mesh(item);
    if (mesh != nullptr) epDrawModel(mesh);
    else DrawSceneryPlainBox(half);
}

bool PushHeading(const ObjectWork* o, int32_t heading) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (heading != 0) vxRotateY(m, heading);
    return true;
}

// The 8 break-apart pieces, when they and their models lie in the data.
const CrashPiece* PieceTable() {
    StageItemFinds<Stg24MachineData>& finds = Stg24MachineFinds();
    auto* table = static_cast<const CrashPiece*>(
        finds.Record(Item::ReactorPieces, uint32_t(sizeof(CrashPiece) * stg24::kReactorPieces)));
    if (table == nullptr || finds.Overridden(Item::ReactorPieces) != nullptr) return table;
    bool fits = true;
    for (int32_t i = 0; fits && i < stg24::kReactorPieces; ++i) {
        const void* model = table[i].model.get();
        const void* list = table[i].texlist.get();
        fits = (model == nullptr || InsideDataModule(model, sizeof(VxMeshModel))) &&
               (list == nullptr || InsideDataModule(list, sizeof(VxTexlist)));
    }
    if (!fits) {
        finds.SayMissing(Item::ReactorPieces, " has pieces outside the data: the reactor breaks without pieces\n");
        return nullptr;
    }
    return table;
}

Task* ReactorOf(Task* child) { return child != nullptr ? child->parent : nullptr; }

bool AllBallsDown(Task* reactor) {
    return reactor != nullptr && stg24::ReactorBallMask(reactor) == stg24::kReactorAllBallsDown;
}

Trail*& TrailOf(Task* ball) { return *reinterpret_cast<Trail**>(&ball->spare[0]); }

Task* MakeEnergyBall(const VxVector* position, const VxVector* velocity, const VxVector* centre, float leash,
                     bool reactors) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &stg24::DrrTamaExec, "DrrTamaExec");
    if (t == nullptr) return nullptr;
    t->display = &stg24::EnergyBallDisplay;
    t->destructor = &stg24::EnergyBallDestroy;
    ObjectWork* o = t->objectWork;
    EnemyWork* enemy = AllocEnemyWork(t);
    auto* work =
        static_cast<stg24::EnergyBallWork*>(CallocTagged(1, sizeof(stg24::EnergyBallWork), kReactorSource, __LINE__));
    if (work != nullptr) t->userWork = reinterpret_cast<TaskUserWork*>(work);
    Trail* trail = AllocTrail(&kEnergyTrail, kEnergyTrailPoints);
    TrailOf(t) = trail;
    if (o == nullptr || enemy == nullptr || work == nullptr || trail == nullptr) {
        FreeTask(t);
        return nullptr;
    }
    enemy->wallRadius = 5.0f;
    o->pos = *position;
    o->scale = *velocity;
    o->nextAction = reactors ? 1 : 0;
    work->launch = *centre;
    work->leash = leash;
    CollisionInit(t, &kEnergySphere, 1, kTargetClass);
    return t;
}

}  // namespace

uint32_t& stg24::ReactorBallMask(Task* reactor) { return TaskSpareWord32(reactor, 1); }

float stg24::ReactorShake(uint32_t counter) {
    const int32_t t = int32_t(counter & 0xFFFF);
    return 0.25f * vxSin(0x2800 * t) + 0.35f * vxSin(0x1A00 * t) + 0.25f * vxSin(0x1300 * t);
}

int32_t Stage24ReactorTimer() { return stg24::DoryokuroPartTask != nullptr ? 1 : 0; }

// ---- The reactor

void stg24::LoadObjectReactor(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || RangeOut(task) != 0) return;
    VxMatrix m;
    HeadingMatrix(&m, o);
    if (MakeSolidNode(task, Item::ReactorBodySolid, Apply(&m, kBodyNodeAt), o->ang.y) == nullptr) return;
    task->exec = &ReactorExec;
    task->display = &ReactorDisplay;
    task->destructor = &ReactorDestroy;
    o->action = 0;
    // The manager makes its reactor again every frame while a player is
    // within its reach but beyond the reactor's own range; it is said once it
    // stands.
    if (task->setEntry == nullptr) win::OutputDebugString("stg24: the reactor is made\n");
    if (DoryokuroTask == nullptr) DoryokuroTask = task;

    if (Task* core = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ReactorCoreExec, task)) {
        core->objectWork->pos = Apply(&m, kCoreAt);
        if (SetupReactorCore(core) == 0) FreeTask(core);
    }

    ReactorBallMask(task) = kReactorAllBallsDown;
    VxMatrix face = m;
    vxTranslate(&face, kFaceFrame.x, kFaceFrame.y, kFaceFrame.z);
    for (int32_t j = 0; j < kReactorBalls; ++j) {
        Task* ball = CreateChildTask(kTaskWorkObject, &ReactorBallExec, task);
        if (ball == nullptr) continue;
        if (AllocEnemyWork(ball) == nullptr) {
            FreeTask(ball);
            continue;
        }
        ObjectWork* b = ball->objectWork;
        b->pos = Apply(&face, kFaceBalls[j].at);
        b->ang.y = o->ang.y + kFaceBalls[j].turn;
        b->character = uint8_t(j);
        b->nextAction = 0;
        ball->display = &ReactorBallDisplay;
        ball->destructor = &EnemyCommonDestructor;
        CollisionInit(ball, &kBallSphere, 1, kTargetClass);
        ReactorBallMask(task) &= ~(1u << j);
    }

    for (int32_t i = 0; i < 2; ++i) {
        Task* launcher = CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ReactorLauncherExec, task);
        if (launcher == nullptr) continue;
        launcher->objectWork->pos = Apply(&face, kLauncherAt[i]);
        launcher->objectWork->character = uint8_t(i);
        launcher->display = &ReactorLauncherDisplay;
        launcher->destructor = &EmptyFunction;
    }
}

void stg24::ReactorExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || RangeOut(task) != 0) return;
    SolidNearPlayer(o, NodeOf(task), true);
}

void stg24::ReactorDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushHeading(o, o->ang.y)) return;
    UseTexlist(Item::ReactorTexlistA);
    DrawPart(Item::ReactorScroll, {}, 10.0f, int32_t(5 * StageFrameCounter));
    UseTexlist(Item::ReactorTexlistB);
    DrawPart(Item::ReactorBody, {}, 40.0f);
    float g = 0.0f, h = 0.0f;
    if (DoryokuroPartTask != nullptr) {
        g = ReactorShake(StageFrameCounter);
        h = ReactorShake(StageFrameCounter + 30);
    }
    DrawPart(Item::ReactorPistonA, {h, g, h}, 8.0f);
    DrawPart(Item::ReactorPistonB, {g, h, g}, 8.0f);
    DrawPart(Item::ReactorFixedA, {}, 8.0f);
    DrawPart(Item::ReactorFixedB, {}, 8.0f);
    vxPopMatrix();
}

void stg24::ReactorDestroy(Task* task) {
    if (task == nullptr) return;
    FreeSolidNode(task);
    if (DoryokuroTask == task) DoryokuroTask = nullptr;
}

// ---- The core

int32_t stg24::SetupReactorCore(Task* core) {
    ObjectWork* o = core != nullptr ? core->objectWork : nullptr;
    if (o == nullptr) return 0;
    VxMatrix m;
    HeadingMatrix(&m, o);
    if (MakeSolidNode(core, Item::ReactorCoreSolid, Apply(&m, kCoreNodeAt), o->ang.y) == nullptr) return 0;
    core->exec = &ReactorCoreExec;
    core->display = &ReactorCoreDisplay;
    core->destructor = &ReactorCoreDestroy;
    if (DoryokuroPartTask == nullptr) DoryokuroPartTask = core;
    CollisionInit(core, kCoreBoxes, 3, kObjectClass);
    return 1;
}

void stg24::ReactorCoreExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (AllBallsDown(ReactorOf(task)) && o->nextAction == 0) {
        o->nextAction = 1;
        BreakReactorCore(task);
        if (DoryokuroPartTask == task) DoryokuroPartTask = nullptr;
    }
    const bool broken = o->nextAction != 0;
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0) {
        uint32_t& flags = o->collision->shapes[0].flags;
        flags = broken ? (flags | kShapeDisabled) : (flags & ~kShapeDisabled);
    }
    SolidNearPlayer(o, nullptr, !broken);  // near the core itself
    CollisionRegister(task);
}

void stg24::ReactorCoreDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->nextAction != 0 || !PushHeading(o, o->ang.y)) return;
    UseTexlist(Item::ReactorTexlistB);
    DrawModel(Item::ReactorCore, 20.0f);
    vxPopMatrix();
}

void stg24::ReactorCoreDestroy(Task* task) {
    if (task == nullptr) return;
    FreeSolidNode(task);
    if (DoryokuroPartTask == task) DoryokuroPartTask = nullptr;
}

void stg24::BreakReactorCore(Task* core) {
    ObjectWork* o = core != nullptr ? core->objectWork : nullptr;
    if (o == nullptr) return;
    VxMatrix m;
    HeadingMatrix(&m, o);
    vxTranslate(&m, -195.25f, 41.5f, 0.0f);
    const CrashPiece* pieces = PieceTable();
    for (int32_t i = 0; i < kReactorPieces; ++i) {
        const VxVector at = pieces != nullptr ? pieces[i].offset : VxVector{195.25f, -41.5f, 0.0f};
        VxVector d = {at.x - 195.25f, at.y + 41.5f, at.z};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 1.0f) d = {d.x * 2.0f / len, d.y * 2.0f / len, d.z * 2.0f / len};
        d.x -= 1.0f;
        d.y += 1.0f;
        const VxVector velocity = Turn(&m, d);
        const VxVector where = Apply(&m, at);
        if (pieces != nullptr)
            Crash3DSpawnPieceAngled(&where, 0, o->ang.y, 0, -100000.0f, &velocity, nullptr, pieces[i].model.get(),
                                    pieces[i].texlist.get(), 0x8060u);
    }
    // 20 a piece; AddScore doubles it while player 0's status has its top bit.
    for (int32_t i = 0; i < kReactorPieces; ++i) AddScore(20);
    StartVibrationPulses(6, 4, 8, 70);
}

// ---- The face balls

void stg24::ReactorBallExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if ((o->flags & kHitFlag) != 0) {
        o->flags = uint16_t(o->flags & ~kHitFlag);
        if (++o->nextAction >= 2) {
            if (Task* reactor = ReactorOf(task)) ReactorBallMask(reactor) |= 1u << (o->character & 31);
            if (task->setEntry != nullptr)
                task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
        }
    } else if (o->nextAction == 1 && float(crt::rand()) / 32768.0f < 0.3f) {
        VxMatrix m;
        vxIdentityMatrix(&m);
        vxRotateY(&m, o->ang.y);
        const VxVector v = Turn(&m, {0.0f, 0.0f, 3.8f});
        SpawnSmokePuff(&o->pos, &v, 5.0f);
    }
    CollisionRegister(task);
}

void stg24::ReactorBallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushHeading(o, o->ang.y)) return;
    UseTexlist(StageFrameCounter % 70 <= 50 ? Item::ReactorBallTexlistA : Item::ReactorBallTexlistB);
    DrawModel(Item::ReactorBall, 4.0f);
    vxPopMatrix();
}

// ---- The launchers

void stg24::ReactorLauncherExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    Task* reactor = ReactorOf(task);
    if (o == nullptr || reactor == nullptr || reactor->objectWork == nullptr || AllBallsDown(reactor)) return;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const int32_t target = Atan2Angle(o->pos.x - p->pos.x, o->pos.z - p->pos.z);
        int32_t step = crt::FloatToInt(0.2f * float(int16_t(target - o->ang.y)));
        if (step > 32) step = 32;
        if (step < -32) step = -32;
        const int32_t base = reactor->objectWork->ang.y + 0x4000;
        int32_t rel = int16_t(o->ang.y + step - base);
        if (rel > 0x800) rel = 0x800;
        if (rel < -0x800) rel = -0x800;
        o->ang.y = (base + rel) & 0xFFFF;
    }
    const uint32_t f = StageFrameCounter;
    if (f % 130 < 30 && (f & 2) != 0 && float(crt::rand()) / 32768.0f < 0.08f) {
        const float r1 = float(crt::rand()) / 32768.0f;
        const float r2 = float(crt::rand()) / 32768.0f;
        const float r3 = float(crt::rand()) / 32768.0f;
        VxMatrix m;
        HeadingMatrix(&m, o);
        const VxVector velocity = Turn(&m, {0.1f * r1, 0.01f * r2 - 0.01f, 0.1f * r3 - 1.2f});
        const VxVector muzzle = Apply(&m, {0.0f, -5.0f, -35.0f});
        LaunchEnergyBall(&muzzle, &velocity);
    }
}

void stg24::ReactorLauncherDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !PushHeading(o, o->ang.y - 0x4000)) return;
    UseTexlist(Item::ReactorTexlistB);
    DrawModel(o->character == 0 ? Item::ReactorLauncherA : Item::ReactorLauncherB, 6.0f);
    vxPopMatrix();
}

// ---- The energy balls

Task* stg24::LaunchEnergyBall(const VxVector* position, const VxVector* velocity) {
    if (position == nullptr || velocity == nullptr) return nullptr;
    return MakeEnergyBall(position, velocity, position, kEnergyBallReactorLeash, true);
}

Task* stg24::LaunchEnergyBallLeashed(const VxVector* position, const VxVector* velocity, const VxVector* leashCentre,
                                     float leash) {
    if (position == nullptr || velocity == nullptr || leashCentre == nullptr) return nullptr;
    return MakeEnergyBall(position, velocity, leashCentre, leash, false);
}

stg24::EnergyBallWork* stg24::EnergyBallWorkOf(Task* ball) {
    return ball != nullptr ? reinterpret_cast<EnergyBallWork*>(ball->userWork) : nullptr;
}

void stg24::DrrTamaExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    EnergyBallWork* w = EnergyBallWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    w->growth = std::fmin(w->growth + 0.02f, 1.0f);
    o->ang.y = (o->ang.y + crt::FloatToInt(w->growth * 12.0f * kDegreesToAngle3PlacesF)) & 0xFFFF;

    if (const int32_t near = IsPlayerNearPoint(&o->pos, 500.0f)) {
        if (const ObjectWork* p = PlayerObjectWorks[near - 1]) {
            const VxVector d = {p->pos.x - o->pos.x, p->pos.y - o->pos.y + 5.0f, p->pos.z - o->pos.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (len > 15.0f) {
                const float k = 0.01f / len * w->growth;
                o->scale.x += d.x * k;
                o->scale.y += d.y * k;
                o->scale.z += d.z * k;
            }
        }
    }
    o->scale.y -= 0.0005f;
    o->scale.x *= 0.998f;
    o->scale.y *= 0.998f;
    o->scale.z *= 0.998f;
    o->pos.x += o->scale.x;
    o->pos.y += o->scale.y;
    o->pos.z += o->scale.z;

    const uint16_t age = o->spare;
    o->spare = uint16_t(age + 1);
    if (age > kEnergyBallLastAge || (o->nextAction == 1 && DoryokuroPartTask == nullptr)) {
        const VxVector v = {o->scale.x * 0.3f, o->scale.y * 0.3f, o->scale.z * 0.3f};
        SpawnSnowPowder(&o->pos, &v, 3.0f);
        FreeTask(task);
        return;
    }
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kEnergyBallEffect, 1, 0, 5);
    const bool touched = o->collision != nullptr && (o->collision->flags & kCollisionTouched) != 0;
    if (touched || (o->flags & kHitFlag) != 0) {
        const VxVector v = {o->scale.x * 0.05f, o->scale.y * 0.05f, o->scale.z * 0.05f};
        SpawnExplosionParticle(&o->pos, &v, 3.0f);
        FreeTask(task);
        return;
    }
    CollisionRegister(task);
    if (o->spare < kEnergyBallLeashAge) {
        const ObjectWork* p = PlayerObjectWorks[0];
        bool away = p == nullptr;
        if (p != nullptr) {
            const float dx = p->pos.x - w->launch.x, dy = p->pos.y - w->launch.y, dz = p->pos.z - w->launch.z;
            away = std::sqrt(dx * dx + dy * dy + dz * dz) > w->leash;
        }
        if (away) o->spare = kEnergyBallLeashAge;
    }
}

void stg24::EnergyBallDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const EnergyBallWork* w = EnergyBallWorkOf(task);
    if (o == nullptr || w == nullptr || !PushHeading(o, o->ang.y)) return;
    const VxVector origin = {0.0f, 0.0f, 0.0f};
    if (Trail* trail = TrailOf(task)) DrawTrail(&kEnergyTrail, trail, &origin);
    const uint16_t age = o->spare;
    UseTexlist(age % 50 > 30 ? Item::EnergyBallTexlistA : Item::EnergyBallTexlistB);
    if (!(age > 1080 && (age & 2) != 0)) {
        DrawModel(Item::EnergyBallCore, 2.0f);
        vxScale(vxCurrentMatrix(), w->growth + 0.1f, w->growth + 0.1f, w->growth + 0.1f);
        StageItemFinds<Stg24MachineData>& finds = Stg24MachineFinds();
        for (Item shell :
             {Item::EnergyBallShell0, Item::EnergyBallShell1, Item::EnergyBallShell2, Item::EnergyBallShell3})
            if (VxMeshModel* mesh = finds.Mesh(shell)) epDrawModel(mesh);
    }
    vxPopMatrix();
}

void stg24::EnergyBallDestroy(Task* task) {
    if (task == nullptr) return;
    if (Trail* trail = TrailOf(task)) FreeTrail(&kEnergyTrail, trail);
    TrailOf(task) = nullptr;
    EnemyDestructor(task);  // held object, group count, the record and its slot
    StopOwnerSoundEffects(SoundOwnerKey(task));
    if (task->userWork != nullptr) {
        FreeTagged(task->userWork, kReactorSource, __LINE__);
        task->userWork = nullptr;
    }
}
