// The dock fixtures of stages 10 and 12: see dock_signals.h.
#include "port/vx_angle.h"
#include "src/stagecommon/dock_signals.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/object/slot_value.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_services.h"

const void* DockSignalDataOverride[kDockSignalDataCount] = {};

namespace {

constexpr const char* kDockSignalItemNames[kDockSignalDataCount] = {
    "StopperLand",      "StopperBody",       "StopperLamp",      "StopperTexlist", "SignalPost",     "SignalLamp",
    "SignalTexlist",    "RadarBase",         "RadarHead",        "RadarTexlist",   "SmallRadarBase", "SmallRadarHead",
    "SmallRadarBroken", "SmallRadarTexlist", "SmallRadarPieces", "TowerPole",      "TowerHead",      "TowerTexlist",
};
// Texture lists and piece tables larger than these are not taken.
constexpr uint32_t kDockTexlistMost = 256;
constexpr uint32_t kDockPiecesMost = 16;
// The plain stand-ins' half sizes.
constexpr float kDockPlainHalf = 6.0f;

// Stage 10's signal: a capsule at (0, 22, 0), 10 by 22.
const CollisionShape kDockSignalShape = {0,     kShapeCapsule, 0x77, 0, 0, {0.0f, 22.0f, 0.0f},
                                         10.0f, 22.0f,         0.0f, 0, 0, 0};
// Stage 12's signal: a cylinder at (0, 22, 0), radius 10, height 22.
const CollisionShape kYardSignalShape = {0,     kShapeCylinder, 0x77, 0, 0, {0.0f, 22.0f, 0.0f},
                                         10.0f, 22.0f,          0.0f, 0, 0, 0};
// The small radar: its post and its dish (the second shape, off once broken).
const CollisionShape kSmallRadarShapes[2] = {
    {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 12.0f, 0.0f}, 5.0f, 12.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 30.0f, 0.0f}, 14.0f, 0.0f, 0.0f, 0, 0, 0},
};
// The tower: its foot and its mast; the child's shape is the mast's lower
// part, which reports the walkers' hits that knock the pole over.
const CollisionShape kTowerShapes[2] = {
    {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 12.0f, 10.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0, 0, {-30.0f, 40.0f, 0.0f}, 6.0f, 20.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kTowerPoleShape = {0, kShapeCylinder, 0x77, 0, 0, {0.0f, 25.0f, 0.0f}, 8.0f, 25.0f, 0.0f, 0, 0, 0};
// The tower head's target (class 2, vulnerable).
const CollisionShape kTowerHeadShape = {12,    kShapeSphere, 0x77, 0, 0x800400u, {0.0f, 0.0f, 0.0f},
                                        10.0f, 0.0f,         0.0f, 0, 0,         0};
// The point of the pole the fallen tower smokes from, and the smoke's speed.
constexpr VxVector kTowerSmokePoint = {-47.0f, 45.0f, 0.0f};
constexpr VxVector kTowerSmokeVelocity = {0.0f, 0.8f, 0.0f};
constexpr VxVector kYardSignalSmokePoint = {0.0f, 26.0f, 0.0f};
constexpr float kDockDegreesToAngle = kDegreesToAngleF;

// The stage whose data the fixtures take: stage 10's for 10 and 57, stage
// 12's for 12 and 15.
int32_t DockDataStage(int32_t stage) {
    if (stage == 10 || stage == 57) return 10;
    if (stage == 12 || stage == 15) return 12;
    return 0;
}

std::string DockItemName(DockSignalData data) {
    const char* name = DockSignalDataName(data, CurrentStage);
    return name != nullptr ? name : std::string("korvaleDock?") + kDockSignalItemNames[int(data)];
}

void DockSay(DockSignalData data, const char* what) { SayOnce(DockItemName(data) + " " + what + "\n"); }

// A node of the data module whose tree is sound, or the program's own.
VxObject* DockNode(DockSignalData data) {
    if (const void* o = DockSignalDataOverride[int(data)]) return static_cast<VxObject*>(const_cast<void*>(o));
    const char* name = DockSignalDataName(data, CurrentStage);
    VxObject* node = name != nullptr ? FindStageModelNode(name) : nullptr;
    if (node == nullptr) DockSay(data, "is missing or not a sound node: a plain shape stands in");
    return node;
}

VxMeshModel* DockMesh(DockSignalData data) {
    VxObject* node = DockNode(data);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (DockSignalDataOverride[int(data)] == nullptr && !InsideDataModule(node->model.get(), sizeof(VxMeshModel))) {
        DockSay(data, "has a model outside the data module: a plain shape stands in");
        return nullptr;
    }
    return node->meshModel();
}

VxTexlist* DockTexlist(DockSignalData data) {
    if (const void* o = DockSignalDataOverride[int(data)]) return static_cast<VxTexlist*>(const_cast<void*>(o));
    const char* name = DockSignalDataName(data, CurrentStage);
    auto* list = name != nullptr ? static_cast<VxTexlist*>(FindStageData(name)) : nullptr;
    if (list == nullptr || !InsideDataModule(list, sizeof *list) || list->count > kDockTexlistMost ||
        (list->count > 0 && !InsideDataModule(list->textures.get(), size_t(list->count) * sizeof(VxTexName)))) {
        if (list != nullptr) DockSay(data, "does not fit the data module: drawn untextured");
        return nullptr;
    }
    return list;
}

const LandTemplate* DockLandTemplate(DockSignalData data) {
    if (const void* o = DockSignalDataOverride[int(data)]) return static_cast<const LandTemplate*>(o);
    const char* name = DockSignalDataName(data, CurrentStage);
    const auto* templ = name != nullptr ? static_cast<const LandTemplate*>(FindStageData(name)) : nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (templ == nullptr || !InsideDataModule(templ, sizeof *templ) ||
        LandCheckNodeTree(&templ->object, base, size, true) == 0) {
        DockSay(data, "is missing or not a sound land node: the stopper is not solid");
        return nullptr;
    }
    return templ;
}

const CrashPiece* DockPieces(DockSignalData data, int32_t* count) {
    *count = 0;
    if (const void* o = DockSignalDataOverride[int(data)]) {
        const auto* table = static_cast<const DockSignalPieceTable*>(o);
        *count = table->rows != nullptr && table->count > 0 ? table->count : 0;
        return *count > 0 ? table->rows : nullptr;
    }
    const char* name = DockSignalDataName(data, CurrentStage);
    uint32_t rows = 0;
    const auto* pieces = name != nullptr && InsideDataModule(FindStageData(name), 4)
                             ? static_cast<const CrashPiece*>(FindCountedTable(name, kDockPiecesMost, &rows))
                             : nullptr;
    if (pieces == nullptr || !InsideDataModule(pieces, size_t(rows) * sizeof(CrashPiece))) {
        DockSay(data, "is missing or does not fit: no pieces fly");
        return nullptr;
    }
    for (uint32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, 16) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            DockSay(data, "has a piece outside the data module: no pieces fly");
            return nullptr;
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void DockSetTexlist(DockSignalData data) {
    if (VxTexlist* list = DockTexlist(data)) vxSetTexlist(list);
}

// A body, tinted or not, or a plain box in its place.
void DockDrawMesh(VxMeshModel* model, bool tinted, uint32_t tint, float half) {
    if (model == nullptr) {
        DrawSceneryPlainBox(half);
        return;
    }
    if (tinted) epDrawModelTinted(model, tint);
    else epDrawModel(model);
}

// A part at its node's offset from the current matrix (the node's position),
// turned about y by `turn`.
void DockDrawPart(DockSignalData data, bool tinted, uint32_t tint, int32_t turn, float half) {
    VxObject* node = DockNode(data);
    if (vxPushMatrix() == 0) return;
    if (node != nullptr) vxTranslate(vxCurrentMatrix(), node->pos[0], node->pos[1], node->pos[2]);
    if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
    DockDrawMesh(DockMesh(data), tinted, tint, half);
    vxPopMatrix();
}

// The placement's matrix: position, then the angles about z, y and x.
VxVector DockPlacedPoint(const ObjectWork* o, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    SceneryPlaceZYX(&m, o);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

// A placement's range test (its slot's range, or 168,100).
bool DockOutOfRange(Task* task) { return task == nullptr || task->objectWork == nullptr || SceneryRangeOut(task); }

// The knocked-over post's tilt: about x by -(f x 25) degrees, about z by half
// of that.
void DockTilt(float f) {
    const int32_t x = crt::FloatToInt(-(f * 25.0f) * kDockDegreesToAngle);
    const int32_t z = crt::FloatToInt(-(f * 25.0f) * 0.5f * kDockDegreesToAngle);
    if (x != 0) vxRotateX(vxCurrentMatrix(), x);
    if (z != 0) vxRotateZ(vxCurrentMatrix(), z);
}

void DockClearFloatSlots(Task* task) {
    task->auxWork = nullptr;
    task->userWork = nullptr;
}

}  // namespace

const char* DockSignalDataName(DockSignalData data, int32_t stage) {
    if (int(data) >= kDockSignalDataCount) return nullptr;
    const int32_t which = DockDataStage(stage);
    if (which == 0) return nullptr;
    static std::string names[2][kDockSignalDataCount];
    std::string& name = names[which == 10 ? 0 : 1][int(data)];
    if (name.empty())
        name = std::string(which == 10 ? "korvaleDock10" : "korvaleDock12") + kDockSignalItemNames[int(data)];
    return name.c_str();
}

uint32_t StopperLampTint(uint32_t frame) { return frame % 48 <= 20 ? kDockLampDim : kDockLampLit; }
uint32_t SignalLampTint(uint32_t frame) { return frame % 40 < 20 ? kDockLampLit : kDockLampDim; }

float DockFallFraction(const Task* task) { return task != nullptr ? SlotFloat(task->auxWork) : 0.0f; }
float DockFallSpeed(const Task* task) { return task != nullptr ? SlotFloat(task->userWork) : 0.0f; }

void StepDockFall(float* f, float* v) {
    *v = *v * 0.99f + 0.008f;
    *f += *v;
    if (*f > 1.0f) {
        *f = 1.0f;
        *v = -0.7f * std::fabs(*v);
    } else if (*f < 0.0f) {
        *f = 0.0f;
        *v = 0.7f * std::fabs(*v);
    }
}

// ---- "STOPPER"

StopperNode* StopperNodeOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<StopperNode*>(task->userWork) : nullptr;
}

void StopperLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    LoadStopperNode(task, DockLandTemplate(DockSignalData::StopperLand), &StopperDisplay);
}

void LoadStopperNode(Task* task, const LandTemplate* templ, TaskCallback display) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    task->exec = &StopperExec;
    task->display = display;
    task->destructor = &StopperDestructor;
    if (templ == nullptr) return;
    auto* node = static_cast<StopperNode*>(CallocTagged(1, sizeof(StopperNode), __FILE__, __LINE__));
    if (node == nullptr) return;
    task->userWork = reinterpret_cast<TaskUserWork*>(node);
    PlaceLoneNodeCopy(&node->object, templ->object, o->pos, VxAngle3{0, o->ang.y, 0});
    node->word = templ->word;
    const LandCollisionModel* model = LandModelOf(&node->object);
    const float radius = model != nullptr ? model->radius : 0.0f;
    AddDynamicCollision(LandObjectAttributes(radius), task, &node->object);
    const VxVector centre = model != nullptr ? model->centre : VxVector{0.0f, 0.0f, 0.0f};
    node->worldCentre = DockPlacedPoint(o, centre);
}

void StopperExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    const StopperNode* node = StopperNodeOf(task);
    const LandCollisionModel* model = node != nullptr ? LandModelOf(&node->object) : nullptr;
    const bool near =
        model != nullptr && IsPlayerNearPoint(&node->worldCentre, model->radius + kStopperNearMargin) != 0;
    if (near) o->flags = uint16_t(o->flags | 0x100);
    else o->flags = uint16_t(o->flags & ~0x100);
}

void StopperDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    DockSetTexlist(DockSignalData::StopperTexlist);
    DockDrawMesh(DockMesh(DockSignalData::StopperBody), false, 0, kDockPlainHalf);
    DockDrawPart(DockSignalData::StopperLamp, true, StopperLampTint(StageFrameCounter), 0, 2.0f);
    vxPopMatrix();
}

void StopperDestructor(Task* task) {
    if (task == nullptr) return;
    if (StopperNode* node = StopperNodeOf(task)) {
        RemoveDynamicCollision(task, &node->object);
        // The node is freed and its slot cleared, so that the task's release
        // does not free it again.
        FreeTaskWorkSlot(task, &task->userWork);
    }
    task->velocityWork = nullptr;
}

// ---- "SIGNAL" and "SIGNAL_F", stage 10

void DockSignalLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &DockSignalDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kDockSignalShape, 1, kDockSignalClass);
}

void DockSignalDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    DockSetTexlist(DockSignalData::SignalTexlist);
    DockDrawMesh(DockMesh(DockSignalData::SignalPost), false, 0, kDockPlainHalf);
    DockDrawPart(DockSignalData::SignalLamp, true, SignalLampTint(StageFrameCounter), 0, 2.0f);
    vxPopMatrix();
}

// ---- "SIGNAL", stage 12

void YardSignalLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    task->exec = &YardSignalExec;
    task->display = &YardSignalDisplay;
    task->destructor = &YardSignalDestructor;
    task->objectWork->action = GetSetObjectSavedByte(task);
    DockClearFloatSlots(task);
    CollisionInit(task, &kYardSignalShape, 1, kDockSignalClass);
}

void YardSignalExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    if (o->action == 0) {
        CollisionResetHitIterator();
        const CollisionHit* hit = CollisionNextClass1Hit(task);
        if (hit != nullptr) {
            o->action = 1;
            AddScore(kDockSignalScore);
            PlaySoundEffectAt(&o->pos, kYardSignalEffect, SoundOwnerKey(o), 0, 0);
        }
        CollisionRegister(task);
        return;
    }
    float f = SlotFloat(task->auxWork), v = SlotFloat(task->userWork);
    StepDockFall(&f, &v);
    SetSlotFloat(task->auxWork, f);
    SetSlotFloat(task->userWork, v);
    if (o->action < kYardSignalSmokeFrames) {
        if (crt::Rand01() < 0.3f) {
            const VxVector at = DockPlacedPoint(o, kYardSignalSmokePoint);
            const VxVector velocity = {0.0f, 1.0f, 0.0f};
            SpawnSmokePuffOffset(&at, &velocity, 2.0f + crt::Rand01() * 6.0f, 3.0f);
        }
        ++o->action;
    }
    CollisionRegister(task);
}

void YardSignalDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    const bool destroyed = o->action != 0;
    if (destroyed) DockTilt(DockFallFraction(task));
    DockSetTexlist(DockSignalData::SignalTexlist);
    DockDrawMesh(DockMesh(DockSignalData::SignalPost), false, 0, kDockPlainHalf);
    const uint32_t tint = destroyed ? kDockLampDim : SignalLampTint(StageFrameCounter);
    DockDrawPart(DockSignalData::SignalLamp, true, tint, 0, 2.0f);
    vxPopMatrix();
}

void YardSignalDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->setEntry != nullptr && task->objectWork != nullptr) task->setEntry->savedByte = task->objectWork->action;
    DockClearFloatSlots(task);
}

// ---- "RADER"

void DockRadarLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    task->exec = &DockRadarExec;
    task->display = &DockRadarDisplay;
    task->destructor = &EmptyFunction;
}

void YardRadarLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    task->exec = &YardRadarExec;
    task->display = &DockRadarDisplay;
    task->destructor = &EmptyFunction;
}

void DockRadarExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + uint32_t(o->ang.y));
}

void YardRadarExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + kYardRadarSpin);
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kYardRadarEffect, 1, 0, 10);
}

void DockRadarDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    DockSetTexlist(DockSignalData::RadarTexlist);
    if (VxMeshModel* base = DockMesh(DockSignalData::RadarBase)) vxDrawMeshModel(base);
    else DrawSceneryPlainBox(kDockPlainHalf);
    DockDrawPart(DockSignalData::RadarHead, false, 0, o->spare, 4.0f);
    vxPopMatrix();
}

