// The fox's tail pair and his drawing: the values the two tail deformers get
// each frame (sway, spin, attack sweep, settling), the main display (body,
// both tail parts from the tail-base node, the body points, the carried object)
// and the shade rendered before it.
#include <cmath>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/object/stage_lights.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_effects.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"

namespace {

// Shared by a display pass and its node callback, rewritten by each pass.
struct PassState {
    VxMatrix base{};     // the view at the start of the main pass
    VxMatrix inverse{};  // its inverse
    PlayerWork* fox = nullptr;
    VxMatrix tailBase{};
    VxMatrix shadeTailBase{};
    bool tailBaseSeen = false, shadeTailBaseSeen = false;
};
PassState g_pass;

int32_t Approach(int32_t value, int32_t target, int32_t step) { return int32_t(ApproachAngle(target, step, value)); }
int32_t& SwayAngle(VertexDeformer* d) { return reinterpret_cast<int32_t&>(d->spare); }

void SetSway(VertexDeformer* d, const VxVector& v) {
    d->motion[0] = v.x;
    d->motion[1] = v.y;
    d->motion[2] = v.z;
}

bool RestAction(uint8_t action) {
    switch (action) {
        case 0:
        case 11:
        case 14:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 32:
        case 34:
        case 35:
        case 39:
        case 43: return true;
        default: return false;
    }
}

// The sway, the settling and the kinds outside the spin and the attack.
void SwayTailParts(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin) {
    VertexDeformer* const* t = ferrin->tailParts;
    if (t[0]->kind == kFerrinTailSpin || t[0]->kind == kFerrinTailAttack) {
        for (int i = 0; i < 2; ++i) {
            t[i]->kind = kFerrinTailSettle;
            SetSway(t[i], {0.0f, 0.0f, 0.0f});
            SwayAngle(t[i]) = 0;
        }
        return;
    }
    if (t[1]->kind == kFerrinTailSettle) {
        if (ferrin->tailSpinAngle == 0) {
            for (int i = 0; i < 2; ++i) {
                t[i]->kind = kFerrinTailIdle;
                t[i]->phase = 0;
                t[i]->phaseStep = 0;
            }
        }
        return;
    }
    VxVector m{object->pos.x - ferrin->lastPosition.x, object->pos.y - ferrin->lastPosition.y,
               object->pos.z - ferrin->lastPosition.z};
    VectorToObjectLocal(&m, object);
    const int32_t a = int16_t(object->ang.y - ferrin->lastAngleY);
    if (RestAction(object->action) && vxVectorLength(&m) < 0.01f) {
        for (int i = 0; i < 2; ++i) {
            VertexDeformer* d = t[i];
            SetSway(d, m);
            SwayAngle(d) = a;
            d->phaseStep = 448 + crt::rand() * 128 / 32768;
            if (i == 1 && std::abs(int32_t(int16_t(t[0]->phase - t[1]->phase))) < 0x6000)
                d->phaseStep = int32_t(float(d->phaseStep) * 0.98f);
            if (d->phaseStep != 0) {
                d->phase += d->phaseStep;
                d->motion[1] = vxSin(d->phase) * -0.08f;
            }
        }
    } else {
        for (VertexDeformer* d : {t[0], t[1]}) {
            SetSway(d, m);
            SwayAngle(d) = a;
        }
    }
    if ((object->flags & kPlayerFlagsGrounded) == 0) {
        t[0]->kind = t[1]->kind = kFerrinTailIdle;
    } else {
        for (VertexDeformer* d : {t[0], t[1]}) {
            if (d->kind != kFerrinTailMoving) SetSway(d, {10.0f, 0.0f, 0.0f});
            d->kind = kFerrinTailMoving;
        }
    }
    const int16_t motion = work->motion.current;
    if (motion == 1 || motion == 16 || motion == 17)
        for (VertexDeformer* d : {t[0], t[1]})
            if (d->chain[kDeformChainPoints - 1][1] < 8.0f) SetSway(d, {2.0f, 0.4f, 0.0f});
}

}  // namespace

