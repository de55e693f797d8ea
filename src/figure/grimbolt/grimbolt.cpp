#include "src/figure/grimbolt/grimbolt.h"

#include <cmath>

#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/character_effects.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

namespace {

const char kGrimboltSource[] = "..\\..\\src\\figure\\grimbolt\\grimbolt";
constexpr uint16_t kGrimboltShapeAttackBits = 0x03;
constexpr uint16_t kGrimboltShapeDefenceBits = 0x0C;

constexpr PlayerMotionRow GrimboltRow(int n, int16_t mode, uint8_t next) {
    return PlayerMotionRow{int16_t(kGrimboltMotionBase + n), kGrimboltBodyModel, mode, next, 0.25f, 0.5f};
}

// Row n plays motion kGrimboltMotionBase + n of the scientist's list (clear of
// the common motions' numbers) on his body model. Most rows
// loop; the rows the state machine waits out play once and go on: the wall
// crash (24, then 25, then standing), the brake (18), the throws (49-53), the
// struggle's end, action 42's motion (72) and the attacks (162, 163).
constexpr PlayerMotionRow GrimboltRowFor(int n) {
    switch (n) {
        case 18:
        case 25:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 73:
        case 162:
        case 163: return GrimboltRow(n, 4, 0);
        case 24: return GrimboltRow(n, 4, 25);
        case 56:
        case 72: return GrimboltRow(n, 6, uint8_t(n));
        default: return GrimboltRow(n, 3, uint8_t(n));
    }
}

constexpr auto MakeGrimboltCharacterRows() {
    struct Rows {
        PlayerMotionRow rows[kGrimboltMotionRowCount];
    } out{};
    for (int n = 0; n < kGrimboltMotionRowCount; ++n) out.rows[n] = GrimboltRowFor(n);
    return out;
}

// The view's inverse and the player whose nodes the callback records.
VxMatrix g_inverseView{};
PlayerWork* g_drawnPlayer = nullptr;

// The node callback: body points from the recorded nodes, and the turns of the
// nodes that follow the walk (232) and the carried object (242, 243).
void GrimboltNodeCallback(VxObject* node) {
    PlayerWork* work = g_drawnPlayer;
    if (work == nullptr || node == nullptr) return;
    for (int point = 0; point < 7; ++point) {
        const VxObject* recorded = CharacterModelTable[GrimboltBodyPointNodes[point]].object;
        if (recorded == node) RecordPlayerBodyPoint(work, point, &g_inverseView);
    }
    const ObjectWork* object = PlayerObjectWorks[work->playerNumber & 7];
    if (object == nullptr) return;
    if (node == CharacterModelTable[232].object && object->action == kActionRun) {
        const int32_t angle = int32_t(work->actionWord1);
        if (angle != 0) vxRotateX(vxCurrentMatrix(), angle);
    }
    if ((object->flags & kPlayerFlagCarrying) != 0 && work->carriedObject != nullptr &&
        work->carriedObject->objectWork != nullptr) {
        const int32_t swing = work->carriedObject->objectWork->ang.x;
        if (swing != 0) {
            if (node == CharacterModelTable[242].object) vxRotateX(vxCurrentMatrix(), swing);
            else if (node == CharacterModelTable[243].object) vxRotateX(vxCurrentMatrix(), -swing);
        }
    }
}

// The model of the current row drawn with its motion (or the blend).
void DrawGrimboltModel(const ObjectWork* object, PlayerWork* work, const GrimboltWork* grimbolt) {
    if (grimbolt->texlist == nullptr) return;
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0 || c.current >= kGrimboltMotionRowCount) return;
    const PlayerMotionRow& row = c.rows[c.current];
    if (row.modelSlot < 0 || row.modelSlot >= kCharacterModelCount) return;
    VxObject* model = CharacterModelTable[row.modelSlot].object;
    if (model == nullptr) return;
    vxSetTexlist(grimbolt->texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), object->pos.x, object->pos.y, object->pos.z);
    if (object->ang.z != 0) vxRotateZ(vxCurrentMatrix(), object->ang.z);
    if (object->ang.x != 0) vxRotateX(vxCurrentMatrix(), object->ang.x);
    if (0x8000 - object->ang.y != 0) vxRotateY(vxCurrentMatrix(), 0x8000 - object->ang.y);
    vxScale(vxCurrentMatrix(), object->scale.x, object->scale.y, object->scale.z);
    if (object->action == kPlayerActionScriptedPose && work->eventAttachment != nullptr) {
        const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment);
        HidePlayerSwapModels(work->playerNumber);
        if (attachment->models[0].motion != nullptr)
            vxDrawMotion(attachment->models[0].motion, model, MiniEventAttachFrame());
        DrawPlayerAttachModels(work->playerNumber);
    } else {
        const VxMotion* motion = nullptr;
        if (c.state == 2 && c.blend != nullptr) motion = c.blend;
        else if (row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount)
            motion = CharacterMotionTable[row.motionSlot].motion;
        // Without a motion the nodes keep their own places (the node callback
        // still records them).
        vxDrawMotion(motion, model, motion != nullptr ? c.frame : 0.0f);
    }
    vxPopMatrix();
}

