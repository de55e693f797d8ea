// The shutter of stages 24 and 27: see station_shutter.h.
#include "src/stagecommon/station_shutter.h"

#include <cmath>
#include <iterator>

#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/enemy_work.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_services.h"

namespace station_shutter {

const ShutterStage kShutterStage24 = {24, 7, false};
const ShutterStage kShutterStage27 = {27, 6, true};

const void* ShutterDataOverride24[kShutterDataCount] = {};
const void* ShutterDataOverride27[kShutterDataCount] = {};

namespace {

constexpr const char* kStationShutterSource = "station_shutter";

constexpr const char* kShutterItemNames[] = {
    "ShutterLeafLeft",  "ShutterLeafRight", "ShutterBolt",      "ShutterTop",     "ShutterLampA",
    "ShutterLampB",     "ShutterLampC",     "ShutterClosed",    "ShutterTexlist", "ShutterFarTexlist",
    "ShutterLampListA", "ShutterLampListB", "ShutterLampListC",
};
static_assert(std::size(kShutterItemNames) == kShutterDataCount, "every item has its name");

}  // namespace

StageItemFinds<ShutterData>& ShutterFinds(const ShutterStage* stage) {
    static StageItemFinds<ShutterData> finds24("korvaleStg24", "stage 24's shutter", kShutterItemNames,
                                               kShutterDataCount, ShutterDataOverride24);
    static StageItemFinds<ShutterData> finds27("korvaleStg27", "stage 27's shutter", kShutterItemNames,
                                               kShutterDataCount, ShutterDataOverride27);
    return stage != nullptr && stage->stage == 27 ? finds27 : finds24;
}

namespace {

// The two leaf boxes in the shutter's frame.
constexpr CollisionShape kLeafBoxes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {20.0f, 30.0f, 0.0f}, 60.0f, 30.0f, 18.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-55.0f, 30.0f, 0.0f}, 25.0f, 30.0f, 18.0f, 0, 0, 0},
};
constexpr int32_t kShutterClass = 4;
constexpr float kRightRest = 20.0f, kRightTravel = 95.0f;
constexpr float kLeftRest = -55.0f, kLeftTravel = -30.5f;
constexpr VxVector kWallSize = {200.0f, 120.0f, 1.0f};
constexpr float kStiffness[3] = {0.2f, 0.22f, 0.24f};
constexpr float kKick[3] = {1.0f, 1.5f, 2.0f};

// Stage 24's node positions, used where a part's node is missing.
constexpr VxVector kNodeFallback[7] = {
    {-50.0f, 0.0f, 0.0f},   {20.0f, 0.0f, 0.0f},    {-18.5f, 30.0f, 12.0f}, {0.0f, 0.0f, -12.0f},
    {-18.5f, 30.0f, 12.0f}, {-18.5f, 30.0f, 12.0f}, {9.75f, 7.5f, 15.1f},
};

int32_t Mode(const Task* task) { return task->objectWork->ang.z & 3; }
int32_t Id(const Task* task) { return task->objectWork->ang.x & 0xFF; }

bool PlayerInBox(const ObjectWork* o, const ObjectWork* p) {
    if (p == nullptr) return false;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -o->ang.y);
    const VxVector d = {p->pos.x - o->pos.x, p->pos.y - o->pos.y, p->pos.z - o->pos.z};
    VxVector l;
    vxMatrixTransform(&m, &l, &d, 1);
    return l.x > -100.0f && l.x < 100.0f && l.y > -10.0f && l.y < 80.0f && l.z > -80.0f && l.z < 150.0f;
}

void Bounce(ShutterWork* w, bool opening) {
    float* bounce[3] = {&w->bounceL, &w->bounceR, &w->bounceTop};
    float* speed[3] = {&w->speedL, &w->speedR, &w->speedTop};
    for (int i = 0; i < 3; ++i) {
        *bounce[i] += *speed[i];
        *speed[i] = *speed[i] * 0.983f - *bounce[i] * kStiffness[i];
        if (opening && *bounce[i] < 0.0f) {
            *bounce[i] = 0.0f;
            *speed[i] = 0.6f * std::fabs(*speed[i]);
        } else if (!opening && *bounce[i] > 0.0f) {
            *bounce[i] = 0.0f;
            *speed[i] = -0.6f * std::fabs(*speed[i]);
        }
    }
}

void Kick(ShutterWork* w, float sign) {
    w->speedL = sign * kKick[0];
    w->speedR = sign * kKick[1];
    w->speedTop = sign * kKick[2];
}

void DropWall(Task* task) {
    if (Task* wall = ShutterWall(task)) wall->exec = &FreeTask;
}

