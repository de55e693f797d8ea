// The turning iron balls: see o_ironball.h.
#include "src/object/o_ironball.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"

VxChunkModel* IronBallModelOverrides[kIronBallModelCount] = {};

namespace {

constexpr const char* kIronBallSource = "..\\..\\src\\OBJECT\\o_ironball2";
constexpr int32_t kIronBallClass = 4;
constexpr float kCircumference = 69.08f;  // of a ball rolling along its circle
constexpr int32_t kFloorRetryFrames = 40;
constexpr float kBobStep = 0.1f;

// Pivot, both balls (their centres at +-R, written at load) and the arm.
const CollisionShape kIronBallShapes[4] = {
    {0, kShapeSphere, 0x77, 0xE2, kShapeVulnerable, {0.0f, 10.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE2, kShapeVulnerable, {0.0f, 10.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE2, kShapeVulnerable, {0.0f, 10.0f, 0.0f}, 10.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 10.0f, 0.0f}, 1.0f, 5.0f, 0.0f, 0, 0, 0x4000},
};

constexpr const char* kIronBallModelNames[kIronBallModelCount] = {"korvaleIronBallPivot", "korvaleIronBallArm",
                                                                  "korvaleIronBallBall"};

// Plain shapes drawn where the data lacks a model.
constexpr uint32_t kPlainPivotColour = 0xFF404048u, kPlainArmColour = 0xFF606060u, kPlainBallColour = 0xFF202028u;

float& IronBallFloorOf(Task* task) { return *reinterpret_cast<float*>(&task->spare[1]); }

VxChunkModel* IronBallModel(int32_t part) {
    if (IronBallModelOverrides[part] != nullptr) return IronBallModelOverrides[part];
    const VxObject* node = FindStageModelNode(kIronBallModelNames[part]);
    return node != nullptr ? node->chunkModel() : nullptr;
}

void DrawIronBallPart(int32_t part, float hx, float hy, float hz, float offsetX, uint32_t colour) {
    if (VxChunkModel* m = IronBallModel(part)) {
        vxDrawChunkModel(m);
        return;
    }
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), offsetX, 0.0f, 0.0f);
    vxDrawPlainBox3D(hx, hy, hz, colour);
    vxPopMatrix();
}

void GroundMark(float x, float size) {
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, x, 0.1f, 0.0f);
    vxScale(m, size, 1.0f, size);
    DrawRoundGroundMark();
    vxPopMatrix();
}

// Dust at both balls every seventh frame (the counter past 6 restarts at 0),
// started at the pivot's height.
void Dust(ObjectWork* o) {
    o->character = static_cast<uint8_t>(o->character + 1);
    if (o->character <= 6) return;
    o->character = 0;
    const float r = IronBallArm(o->scale.x);
    const float arc = r * 6.28f * (o->scale.y + 1.0f) / 360.0f;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, o->ang.y);
    const VxVector local{r, 0.0f, 0.0f}, localVelocity{0.0f, 0.0f, -arc};
    VxVector at, v;
    vxTransformPoint(&m, &at, &local);
    vxTransformVector(&localVelocity, &v, &m);
    SpawnSmokePuffNear(&at, &v, 3.0f);
    vxRotateY(&m, 0x8000);
    vxTransformPoint(&m, &at, &local);
    vxTransformVector(&localVelocity, &v, &m);
    SpawnSmokePuff(&at, &v, 3.0f);
}

}  // namespace

float IronBallArm(float scaleX) { return (scaleX + 1.0f) * 20.0f; }

int32_t IronBallTurnStep(float scaleY) { return crt::FloatToInt((scaleY + 1.0f) * kDegreesToAngleF); }

int32_t IronBallRollStep(float scaleX, float scaleY) {
    const float arc = IronBallArm(scaleX) * 6.28f * (scaleY + 1.0f) / 360.0f;
    return crt::FloatToInt(-arc / kCircumference * 360.0f * kDegreesToAngleF);
}

IronBallWork* IronBallWorkOf(const Task* task) {
    return task != nullptr && task->destructor == &IronBall2Destructor ? reinterpret_cast<IronBallWork*>(task->userWork)
                                                                       : nullptr;
}

float IronBallFloor(const Task* task) {
    return IronBallWorkOf(task) != nullptr ? IronBallFloorOf(const_cast<Task*>(task)) : kIronBallNoFloor;
}