bool GrimboltBlinking(const ObjectWork* object) {
    return (PlayerImmunityTimer(const_cast<ObjectWork*>(object)) & 0x2) != 0;
}

// Actions 55 and 57 end here: a floating rise in water, else none.
void FloatStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    float up = 0.0f;
    const GroundProbe& probe = work->probes[0];
    const CollisionRecord* record = object->collision;
    if ((work->motion.flags & kMotionEnded) != 0 && (probe.aboveAttributes & 0x2) != 0 && record != nullptr &&
        record->shapes != nullptr && record->shapes[0].centre.y < probe.aboveHeight) {
        up = std::fmin(probe.aboveHeight - record->shapes[0].centre.y, 0.4f);
    }
    work->localSpeed.y = up;
    AlignPlayerToGravityInAir(object, work);
    CalcPlayerBrakeAccel(work, object, velocity);
    player_kit::StepMove(object, velocity, work);
}

void RunPhysics(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const PlayerPhysicsParams& P = work->physics;
    switch (object->action) {
        case 0:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerGroundAccel(object, velocity, work);
            player_kit::StepMove(object, velocity, work);
            SetPlayerStandMotion(object, velocity, work);
            break;
        case 1:
        case 25: {
            const int16_t dash = object->action == 1 ? 27 : 34;
            if (work->motion.requested == dash && work->motion.current != dash) work->localSpeed.x += P.walkSpeed;
            CalcPlayerGroundAccel(object, velocity, work);
            IntegratePlayerSpeed(object, work, velocity);
            const int32_t result = PlayerCollideAndMove(object, velocity, work);
            if (object->action == 1 && result == kPlayerMoveStopped) {
                PlaySoundEffectAt(&object->pos, 0x300F, 0, 0, 127);
                object->action = 16;
                work->motion.requested = 24;
                CrashStar(work->playerNumber);
                work->localSpeed.x *= -0.3f;
                work->localSpeed.z *= -0.3f;
            } else {
                UpdatePlayerSpeedFromVelocity(object, velocity, work);
                SetPlayerRunMotion(work, object);
            }
            break;
        }
        case 2:
            if ((object->flags & kPlayerFlagNoControl) == 0) CalcPlayerPathAccel(object, work);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPath(work, object, velocity);
            SetPlayerRunMotion(work, object);
            break;
        case 6:
        case 28:
        case 29:
            player_kit::AirTurnOrAccel(object, velocity, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 7:
        case 30:
            CalcPlayerAirAccel(work, object, velocity);
            player_kit::StepMove(object, velocity, work);
            break;
        case 8:
        case 31:
            if (work->localSpeed.y >= P.execSpeedThreshold) CalcPlayerFrictionAccel(velocity, object, work);
            else CalcPlayerAirAccel(work, object, velocity);
            player_kit::StepMove(object, velocity, work);
            break;
        case 9:
            CalcPlayerFallAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 10:
            if (work->motion.requested == 74) {
                AlignPlayerToGravityInAir(object, work);
                CalcPlayerFallAccel(velocity, object, work);
            } else {
                player_kit::AirTurnOrAccel(object, velocity, work);
            }
            player_kit::StepMove(object, velocity, work);
            break;
        case 12:
        case 15:
        case 16:
        case 27:
        case 38:
        case 42:
        case 53:
            CalcPlayerBrakeAccel(work, object, velocity);
            player_kit::StepMove(object, velocity, work);
            break;
        case 14:
            if (work->motion.requested == 19) {
                CalcPlayerBrakeAccel(work, object, velocity);
            } else {
                CalcPlayerSurfaceAccel(object, velocity, work);
                GetPlayerContactObjectFlags(work, object);
                if (work->motion.previous == 19) PlaySoundEffectAt(&object->pos, 0x300A, 0, 0, 127);
            }
            player_kit::StepMoveOnObject(object, velocity, work);
            break;
        case 17:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 19:
        case 20:
        case 41:
        case 43:
        case 49:
        case 60:
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 21:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerGroundAccel(object, velocity, work);
            player_kit::StepMove(object, velocity, work);
            if (work->motion.requested != 33) SetPlayerSlopeStandMotion(object, work);
            break;
        case 22:
        case 23:
            KeepPlayerAtAttachRadius(velocity, object, work);
            CalcPlayerSurfaceAccel(object, velocity, work);
            player_kit::StepMoveOnObject(object, velocity, work);
            break;
        case 26:
            TurnPlayerToNearestTarget(work, object, velocity, kTargetTurnFast);
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 32:
            CalcPlayerSurfaceAccel(object, velocity, work);
            player_kit::StepMoveOnObject(object, velocity, work);
            GetPlayerContactObjectFlags(work, object);
            break;
        case 33:
            AlignPlayerToGravityInAir(object, work);
            TurnPlayerToNearestTarget(work, object, velocity, kTargetTurnFast);
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 34:
            if (work->attachedObject == nullptr) FindAttachableObject(work, object);
            if (work->attachedObject != nullptr && work->attachedObject->objectWork != nullptr &&
                work->attachedObject->objectWork->kind == 13)
                SwingPlayerOnAttachedObject(object, work);
            break;
        case 35:
            if (work->carriedObject != nullptr && work->carriedObject->velocityWork != nullptr) {
                const float push = work->motion.frame * 0.02f;
                PlayerVelocityOf(work->carriedObject->velocityWork)->push = {push, push, push};
            }
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 44:
            TurnPlayerToRideObject(object, velocity, work);
            CalcPlayerFrictionAccel(velocity, object, work);
            player_kit::StepMove(object, velocity, work);
            break;
        case 55: FloatStep(object, velocity, work); break;
        case 57:
            if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) work->motion.requested = 59;
            FloatStep(object, velocity, work);
            break;
        case 58: MovePlayerFreely(object, work); break;
        default: break;
    }
    (void)task;
}

}  // namespace