void Load(Task* task, const ShutterStage* stage) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    FreeTaskVelocityWork(task);
    auto* w = static_cast<ShutterWork*>(CallocTagged(1, sizeof(ShutterWork), kStationShutterSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->spare[0] = reinterpret_cast<uintptr_t>(stage);
    task->exec = &ObjectShutterExec;
    task->display = &ObjectShutterDisplay;
    task->destructor = &ObjectShutterDestroy;
    CollisionInit(task, kLeafBoxes, 2, kShutterClass);
    o->action = kShut;
    o->spare = 0;
}

// ---- Drawing

VxVector NodeAt(StageItemFinds<ShutterData>& finds, ShutterData item) {
    if (VxObject* node = finds.MeshNode(item)) return {node->pos[0], node->pos[1], node->pos[2]};
    return kNodeFallback[int(item)];
}

void DrawPart(StageItemFinds<ShutterData>& finds, ShutterData item, float dx, float dy, bool tinted = false,
              uint32_t tint = 0) {
    const VxVector at = NodeAt(finds, item);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), at.x + dx, at.y + dy, at.z);
    VxMeshModel* mesh = finds.Mesh(item);
    if (mesh == nullptr) DrawSceneryPlainBox(tinted ? 2.0f : 10.0f);
    else if (tinted) epDrawModelTinted(mesh, tint);
    else epDrawModel(mesh);
    vxPopMatrix();
}

void UseList(StageItemFinds<ShutterData>& finds, ShutterData item) {
    if (VxTexlist* list = finds.Texlist(item)) vxSetTexlist(list);
}

// A lamp, with its own one-texture list in stage 27.
void DrawLamp(StageItemFinds<ShutterData>& finds, const ShutterStage* stage, ShutterData lamp, ShutterData list,
              float dx, uint32_t tint) {
    if (stage->lampLists) UseList(finds, list);
    DrawPart(finds, lamp, dx, 0.0f, true, tint);
}

float ViewDepth(const VxVector& p) {
    float d = 0.0f;
    GetViewDepth(&p, 0.0f, &d);
    return d;
}

}  // namespace

void LoadObjectShutter24(Task* task) { Load(task, &kShutterStage24); }
void LoadObjectShutter27(Task* task) { Load(task, &kShutterStage27); }

ShutterWork* ShutterWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<ShutterWork*>(task->velocityWork) : nullptr;
}

const ShutterStage* ShutterStageOf(const Task* task) {
    return task != nullptr && task->spare[0] != 0 ? reinterpret_cast<const ShutterStage*>(task->spare[0])
                                                  : &kShutterStage24;
}

int32_t ShutterConditionMet(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return 0;
    const int32_t id = Id(task);
    switch (Mode(task)) {
        case 0:
            // The switch table holds 32 bytes: a larger id is never on.
            return id < kStageSwitchCount && (SwitchChannelStates[id] & 1) != 0 ? 1 : 0;
        case 1: return EnemyGroupCounts[id] == 0 ? 1 : 0;
        case 2: return CountDynamitesInGroup(id) == 0 ? 1 : 0;
        default: return PlayerInBox(o, PlayerObjectWorks[0]) || PlayerInBox(o, PlayerObjectWorks[1]) ? 1 : 0;
    }
}

void ObjectShutterExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    ShutterWork* w = ShutterWorkOf(task);
    if (o == nullptr || w == nullptr || CheckRangeOutDefault(task) != 0) return;
    const ShutterStage* stage = ShutterStageOf(task);
    if (ShutterConditionMet(task) != 0) {
        if (o->action == kShut) {
            o->action = kAlarm;
            PlaySoundEffect(kShutterStartEffect, 0, 0, 0);
        }
    } else if (Mode(task) == 3) {
        if (o->action == kOpen) o->action = kClosing;
    } else {
        o->action = kShut;
    }
    switch (o->action) {
        case kShut:
            w->lampA = 1.0f;
            w->lampB = w->open = w->unlock = 0.0f;
            if (task->child == nullptr) {
                const VxAngle3 turn = {0, o->ang.y, 0};
                CreateChildCollisionBox(task, &turn, &kWallSize);
            }
            break;
        case kAlarm:
            w->lampA = w->lampB = 1.0f;
            if (++o->spare > 15) {
                o->action = kUnlocking;
                o->spare = 0;
            }
            break;
        case kUnlocking:
            w->lampA = 0.0f;
            w->lampB = 1.0f;
            w->unlock += 0.05f;
            if (w->unlock > 1.0f) {
                w->unlock = 1.0f;
                o->action = kOpening;
            }
            break;
        case kOpening:
            w->lampA = 0.0f;
            w->lampB = 1.0f;
            w->open += 0.015f;
            if (w->open > 1.0f) {
                w->open = 1.0f;
                o->action = kOpen;
                PlaySoundEffect(stage->openEffect, 0, 0, 0);
                Kick(w, 1.0f);
            }
            DropWall(task);
            break;
        case kOpen:
            w->lampA = 0.0f;
            w->lampB = 1.0f;
            Bounce(w, true);
            DropWall(task);
            break;
        case kClosing:
            w->lampA = w->lampB = 1.0f;
            w->unlock -= 0.05f;
            if (w->unlock <= 0.0f) {
                w->unlock = 0.0f;
                w->open -= 0.015f;
                if (w->open < 0.0f) {
                    w->open = 0.0f;
                    o->action = kSettling;
                    o->spare = 0;
                    Kick(w, -1.0f);
                }
            }
            break;
        case kSettling:
            w->lampA = 1.0f;
            w->lampB = 0.0f;
            Bounce(w, false);
            if (++o->spare > 20) o->action = kShut;
            break;
        default: o->action = kShut; break;
    }
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount >= 2) {
        o->collision->shapes[0].centre.x = kRightRest + kRightTravel * w->open;
        o->collision->shapes[1].centre.x = kLeftRest + kLeftTravel * w->open;
        CollisionCalcRadius(task);
    }
    CollisionRegister(task);
}

void ObjectShutterDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const ShutterWork* w = ShutterWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const ShutterStage* stage = ShutterStageOf(task);
    StageItemFinds<ShutterData>& finds = ShutterFinds(stage);
    const uint32_t tintA = LerpColor(0xFF101010u, 0xFFFFFFFFu, PeriodicFadeValue(20, 38, 6) * w->lampA);
    const uint32_t tintB = LerpColor(0xFF101010u, 0xFFFFFFFFu, PeriodicFadeValue(10, 14, 3) * w->lampB);
    const uint32_t tintC =
        o->action != kShut ? 0xFFFFFFFFu : LerpColor(0xFF101010u, 0xFFFFFFFFu, PeriodicFadeValue(15, 30, 5));
    const float left = w->bounceL - 30.5f * w->open;
    const float right = 95.0f * w->open - w->bounceR;
    const float top = 55.0f * w->open - w->bounceTop;
    const float bolt = right + 20.0f * w->unlock;
    const bool lampA = Mode(task) != 3;

    const float depth = ViewDepth(o->pos);
    const ObjectWork* viewer = PlayerObjectWorks[CurrentViewportIndex & 1];
    if (Mode(task) == 3 && DemoMode != 1 && viewer != nullptr && depth < ViewDepth(viewer->pos)) {
        if (vxPushMatrix() == 0) return;
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), o->ang.y);
        UseList(finds, ShutterData::Texlist);
        DrawPart(finds, ShutterData::LeafLeft, left, 0.0f, true, 0x70FFFFFFu);
        DrawPart(finds, ShutterData::LeafRight, right, 0.0f, true, 0x70FFFFFFu);
        vxPopMatrix();
        return;
    }
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    VxVector axis;
    const VxVector plusZ = {0.0f, 0.0f, 1.0f};
    vxMatrixTransform(m, &axis, &plusZ, 1);
    if (o->action == kShut && depth > 100.0f && axis.z < 0.0f) {
        UseList(finds, ShutterData::FarTexlist);
        if (VxMeshModel* closed = finds.Mesh(ShutterData::Closed)) epDrawModel(closed);
        else DrawSceneryPlainBox(30.0f);
        {
            VxFogOffScope fog;
            if (lampA) DrawLamp(finds, stage, ShutterData::LampA, ShutterData::LampListA, bolt, tintA);
            DrawLamp(finds, stage, ShutterData::LampC, ShutterData::LampListC, right, tintC);
        }
        vxPopMatrix();
        return;
    }
    UseList(finds, ShutterData::Texlist);
    DrawPart(finds, ShutterData::LeafLeft, left, 0.0f);
    DrawPart(finds, ShutterData::Bolt, bolt, 0.0f);
    {
        VxFogOffScope fog;
        if (lampA) DrawLamp(finds, stage, ShutterData::LampA, ShutterData::LampListA, bolt, tintA);
        DrawLamp(finds, stage, ShutterData::LampB, ShutterData::LampListB, bolt, tintB);
        DrawLamp(finds, stage, ShutterData::LampC, ShutterData::LampListC, right, tintC);
    }
    if (stage->lampLists) UseList(finds, ShutterData::Texlist);
    DrawPart(finds, ShutterData::LeafRight, right, 0.0f);
    DrawPart(finds, ShutterData::Top, 0.0f, top);
    vxPopMatrix();
}

void ObjectShutterDestroy(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTagged(task->velocityWork, kStationShutterSource, __LINE__);
    task->velocityWork = nullptr;
}

}  // namespace station_shutter
