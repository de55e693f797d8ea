// The dropping weight: see o_bunchin.h.
#include "src/object/o_bunchin.h"

#include <cmath>
#include <cstring>

#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_switch.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"

VxChunkModel* BunchinModelOverrides[kBunchinModelCount] = {};
VxObject* BunchinSolidOverride = nullptr;

namespace {

constexpr const char* kBunchinSource = "..\\..\\src\\OBJECT\\o_bunchin";
constexpr int32_t kBunchinClass = 4;
constexpr float kHangExtra = 30.0f;
constexpr uint16_t kLandedPause = 51;
constexpr uint16_t kNearFlag = 0x100;

constexpr const char* kBunchinModelNames[kBunchinModelCount] = {
    "korvaleBunchinTop", "korvaleBunchinLampA", "korvaleBunchinLampB", "korvaleBunchinBlock", "korvaleBunchinShade"};
constexpr const char* kSolidName = "korvaleBunchinLand";

// Shape 0 always on; shapes 1 (the crushing underside) and 2 (the floor under
// the players' feet) only while falling. Sizes are written at load.
const CollisionShape kBunchinShapes[3] = {
    {0, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeBox, 0x70, 0xE3, kShapeVulnerable, {0.0f, 0.0f, 0.0f}, 20.0f, 7.5f, 20.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 20.0f, 7.5f, 20.0f, 0, 0, 0},
};

// The plain block drawn where the data lacks the models (before the footprint
// scale): half sizes 20 x 10 x 20 on the solid's origin.
constexpr float kBunchinPlainHalf = 20.0f, kPlainHalfHeight = 10.0f;
constexpr uint32_t kPlainColour = 0xFF505058u, kPlainShadeColour = 0xFFFFFFFFu;

float& FallSpeedOf(Task* task) { return *reinterpret_cast<float*>(&task->spare[0]); }

VxChunkModel* BunchinModel(int32_t part) {
    if (BunchinModelOverrides[part] != nullptr) return BunchinModelOverrides[part];
    const VxObject* node = FindStageModelNode(kBunchinModelNames[part]);
    return node != nullptr ? node->chunkModel() : nullptr;
}

int32_t BunchinMode(const ObjectWork* o) { return o->ang.x & 3; }
float Top(const ObjectWork* o) { return std::fabs(o->scale.y) + kHangExtra; }
float HalfWidth(const ObjectWork* o) { return (o->scale.x + 1.0f) * 20.0f; }
float HalfDepth(const ObjectWork* o) { return (o->scale.z + 1.0f) * 20.0f; }
bool SwitchOn(const ObjectWork* o) { return (SwitchChannelStates[BunchinChannel(o->ang.z)] & kSwitchChannelOn) != 0; }

float BunchinSolidRadius(const BunchinWork* w) {
    const LandCollisionModel* model = w->solid.node.model != nullptr ? LandModelOf(&w->solid.node) : nullptr;
    return model != nullptr ? model->radius : 0.0f;
}

uint32_t BunchinSolidAttributes(float size) {
    if (size > 200.0f) return 0x8000001u;
    if (size > 100.0f) return 0x28000001u;
    if (size > 30.0f) return 0x48000001u;
    return 0x68000001u;
}

ObjectWork* BunchinPlayerOf(int32_t p) { return PlayerObjectWorks[p]; }

bool InTriggerBox(const ObjectWork* o, const ObjectWork* player) {
    return player != nullptr &&
           PointInTurnedBox(&o->pos, o->ang.y, &player->pos, HalfWidth(o) + 20.0f, 1000.0f, HalfDepth(o) + 20.0f) != 0;
}

// Player 0 or player 1 in the trigger box.
bool PlayerInBox(const ObjectWork* o) {
    return InTriggerBox(o, BunchinPlayerOf(0)) || InTriggerBox(o, BunchinPlayerOf(1));
}

// Mode 1 at the top: a grounded player in the box sets the floor level and
// starts the drop.
bool GroundedPlayerDrop(const ObjectWork* o, BunchinWork* w) {
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = BunchinPlayerOf(p);
        if (!InTriggerBox(o, player) || (player->flags & 0x3) == 0) continue;
        w->floorLevel = std::fmin(player->pos.y - o->pos.y, 0.0f);
        return true;
    }
    return false;
}

void Rise(ObjectWork* o, BunchinWork* w, float& v) {
    w->h = 0.0f;
    v = 0.0f;
    o->nextAction = kBunchinRising;
}