namespace {
constexpr auto kGrimboltCharacterRows = MakeGrimboltCharacterRows();
}  // namespace

const PlayerMotionRow* const GrimboltMotionRows = kGrimboltCharacterRows.rows;

const CollisionShape GrimboltCollisionTable[kGrimboltShapeCount] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.78f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 3.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 1.5f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE5, 0x420, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0},
};

const int16_t GrimboltBodyPointNodes[7] = {240, 241, 238, 239, 233, 237, 231};

Task* LoadGrimbolt(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkVelocity, 1, Grimbolt, "Grimbolt");
    if (task == nullptr) return nullptr;
    auto* grimbolt = static_cast<GrimboltWork*>(CallocTagged(1, sizeof(GrimboltWork), kGrimboltSource, 40));
    if (grimbolt == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(grimbolt);
    PlayerWork* work = &grimbolt->player;
    ObjectWork* object = task->objectWork;
    work->playerNumber = int8_t(player);
    work->characterId = 3;
    work->kind = 3;
    object->character = 3;
    object->action = 0;
    object->nextAction = 0;
    work->holdTimer = 0;
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = ReleaseGrimbolt;
    work->motion.requested = 0;
    work->motion.rows = GrimboltMotionRows;
    CollisionInit(task, GrimboltCollisionTable, kGrimboltShapeCount, 0);
    if (object->collision != nullptr && object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    grimbolt->texlist = CreateTexlistOrNull("GRIMBOLTTEX");
    if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(3);
    grimbolt->modelList = LoadCharacterModelList("GRIMBOLTMDL.PRS");
    grimbolt->motionList = LoadCharacterMotionList("GRIMBOLTMTN.PRS");
    PlayerMotionControlExec(&work->motion);
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(player);
    task->display = DrawGrimbolt;
    task->preDisplay = DrawGrimboltShade;
    return task;
}

void Grimbolt(Task* task) {
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    auto* grimbolt = reinterpret_cast<GrimboltWork*>(task->userWork);
    if (object == nullptr || velocity == nullptr || grimbolt == nullptr || grimbolt->player.sphereQuery == nullptr)
        return;
    PlayerWork* work = &grimbolt->player;
    UpdatePlayerGroundContact(task, object, velocity, work);
    if (object->action != 55 && object->action != 57) {
        RunGrimboltActions(object, velocity, work, grimbolt);
    } else if (object->nextAction == kPlayerActionRestartRequest) {
        object->flags = uint16_t(object->flags & ~kPlayerFlagsStepContacts);
        work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
        SetPlayerStandAction(object, work, velocity);
    }
    RunPhysics(task, object, velocity, work);
    PlayerMotionControlExec(&work->motion);
    PlaceGrimboltBodyShapes(object, work);
    CheckPlayerCarriedObject(object, work);
    ProbePlayerFloorAndCeiling(object, work);
    if (work->motion.requested != 54 && work->motion.requested != 85 && object->action != 54) {
        UpdateGrimboltAttackShapes(task, object, work);
        CollisionRegister(task);
        CollisionSetRadius(task, vxVectorLength(&work->localSpeed) + work->physics.bodyHeight);
    }
    ResetPlayerFrameState(velocity, object, work);
    RecordPlayerRunTrace(object, work);
}

void PlaceGrimboltBodyShapes(ObjectWork* object, PlayerWork* work) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 3) return;
    const float heights[3] = {4.0f, work->physics.centreHeight, work->physics.eyeHeight};
    for (int i = 0; i < 3; ++i) {
        VxVector v{0.0f, heights[i], 0.0f};
        VectorToObjectWorld(&v, object);
        record->shapes[i].centre = {object->pos.x + v.x, object->pos.y + v.y, object->pos.z + v.z};
    }
}

