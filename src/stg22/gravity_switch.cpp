// Stage 22's gravity switch (GSWITCH2) and gravity ring (its own SWDRNGC).
#include "src/stg22/gravity_switch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/o_trail.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg22/stg22_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"

namespace {

// The switch's collision: a gravity box over the switch.
const CollisionShape kSwitchShape = {0, kShapeGravityBox, 0x77, 0, 0, {-5.0f, 12.5f, 0.0f}, 5.0f, 12.5f, 9.0f, 0, 0, 0};
// The ring's trigger sphere.
const CollisionShape kRingShape = {0, kShapeSphere, 0x70, 0, 0, {0.0f, 15.0f, 0.0f}, 23.0f, 0.0f, 0.0f, 0, 0, 0};

// Aligned and crossing targets by axis code.
const VxVector kAlignedTargets[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
const VxVector kCrossingTargets[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
// The arrow's turn about x by arrow index.
constexpr int32_t kArrowRotation[4] = {0x8000, 0, 0xC000, 0x4000};

const VxVector kArrowNode = {-7.25f, 17.4f, 0.0f};
const VxVector kLeverNode = {-2.0f, 3.6f, 0.0f};
const VxVector kPressPointLocal = {4.0f, 0.0f, 0.0f};

// The range test every exec starts with: the placement's range, or 410
// squared for a task without one.
bool OutOfRange(Task* task) { return CheckRangeOutDefault(task) != 0; }

uint16_t& TurnTimer(ObjectWork* w) { return w->spare; }
uint32_t& PressCounter(Task* task) { return TaskSpareWord32(task, 1); }

VxObject* SolidNode(Task* task) { return reinterpret_cast<VxObject*>(task->velocityWork); }

// R: rotation about z, then y, then x by the switch's angles.
void SwitchRotation(const ObjectWork* w, VxMatrix* r) {
    vxIdentityMatrix(r);
    vxRotateZ(r, w->ang.z);
    vxRotateY(r, w->ang.y);
    vxRotateX(r, w->ang.x);
}

VxObject* TemplateNode(Stg22GravityTubeData which) { return FindStageModelNode(Stg22GravityTubeDataName(which)); }

// The switch's box follows the switch's angles. The pass tests a gravity box
// unturned, with its sizes along the axes of the gravity frame, so the box is
// placed here every step: its centre is the offset turned by the switch
// (an absolute centre), and its half extents are those of the turned box
// along the world axes, taken in the frame's order (the gravity's axis is the
// frame's y; with up along x the frame's x is the world's y, with up along z
// the frame's z is the world's y).
void PlaceSwitchBox(Task* task, const VxMatrix& r) {
    ObjectWork* w = task->objectWork;
    CollisionRecord* record = w->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 1) return;
    CollisionShape& box = record->shapes[0];
    VxVector offset;
    vxTransformVector(&kSwitchShape.centre, &offset, &r);
    box.centre = {w->pos.x + offset.x, w->pos.y + offset.y, w->pos.z + offset.z};
    box.flags |= kShapeAbsolute;
    const VxVector sides[3] = {
        {kSwitchShape.a, 0.0f, 0.0f}, {0.0f, kSwitchShape.b, 0.0f}, {0.0f, 0.0f, kSwitchShape.c}};
    VxVector extent = {0.0f, 0.0f, 0.0f};
    for (const VxVector& side : sides) {
        VxVector turned;
        vxTransformVector(&side, &turned, &r);
        extent = {extent.x + std::fabs(turned.x), extent.y + std::fabs(turned.y), extent.z + std::fabs(turned.z)};
    }
    switch (Gravity.axisCode >> 1) {
        case 0: box.a = extent.y, box.b = extent.x, box.c = extent.z; break;
        case 2: box.a = extent.x, box.b = extent.z, box.c = extent.y; break;
        default: box.a = extent.x, box.b = extent.y, box.c = extent.z; break;
    }
    const float reach = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z) +
                        std::sqrt(box.a * box.a + box.b * box.b + box.c * box.c);
    CollisionSetRadius(task, 1.01f * reach);
}

}  // namespace

int32_t GravityAxisCodeOf(const VxVector& d) {
    if (d.z < -0.9f) return 5;
    if (d.z > 0.9f) return 4;
    if (d.y < -0.9f) return 3;
    if (d.y > 0.9f) return 2;
    if (d.x < -0.9f) return 1;
    return 0;
}

void GravityAnglesOf(const VxVector& g, int32_t* angleX, int32_t* angleZ) {
    float s = -g.z;
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    if (angleX != nullptr) *angleX = static_cast<int32_t>(std::asin(s) * kRadiansToAngleF);
    if (angleZ != nullptr) {
        *angleZ = (g.x == 0.0f && g.y == 0.0f) ? 0 : static_cast<int32_t>(std::atan2(g.x, -g.y) * kRadiansToAngleF);
    }
}