void LandBunchin(Task* task, BunchinWork* w) {
    ObjectWork* o = task->objectWork;
    w->h = 0.0f;
    o->nextAction = kBunchinLanded;
    SpawnSmokePuffRectOutlineNear(&o->pos, HalfWidth(o) - 5.0f, HalfDepth(o) - 5.0f, &o->ang, 3.0f, 1.4f, 0.4f);
    const float wx = (o->scale.x + 1.0f) * 40.0f, wz = (o->scale.z + 1.0f) * 40.0f;
    const float reach = 1.5f * std::sqrt(wx * wx + wz * wz);
    for (int32_t p = 0; p < 2; ++p) {
        const ObjectWork* player = BunchinPlayerOf(p);
        if (player != nullptr && vxDistance(&player->pos, &o->pos) < reach) Vibrate(p, 20, 0, 5);
    }
    o->spare = 0;
    CollisionDisableShape(task, 1);
    CollisionDisableShape(task, 2);
    PlaySoundEffectAt(&o->pos, kBunchinLandSound, 0, 0, 50);
}

void RunBunchinState(Task* task, BunchinWork* w) {
    ObjectWork* o = task->objectWork;
    float& v = FallSpeedOf(task);
    const int32_t mode = BunchinMode(o);
    switch (o->nextAction) {
        case kBunchinTop:
            if (mode == kBunchinDropOnSwitchOff && SwitchOn(o)) break;
            if (mode == kBunchinRepeat || mode == kBunchinDropOnSwitchOff) {
                w->floorLevel = 0.0f;
                o->nextAction = kBunchinFalling;
                break;
            }
            if (mode == kBunchinHoldOnSwitch && SwitchOn(o)) {
                w->floorLevel = 0.0f;
                o->nextAction = kBunchinRising;
                break;
            }
            if (GroundedPlayerDrop(o, w)) o->nextAction = kBunchinFalling;
            break;
        case kBunchinRising:
            w->h += 0.5f;
            if (mode == kBunchinHoldOnSwitch && SwitchOn(o)) {
                w->h = std::fmin(w->h, Top(o));
                break;
            }
            if ((mode == kBunchinOnPlayer || mode == kBunchinHoldOnSwitch) && PlayerInBox(o)) {
                o->nextAction = kBunchinFalling;
                break;
            }
            if (w->h > Top(o)) {
                w->h = Top(o);
                o->nextAction = kBunchinTop;
            }
            break;
        case kBunchinFalling: {
            w->h += v;
            v = v * 0.992f - 0.2f;
            if (w->h >= 0.0f) {
                CollisionEnableShape(task, 1);
                CollisionEnableShape(task, 2);
                const VxVector under{0.0f, w->h + 7.5f, 0.0f}, floor{0.0f, w->floorLevel - 8.5f, 0.0f};
                CollisionSetShapeCenter(task, 1, &under);
                CollisionSetShapeCenter(task, 2, &floor);
            } else {
                LandBunchin(task, w);
            }
            break;
        }
        case kBunchinLanded:
            v = v * 0.985f - 0.2f - w->h * 0.3f;
            w->h += v;
            if (w->h < 0.0f) {
                w->h = 0.0f;
                v = std::fabs(v) * 0.3f;
            }
            if (o->spare < kLandedPause) o->spare = static_cast<uint16_t>(o->spare + 1);
            if (o->spare <= kLandedPause - 1) break;
            if (mode == kBunchinHoldOnSwitch) {
                if (SwitchOn(o)) Rise(o, w, v);
            } else if (mode == kBunchinOnPlayer) {
                if (!PlayerInBox(o)) Rise(o, w, v);
            } else {
                Rise(o, w, v);
            }
            break;
        default: o->nextAction = kBunchinTop; break;
    }
}

// Players hit by the underside while it comes down are put on top.
void LiftPlayers(Task* task, const BunchinWork* w) {
    ObjectWork* o = task->objectWork;
    const float top = o->pos.y + 20.0f + w->h;
    CollisionResetHitIterator();
    while (CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 1)) {
        const int32_t p = GetPlayerNumberOfTask(hit->partner);
        if (p < 0 || p >= kPlayerSlotCount || PlayerObjectWorks[p] == nullptr) continue;
        ObjectWork* player = PlayerObjectWorks[p];
        if (PointInTurnedBox(&o->pos, o->ang.y, &player->pos, HalfWidth(o) + 10.0f, 20.0f, HalfDepth(o) + 10.0f) == 0)
            continue;
        VxVector at = player->pos;
        GetPlayerHistoryPosition(p, 0, &at);
        at.y = top;
        SetPlayerHistoryPosition(p, &at, 0);
        player->pos = at;
    }
}

