// The timed doors of the chambers: see chamber_timed_door.h.
#include "src/stagecommon/chamber_timed_door.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_draws.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/object/plain_square.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/chamber_sandglass.h"

namespace chamber {
namespace {

constexpr int32_t kDoorCollisionClass = 4;
constexpr uint32_t kDoorDrawBits = 0x2400u;
constexpr uint32_t kDoorGhostDrawBit = 0x800u, kDoorGhostBlend = 0x8800u;
constexpr uint16_t kDoorSolidCounts = 0x0100;
constexpr uint32_t kDoorNodeLowBits = 0x7u;
constexpr float kDoorSettle = 0.2f, kDoorSettleFade = 0.9f;
constexpr float kDoorHoldPerRunFrame = 0.0667f;
constexpr int32_t kDoorRumbleLeast = 15;
constexpr float kDoorShakeStrength = 8.0f;
constexpr int32_t kDoorShakeFrames = 2;
constexpr int32_t kHalfTurn = 0x8000, kQuarterTurn = 0x4000;
constexpr float kDoorShapeDepth = 5.0f;
constexpr float kGhostWindowMargin = 5.0f, kGhostFloor = -10.0f;

// Stage 28's collision child (rising kinds only): the cylinder and a box.
constexpr CollisionShape kStage28DoorShapes[2] = {
    {0, kShapeTiltedCylinder, 0xFF, 0x0C, 0x2000, {0.0f, 5.0f, 5.0f}, 5.0f, 30.0f, 0.0f, 0, 0, kQuarterTurn},
    {0, kShapeBox, 0xFF, 0x0C, 0x2000, {0.0f, 25.0f, 5.0f}, 25.0f, 20.0f, 5.0f, 0, 0, kQuarterTurn}};

// ---- Stage 28's sandglasses and stage data

Task* FindStage28Sandglass(int32_t key) { return FindSandglassForKey(key, Stage28Sandglasses); }

const TimedDoorModelRow* Stage28DoorModels(int32_t kind, int32_t variant) {
    return DoorModelRowFrom(ChamberObjFinds28(), kDoorMostKinds, kind, variant,
                            "20 rows of door, frame and see-through models in the data");
}
const VxObject* Stage28DoorSolid(int32_t kind) {
    return DoorSolidFrom(ChamberObjFinds28(), kDoorMostKinds, kind, "five solid templates lying in the data");
}

// ---- The door's record

DoorAnchorWork* AnchorOf(Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<DoorAnchorWork*>(task->velocityWork)
                                                            : nullptr;
}

int32_t DoorKey(const ObjectWork* o) { return o->ang.z & 0xFF; }

// The sandglass the door follows now: its run time, count and whether it
// runs; false without one.
struct GlassState {
    float runTime = 0.0f;
    int32_t count = 0;
    bool running = false;
};
bool ReadGlass(Task* door, GlassState* g) {
    const TimedDoorStage& stage = DoorStageOf(door);
    if (stage.findSandglass == nullptr) return false;
    Task* glass = stage.findSandglass(DoorKey(door->objectWork));
    if (glass == nullptr || glass->objectWork == nullptr) return false;
    const SandglassWork* w = GetSandglassWork(static_cast<const Task*>(glass));
    g->runTime = SandglassRunTime(glass);
    g->count = w != nullptr ? w->count : 0;
    g->running = glass->objectWork->action == kSandglassRun;
    return true;
}

void Request(ObjectWork* o, uint8_t state) { o->nextAction = state; }

// Shut on the spot: the offset 0, the door's sound, the closed state asked.
void ShutNow(Task* door) {
    SetDoorOffset(door, 0.0f);
    PlayDoorSound(door);
    Request(door->objectWork, kDoorClosed);
}

bool OnePlayer() { return TwoPlayerMode == 0; }

// Forward along the door's facing.
VxVector Forward(int32_t angleY) { return {vxSin(angleY), 0.0f, vxCos(angleY)}; }

float RandomIn(float low, float high) { return low + float(crt::rand()) / 32768.0f * (high - low); }

void DustRect(const VxVector& centre, float halfWidth, float halfDepth, VxAngle3 angles, float size) {
    SpawnDustRectOutline(&centre, halfWidth, halfDepth, &angles, size, RandomIn(0.5f, 1.0f), 0.1f);
}

// The door drawn without its model: the plain square stretched over the
// door (upright for rising doors, flat for hatches).
void DrawPlainDoor(bool rises, float s, uint32_t tint) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    if (rises) vxTranslate(m, 0.0f, kDoorHeight * 0.5f * s, 0.0f);
    else vxRotateX(m, -kQuarterTurn);
    vxScale(m, 2.5f * s, 2.5f * s, s);
    DrawChunkModelTinted(tint, ChamberPlainShape());
    vxPopMatrix();
}

VxChunkModel* ChunkOf(const Ref32<VxObject>& node) {
    const VxObject* n = node.get();
    return n != nullptr ? n->chunkModel() : nullptr;
}

bool Crosses(const VxVector& a, const VxVector& b, float da, float db, VxVector* at) {
    // The two ends on the same side, or at the same distance: no crossing.
    if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f) || da == db) return false;
    const float t = da / (da - db);
    *at = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    return true;
}