void SetGravityDirection(const VxVector& direction) {
    Gravity.direction = direction;
    GravityAnglesOf(direction, &Gravity.angleX, &Gravity.angleZ);
    Gravity.axisCode = GravityAxisCodeOf(direction);
}

VxVector GravitySwitchArrow(int32_t selector) {
    switch (selector & 3) {
        case 0: return {0.0f, 1.0f, 0.0f};
        case 1: return {0.0f, -1.0f, 0.0f};
        case 2: return {0.0f, 0.0f, 1.0f};
        default: return {0.0f, 0.0f, -1.0f};
    }
}

VxVector GravitySwitchTarget(const VxVector& w, const VxVector& g, int32_t selector, int32_t* arrowIndex) {
    const int32_t c = GravityAxisCodeOf(w);
    const float along = w.x * g.x + w.y * g.y + w.z * g.z;
    if (along > 0.9f) {
        if (arrowIndex != nullptr) *arrowIndex = selector & 3;
        return kAlignedTargets[c];
    }
    if (arrowIndex != nullptr) *arrowIndex = (selector & 3) ^ 1;
    return kCrossingTargets[c];
}

// ---------------------------------------------------------------------------
// GSWITCH2

void LoadGravitySwitch(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (OutOfRange(task)) return;
    auto* node = static_cast<VxObject*>(CallocTagged(1, sizeof(VxObject), __FILE__, __LINE__));
    if (node == nullptr) return;
    // The slot holds the solid's node (a row that gave the task a velocity
    // work of its own has it freed first).
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    task->display = GravitySwitchDisplay;
    task->exec = GravitySwitchExec;
    task->destructor = ReleaseGravitySwitch;
    CollisionInit(task, &kSwitchShape, 1, 4);
    ObjectWork* w = task->objectWork;
    const VxObject* tmpl = TemplateNode(Stg22GravityTubeData::SwitchSolid);
    PlaceSolidNode(node, tmpl, w);
    if (node->model != nullptr) {
        AddDynamicCollision(GetLandRadiusClass(LandModelRadius(node) + 5.0f) | 0x1u, task, node);
    }
    PressCounter(task) = 0;
}

void GravitySwitchExec(Task* task) {
    if (OutOfRange(task)) return;
    ObjectWork* w = task->objectWork;
    const int32_t selector = crt::FloatToInt(w->scale.x) & 3;

    VxMatrix r;
    SwitchRotation(w, &r);
    const VxVector local = GravitySwitchArrow(selector);
    VxVector arrow;
    vxTransformVector(&local, &arrow, &r);
    int32_t arrowIndex = 0;
    const VxVector target = GravitySwitchTarget(arrow, Gravity.direction, selector, &arrowIndex);
    w->nextAction = static_cast<uint8_t>(arrowIndex);

    // The press point: (4, 0, 0) in the switch's frame.
    VxVector rotated;
    vxTransformVector(&kPressPointLocal, &rotated, &r);
    const VxVector press = {w->pos.x + rotated.x, w->pos.y + rotated.y, w->pos.z + rotated.z};

    uint32_t& counter = PressCounter(task);
    uint16_t& timer = TurnTimer(w);
    ObjectWork* p0 = PlayerObjectWorks[0];
    if (IsPlayerNearPoint(&press, kSwitchPressRadius) != 0) {
        if (p0 != nullptr && p0->action == kSwitchPressAction) {
            if (counter > static_cast<uint32_t>(kSwitchRearmFrames) && timer == 0) {
                PlaySoundEffect(0x01, SoundOwnerKey(task), 1, 0);
                timer = kSwitchTurnFrames;
            }
            counter = 0;
        } else {
            if (PlayerWorks[0] != nullptr) {
                PlayerWorks[0]->offeredAction =
                    IsPlayerNearPoint(&press, kSwitchOfferRadius) != 0 ? static_cast<int8_t>(kSwitchPressAction) : 0;
            }
            if (counter < static_cast<uint32_t>(kSwitchCounterLimit)) ++counter;
        }
    } else if (counter < static_cast<uint32_t>(kSwitchCounterLimit)) {
        ++counter;
    }

    if (timer != 0) {
        vxPushMatrixCopy(&r);
        VxAngle3 a;
        GetCurrentMatrixAngles(&a);
        vxPopMatrix();
        if (p0 != nullptr) {
            const int16_t d = static_cast<int16_t>(-0x8000 - p0->ang.y - a.y);
            const int32_t y = p0->ang.y + d / 3;
            p0->ang.y = y;
            p0->ang.x = a.x;
            p0->ang.z = a.z;
            if (PlayerVelocityWorks[0] != nullptr) {
                PlayerVelocity* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
                v->target.x = a.x;
                v->target.y = y;
                v->target.z = a.z;
            }
        }
        SetPlayerPosition(0, press.x, press.y, press.z);
        --timer;
        if (timer == 0) {
            RequestPlayerAction(0, kSwitchReleaseAction, 0);
            SetGravityDirection(target);
        }
    }

    if (timer != 0) PlaySoundEffectTimedAt(SoundOwnerKey(task), &w->pos, 0x1B, 1, 0, 30);
    else PlaySoundEffectTimedAt(SoundOwnerKey(task), &w->pos, 0x00, 1, 0, 5);

    const VxObject* node = SolidNode(task);
    const VxVector solid = node != nullptr ? VxVector{node->pos[0], node->pos[1], node->pos[2]} : w->pos;
    if (IsPlayerNearPoint(&solid, LandModelRadius(node) + 32.0f) != 0) w->flags |= 0x100;
    else w->flags &= static_cast<uint16_t>(~0x100u);
    PlaceSwitchBox(task, r);
    CollisionRegister(task);
}