void ObjectIronBall2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->userWork != nullptr) {  // a row that gives the ball a user work of the kernel's
        SayOnce("iron ball: the task has a user work of its own; not loaded\n");
        task->exec = &FreeTask;
        return;
    }
    auto* w = static_cast<IronBallWork*>(CallocTagged(1, sizeof(IronBallWork), kIronBallSource, 60));
    if (w == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    ObjectWork* o = task->objectWork;
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &IronBall2Exec;
    task->display = &DisplayIronBall2;
    task->destructor = &IronBall2Destructor;
    o->ang.z &= 3;
    if ((o->ang.z & kIronBallNoDust) == 0) task->sortedDisplay = &DisplayIronBall2Marks;
    o->action = 0;
    o->ang.x = 0;
    o->ang.y = 0;
    o->character = 0;
    o->spare = 1;
    w->roll = 0;
    w->baseHeight = o->pos.y;
    IronBallFloorOf(task) = kIronBallNoFloor;
    if (CollisionInit(task, kIronBallShapes, 4, kIronBallClass) != 0 && o->collision != nullptr) {
        const float r = IronBallArm(o->scale.x);
        CollisionShape* s = o->collision->shapes;
        s[1].centre.x = r;
        s[2].centre.x = -r;
        s[3].b = r;
        CollisionCalcRadius(task);
    }
    for (int32_t part = 0; part < kIronBallModelCount; ++part)
        if (IronBallModel(part) == nullptr) {
            SayOnce("iron ball: a model is missing from the data; plain boxes are drawn\n");
            break;
        }
}

void IronBall2Exec(Task* task) {
    ObjectWork* o = task->objectWork;
    IronBallWork* w = IronBallWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    CollisionRegister(task);
    float& floor = IronBallFloorOf(task);
    if (o->spare == 1) {
        floor = GetFloorBelow(o->pos.x, o->pos.y + 10.0f, o->pos.z, nullptr);
        if (floor == kIronBallNoFloor) {
            o->spare = kFloorRetryFrames;
        } else {
            if ((o->ang.z & kIronBallBobbing) == 0) o->pos.y = floor;
            o->spare = 0;
        }
    } else if (o->spare > 1) {
        --o->spare;
    } else if (WorldFreeze == 0 && (o->ang.z & kIronBallNoDust) == 0) {
        Dust(o);
    }
    if ((o->ang.z & kIronBallBobbing) != 0) {
        if (o->action == kIronBallMovingDown) {
            o->pos.y -= kBobStep;
            if (o->pos.y < w->baseHeight - o->scale.z) {
                o->pos.y = w->baseHeight - o->scale.z;
                o->action = 1;
            }
        } else {
            o->pos.y += kBobStep;
            if (o->pos.y > w->baseHeight + o->scale.z) {
                o->pos.y = w->baseHeight + o->scale.z;
                o->action = kIronBallMovingDown;
            }
        }
    }
    if (WorldFreeze != 0) return;
    o->ang.y += IronBallTurnStep(o->scale.y);
    w->roll += IronBallRollStep(o->scale.x, o->scale.y);
}

void DisplayIronBall2(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const IronBallWork* w = IronBallWorkOf(task);
    if (o == nullptr || w == nullptr || !vxPushMatrix()) return;
    vxSetTexlist(SwitchTexlist());
    const float r = IronBallArm(o->scale.x);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y + 10.0f, o->pos.z);
    vxRotateY(m, o->ang.y);
    DrawIronBallPart(kIronBallPivot, 4.0f, 10.0f, 4.0f, 0.0f, kPlainPivotColour);
    for (const int32_t k : {1, -1}) {
        if (vxPushMatrix()) {
            // The arm model is one half of the bar, along +x from the pivot.
            vxScale(vxCurrentMatrix(), static_cast<float>(k) * (o->scale.x + 1.0f), 1.0f, 1.0f);
            DrawIronBallPart(kIronBallArm, 10.0f, 1.0f, 1.0f, 10.0f, kPlainArmColour);
            vxPopMatrix();
        }
        if (vxPushMatrix()) {
            VxMatrix* b = vxCurrentMatrix();
            vxTranslate(b, static_cast<float>(k) * r, 0.0f, 0.0f);
            vxRotateX(b, k * w->roll);
            if (k < 0) vxRotateY(b, 0x8000);
            DrawIronBallPart(kIronBallBall, 10.0f, 10.0f, 10.0f, 0.0f, kPlainBallColour);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

void DisplayIronBall2Marks(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || IronBallWorkOf(task) == nullptr || !vxPushMatrix()) return;
    const float r = IronBallArm(o->scale.x);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, IronBallFloorOf(task) + 0.1f, o->pos.z);
    vxRotateY(m, o->ang.y);
    GroundMark(0.0f, 5.0f);
    GroundMark(r, 10.0f);
    GroundMark(-r, 10.0f);
    vxPopMatrix();
}

void IronBall2Destructor(Task* task) {
    if (task == nullptr) return;
    if (task->userWork != nullptr) FreeTagged(task->userWork, kIronBallSource, 250);
    task->userWork = nullptr;
}
