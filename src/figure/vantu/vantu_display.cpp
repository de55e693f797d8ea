#include "src/figure/vantu/vantu_display.h"

#include <cmath>

#include "platform/crt.h"

#include "port/vx_angle.h"
#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_stasis.h"
#include "src/kernel/game_flow.h"
#include "src/player/key_anim.h"
#include "src/player/move_work.h"
#include "src/object/stage_lights.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"

namespace {

// The nodes one body version's callback looks for, by model row: the seven
// body points, the four attachment matrices (the hands' attachments, the flame
// ring, the two shoes), the node turned in action 1 and the two nodes the
// carried object swings. The rival also records his four hover-jet flames.
struct BodyNodeRows {
    int16_t body;
    int16_t points[kBodyPointCount];
    int16_t hand, flameRing, shoes[2];
    int16_t turn;
    int16_t carry[2];
    int16_t jets[4];  // -1: none
};

// Matrices the callback keeps for the attachments and the rival's flames.
enum MatrixSlot { kHandMatrix, kFlameMatrix, kShoeMatrix0, kShoeMatrix1, kJetMatrix0, kMatrixSlots = kJetMatrix0 + 4 };

constexpr BodyNodeRows kHeroNodes[3] = {
    {0, {1, 2, 6, 7, 8, 9, 10}, 11, 12, {15, 16}, 17, {18, 22}, {-1, -1, -1, -1}},
    {31, {32, 33, 34, 35, 36, 37, 38}, 39, 40, {41, 42}, 43, {44, 45}, {-1, -1, -1, -1}},
    {48, {49, 50, 51, 52, 53, 54, 55}, 56, 57, {58, 59}, 60, {61, 62}, {-1, -1, -1, -1}},
};
constexpr BodyNodeRows kRivalNodes[3] = {
    {65, {66, 67, 71, 72, 73, 74, 75}, 76, 77, {80, 81}, 82, {83, 84}, {85, 90, 91, 101}},
    {104, {105, 106, 107, 108, 109, 110, 111}, 112, 113, {114, 115}, 116, {117, 118}, {119, 120, 121, 122}},
    {123, {124, 125, 126, 127, 128, 129, 130}, 131, 132, {133, 134}, 135, {136, 137}, {138, 139, 140, 141}},
};
constexpr BodyNodeRows kSprinterNodes[1] = {
    {395, {396, 397, 401, 402, 403, 404, 405}, 406, 407, {408, 409}, 410, {411, 412}, {-1, -1, -1, -1}},
};
constexpr BodyNodeRows kDoubleNodes[1] = {
    {418, {419, 420, 424, 425, 426, 427, 428}, 429, 430, {431, 432}, 433, {434, 435}, {-1, -1, -1, -1}},
};

constexpr int16_t kHeroBodies[3] = {0, 31, 48};
constexpr int16_t kRivalBodies[3] = {65, 104, 123};

// Attachment rows.
constexpr int32_t kHeroShoeRows[2] = {14, 13};
constexpr int32_t kRivalShoeRows[2] = {79, 78};
constexpr int32_t kHeroFlameRingRow = 25, kRivalFlameRingRow = 100;
constexpr int32_t kRubberUnitRow = 26, kWristRow = 27, kHammerRow = 506;
constexpr int32_t kBallMotionRow = 30;
// The rival's hover-jet flames, two models each, switching every step.
constexpr int32_t kRivalJetRows[4][2] = {{92, 93}, {96, 97}, {94, 95}, {98, 99}};

// What the callback of the body being drawn works on.
struct VantuDrawContext {
    VantuWork* vantu = nullptr;
    const ObjectWork* object = nullptr;
    const BodyNodeRows* rows = nullptr;
    int rowCount = 0;
    VxMatrix inverseView{};
};
VantuDrawContext g_vantuContext;

// The matrices each player's last body draw kept (the rival's flames are
// drawn at them in the third pass).
struct VantuKeptMatrices {
    VxMatrix matrices[kMatrixSlots]{};
    bool recorded[kMatrixSlots]{};
};
VantuKeptMatrices g_vantuKept[kPlayerSlotCount];

VantuKeptMatrices& VantuKeptOf(const PlayerWork* work) { return g_vantuKept[work->playerNumber & 7]; }

void NodeRowsOf(int32_t kind, const BodyNodeRows** rows, int* count) {
    switch (kind) {
        case kVantuKindHero:
            *rows = kHeroNodes;
            *count = 3;
            return;
        case kVantuKindRival:
            *rows = kRivalNodes;
            *count = 3;
            return;
        case kVantuKindSprinter:
            *rows = kSprinterNodes;
            *count = 1;
            return;
        case kVantuKindDouble:
            *rows = kDoubleNodes;
            *count = 1;
            return;
        default:
            *rows = nullptr;
            *count = 0;
            return;
    }
}

bool VantuNodeMatches(const VxObject* node, int32_t row) {
    return row >= 0 && CharacterModelAt(row) == node && node != nullptr;
}

void KeepMatrix(int slot) {
    if (VxMatrix* current = vxCurrentMatrix()) {
        VantuKeptMatrices& kept = VantuKeptOf(&g_vantuContext.vantu->player);
        kept.matrices[slot] = *current;
        kept.recorded[slot] = true;
    }
}

// The node callback of every variant (the tables tell the variants apart):
// the node turned in action 1, the carried object's swing, the body points
// and the attachment matrices.
void VantuNodeCallback(VxObject* node) {
    VantuWork* vantu = g_vantuContext.vantu;
    const ObjectWork* object = g_vantuContext.object;
    if (vantu == nullptr || object == nullptr || node == nullptr) return;
    PlayerWork* work = &vantu->player;
    for (int v = 0; v < g_vantuContext.rowCount; ++v) {
        const BodyNodeRows& r = g_vantuContext.rows[v];
        if (object->action == kActionRun && VantuNodeMatches(node, r.turn)) {
            const int32_t angle = int32_t(work->actionWord1);
            if (angle != 0) vxRotateX(vxCurrentMatrix(), angle);
        }
        if ((object->flags & kPlayerFlagCarrying) != 0 && work->carriedObject != nullptr &&
            work->carriedObject->objectWork != nullptr) {
            const int32_t swing = work->carriedObject->objectWork->ang.x;
            if (swing != 0) {
                if (VantuNodeMatches(node, r.carry[0])) vxRotateX(vxCurrentMatrix(), swing);
                if (VantuNodeMatches(node, r.carry[1])) vxRotateX(vxCurrentMatrix(), -swing);
            }
        }
        for (int point = 0; point < kBodyPointCount; ++point)
            if (VantuNodeMatches(node, r.points[point]))
                RecordPlayerBodyPoint(work, point, &g_vantuContext.inverseView);
        if (VantuNodeMatches(node, r.hand)) KeepMatrix(kHandMatrix);
        if (VantuNodeMatches(node, r.flameRing)) KeepMatrix(kFlameMatrix);
        if (VantuNodeMatches(node, r.shoes[0])) KeepMatrix(kShoeMatrix0);
        if (VantuNodeMatches(node, r.shoes[1])) KeepMatrix(kShoeMatrix1);
        for (int j = 0; j < 4; ++j)
            if (VantuNodeMatches(node, r.jets[j])) KeepMatrix(kJetMatrix0 + j);
    }
}

bool RunsAlone(const PlayerWork* work) { return TimeStopOwner != 0 && TimeStopOwner == work->playerNumber + 1; }

// Visibility rules 1 and 2: another player's screen in an unlayered split
// leaves out a player out of its view; a time stop draws only its owner.
bool VantuVisible(const ObjectWork* object, const PlayerWork* work) {
    if (SplitScreen == 1 && CameraSplitLayout == 0 && CameraCurrent != work->playerNumber &&
        IsPointOutOfCameraView(&object->pos, 50.0f) != 0)
        return false;
    return TimeStopOwner == 0 || TimeStopOwner == work->playerNumber + 1;
}

// Rule 3: the body blinks on steps with bit 1 of the immunity timer set,
// except while time stands still.
bool VantuBlinking(const ObjectWork* object) {
    return TimeStopOwner == 0 && (PlayerImmunityTimer(const_cast<ObjectWork*>(object)) & 0x2) != 0;
}

// Distance of a world point from the eye of the view being drawn.
float DistanceFromView(const VxVector& point) {
    VxMatrix* view = vxCurrentMatrix();
    if (view == nullptr) return 0.0f;
    VxVector p;
    vxTransformPoint(view, &p, &point);
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// Steps 3 to 7 of the main pass: place, turn and scale the body, swap in the
// quills' deformed copy, and draw the event pose or the motion. True when the
// ball (motion row 30) was drawn.
bool DrawVantuBody(ObjectWork* object, VantuWork* vantu, float cameraDistance) {
    PlayerWork* work = &vantu->player;
    const PlayerMotionControl& control = work->motion;
    const VantuVariant* variant = VantuVariantOf(work->kind);
    if (variant == nullptr || control.rows == nullptr || control.current < 0 || control.current >= variant->motionRows)
        return false;
    if (vxPushMatrix() == 0) return false;
    if (vantu->texlist != nullptr) vxSetTexlist(vantu->texlist);
    VxMatrix* m = vxCurrentMatrix();
    const bool alone = RunsAlone(work);
    if (object->action == 51 && object->collision != nullptr && object->collision->shapes != nullptr) {
        VxVector down{0.0f, -work->physics.bodyHeight * 0.5f, 0.0f};
        VectorToObjectWorld(&down, object);
        const VxVector& c = object->collision->shapes[0].centre;
        vxTranslate(m, c.x + down.x, c.y + down.y, c.z + down.z);
    } else {
        vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
    }
    if (!alone) {
        vxRotateZ(m, object->ang.z);
        vxRotateX(m, object->ang.x);
    }
    vxRotateY(m, 0x8000 - object->ang.y);
    // The curled ball on the ground: tilted about a point 5 above its origin
    // and squashed.
    if (!alone && control.current == 11 && (object->flags & kPlayerFlagsGrounded) != 0) {
        vxTranslate(m, 0.0f, -1.0f, 0.0f);
        vxTranslate(m, 0.0f, 5.0f, 0.0f);
        vxRotateZ(m, 8192);
        vxTranslate(m, 0.0f, -5.0f, 0.0f);
        vxScale(m, 0.7f, 1.1f, 0.8f);
    }
    vxScale(m, object->scale.x, object->scale.y, object->scale.z);
    // The quills: the deformed copy stands in for the source mesh.
    VertexDeformer* deformer = vantu->deformer;
    void* sourceModel = nullptr;
    if (deformer != nullptr && deformer->source != nullptr && deformer->copy != nullptr) {
        sourceModel = deformer->source->model;
        deformer->source->model = deformer->copy->model;
    }
    bool ball = false;
    const PlayerMotionRow& row = control.rows[control.current];
    if (object->action == kPlayerActionScriptedPose && work->eventAttachment != nullptr) {
        const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment);
        HidePlayerSwapModels(work->playerNumber);
        VxObject* model = CharacterModelAt(row.modelSlot);
        if (model != nullptr && attachment->models[0].motion != nullptr)
            vxDrawMotion(attachment->models[0].motion, model, MiniEventAttachFrame());
        DrawPlayerAttachModels(work->playerNumber);
    } else {
        int32_t modelRow = alone ? row.modelSlot : ChooseVantuBodyRow(vantu, row.modelSlot, cameraDistance);
        const VxMotion* motion = nullptr;
        if (control.state == 2 && control.blend != nullptr) {
            motion = control.blend;
        } else if ((object->flags & kPlayerFlagRotatedBody) != 0 && work->kind != kVantuKindDouble &&
                   (vantu->contactHistory & 0x11) != 0 && kBallMotionRow < variant->motionRows) {
            const PlayerMotionRow& ballRow = control.rows[kBallMotionRow];
            modelRow = ballRow.modelSlot;
            if (ballRow.motionSlot >= 0 && ballRow.motionSlot < kCharacterMotionCount)
                motion = CharacterMotionTable[ballRow.motionSlot].motion;
            ball = true;
        } else if (row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount) {
            motion = CharacterMotionTable[row.motionSlot].motion;
        }
        // Without a motion the nodes keep their own places.
        if (VxObject* model = CharacterModelAt(modelRow))
            vxDrawMotion(motion, model, motion != nullptr ? control.frame : 0.0f);
    }
    if (sourceModel != nullptr) deformer->source->model = sourceModel;
    vxPopMatrix();
    return ball;
}

// An attachment tree at a matrix the callback kept (nothing when the body
// drawn had no such node), optionally scaled evenly.
void DrawAttachment(const PlayerWork* work, int32_t row, int slot, float scale = 1.0f) {
    VxObject* model = CharacterModelAt(row);
    const VantuKeptMatrices& kept = VantuKeptOf(work);
    if (model == nullptr || !kept.recorded[slot] || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    *m = kept.matrices[slot];
    if (scale != 1.0f) vxScale(m, scale, scale, scale);
    vxDrawChunkObject(model);
    vxPopMatrix();
}

// The hammer's growth in motion 228 (shrinking in 232): (frame - 1) / (length
// - 2), a frame below 1 counting as 1; a motion of 2 frames or fewer divides by
// its length.
float HammerGrowth(const PlayerWork* work) {
    const PlayerMotionControl& c = work->motion;
    const PlayerMotionRow& row = c.rows[c.current];
    float length = 0.0f;
    if (row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount &&
        CharacterMotionTable[row.motionSlot].motion != nullptr)
        length = float(CharacterMotionTable[row.motionSlot].motion->frameCount);
    const float frame = c.frame < 1.0f ? 1.0f : c.frame;
    const float divisor = length > 2.0f ? length - 2.0f : length;
    return divisor > 0.0f ? (frame - 1.0f) / divisor : 1.0f;
}

void DrawAttachments(const VantuWork* vantu) {
    const PlayerWork* work = &vantu->player;
    const uint32_t upgrades = work->upgrades;
    switch (work->kind) {
        case kVantuKindSprinter: {
            const int16_t motion = work->motion.current;
            if (motion == 228 || motion == 230 || motion == 232 || motion == 240 || motion == 241 || motion == 242 ||
                motion == 245) {
                float scale = 1.0f;
                if (motion == 228) scale = HammerGrowth(work);
                else if (motion == 232) scale = 1.0f - HammerGrowth(work);
                DrawAttachment(work, kHammerRow, kHandMatrix, scale);
            }
            break;
        }
        case kVantuKindHero:
            if ((upgrades & kPlayerUpgradeHeroFlameRing) != 0) DrawAttachment(work, kHeroFlameRingRow, kFlameMatrix);
            if ((upgrades & kPlayerUpgradeHeroRubberUnit) != 0) DrawAttachment(work, kRubberUnitRow, kHandMatrix);
            if ((upgrades & kPlayerUpgradeHeroWrist) != 0) DrawAttachment(work, kWristRow, kHandMatrix);
            if ((upgrades & kPlayerUpgradeHeroShoes) != 0) {
                DrawAttachment(work, kHeroShoeRows[0], kShoeMatrix0);
                DrawAttachment(work, kHeroShoeRows[1], kShoeMatrix1);
            }
            break;
        case kVantuKindRival:
            if ((upgrades & kPlayerUpgradeRivalFlameRing) != 0) DrawAttachment(work, kRivalFlameRingRow, kFlameMatrix);
            if ((upgrades & kPlayerUpgradeRivalShoes) != 0) {
                DrawAttachment(work, kRivalShoeRows[0], kShoeMatrix0);
                DrawAttachment(work, kRivalShoeRows[1], kShoeMatrix1);
            }
            break;
        default: break;
    }
}

// Readies the callback's context for one body draw.
void BeginVantuBody(VantuWork* vantu, const ObjectWork* object) {
    g_vantuContext.vantu = vantu;
    g_vantuContext.object = object;
    NodeRowsOf(vantu->player.kind, &g_vantuContext.rows, &g_vantuContext.rowCount);
    for (bool& r : VantuKeptOf(&vantu->player).recorded) r = false;
    if (VxMatrix* view = vxCurrentMatrix()) vxInvertMatrixTo(view, &g_vantuContext.inverseView);
}

void EndVantuBody() {
    g_vantuContext.vantu = nullptr;
    g_vantuContext.object = nullptr;
}

// The flame ring's kick flames belong to the character effects; the rival
// and the hero draw nothing of their own for it here.
void DrawJetAura(const ObjectWork* object, const VantuWork* vantu) {
    const PlayerWork* work = &vantu->player;
    if (work->kind != kVantuKindDouble || object->action != 87 || work->motion.current != 244) return;
    VxObject* aura = CharacterModelAt(kKlintorJetAuraModelRow);
    if (aura == nullptr) return;
    // The aura's texture coordinates scroll with the play steps.
    static const KeyAnimation kAuraScroll = {kKeyAnimScroll, 0x00040008u, 1, nullptr, nullptr, nullptr, nullptr};
    if (aura->model != nullptr)
        EvalKeyAnimation(static_cast<VxChunkModel*>(aura->model), SessionLogicSteps, &kAuraScroll);
    const VxMotion* motion = CharacterMotionTable[kKlintorJetAuraMotionRow].motion;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
    vxRotateZ(m, object->ang.z);
    vxRotateX(m, object->ang.x);
    vxRotateY(m, 0x8000 - object->ang.y);
    const VxFogSettings fog = vxFogSettings;
    vxSetFog(0, fog.start, fog.end, fog.color);
    if (motion != nullptr && motion->frameCount > 0)
        vxDrawMotion(motion, aura, float(SessionLogicSteps % motion->frameCount));
    else vxDrawChunkObject(aura);
    vxSetFog(fog.mode, fog.start, fog.end, fog.color);
    vxPopMatrix();
}

// The flame-ring aura over a member that carries its flame ring, in the
// dash-kick actions (61-63, 66-68).
void DrawFlameRingAura(const ObjectWork* object, const PlayerWork* work) {
    if ((work->upgrades & (kPlayerUpgradeHeroFlameRing | kPlayerUpgradeRivalFlameRing)) == 0) return;
    const uint8_t action = object->action;
    if ((action >= 61 && action <= 63) || (action >= 66 && action <= 68)) DrawVantuAura(work->playerNumber);
}

}  // namespace

const int16_t* VantuBodyRows(int32_t kind) {
    if (kind == kVantuKindHero) return kHeroBodies;
    if (kind == kVantuKindRival) return kRivalBodies;
    return nullptr;
}

int32_t ChooseVantuBodyRow(const VantuWork* vantu, int32_t modelRow, float cameraDistance) {
    if (vantu == nullptr || RunsAlone(&vantu->player)) return modelRow;
    const int16_t* bodies = VantuBodyRows(vantu->player.kind);
    if (bodies == nullptr || modelRow != bodies[0] || CharacterModelAt(bodies[1]) == nullptr ||
        CharacterModelAt(bodies[2]) == nullptr)
        return modelRow;
    const float distance = DemoMode != 0 ? 0.0f : cameraDistance;
    if (distance > 150.0f) return bodies[2];
    if (distance > 100.0f || TwoPlayerMode != 0) return bodies[1];
    return modelRow;
}

void VantuDisplay(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* vantu = reinterpret_cast<VantuWork*>(task->userWork);
    if (object == nullptr || vantu == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &vantu->player;
    if (!VantuVisible(object, work)) return;
    // 1. Draw state and light. The stage's per-player draw-mode byte and light
    // mode are not kept by the stage modules: mode 0 throughout.
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    SetPlayerLight(work->playerNumber);
    // 2. The view's inverse for the callback.
    const VxNodeHook savedHook = vxMotionNodeHook;
    BeginVantuBody(vantu, object);
    vxSetMotionNodeHook(VantuNodeCallback);
    if (!VantuBlinking(object)) {
        const bool ball = DrawVantuBody(object, vantu, DistanceFromView(object->pos));
        if (!ball) DrawAttachments(vantu);
    }
    vxSetMotionNodeHook(savedHook);
    EndVantuBody();
    // 9.
    VxDrawFlags = savedFlags;
    SetStageLight(StageLightIndexes.defaultIndex);
    PlaceCarriedObjectAtHands(work, object);
}

void VantuDisplayShade(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* vantu = reinterpret_cast<VantuWork*>(task->userWork);
    if (object == nullptr || vantu == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &vantu->player;
    PlayerDrawBlock& draw = work->draw;
    if (draw.shadeTarget == nullptr) return;
    // 1. The view turned after the body's up axis while the body stands on a
    // surface (not in action 18).
    int32_t angleY = 0, angleX = 0;
    bool turned = false;
    const VxVector& up = work->surfaceUp;
    if (std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z) > 0.1f && object->action != 18) {
        VxVector axis{0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&axis, object);
        angleY = crt::FloatToInt(std::atan2(axis.x, axis.z) * kRadiansToAngleF);
        if (axis.y > 0.1f) {
            angleX = 0;
        } else {
            float s = (axis.y + 0.45f) / 0.55f;
            s = s > 1.0f ? 1.0f : s < -1.0f ? -1.0f : s;
            angleX = crt::FloatToInt(std::asin(s) * kRadiansToAngleF);
        }
        turned = true;
    }
    // 2-4. The shade view changes the viewport, the scissor and the
    // projection: the frame's own are put back afterwards.
    const float distance = DistanceFromView(object->pos);
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(128, &object->pos, &draw.shadeMatrix, turned ? &angleY : nullptr, turned ? &angleX : nullptr,
                     draw.shadeTarget);
    if (!VantuBlinking(object)) {
        const VxNodeHook savedHook = vxMotionNodeHook;
        vxSetMotionNodeHook(nullptr);
        DrawVantuBody(object, vantu, distance);
        vxSetMotionNodeHook(savedHook);
    }
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
    vxSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    vxSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (TimeStopOwner != 0 && TimeStopOwner != work->playerNumber + 1) return;
    static VxTexBinding binding[kPlayerSlotCount];
    VxTexBinding& mine = binding[work->playerNumber & 7];
    vxInitTexBinding(&mine, draw.shadeTarget, 0, 0, 0);
    AddPointLight(&object->pos, 1, 50.0f, &mine, draw.shadeState, &draw.shadeMatrix);
}

void VantuDisplayEffects(Task* task) {
    const ObjectWork* object = task->objectWork;
    const auto* vantu = reinterpret_cast<const VantuWork*>(task->userWork);
    if (object == nullptr || vantu == nullptr || vxCurrentMatrix() == nullptr) return;
    if (!VantuVisible(object, &vantu->player)) return;
    DrawJetAura(object, vantu);
    DrawFlameRingAura(object, &vantu->player);
}

void KazrelDisplayEffects(Task* task) {
    const ObjectWork* object = task->objectWork;
    const auto* vantu = reinterpret_cast<const VantuWork*>(task->userWork);
    if (object == nullptr || vantu == nullptr || vxCurrentMatrix() == nullptr) return;
    const PlayerWork* work = &vantu->player;
    if (!VantuVisible(object, work)) return;
    DrawFlameRingAura(object, work);
    if (work->kind != kVantuKindRival || CharacterModelAt(kRivalJetRows[0][0]) == nullptr) return;
    const int16_t motion = work->motion.current;
    if (motion != 8 && motion != 9 && motion != 10) return;
    // The matrices the last body draw kept for this player.
    const int odd = int(SessionLogicSteps & 1u);
    for (int j = 0; j < 4; ++j) DrawAttachment(work, kRivalJetRows[j][odd], kJetMatrix0 + j);
}