// ---- "RADERS"

void YardSmallRadarLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &YardSmallRadarExec;
    task->display = &YardSmallRadarDisplay;
    task->destructor = &YardSmallRadarDestructor;
    CollisionInit(task, kSmallRadarShapes, 2, kDockSignalClass);
    if (GetSetObjectSavedByte(task) == 0) {
        const VxVector at = {o->pos.x, o->pos.y + kSmallRadarPartHeight, o->pos.z};
        CreateBreakablePart(task, &at);
        return;
    }
    o->character = 10;
    CollisionDisableShape(task, 1);
    o->nextAction = uint8_t(o->nextAction | 1);
}

void YardSmallRadarExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + kYardSmallRadarSpin);
    if (o->character == 0) {
        PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kYardSmallRadarEffect, 1, 0, 10);
        if ((o->nextAction & 1) != 0) {
            CollisionDisableShape(task, 1);
            o->character = 1;
        }
    }
    if (o->character == 1) {
        int32_t count = 0;
        const CrashPiece* pieces = DockPieces(DockSignalData::SmallRadarPieces, &count);
        const float floor = (o->ang.x & 1) != 0 ? kSmallRadarNoFloor : o->pos.y;
        const VxVector velocity = {0.0f, 0.8f, 0.0f};
        if (pieces != nullptr) {
            Crash3DSpawnPieces(o->ang.y, &o->pos, pieces, count < 3 ? count : 3, 0.8f, 1.0f, floor, &velocity, 0x2020u);
        }
        AddScore(kDockSignalScore);
    }
    if (o->character != 0 && o->character < 100) ++o->character;
    CollisionRegister(task);
}

void YardSmallRadarDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (o->character > 4) return;
    if (!SceneryPushYaw(o)) return;
    DockSetTexlist(DockSignalData::SmallRadarTexlist);
    if (o->character != 0) {
        DockDrawMesh(DockMesh(DockSignalData::SmallRadarBroken), false, 0, kDockPlainHalf);
    } else {
        DockDrawMesh(DockMesh(DockSignalData::SmallRadarBase), false, 0, kDockPlainHalf);
        DockDrawPart(DockSignalData::SmallRadarHead, false, 0, o->spare, 4.0f);
    }
    vxPopMatrix();
}

void YardSmallRadarDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->setEntry != nullptr && task->objectWork != nullptr && task->objectWork->character != 0)
        task->setEntry->savedByte = 1;
}

// ---- "SIGNL"

VxVector SearchlightTowerPivot(const ObjectWork* o) {
    return o != nullptr ? DockPlacedPoint(o, kTowerHeadPivot) : VxVector{0.0f, 0.0f, 0.0f};
}

namespace {

// The child collision object's exec: registers its shape; a class-1 hit is
// read by the tower.
Task* TowerPoleChild(Task* task) {
    for (Task* c = task->child; c != nullptr;) {
        if (c->exec == &ComObjExec) return c;
        c = c->next;
        if (c == task->child) break;
    }
    return nullptr;
}

}  // namespace

void SearchlightTowerLoad(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    task->exec = &SearchlightTowerExec;
    task->display = &SearchlightTowerDisplay;
    task->destructor = &SearchlightTowerDestructor;
    const uint8_t saved = GetSetObjectSavedByte(task);
    if ((saved & kTowerHeadGone) != 0) o->character = 100;
    if ((saved & kTowerPoleDown) != 0) o->action = kYardSignalSmokeFrames;
    o->spare = uint16_t(o->ang.y);
    CollisionInit(task, kTowerShapes, 2, kDockSignalClass);
    if (Task* child = CreateChildCollisionObject(task, &kTowerPoleShape, 1, 0)) {
        child->objectWork->pos = o->pos;
        child->objectWork->ang = o->ang;
    }
    if (o->character == 0) {
        const VxVector pivot = SearchlightTowerPivot(o);
        CreateBreakablePartEx(task, &kTowerHeadShape, &pivot, 0);
    }
    DockClearFloatSlots(task);
}

