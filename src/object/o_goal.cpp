// The goal ring: see o_goal.h.
#include "src/object/o_goal.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/common_textures.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/talk_request.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"

VxChunkModel* GoalRingModel = nullptr;
VxChunkModel* GoalSignModels[2] = {};
VxObject* MissionGoalModels[2] = {};
const VxMotion* MissionGoalMotions[2] = {};
VxObject* MissionGoalGlowNodes[2] = {};

namespace {

constexpr const char* kGoalSource = "o_goalring";

GoalRecord* GoalRecordOf(Task* task) { return reinterpret_cast<GoalRecord*>(task->userWork); }

// The ring (scaled by the shrink factor k sideways) and the lit sign.
void DrawRingAndSign(Task* task, float k) {
    const ObjectWork* w = task->objectWork;
    const GoalRecord* record = GoalRecordOf(task);
    VxChunkModel* ring = GoalRingModel != nullptr ? GoalRingModel : record != nullptr ? record->ring : nullptr;
    VxChunkModel* sign = nullptr;
    const uint8_t lamp = w->character;
    if (lamp == 1 || lamp == 2) {
        sign = GoalSignModels[lamp - 1];
        if (sign == nullptr && record != nullptr) sign = record->signs[lamp - 1];
    }
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), w->pos.x, w->pos.y, w->pos.z);
    vxRotateY(vxCurrentMatrix(), w->ang.y);
    vxScale(vxCurrentMatrix(), k, 1.0f, k);
    if (ring != nullptr) vxDrawChunkModel(ring);
    if (sign != nullptr) vxDrawChunkModel(sign);
    vxPopMatrix();
}

// The goal's ObjectWork: action 0 range-checked or 1 never; next action =
// touched; byte 3 = sign lamp; the word after the flags = frames since the
// touch; angle Y = spin; scale Y = motion frame (type 1); scale Z = the floor
// height under the goal.
bool Touched(const ObjectWork* w) { return w->nextAction != 0; }
uint16_t& GoalCounter(ObjectWork* w) { return w->spare; }
uint32_t Owner(const Task* task) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(task)); }

bool InitGoalCollision(Task* task, float radius) {
    CollisionShape s{};
    s.form = kShapeSphere;
    s.classMask = 0x70;
    s.flags = 0x8000;
    s.a = radius;
    if (!CollisionInit(task, &s, 1, 4)) return false;
    CollisionSetRadius(task, radius);
    return true;
}

// A sparkle off the ring's rim: the rim point 25 up, turned about Z by a random
// half turn and about Y by the spin; only points off the ring's top and bottom.
void Sparkle(const ObjectWork* w) {
    const float roll = (crt::Rand01() - 0.5f) * 3.14159265f;
    const float yaw = static_cast<float>(w->ang.y & 0xFFFF) * kAngleToRadiansF;
    const float x0 = -std::sin(roll), y = std::cos(roll);
    const float dx = x0 * std::cos(yaw), dz = -x0 * std::sin(yaw);
    if (!(std::fabs(y) < 0.9f)) return;
    const float h = std::sqrt(dx * dx + dz * dz);
    if (h <= 0.0f) return;
    const VxVector at{w->pos.x + dx * kGoalTouchRadius, w->pos.y + y * kGoalTouchRadius,
                      w->pos.z + dz * kGoalTouchRadius};
    const VxVector vel{dx * 0.1f / h, 0.03f, dz * 0.1f / h};
    SpawnRingSparkle(&at, &vel, 1.5f);
}

// Places an extra-life item box (row 2) at the goal as its child, once.
void ExtraLifeBoxExec(Task* task) {
    if (task->child == nullptr) {
        Task* box = CreateChildTask(kTaskWorkObject, &ItemBox, task);
        if (box != nullptr) {
            box->objectWork->scale.x = 2.0f;
            box->objectWork->nextAction = 1;  // a child box
        }
    }
    if (task->child != nullptr && task->child->objectWork != nullptr)
        task->child->objectWork->pos = task->objectWork->pos;
}