// A world point in the door's frame: at its base, turned by -angle Y.
VxVector ToDoorFrame(const ObjectWork* o, const VxVector& base, const VxVector& p) {
    VxVector local = {0.0f, p.y - base.y, 0.0f};
    RotateOffsetY(int16_t(-o->ang.y), p.x - base.x, p.z - base.z, &local.x, &local.z);
    return local;
}

// The current screen's player and camera; false without them.
bool ScreenViewers(VxVector* player, VxVector* camera) {
    const int32_t view = CurrentViewportIndex == 1 ? 1 : 0;
    const ObjectWork* p = PlayerObjectWorks[view];
    const CameraState* c = CameraStates[view];
    if (p == nullptr || c == nullptr) return false;
    *player = p->pos;
    *camera = c->eye;
    return true;
}

bool SeeThroughNow(Task* task) {
    const TimedDoorStage& stage = DoorStageOf(task);
    const int32_t kind = DoorKind(task->objectWork, stage.kinds);
    return stage.hatchTest[kind] != 0 ? IsHatchBetweenPlayerAndCamera(task) != 0
                                      : IsDoorBetweenPlayerAndCamera(task) != 0;
}

using DoorStep = void (*)(Task*);
constexpr DoorStep kDoorSteps[4] = {&DoorStateClosed, &DoorStateOpening, &DoorStateOpen, &DoorStateClosing};

}  // namespace

// ---- Stage data

VxChunkModel* ChamberPlainShape() {
    static PlainSquareModel shape(10.0f);
    return &shape.model;
}

const TimedDoorModelRow* DoorModelRowFrom(StageDataFinds& finds, int32_t kinds, int32_t kind, int32_t variant,
                                          const char* missing) {
    if (kinds <= 0 || kind < 0 || kind >= kinds || variant < 0 || variant >= kDoorVariants) return nullptr;
    ChamberFinds f(finds);
    const ChamberObjData item = ChamberObjData::DoorModels;
    const uint32_t rows = uint32_t(kinds * kDoorVariants);
    auto* table = static_cast<const TimedDoorModelRow*>(f.Record(item, sizeof(TimedDoorModelRow) * rows));
    if (table == nullptr) return nullptr;
    const TimedDoorModelRow& row = table[kind * kDoorVariants + variant];
    if (f.Overridden(item) != nullptr) return &row;
    // The row's models and lists must lie whole in the data module.
    const VxObject* nodes[3] = {row.door.get(), row.frame.get(), row.ghost.get()};
    const uint32_t modelBytes[3] = {sizeof(VxChunkModel), sizeof(VxMeshModel), sizeof(VxChunkModel)};
    for (int i = 0; i < 3; ++i) {
        const VxObject* n = nodes[i];
        if (n != nullptr && (!InsideDataModule(n, sizeof(VxObject)) ||
                             (n->model.get() != nullptr && !InsideDataModule(n->model.get(), modelBytes[i])))) {
            f.SayMissing(item, missing);
            return nullptr;
        }
    }
    const VxTexlist* lists[2] = {row.doorTexlist.get(), row.frameTexlist.get()};
    for (const VxTexlist* l : lists)
        if (l != nullptr && !InsideDataModule(l, sizeof(VxTexlist))) {
            f.SayMissing(item, missing);
            return nullptr;
        }
    return &row;
}