void SearchlightTowerExec(Task* task) {
    if (DockOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    // The head.
    if (o->character == 0) {
        const VxVector pivot = SearchlightTowerPivot(o);
        const int32_t near = IsPlayerNearPoint(&o->pos, kTowerSight);
        const ObjectWork* player = near > 0 && near <= kPlayerSlotCount ? PlayerObjectWorks[near - 1] : nullptr;
        if (player != nullptr) {
            const float dx = player->pos.x - pivot.x, dz = player->pos.z - pivot.z;
            const int32_t want = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngle2PlacesF);
            int32_t yaw = o->spare;
            TurnAngleToward(&yaw, want, kTowerTurnStep);
            o->spare = uint16_t(yaw);
        }
        if ((o->nextAction & 1) != 0) {
            o->character = 1;
            const float floor = GetFloorBelow(pivot.x, pivot.y, pivot.z, nullptr);
            const VxVector velocity = {0.0f, 0.2f, 0.0f};
            if (VxMeshModel* head = DockMesh(DockSignalData::TowerHead)) {
                Crash3DSpawnPieceAngled(&pivot, 0, o->spare, 0, floor, &velocity, nullptr, head,
                                        DockTexlist(DockSignalData::TowerTexlist), 0x8070u);
            }
            AddScore(kDockSignalScore);
            PlaySoundEffectAt(&o->pos, kTowerBreakEffect, SoundOwnerKey(o), 0, 0);
        }
    } else if (o->character < 100) {
        ++o->character;
    }
    // The pole.
    if (o->action == 0) {
        if (Task* child = TowerPoleChild(task)) {
            CollisionResetHitIterator();
            if (CollisionNextClass1Hit(child) != nullptr) {
                o->action = 1;
                SetSlotFloat(task->userWork, 0.2f);
                AddScore(kDockSignalScore);
                PlaySoundEffectAt(&o->pos, kTowerBreakEffect, SoundOwnerKey(o), 0, 0);
            }
        }
    } else {
        float f = SlotFloat(task->auxWork), v = SlotFloat(task->userWork);
        StepDockFall(&f, &v);
        SetSlotFloat(task->auxWork, f);
        SetSlotFloat(task->userWork, v);
        if (o->action < kYardSignalSmokeFrames) {
            if (crt::Rand01() < 0.5f) {
                const VxVector at = DockPlacedPoint(o, kTowerSmokePoint);
                VxVector velocity;
                VxMatrix m;
                vxIdentityMatrix(&m);
                vxRotateY(&m, o->ang.y);
                vxMatrixTransform(&m, &velocity, &kTowerSmokeVelocity, 1);
                SpawnSmokePuffOffset(&at, &velocity, 2.0f + crt::Rand01() * 6.0f, 3.0f);
            }
            ++o->action;
        }
    }
    CollisionRegister(task);
}

void SearchlightTowerDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || !SceneryPushYaw(o)) return;
    if (o->action != 0) DockTilt(DockFallFraction(task));
    DockSetTexlist(DockSignalData::TowerTexlist);
    DockDrawMesh(DockMesh(DockSignalData::TowerPole), false, 0, kDockPlainHalf);
    if (o->character == 0 && vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), kTowerHeadPivot.x, kTowerHeadPivot.y, kTowerHeadPivot.z);
        const int32_t turn = int32_t(uint16_t(o->spare - uint16_t(o->ang.y)));
        if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
        DockDrawMesh(DockMesh(DockSignalData::TowerHead), false, 0, 4.0f);
        vxPopMatrix();
    }
    vxPopMatrix();
}

void SearchlightTowerDestructor(Task* task) {
    if (task == nullptr) return;
    if (task->setEntry != nullptr && task->objectWork != nullptr) {
        const ObjectWork* o = task->objectWork;
        task->setEntry->savedByte =
            uint8_t((o->character != 0 ? kTowerHeadGone : 0) | (o->action != 0 ? kTowerPoleDown : 0));
    }
    DockClearFloatSlots(task);
}