// The mission goal's tree, motion and glow nodes for its state.
struct MissionGoalParts {
    VxObject* model;
    const VxMotion* motion;
    VxObject* glow[2];
};
MissionGoalParts MissionPartsOf(const Task* task) {
    const GoalRecord* r = GoalRecordOf(const_cast<Task*>(task));
    const int32_t i = Touched(task->objectWork) ? 1 : 0;
    MissionGoalParts parts{};
    parts.model = MissionGoalModels[i] != nullptr ? MissionGoalModels[i] : r != nullptr ? r->missionModels[i] : nullptr;
    parts.motion = MissionGoalModels[i] != nullptr ? MissionGoalMotions[i]
                   : r != nullptr                  ? r->missionMotions[i]
                                                   : nullptr;
    for (int32_t g = 0; g < 2; ++g)
        parts.glow[g] = MissionGoalModels[i] != nullptr ? MissionGoalGlowNodes[g]
                        : r != nullptr                  ? r->glowNodes[g]
                                                        : nullptr;
    return parts;
}

// What the glow hook needs while the mission goal's second draw runs: the
// goal's record, its glow nodes and the inverse of the view the draw began in.
struct GlowPass {
    GoalRecord* record = nullptr;
    VxObject* glow[2] = {};
    VxMatrix inverseView{};
};
GlowPass* gGlowPass = nullptr;

// The mission goal at its position, turned by angle Y, at motion frame scale Y.
void DrawMissionGoal(Task* task, VxNodeHook hook) {
    const MissionGoalParts parts = MissionPartsOf(task);
    if (parts.model == nullptr) return;
    const ObjectWork* w = task->objectWork;
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), w->pos.x, w->pos.y, w->pos.z);
    vxRotateY(vxCurrentMatrix(), w->ang.y);
    const VxNodeHook saved = vxSetMotionNodeHook(hook);
    vxDrawMotion(parts.motion, parts.model, w->scale.y);
    vxSetMotionNodeHook(saved);
    vxPopMatrix();
}

// Two water drops from the first glow node's frame (see kMissionGoalDropFrames).
void MissionGoalDrops(GoalRecord* r, float rise) {
    const VxVector points[2] = {{0.7f, 0.55f, 1.5f}, {-0.7f, 0.55f, 1.5f}};
    const VxVector directions[2] = {{0.2f, 0.07f, 0.02f}, {-0.2f, 0.07f, 0.02f}};
    const float lift[2] = {0.8f, 0.5f};
    for (int32_t i = 0; i < 2; ++i) {
        VxVector at{}, velocity{};
        vxMatrixTransform(&r->nodeMatrix, &at, &points[i], 0);
        vxMatrixTransform(&r->nodeMatrix, &velocity, &directions[i], 1);
        velocity.y += rise * lift[i];
        SpawnWaterDrop(&at, &velocity, 0.1f);
    }
}

}  // namespace

void DrawGoalGlowNode(VxObject* node) {
    GlowPass* pass = gGlowPass;
    if (pass == nullptr || node == nullptr) return;
    int32_t which = -1;
    for (int32_t g = 0; g < 2; ++g)
        if (pass->glow[g] != nullptr && node == pass->glow[g]) which = g;
    if (which < 0) return;
    if (which == 0 && pass->record != nullptr) {
        // The node's frame in world space: the view taken off the current matrix.
        vxMultiplyMatrix(&pass->inverseView, &pass->record->nodeMatrix, vxCurrentMatrix());
        pass->record->nodeMatrixValid = 1;
    }
    // The billboard sets its own texture, blend and vertex state; the models
    // drawn after it set theirs again.
    // Billboards blend by the blend codes of the render state's material word
    // (bits 29-31 source, 26-28 destination): source alpha onto the colour.
    VxRenderState* rs = vxRenderState;
    VxTexlist* savedList = rs->texlist;
    const uint32_t savedMaterial = rs->materialB;
    rs->materialB = (rs->materialB & ~(7u << 29) & ~(7u << 26)) | (4u << 29) | (1u << 26);
    vxSetTexlist(&CommonEffectTexlist);
    const VxVector origin{0.0f, 0.0f, 0.0f};
    DrawTexlistBillboard(0, &origin, which == 1 ? 0xE000 : 0, kMissionGoalGlowHalf, kMissionGoalGlowHalf,
                         kMissionGoalGlowColour, 0, 0.0f);
    rs->materialB = savedMaterial;
    vxSetTexlist(savedList);
}

int32_t GoalType(const ObjectWork* work) {
    const int32_t x = work->ang.x % 3;
    return x < 0 ? x + 3 : x;
}