const VxObject* DoorSolidFrom(StageDataFinds& finds, int32_t kinds, int32_t kind, const char* missing) {
    if (kinds <= 0 || kind < 0 || kind >= kinds) return nullptr;
    ChamberFinds f(finds);
    const ChamberObjData item = ChamberObjData::DoorSolids;
    auto* table =
        static_cast<const Ref32<VxObject>*>(f.Record(item, uint32_t(sizeof(Ref32<VxObject>)) * uint32_t(kinds)));
    if (table == nullptr) return nullptr;
    const VxObject* n = table[kind].get();
    if (n == nullptr) return nullptr;
    if (f.Overridden(item) == nullptr &&
        (!InsideDataModule(n, sizeof(VxObject)) ||
         (n->model.get() != nullptr && !InsideDataModule(n->model.get(), sizeof(LandCollisionModel))))) {
        f.SayMissing(item, missing);
        return nullptr;
    }
    return n;
}

// ---- Stage records

const TimedDoorStage& Stage28DoorStage() {
    static const TimedDoorStage stage = {
        kDoorMostKinds,
        12,
        1365,
        12.0f,
        true,
        true,
        {1, 0, 0, 1, 0},
        {1, 0, 1, 0, 1},
        {0, 0, 1, 0, 0},
        {0, 1, 1, 0, 1},
        {0, 1, 2, 3, 2},
        {kStage28DoorShapes, nullptr, nullptr, kStage28DoorShapes, nullptr},
        {2, 0, 0, 2, 0},
        &FindStage28Sandglass,
        &Stage28DoorModels,
        &Stage28DoorSolid,
    };
    return stage;
}

const TimedDoorStage& DoorStageOf(const Task* door) {
    const auto* stage = door != nullptr ? reinterpret_cast<const TimedDoorStage*>(door->spare[1]) : nullptr;
    return stage != nullptr ? *stage : Stage28DoorStage();
}

// ---- Placement

float DoorSize(const ObjectWork* o) { return (o->ang.z & kDoorSmallBit) != 0 ? kDoorSmallSize : 1.0f; }
int32_t DoorKind(const ObjectWork* o, int32_t kinds) {
    const uint32_t k = kinds > 0 ? uint32_t(kinds) : 1u;
    const int64_t x = o->ang.x;
    return int32_t(uint64_t(x < 0 ? -x : x) % k);
}
int32_t DoorVariant(const ObjectWork* o) {
    return int32_t(uint32_t(crt::FloatToInt(std::fabs(o->scale.z))) % uint32_t(kDoorVariants));
}
float DoorOffset(const Task* door) { return door != nullptr ? FloatOfWord(door->spare[0]) : 0.0f; }
void SetDoorOffset(Task* door, float offset) {
    if (door != nullptr) door->spare[0] = WordOfFloat(offset);
}

// ---- Loader, exec and states

void LoadObjectDoor(Task* task, const TimedDoorStage& stage) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    DoorAnchorWork* a = AnchorOf(task);
    if (o == nullptr || a == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const float s = DoorSize(o);
    const int32_t kind = DoorKind(o, stage.kinds);
    // The collision child first: without it the door waits for the next frame.
    Task* child = nullptr;
    if (stage.shapes[kind] != nullptr) {
        child = CreateChildTask(kTaskWorkObject, &DoorChildExec, task);
        if (child == nullptr) return;
    }
    task->spare[1] = reinterpret_cast<uintptr_t>(&stage);
    task->exec = &ObjectDoorExec;
    task->display = &ObjectDoorDisplay;
    task->display3 = &ObjectDoorGhostDisplay;
    task->destructor = &FreeTaskLandObject;
    o->scale.x = s;
    a->base = o->pos;
    if (stage.rises[kind] != 0) {
        a->anchor = {o->pos.x, o->pos.y + kDoorHeight * s, o->pos.z};
    } else {
        const VxVector f = Forward(o->ang.y);
        a->anchor = {o->pos.x + kDoorHalfWidth * s * f.x, o->pos.y, o->pos.z + kDoorHalfWidth * s * f.z};
    }
    // The solid: the kind's template at the door, turned and scaled; a door
    // without a node (or template, or room in the list) does without it.
    if (const VxObject* templ = stage.solidTemplate != nullptr ? stage.solidTemplate(kind) : nullptr) {
        if (LandObjectNode* n = AllocLandObject()) {
            PlaceSolidNode(&n->node, templ, o);
            n->node.flags &= ~kDoorNodeLowBits;
            n->node.ang[0] = 0;
            n->node.ang[1] = o->ang.y;
            n->node.ang[2] = 0;
            n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = s;
            n->node.pos[0] = o->pos.x;
            n->node.pos[1] = o->pos.y;
            n->node.pos[2] = o->pos.z;
            n->user = 0;
            if (AddDynamicCollision(kDoorSolidAttributes, task, &n->node) != 0) {
                FreeLandObject(n);
                StageDataSayOnce(
                    "chamber doors: the dynamic collision list is full; a door stands without its solid\n");
            } else {
                task->userWork = reinterpret_cast<TaskUserWork*>(n);
            }
        } else {
            StageDataSayOnce("chamber doors: no free land node; a door stands without its solid\n");
        }
    }
    if (child != nullptr) {
        const int32_t count = std::clamp(stage.shapeCounts[kind], 1, 4);
        CollisionShape shapes[4];
        for (int32_t i = 0; i < count; ++i) {
            shapes[i] = stage.shapes[kind][i];
            // Sizes a and b and the centre's y and z follow the door's size.
            shapes[i].a *= s;
            shapes[i].b *= s;
            shapes[i].centre.y *= s;
            shapes[i].centre.z *= s;
        }
        CollisionInit(child, shapes, count, kDoorCollisionClass);
        if (ObjectWork* co = child->objectWork) {
            co->pos = o->pos;
            co->ang = {0, o->ang.y, 0};
        }
    }
    SetDoorOffset(task, 0.0f);
    o->action = kDoorClosed;
    o->nextAction = kDoorNoRequest;
}

void ObjectDoorExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DoorAnchorWork* a = AnchorOf(task);
    if (o == nullptr || a == nullptr || CheckRangeOutDefault(task) != 0) return;
    const TimedDoorStage& stage = DoorStageOf(task);
    if (o->nextAction != kDoorNoRequest) {
        o->action = o->nextAction;
        o->nextAction = kDoorNoRequest;
    }
    if (o->action < 4) kDoorSteps[o->action](task);
    const float offset = DoorOffset(task);
    const int32_t kind = DoorKind(o, stage.kinds);
    const VxVector was = o->pos;
    if (stage.rises[kind] != 0) {
        o->pos.y = a->base.y + offset;
    } else {
        o->pos.x = a->base.x + offset * vxSin(o->ang.y);
        o->pos.z = a->base.z + offset * vxCos(o->ang.y);
    }
    LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    const VxVector change = {o->pos.x - was.x, o->pos.y - was.y, o->pos.z - was.z};
    for (int p = 0; p < 2; ++p)
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = change;
        }
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    if (IsPlayerNearPoint(&at, kDoorNearBase * o->scale.x + kDoorNearExtra) != 0)
        o->flags = uint16_t(o->flags | kDoorSolidCounts);
    else o->flags = uint16_t(o->flags & ~kDoorSolidCounts);
}

ObjectWork* FollowParentDoor(Task* child) {
    ObjectWork* o = child != nullptr ? child->objectWork : nullptr;
    const Task* door = child != nullptr ? child->parent : nullptr;
    if (o == nullptr || door == nullptr || door->objectWork == nullptr) return nullptr;
    o->pos = door->objectWork->pos;
    o->ang = {0, door->objectWork->ang.y, 0};
    return o;
}

void DoorChildExec(Task* task) {
    if (FollowParentDoor(task) != nullptr) CollisionRegister(task);
}

void DoorStateClosed(Task* task) {
    GlassState g;
    if (!ReadGlass(task, &g)) return;
    if (g.running) Request(task->objectWork, kDoorOpening);
}

void DoorStateOpening(Task* task) {
    GlassState g;
    if (!ReadGlass(task, &g)) return;
    ObjectWork* o = task->objectWork;
    const TimedDoorStage& stage = DoorStageOf(task);
    const float s = o->scale.x;
    SetDoorOffset(task, (1.0f - vxCos(g.count * stage.openTurnPerFrame)) * kDoorTravel * s);
    if (g.count >= stage.openFrames) {
        if (OnePlayer() || stage.shakeInTwoPlayer) ShakeCameraByDistance(task);
        SetDoorOffset(task, kDoorTravel * s);
        o->scale.y = kDoorSettle;
        PlayDoorSound(task);
        Request(o, kDoorOpen);
    }
    if (!g.running) ShutNow(task);
}