void UpdateGrimboltAttackShapes(Task* task, ObjectWork* object, PlayerWork* work) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kGrimboltShapeCount) return;
    CollisionShape* shapes = record->shapes;
    shapes[0].a = 2.7f;
    shapes[0].strength = uint8_t(shapes[0].strength & ~(kGrimboltShapeAttackBits | kGrimboltShapeDefenceBits));
    shapes[3].flags |= kShapeDisabled;
    shapes[4].flags |= kShapeDisabled;
    int32_t level = 0;
    if ((work->status & kPlayerStatusInvincible) != 0) level = 3;
    else if ((object->flags & kPlayerFlagRotatedBody) != 0) level = 1;
    for (int i = 0; i < 3; ++i)
        shapes[i].strength = uint8_t((shapes[i].strength & ~(kGrimboltShapeAttackBits | kGrimboltShapeDefenceBits)) |
                                     level | (level << 2));
    if (object->action == 60) {
        const bool first = work->motion.current == 162;
        const int shape = first ? 3 : 4;
        shapes[shape].flags &= ~kShapeDisabled;
        shapes[shape].centre = work->draw.nodes[first ? 0 : 2];
    }
    (void)task;
}

void ReleaseGrimbolt(Task* task) {
    auto* grimbolt = reinterpret_cast<GrimboltWork*>(task->userWork);
    if (grimbolt == nullptr) return;
    ReleasePlayerWork(grimbolt->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(uint32_t(uintptr_t(task->objectWork)));
    if (grimbolt->texlist != nullptr) {
        vxReleaseTexlist(grimbolt->texlist);
        FreeTexlistBlock(grimbolt->texlist);
    }
    if (LivesIconTexlists[3] != nullptr) {
        vxReleaseTexlist(LivesIconTexlists[3]);
        FreeTexlistBlock(LivesIconTexlists[3]);
        LivesIconTexlists[3] = nullptr;
    }
    if (grimbolt->modelList != nullptr) ReleaseCharacterModelList(grimbolt->modelList);
    if (grimbolt->motionList != nullptr) ReleaseCharacterMotionList(grimbolt->motionList);
    grimbolt->texlist = nullptr;
    grimbolt->modelList = nullptr;
    grimbolt->motionList = nullptr;
}

void DrawGrimboltShade(Task* task) {
    const ObjectWork* object = task->objectWork;
    auto* grimbolt = reinterpret_cast<GrimboltWork*>(task->userWork);
    if (object == nullptr || grimbolt == nullptr) return;
    PlayerWork* work = &grimbolt->player;
    PlayerDrawBlock& draw = work->draw;
    if (draw.shadeTarget == nullptr || vxCurrentMatrix() == nullptr) return;
    // The shade view changes the viewport, the scissor and the projection:
    // the frame's own are put back afterwards.
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(128, &object->pos, &draw.shadeMatrix, nullptr, nullptr, draw.shadeTarget);
    if (!GrimboltBlinking(object)) DrawGrimboltModel(object, work, grimbolt);
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
    vxSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    vxSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    static VxTexBinding binding[kPlayerSlotCount];
    VxTexBinding& mine = binding[work->playerNumber & 7];
    vxInitTexBinding(&mine, draw.shadeTarget, 0, 0, 0);
    AddPointLight(&object->pos, 1, 50.0f, &mine, draw.shadeState, &draw.shadeMatrix);
}

void DrawGrimbolt(Task* task) {
    const ObjectWork* object = task->objectWork;
    auto* grimbolt = reinterpret_cast<GrimboltWork*>(task->userWork);
    if (object == nullptr || grimbolt == nullptr) return;
    PlayerWork* work = &grimbolt->player;
    SetPlayerLight(work->playerNumber);
    g_drawnPlayer = work;
    const VxNodeHook savedHook = vxMotionNodeHook;
    vxSetMotionNodeHook(GrimboltNodeCallback);
    if (VxMatrix* view = vxCurrentMatrix()) vxInvertMatrixTo(view, &g_inverseView);
    if (!GrimboltBlinking(object) && vxCurrentMatrix() != nullptr) DrawGrimboltModel(object, work, grimbolt);
    vxSetMotionNodeHook(savedHook);
    g_drawnPlayer = nullptr;
    SetStageLight(StageLightIndexes.defaultIndex);
}