float GravitySwitchLeverFactor(const Task* task) {
    const ObjectWork* w = task->objectWork;
    float h =
        w->spare != 0 ? static_cast<float>(w->spare) / 40.0f * 1.8f : static_cast<float>(task->spare[1]) / 40.0f * 2.0f;
    return h > 1.0f ? 1.0f : h;
}

void GravitySwitchDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    auto* texlist =
        static_cast<VxTexlist*>(FindStageData(Stg22GravityTubeDataName(Stg22GravityTubeData::SwitchTexlist)));
    if (texlist != nullptr) vxSetTexlist(texlist);
    const float h = GravitySwitchLeverFactor(task);
    const int32_t lever = static_cast<int32_t>((1.0f - h) * -45.0f * kDegreesToAngleF);
    vxPushMatrix();
    vxTranslateMatrix(nullptr, w->pos.x, w->pos.y, w->pos.z);
    vxRotateZYX(w->ang.z, nullptr, w->ang.y, w->ang.x);
    vxPushMatrix();
    const VxObject* base = TemplateNode(Stg22GravityTubeData::SwitchBase);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    if (base != nullptr && base->chunkModel() != nullptr) vxDrawChunkModel(base->chunkModel());
    VxDrawFlags = savedFlags;
    const VxObject* arrow = TemplateNode(Stg22GravityTubeData::SwitchArrow);
    vxTranslateMatrix(nullptr, kArrowNode.x, kArrowNode.y, kArrowNode.z);
    vxRotateXTop(kArrowRotation[w->nextAction & 3], nullptr);
    if (arrow != nullptr && arrow->chunkModel() != nullptr) vxDrawChunkModel(arrow->chunkModel());
    vxPopMatrix();
    vxPushMatrix();
    vxTranslateMatrix(nullptr, kLeverNode.x, kLeverNode.y, kLeverNode.z);
    vxRotateZTop(lever, nullptr);
    const VxObject* leverNode = TemplateNode(Stg22GravityTubeData::SwitchLever);
    if (leverNode != nullptr && leverNode->chunkModel() != nullptr) vxDrawChunkModel(leverNode->chunkModel());
    vxPopMatrix();
    vxPopMatrix();
}

void ReleaseGravitySwitch(Task* task) {
    VxObject* node = SolidNode(task);
    if (node == nullptr) return;
    if (node->model != nullptr) RemoveDynamicCollision(task, node);
    FreeTaskWorkSlot(task, &task->velocityWork);
}

// ---------------------------------------------------------------------------
// Stage 22's SWDRNGC

void LoadGravityRing(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (OutOfRange(task)) return;
    task->display = EmptyFunction;
    task->destructor = EmptyFunction;
    task->exec = GravityRingExec;
    CollisionInit(task, &kRingShape, 1, 4);
}

void GravityRingExec(Task* task) {
    if (OutOfRange(task)) return;
    ObjectWork* w = task->objectWork;
    uint8_t& cooldown = w->character;
    const CollisionHit* hit = CollisionNextPlayerHit(task);
    if (hit != nullptr && hit->partner != nullptr && cooldown == 0) {
        SetGravityAngles(w->ang.x, w->ang.z);
        cooldown = kGravityRingCooldown;
        Gravity.axisCode = GravityAxisCodeOf(Gravity.direction);
    } else if (cooldown > 0) {
        --cooldown;
    }
    CollisionRegister(task);
}