void DoorStateOpen(Task* task) {
    GlassState g;
    if (!ReadGlass(task, &g)) return;
    ObjectWork* o = task->objectWork;
    const TimedDoorStage& stage = DoorStageOf(task);
    const float s = o->scale.x;
    SetDoorOffset(task, vxCos((g.count - stage.openFrames) * kHalfTurn) * o->scale.y + kDoorTravel * s);
    o->scale.y *= kDoorSettleFade;
    if (float(g.count) >= g.runTime * kDoorHoldPerRunFrame + stage.holdFrames) {
        SetDoorOffset(task, kDoorTravel * s);
        Request(o, kDoorClosing);
    }
    if (!g.running) ShutNow(task);
}

void DoorStateClosing(Task* task) {
    GlassState g;
    if (!ReadGlass(task, &g)) return;
    ObjectWork* o = task->objectWork;
    const TimedDoorStage& stage = DoorStageOf(task);
    const float s = o->scale.x;
    const float b = g.runTime * kDoorHoldPerRunFrame + stage.holdFrames;
    const int32_t closingTime = crt::FloatToInt(g.runTime - b);
    const float c = float(closingTime) / float(kDoorClosingSteps);
    const int32_t e = crt::FloatToInt(float(g.count) - b);
    const int32_t d = crt::FloatToInt(c);
    PlayDoorRumble(SoundOwnerKey(task) + 1, task, std::max(d, kDoorRumbleLeast));
    float closed = kDoorTravel * s;
    if (c > 0.0f) {
        // Whole steps done, and the eased part of the one under way.
        const float q = float(e) / c;
        const int32_t m = crt::FloatToInt(q);
        const float t = float(e) - c * std::floor(q);
        closed = kDoorStepDepth * s * float(m) +
                 (1.0f - vxCos(crt::FloatToInt(t / c * float(kQuarterTurn)))) * kDoorStepDepth * s;
    }
    // A closing time under one frame leaves no steps: the door shuts at once.
    SetDoorOffset(task, std::max(kDoorTravel * s - closed, 0.0f));
    const int32_t period = d >= kDoorRumbleLeast ? d : std::max(crt::FloatToInt(2.0f * c), kDoorRumbleLeast);
    if (period > 0 && e % period == 0) SpawnDoorDust(task, closed);
    if (g.running) return;
    if (DoorKind(o, stage.kinds) == 3) {
        const DoorAnchorWork* a = AnchorOf(task);
        const VxVector f = Forward(o->ang.y);
        const VxVector centre = {a->base.x + kDoorShapeDepth * s * f.x, a->base.y + 2.0f,
                                 a->base.z + kDoorShapeDepth * s * f.z};
        const VxAngle3 turn = {0, o->ang.y, 0};
        SpawnDustRectOutline(&centre, kDoorHalfWidth * s + 2.0f, kDoorShapeDepth * s + 2.0f, &turn, 4.0f,
                             RandomIn(1.0f, 2.0f), 0.1f);
        if (OnePlayer() || stage.shakeInTwoPlayer) ShakeCameraByDistance(task);
    }
    ShutNow(task);
}

// ---- Translucency tests

bool DoorSegmentCrosses(const ObjectWork* o, const VxVector& base, const VxVector& player, const VxVector& camera) {
    const float s = DoorSize(o);
    const VxVector a = ToDoorFrame(o, base, player), b = ToDoorFrame(o, base, camera);
    VxVector at;
    if (!Crosses(a, b, a.z, b.z, &at)) return false;
    const float half = kDoorHalfWidth * s + kGhostWindowMargin;
    return at.x > -half && at.x < half && at.y > kGhostFloor && at.y < kDoorHeight * s;
}

bool HatchSegmentCrosses(const ObjectWork* o, const VxVector& base, const VxVector& player, const VxVector& camera) {
    const float s = DoorSize(o);
    const VxVector a = ToDoorFrame(o, base, player), b = ToDoorFrame(o, base, camera);
    VxVector at;
    if (!Crosses(a, b, a.y, b.y, &at)) return false;
    const float half = kDoorHalfWidth * s + kGhostWindowMargin;
    return std::fabs(at.x) < half && std::fabs(at.z) < half;
}

int32_t IsDoorBetweenPlayerAndCamera(Task* task) {
    const DoorAnchorWork* a = AnchorOf(task);
    VxVector player, camera;
    if (a == nullptr || task->objectWork == nullptr || !ScreenViewers(&player, &camera)) return 0;
    return DoorSegmentCrosses(task->objectWork, a->base, player, camera) ? 1 : 0;
}