void GoalRing(Task* task) {
    ObjectWork* w = task->objectWork;
    w->scale = {0.0f, 0.0f, 0.0f};
    const int32_t type = GoalType(w);
    const PlayerWork* p0 = PlayerWorks[0];
    if (p0 != nullptr && (p0->characterId == 4 || p0->characterId == 5)) {
        if (MissionNumber == 1) {
            w->ang.x = 2;  // a still ring
            w->action = 1;
            const ObjectWork* o0 = PlayerObjectWorks[0];
            if (o0 == nullptr || o0->spare < 120) return;
        } else if (type != 1) {
            return;
        }
    }
    if (GoalType(w) == 1 && MissionNumber != 2) {
        ExtraLifeBoxExec(task);
        return;
    }
    if (w->action == 0 && CheckRangeOutDefault(task)) return;
    if (task->userWork == nullptr) {
        auto* record = static_cast<GoalRecord*>(CallocTagged(1, sizeof(GoalRecord), kGoalSource, 277));
        if (record == nullptr) return;  // tried again next frame
        InitTopDownProjectionTarget(kGoalLightTargetSize, &record->target);
        if (GoalRingModel == nullptr) record->ring = FindCommonModel(CommonModel::GoalRing);
        if (GoalSignModels[0] == nullptr) record->signs[0] = FindCommonModel(CommonModel::GoalSign1);
        if (GoalSignModels[1] == nullptr) record->signs[1] = FindCommonModel(CommonModel::GoalSign2);
        if (GoalType(w) == 1) {
            record->missionModels[0] = FindCommonModelNode(CommonModel::MissionGoal);
            record->missionModels[1] = FindCommonModelNode(CommonModel::MissionGoalTouched);
            record->missionMotions[0] = static_cast<const VxMotion*>(
                FindCommonObjectData(CommonObjectData::MissionGoalMotion, sizeof(VxMotion)));
            record->missionMotions[1] = static_cast<const VxMotion*>(
                FindCommonObjectData(CommonObjectData::MissionGoalTouchedMotion, sizeof(VxMotion)));
            record->glowNodes[0] = FindCommonModelNode(CommonModel::MissionGoalGlow1);
            record->glowNodes[1] = FindCommonModelNode(CommonModel::MissionGoalGlow2);
        }
        task->userWork = reinterpret_cast<TaskUserWork*>(record);
    }
    task->display = &DisplayGoalRing;
    task->sortedDisplay = &DisplayGoalRingExtras;
    task->destructor = &ReleaseGoalRing;
    if (GoalType(w) != 1 && (CurrentStage == 6 || CurrentStage == 57)) task->preDisplay = &GoalRingLightPass;
    if (!InitGoalCollision(task, GoalType(w) == 1 ? kMissionGoalTouchRadius : kGoalTouchRadius)) return;
    task->exec = &GoalRingExec;
    w->character = 0;
    w->scale.z = kGoalNoFloor;
    w->nextAction = 0;
}

void GoalRingExec(Task* task) {
    ObjectWork* w = task->objectWork;
    if (!Touched(w) && w->action == 0 && CheckRangeOutDefault(task)) return;
    const int32_t type = GoalType(w);
    const uint32_t frame = GlobalFrameCounter;
    w->character = (frame % 40u) < 25u ? (MissionNumber == 1 || MissionNumber == 2 ? 2 : 1) : 0;
    if (w->scale.z == kGoalNoFloor && (frame & 31u) == 0)
        w->scale.z = GetFloorBelow(w->pos.x, w->pos.y + 3.0f, w->pos.z, nullptr);
    if (!WorldFrozen()) {
        if (type == 0) {
            if (Touched(w)) {
                w->ang.y += 0x350;
                w->pos.y += kGoalRiseStep;
                GoalCounter(w) = static_cast<uint16_t>(GoalCounter(w) + 1);
            } else {
                w->ang.y += 0x180;
            }
            if (crt::Rand01() < 0.9f) Sparkle(w);
        }
        if (type == 0 || type == 2) {
            PlaySoundEffectTimedAt(Owner(task), &w->pos, 0x1012, 1, -2 * GoalCounter(w), 30);
        } else if (!Touched(w)) {
            w->scale.y = std::fmin(w->scale.y + 0.12f, 9.0f);
            PlaySoundEffectTimedAt(Owner(task), &w->pos, 0x100D, 1, (15 - GoalCounter(w)) * 2, 30);
        } else {
            w->scale.y = std::fmin(w->scale.y + 0.33f, 19.0f);
            PlaySoundEffectTimedAt(Owner(task), &w->pos, 0x100E, 1, 30, 30);
        }
    }
    // The touch counts while frozen too.
    if (!Touched(w)) {
        int32_t q = -1;
        while (Task* other = CollisionNextPlayerHitTask(task)) {
            q = GetPlayerNumberOfTask(other);
            if (q != -1) break;
        }
        if (q != -1) {
            if (MissionNumber == 1 || (MissionNumber == 2 && type == 0)) {
                PlaySoundEffectTimedAt(Owner(task), &w->pos, 0x1014, 1, 30, 180);
                GoalRingReached(q);
            } else {
                StageClear(q);
                PlaySoundEffectTimedAt(Owner(task), &w->pos, 0x1013, 1, 30, 180);
                if (q < 2) MessengerTalkRequests[q] = kTalkRequestGoal;
            }
            w->nextAction = 1;
            w->scale.y = 0.0f;
        } else {
            CollisionRegister(task);
        }
    }
    // The mission goal's drops: while the glow node's frame is known, a
    // downward move of its drop point starts six frames of drops, two every
    // frame whose number modulo 6 is below 3.
    GoalRecord* record = GoalRecordOf(task);
    if (type != 0 && record != nullptr && record->nodeMatrixValid != 0 && !Touched(w) && !WorldFrozen()) {
        const VxVector point{0.7f, 0.55f, 1.5f};
        VxVector at{};
        vxMatrixTransform(&record->nodeMatrix, &at, &point, 0);
        const float rise = at.y - record->lastNodeHeight;
        if (at.y < record->lastNodeHeight) record->dropCountdown = kMissionGoalDropFrames;
        record->lastNodeHeight = at.y;
        if (record->dropCountdown > 0 && frame % 6u < 3u) {
            --record->dropCountdown;
            MissionGoalDrops(record, rise);
        }
    }
    if (type == 0 && Touched(w) && GoalCounter(w) >= kGoalVanishFrames) {
        DestroySetObject(task);
        task->exec = &FreeTask;
    }
}