void DrawBunchinModel(int32_t part, uint32_t flags) {
    VxChunkModel* m = BunchinModel(part);
    if (m == nullptr) return;
    const uint32_t saved = VxDrawFlags;
    VxDrawFlags |= flags;
    vxDrawChunkModel(m);
    VxDrawFlags = saved;
}

void DrawLamp(int32_t part, uint32_t tint) {
    if (VxChunkModel* m = BunchinModel(part)) DrawChunkModelTinted(tint, m);
}

}  // namespace

int32_t PointInTurnedBox(const VxVector* centre, int32_t yaw, const VxVector* point, float a, float b, float c) {
    if (centre == nullptr || point == nullptr) return 0;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, -yaw);
    const VxVector d{point->x - centre->x, point->y - centre->y, point->z - centre->z};
    VxVector local;
    vxTransformVector(&d, &local, &m);
    return std::fabs(local.x) < a && std::fabs(local.y) < b && std::fabs(local.z) < c ? 1 : 0;
}

int32_t BunchinChannel(int32_t angleZ) {
    const int32_t channel = angleZ & 0xFF;
    return channel < kSwitchChannelCount ? channel : kSwitchChannelCount - 1;
}

BunchinWork* BunchinWorkOf(const Task* task) {
    return task != nullptr && task->destructor == &BunchinDestructor
               ? reinterpret_cast<BunchinWork*>(task->velocityWork)
               : nullptr;
}

float BunchinFallSpeed(const Task* task) {
    return BunchinWorkOf(task) != nullptr ? FallSpeedOf(const_cast<Task*>(task)) : 0.0f;
}

void ObjectBunchin(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->velocityWork != nullptr || task->auxWork == nullptr) {  // not the row's works
        SayOnce("dropping weight: the task lacks its aux work or has a velocity work; not loaded\n");
        task->exec = &FreeTask;
        return;
    }
    auto* w = static_cast<BunchinWork*>(CallocTagged(1, sizeof(BunchinWork), kBunchinSource, 80));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &BunchinExec;
    task->display = &DisplayBunchin;
    task->destructor = &BunchinDestructor;
    task->preDisplay = &BunchinShadePass;
    o->nextAction = kBunchinTop;
    o->spare = 0;
    w->h = Top(o);
    FallSpeedOf(task) = 0.0f;
    o->scale.x = std::fmin(std::fmax(o->scale.x, 0.0f), kBunchinMaxScale);
    o->scale.z = std::fmin(std::fmax(o->scale.z, 0.0f), kBunchinMaxScale);
    InitTopDownProjectionTarget(kBunchinShadeSize, &w->shade);
    const VxObject* templ = BunchinSolidOverride != nullptr ? BunchinSolidOverride : FindStageModelNode(kSolidName);
    if (templ != nullptr && templ->model != nullptr) {
        w->solid.node = *templ;
        w->solid.user = 0;
        w->solid.node.flags &= ~7u;
        w->solid.node.child = nullptr;
        w->solid.node.sibling = nullptr;
        w->solid.node.pos[0] = o->pos.x;
        w->solid.node.pos[1] = o->pos.y + 20.0f + w->h;
        w->solid.node.pos[2] = o->pos.z;
        w->solid.node.ang[0] = 0;
        w->solid.node.ang[1] = o->ang.y;
        w->solid.node.ang[2] = 0;
        w->solid.node.scl[0] = o->scale.x + 1.0f;
        w->solid.node.scl[1] = 1.0f;
        w->solid.node.scl[2] = o->scale.z + 1.0f;
        const float size = (std::fmax(o->scale.x, o->scale.z) + 1.0f) * BunchinSolidRadius(w) + 10.0f;
        if (AddDynamicCollision(BunchinSolidAttributes(size), task, &w->solid.node) != 0) {
            SayOnce("dropping weight: the dynamic collision list is full; a block has no solid\n");
            w->solid.node.model = nullptr;
        }
    } else {
        SayOnce("dropping weight: no land model in the data; the block has no solid\n");
        w->solid.node.pos[0] = o->pos.x;
        w->solid.node.pos[1] = o->pos.y + 20.0f + w->h;
        w->solid.node.pos[2] = o->pos.z;
    }
    if (CollisionInit(task, kBunchinShapes, 3, kBunchinClass) != 0 && o->collision != nullptr) {
        CollisionShape* s = o->collision->shapes;
        for (int32_t i = 1; i < 3; ++i) {
            s[i].a = HalfWidth(o);
            s[i].c = HalfDepth(o);
        }
        s[0].centre.y = w->h + 20.0f;
        CollisionCalcRadius(task);
        CollisionDisableShape(task, 1);
        CollisionDisableShape(task, 2);
    }
    o->ang.x &= 0x103;
    o->ang.z &= 0x10FF;
    for (int32_t part = 0; part < kBunchinModelCount; ++part)
        if (BunchinModel(part) == nullptr) {
            SayOnce("dropping weight: a model is missing from the data; plain boxes are drawn\n");
            break;
        }
}

void BunchinExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    BunchinWork* w = BunchinWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (WorldFreeze != 0) CollisionDisableShape(task, 1);
    else RunBunchinState(task, w);
    const float height = o->pos.y + 20.0f + w->h;
    if (LandCarryRecord* carry = LandCarryOf(task, 0)) carry->positionChange.y = height - w->solid.node.pos[1];
    w->solid.node.pos[1] = height;
    if (w->solid.node.model != nullptr) {
        const VxVector at{w->solid.node.pos[0], w->solid.node.pos[1], w->solid.node.pos[2]};
        const float reach = (std::fmax(o->scale.x, o->scale.z) + 1.0f) * BunchinSolidRadius(w) + 32.0f;
        if (IsPlayerNearPoint(&at, reach) != 0) o->flags = static_cast<uint16_t>(o->flags | kNearFlag);
        else o->flags = static_cast<uint16_t>(o->flags & ~kNearFlag);
    }
    const VxVector centre{0.0f, w->h + 20.0f, 0.0f};
    CollisionSetShapeCenter(task, 0, &centre);
    if ((o->ang.x & kBunchinNoLift) == 0) LiftPlayers(task, w);
    CollisionRegister(task);
}

void DisplayBunchin(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const BunchinWork* w = BunchinWorkOf(task);
    if (o == nullptr || w == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + w->h + 20.0f, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawBunchinModel(kBunchinModelTop, kComObjMaterialFlags);
    vxScale(m, o->scale.x + 1.0f, 1.0f, o->scale.z + 1.0f);
    const int32_t mode = BunchinMode(o);
    if ((mode == kBunchinHoldOnSwitch || mode == kBunchinDropOnSwitchOff) && SwitchOn(o)) {
        DrawLamp(kBunchinModelLampA, 0xFF101010u);
        DrawLamp(kBunchinModelLampB, 0xFF202020u);
    } else {
        const float blink = vxSin(static_cast<int32_t>(StageFrameCounter * 2304u)) * 0.5f + 0.5f;
        DrawLamp(kBunchinModelLampA, LerpColor(0xFF101010u, 0xFFFFFFFFu, blink));
        DrawLamp(kBunchinModelLampB, LerpColor(0xFF202020u, 0xFFFFFFFFu, PeriodicFadeValue(15, 30, 5)));
    }
    if (BunchinModel(kBunchinModelBlock) != nullptr) {
        DrawBunchinModel(kBunchinModelBlock, kComObjMaterialFlags);
    } else {
        vxTranslate(m, 0.0f, kPlainHalfHeight - 20.0f, 0.0f);
        vxDrawPlainBox3D(kBunchinPlainHalf, kPlainHalfHeight, kBunchinPlainHalf, kPlainColour);
    }
    vxPopMatrix();
}

void BunchinShadePass(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    BunchinWork* w = BunchinWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    const float sx = o->scale.x + 1.0f, sz = o->scale.z + 1.0f;
    const float d = std::sqrt(sx * sx + sz * sz);
    if (!BeginTopDownProjection(&w->shade, d * 1.05f, 1.0f, 0.0f, &o->pos)) return;
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y + w->h + 20.0f, o->pos.z);
        vxRotateY(m, o->ang.y);
        vxScale(m, sx, 1.0f, sz);
        if (VxChunkModel* mesh = BunchinModel(kBunchinModelShade)) vxDrawChunkModel(mesh);
        else vxDrawPlainBox3D(kBunchinPlainHalf, kPlainHalfHeight, kBunchinPlainHalf, kPlainShadeColour);
        vxPopMatrix();
    }
    EndTopDownProjection();
    AddPointLight(&o->pos, 2, d * 20.0f, &w->shade.binding, nullptr, &w->shade.projection);
}

void BunchinDestructor(Task* task) {
    if (task == nullptr) return;
    auto* w = reinterpret_cast<BunchinWork*>(task->velocityWork);
    if (w != nullptr) {
        ReleaseTopDownProjectionTarget(&w->shade);
        if (w->solid.node.model != nullptr) RemoveDynamicCollision(task, &w->solid.node);
        FreeTagged(w, kBunchinSource, 330);
    }
    task->velocityWork = nullptr;
}