int32_t IsHatchBetweenPlayerAndCamera(Task* task) {
    const DoorAnchorWork* a = AnchorOf(task);
    VxVector player, camera;
    if (a == nullptr || task->objectWork == nullptr || !ScreenViewers(&player, &camera)) return 0;
    return HatchSegmentCrosses(task->objectWork, a->base, player, camera) ? 1 : 0;
}

// ---- Sounds, shake and dust

int32_t DoorLoudness(const Task* door, float radius, int32_t* volume) {
    if (door == nullptr || door->objectWork == nullptr || radius <= 0.0f) return 0;
    const VxVector& at = door->objectWork->pos;
    const int players = TwoPlayerMode != 0 ? 2 : 1;
    int32_t found = 0, loudest = 0;
    for (int p = 0; p < players; ++p) {
        const ObjectWork* po = PlayerObjectWorks[p];
        if (po == nullptr) continue;
        const float d = VecDistance(po->pos, at);
        if (d > radius) continue;
        const int32_t v = crt::FloatToInt((radius - d) * (150.0f / radius) - 90.0f);
        if (found == 0 || v > loudest) loudest = v;
        found = 1;
    }
    if (found != 0 && volume != nullptr) *volume = loudest;
    return found;
}

void PlayDoorSound(Task* door) {
    if (door == nullptr || door->objectWork == nullptr) return;
    if (DoorStageOf(door).soundAtPosition) {
        PlaySoundEffectAt(&door->objectWork->pos, kDoorEffect, 0, 0, 0);
        return;
    }
    int32_t volume = 0;
    if (DoorLoudness(door, kDoorSoundRadius, &volume) == 0) return;
    const uint32_t owner = SoundOwnerKey(door);
    PlaySoundEffect(kDoorEffect, owner, 0, 0);
    // Every effect the door owns takes the loudness.
    SetSoundEffectVolume(volume, -1, owner);
}

void PlayDoorRumble(uint32_t owner, Task* door, int32_t frames) {
    if (door == nullptr || door->objectWork == nullptr) return;
    if (DoorStageOf(door).soundAtPosition) {
        PlaySoundEffectTimedAt(owner, &door->objectWork->pos, kDoorRumbleEffect, 1, 0, frames);
        return;
    }
    int32_t volume = 0;
    if (DoorLoudness(door, kDoorSoundRadius, &volume) == 0) return;
    PlaySoundEffectTimed(kDoorRumbleEffect, owner, 1, 0, frames);
    SetSoundEffectVolume(volume, kDoorRumbleEffect, owner);
}

void ShakeCameraByDistance(Task* door) {
    if (door == nullptr || door->objectWork == nullptr) return;
    const VxVector& at = door->objectWork->pos;
    int camera = -1;
    float d = 0.0f;
    if (const ObjectWork* p0 = PlayerObjectWorks[0]) {
        camera = 0;
        d = VecDistance(p0->pos, at);
    }
    if (TwoPlayerMode != 0)
        if (const ObjectWork* p1 = PlayerObjectWorks[1]) {
            const float d1 = VecDistance(p1->pos, at);
            if (camera < 0 || d1 < d) {
                camera = 1;
                d = d1;
            }
        }
    if (camera < 0) return;
    const float strength = d > 1.0f ? kDoorShakeStrength / d : kDoorShakeStrength;
    CameraBlock& c = CameraBlocks[camera];
    if (c.shakeState == 1 && c.shakeTimer > 0 && strength < c.shakeAmplitude) return;
    c.shakeState = 1;
    c.shakeTimer = kDoorShakeFrames;
    c.shakeAmplitude = strength;
}