void DisplayGoalRing(Task* task) {
    ObjectWork* w = task->objectWork;
    if (GoalType(w) == 1) {
        VxFogOffScope fog;
        DrawMissionGoal(task, nullptr);
        return;
    }
    float k = 1.0f;
    if (Touched(w)) k = std::fmax(1.0f - static_cast<float>(GoalCounter(w)) / kGoalVanishFrames, 0.0f);
    VxFogOffScope fog;
    DrawRingAndSign(task, k);
}

void DisplayGoalRingExtras(Task* task) {
    ObjectWork* w = task->objectWork;
    const bool mission = GoalType(w) == 1;
    if (!mission && task->preDisplay == &GoalRingLightPass) return;
    VxFogOffScope fog;
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), w->pos.x, w->scale.z + (mission ? kMissionGoalMarkLift : kGoalFloorMarkLift),
                w->pos.z);
    vxRotateY(vxCurrentMatrix(), w->ang.y);
    vxScale(vxCurrentMatrix(), 30.0f, 5.0f, 10.0f);
    DrawRoundGroundMark();
    vxPopMatrix();
    if (!mission) return;
    // The mission goal again, with the glow hook on its glow nodes.
    GlowPass pass;
    pass.record = GoalRecordOf(task);
    const MissionGoalParts parts = MissionPartsOf(task);
    pass.glow[0] = parts.glow[0];
    pass.glow[1] = parts.glow[1];
    if (!vxInvertMatrixTo(vxCurrentMatrix(), &pass.inverseView)) return;
    gGlowPass = &pass;
    DrawMissionGoal(task, &DrawGoalGlowNode);
    gGlowPass = nullptr;
}

void GoalRingLightPass(Task* task) {
    ObjectWork* w = task->objectWork;
    GoalRecord* record = GoalRecordOf(task);
    if (record == nullptr || GoalType(w) == 1) return;
    if (!BeginTopDownProjection(&record->target, kGoalLightHalfWidth, 1.0f, 0.0f, &w->pos)) return;
    float k = 1.0f;
    if (Touched(w)) k = std::fmax(1.0f - static_cast<float>(GoalCounter(w)) / kGoalVanishFrames, 0.0f);
    DrawRingAndSign(task, k);
    EndTopDownProjection();
    AddPointLight(&w->pos, 2, kGoalLightRange, &record->target.binding, nullptr, &record->target.projection);
}

void ReleaseGoalRing(Task* task) {
    GoalRecord* record = GoalRecordOf(task);
    if (record == nullptr) return;
    ReleaseTopDownProjectionTarget(&record->target);
    FreeTagged(record, kGoalSource, 318);
    task->userWork = nullptr;
}