void FerrinTailUpdate(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin) {
    VertexDeformer* const* t = ferrin->tailParts;
    if (t[0] == nullptr || t[1] == nullptr) {
        ferrin->lastPosition = object->pos;
        ferrin->lastAngleY = object->ang.y;
        return;
    }
    const float height = std::fmax(0.0f, object->pos.y + 2.5f - ferrin->tailProbe.floorHeight);
    t[0]->factor = t[1]->factor = height;
    VxObject* n0 = t[0]->copy;
    VxObject* n1 = t[1]->copy;
    const bool spin = object->action == 59 || (object->action == 1 && work->localSpeed.x > work->physics.jogSpeed);
    if (spin) {
        t[0]->kind = t[1]->kind = kFerrinTailSpin;
        ferrin->tailSpinStep = Approach(ferrin->tailSpinStep, 0x1000, 0x80);
        ferrin->tailSpinAngle = (ferrin->tailSpinAngle + ferrin->tailSpinStep) & 0xFFFF;
        n0->ang[0] = Approach(n0->ang[0], 0xC000, 0x800);
        n1->ang[0] = Approach(n1->ang[0], 0x4000, 0x800);
        n0->ang[1] = Approach(n0->ang[1], 0x4800, 0x800);
        n1->ang[1] = Approach(n1->ang[1], 0xB800, 0x800);
        ferrin->tailRoll = Approach(ferrin->tailRoll, 0xB000, 0x800);
    } else if (object->action == 60) {
        t[0]->kind = t[1]->kind = kFerrinTailAttack;
        ferrin->tailSpinAngle = (ferrin->tailSpinAngle + ferrin->tailSpinStep) & 0xFFFF;
        n0->ang[0] = Approach(n0->ang[0], 0xC000, 0x1000);
        n1->ang[0] = Approach(n1->ang[0], 0x4000, 0x1000);
        n0->ang[1] = Approach(n0->ang[1], 0, 0x1000);
        n1->ang[1] = Approach(n1->ang[1], 0, 0x1000);
        ferrin->tailRoll = Approach(ferrin->tailRoll, 0x1000, 0x2000);
    } else {
        SwayTailParts(object, work, ferrin);
        ferrin->tailSpinStep = Approach(ferrin->tailSpinStep, 0, 0x800);
        ferrin->tailSpinAngle = (ferrin->tailSpinAngle + ferrin->tailSpinStep) & 0xFFFF;
        if (ferrin->tailSpinStep == 0) ferrin->tailSpinAngle = Approach(ferrin->tailSpinAngle, 0, 0x800);
        n0->ang[0] = 0xEE00;
        n1->ang[0] = 0x1200;
        n0->ang[1] = n1->ang[1] = 0;
        ferrin->tailRoll = Approach(ferrin->tailRoll, 0, 0x800);
    }
    UpdateVertexDeformer(t[0]);
    UpdateVertexDeformer(t[1]);
    ferrin->lastPosition = object->pos;
    ferrin->lastAngleY = object->ang.y;
}

namespace {

const int16_t kPointNodes[7] = {218, 219, 216, 217, 211, 215, 209};

// The node's origin and directions in world space (through the inverse base).
void FerrinTailToWorld(const VxVector& local, bool point, VxVector* out) {
    VxMatrix* current = vxCurrentMatrix();
    VxVector view;
    if (point) {
        vxTransformPoint(current, &view, &local);
        vxTransformPoint(&g_pass.inverse, out, &view);
    } else {
        vxTransformVector(&local, &view, current);
        vxTransformVector(&view, out, &g_pass.inverse);
    }
}

bool IsNode(const VxObject* node, int16_t id) { return node != nullptr && CharacterModelTable[id].object == node; }

}  // namespace

// Body points 0-6 with their directions, the tail-base matrix, and the turns
// of the running node and the hands.
void FerrinNodeCallback(VxObject* node) {
    PlayerWork* work = g_pass.fox;
    if (work == nullptr || node == nullptr || vxCurrentMatrix() == nullptr) return;
    VxVector* points = work->draw.nodes;
    for (int point = 0; point < 7; ++point) {
        if (!IsNode(node, kPointNodes[point])) continue;
        FerrinTailToWorld({0.0f, 0.0f, 0.0f}, true, &points[point]);
        switch (point) {
            case 0:
                FerrinTailToWorld({0.0f, 0.0f, 1.0f}, false, &points[kBodyPointFirstDirection0]);
                FerrinTailToWorld({0.0f, -1.0f, 0.0f}, false, &points[kBodyPointSecondDirection0]);
                break;
            case 1:
                FerrinTailToWorld({0.0f, 0.0f, -1.0f}, false, &points[kBodyPointFirstDirection1]);
                FerrinTailToWorld({0.0f, -1.0f, 0.0f}, false, &points[kBodyPointSecondDirection1]);
                break;
            default: FerrinTailToWorld({1.0f, 0.0f, 0.0f}, false, &points[BodyPointDirection(point)]); break;
        }
    }
    if (IsNode(node, kFerrinTailBaseNode)) {
        g_pass.tailBase = *vxCurrentMatrix();
        g_pass.tailBaseSeen = true;
    }
    const ObjectWork* object = PlayerObjectWorks[work->playerNumber & 7];
    if (object == nullptr) return;
    if (IsNode(node, kFerrinRunNode) && object->action == 1 && work->actionWord1 != 0)
        vxRotateX(vxCurrentMatrix(), int32_t(work->actionWord1));
    if ((object->flags & kPlayerFlagCarrying) != 0 && work->carriedObject != nullptr &&
        work->carriedObject->objectWork != nullptr &&
        (IsNode(node, kFerrinHandNodes[0]) || IsNode(node, kFerrinHandNodes[1])))
        vxRotateZ(vxCurrentMatrix(), -work->carriedObject->objectWork->ang.x);
}

void FerrinShadeNodeCallback(VxObject* node) {
    if (IsNode(node, kFerrinShadeTailBase) && vxCurrentMatrix() != nullptr) {
        g_pass.shadeTailBase = *vxCurrentMatrix();
        g_pass.shadeTailBaseSeen = true;
    }
}