void SpawnDoorDust(Task* door, float closed) {
    const ObjectWork* o = door != nullptr ? door->objectWork : nullptr;
    const DoorAnchorWork* a = AnchorOf(door);
    if (o == nullptr || a == nullptr) return;
    const TimedDoorStage& stage = DoorStageOf(door);
    const float s = o->scale.x;
    const int32_t y = o->ang.y;
    const VxVector f = Forward(y);
    const float wide = kDoorHalfWidth * s + 2.0f, deep = kDoorShapeDepth * s + 2.0f;
    switch (stage.dustKind[DoorKind(o, stage.kinds)]) {
        case 0:
            DustRect(
                {a->anchor.x + kDoorShapeDepth * s * f.x, a->anchor.y - 4.0f, a->anchor.z + kDoorShapeDepth * s * f.z},
                wide, deep, {0, y, 0}, 4.0f);
            break;
        case 1: DustRect({o->pos.x, o->pos.y + 2.0f, o->pos.z}, wide, wide, {0, y, 0}, 3.0f); break;
        case 2:
            DustRect({a->anchor.x - 4.0f * f.x, a->anchor.y + kDoorShapeDepth * s, a->anchor.z - 4.0f * f.z}, wide,
                     deep, {kQuarterTurn, y, 0}, 4.0f);
            break;
        default: {
            DustRect({o->pos.x + kDoorShapeDepth * s * f.x, o->pos.y + closed, o->pos.z + kDoorShapeDepth * s * f.z},
                     wide, deep, {0, y, 0}, 4.0f);
            const float side = 2.0f - kDoorHalfWidth * s;
            float x = 0.0f, z = 0.0f;
            RotateOffsetY(int16_t(y + kQuarterTurn), -kDoorShapeDepth * s, side, &x, &z);
            DustRect({o->pos.x + x, o->pos.y + closed * 0.5f, o->pos.z + z}, deep, closed * 0.5f,
                     {kQuarterTurn, y + kQuarterTurn, 0}, 4.0f);
            RotateOffsetY(int16_t(y - kQuarterTurn), kDoorShapeDepth * s, side, &x, &z);
            DustRect({o->pos.x + x, o->pos.y + closed * 0.5f, o->pos.z + z}, deep, closed * 0.5f,
                     {kQuarterTurn, y - kQuarterTurn, 0}, 4.0f);
            break;
        }
    }
}

// ---- Drawing

void ObjectDoorDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DoorAnchorWork* a = AnchorOf(task);
    if (o == nullptr || a == nullptr) return;
    const TimedDoorStage& stage = DoorStageOf(task);
    const int32_t kind = DoorKind(o, stage.kinds);
    const float s = o->scale.x;
    const TimedDoorModelRow* row = stage.models != nullptr ? stage.models(kind, DoorVariant(o)) : nullptr;
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kDoorDrawBits;
    if (stage.frameDrawn[kind] != 0 && row != nullptr && row->frame.get() != nullptr && vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, a->anchor.x, a->anchor.y, a->anchor.z);
        vxRotateY(m, o->ang.y + (stage.frameTurned[kind] != 0 ? kHalfTurn : 0));
        if (VxTexlist* list = row->frameTexlist.get()) vxSetTexlist(list);
        DrawMeshModelUniformScaled(row->frame.get()->meshModel(), s);
        vxPopMatrix();
    }
    if (!SeeThroughNow(task) && vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(m, o->ang.y);
        if (VxChunkModel* door = row != nullptr ? ChunkOf(row->door) : nullptr) {
            if (VxTexlist* list = row->doorTexlist.get()) vxSetTexlist(list);
            DrawChunkModelUniformScaled(door, s);
        } else {
            DrawPlainDoor(stage.rises[kind] != 0, s, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    VxDrawFlags = savedFlags;
}

void ObjectDoorGhostDisplay(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || AnchorOf(task) == nullptr || !SeeThroughNow(task)) return;
    const TimedDoorStage& stage = DoorStageOf(task);
    const int32_t kind = DoorKind(o, stage.kinds);
    const float s = o->scale.x;
    const TimedDoorModelRow* row = stage.models != nullptr ? stage.models(kind, DoorVariant(o)) : nullptr;
    if (vxPushMatrix() == 0) return;
    float savedColour[4];
    for (int i = 0; i < 4; ++i) savedColour[i] = VxColorOverride[i];
    const uint32_t savedFlags = VxDrawFlags, savedOr = VxStripFlagOrMask;
    VxDrawFlags |= kDoorGhostDrawBit;
    VxStripFlagOrMask = kDoorGhostBlend;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    if (VxChunkModel* ghost = row != nullptr ? ChunkOf(row->ghost) : nullptr) {
        if (VxTexlist* list = row->doorTexlist.get()) vxSetTexlist(list);
        DrawChunkModelScaledGhost(ghost, s);
    } else {
        DrawPlainDoor(stage.rises[kind] != 0, s, kDoorGhostTint);
    }
    vxPopMatrix();
    VxDrawFlags = savedFlags;
    VxStripFlagOrMask = savedOr;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = savedColour[i];
}

}  // namespace chamber

// ---- The row's load function

void ObjectTimedDoor28(Task* task) { chamber::LoadObjectDoor(task, chamber::Stage28DoorStage()); }