namespace {

bool FerrinBlinking(ObjectWork* object) { return (PlayerImmunityTimer(object) & 0x2) != 0; }

// The body at the fox's place and lean, drawn with the row's model (or the
// given one) and motion; then both tail parts from the kept tail-base matrix.
void DrawBodyAndTailParts(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin, int16_t bodyModel, bool shade) {
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0 || c.current >= kFerrinMotionRowCount) return;
    const PlayerMotionRow& row = c.rows[c.current];
    const int16_t modelId = bodyModel >= 0 ? bodyModel : row.modelSlot;
    if (modelId < 0 || modelId >= kCharacterModelCount) return;
    VxObject* model = CharacterModelTable[modelId].object;
    if (model == nullptr) return;
    if (ferrin->texlist != nullptr) vxSetTexlist(ferrin->texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
    vxRotateZ(m, object->ang.z);
    vxRotateX(m, object->ang.x);
    vxRotateY(m, 0x8000 - object->ang.y);
    if (c.current == 11 && (object->flags & kPlayerFlagsGrounded) != 0) {
        vxTranslate(m, 0.0f, -1.0f, 0.0f);
        vxRotateZ(m, 0x2000);
        vxScale(m, 0.7f, 1.1f, 0.8f);
    }
    vxScale(m, object->scale.x, object->scale.y, object->scale.z);
    if (object->action == 59) {
        vxRotateZ(m, ferrin->flightRoll);
        vxRotateX(m, ferrin->flightPitch);
    }
    if (shade) g_pass.shadeTailBaseSeen = false;
    else g_pass.tailBaseSeen = false;
    if (object->action == kPlayerActionScriptedPose && work->eventAttachment != nullptr) {
        const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment);
        HidePlayerSwapModels(work->playerNumber);
        VxObject* first = c.rows[0].modelSlot >= 0 && c.rows[0].modelSlot < kCharacterModelCount
                              ? CharacterModelTable[bodyModel >= 0 ? bodyModel : c.rows[0].modelSlot].object
                              : nullptr;
        if (attachment->models[0].motion != nullptr && first != nullptr)
            vxDrawMotion(attachment->models[0].motion, first, MiniEventAttachFrame());
        DrawPlayerAttachModels(work->playerNumber);
    } else {
        const VxMotion* motion = nullptr;
        if (c.state == 2 && c.blend != nullptr) motion = c.blend;
        else if (row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount)
            motion = CharacterMotionTable[row.motionSlot].motion;
        vxDrawMotion(motion, model, motion != nullptr ? c.frame : 0.0f);
    }
    const bool seen = shade ? g_pass.shadeTailBaseSeen : g_pass.tailBaseSeen;
    if (seen) {
        for (VertexDeformer* d : ferrin->tailParts) {
            if (d == nullptr || d->copy == nullptr) continue;
            if (vxPushMatrixCopy(shade ? &g_pass.shadeTailBase : &g_pass.tailBase) == 0) continue;
            vxRotateZ(vxCurrentMatrix(), ferrin->tailRoll);
            vxRotateX(vxCurrentMatrix(), ferrin->tailSpinAngle);
            vxDrawChunkObject(d->copy);
            vxPopMatrix();
        }
    }
    vxPopMatrix();
}

}  // namespace

void FerrinDisplay(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* ferrin = reinterpret_cast<FerrinWork*>(task->userWork);
    if (object == nullptr || ferrin == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &ferrin->player;
    SetPlayerLight(work->playerNumber);
    g_pass.base = *vxCurrentMatrix();
    vxInvertMatrixTo(&g_pass.base, &g_pass.inverse);
    g_pass.fox = work;
    const VxNodeHook saved = vxSetMotionNodeHook(FerrinNodeCallback);
    if (!FerrinBlinking(object)) DrawBodyAndTailParts(object, work, ferrin, -1, false);
    vxSetMotionNodeHook(saved);
    g_pass.fox = nullptr;
    SetStageLight(StageLightIndexes.defaultIndex);
    if (work->carriedObject != nullptr && (GetPlayerContactObjectFlags(work, object) & 0x200) != 0)
        PlaceCarriedObjectAtHands(work, object);
}

void FerrinShadeDisplay(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* ferrin = reinterpret_cast<FerrinWork*>(task->userWork);
    if (object == nullptr || ferrin == nullptr) return;
    PlayerWork* work = &ferrin->player;
    PlayerDrawBlock& draw = work->draw;
    if (draw.shadeTarget == nullptr || vxCurrentMatrix() == nullptr) return;
    // The shade view changes the viewport, the scissor and the projection:
    // the frame's own are put back afterwards.
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(128, &object->pos, &draw.shadeMatrix, nullptr, nullptr, draw.shadeTarget);
    const VxNodeHook saved = vxSetMotionNodeHook(FerrinShadeNodeCallback);
    if (!FerrinBlinking(object)) DrawBodyAndTailParts(object, work, ferrin, kFerrinShadeBody, true);
    vxSetMotionNodeHook(saved);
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
