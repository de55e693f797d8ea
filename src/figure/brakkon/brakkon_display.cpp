// The digger family's display passes. The body is placed at its feet (the
// body shape's centre less half the body height along the body's up), turned
// by its angles and, while gliding, banked into the turn; the node callback of
// the member records the body points and keeps the matrices of the hands, the
// head and the wing root; the upgrade items, the bat's wing overlay and the
// carried object follow the body.
#include "src/figure/brakkon/brakkon_display.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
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

// The nodes one member's callback looks for: the seven body points, the node
// the sunglasses turn, the two nodes the carried object swings, the head and
// the second item matrix (the air tank's).
struct NodeSlots {
    int16_t points[kBodyPointCount];
    int16_t turn;
    int16_t swing[2];
    int16_t head, second;
};

// The digger's slots; the others keep the digger's layout from their own
// body slots (the bat from 171, the alternatives from 482 and 504).
constexpr NodeSlots kDiggerSlots = {{152, 153, 150, 151, 145, 149, 143}, 144, {154, 155}, 160, 167};
constexpr NodeSlots Shifted(int16_t by) {
    NodeSlots s = kDiggerSlots;
    for (int16_t& p : s.points) p = int16_t(p + by);
    s.turn = -1;
    s.swing[0] = int16_t(s.swing[0] + by);
    s.swing[1] = int16_t(s.swing[1] + by);
    s.head = int16_t(s.head + by);
    s.second = -1;
    return s;
}
constexpr NodeSlots kBatSlots = Shifted(171 - 142);
constexpr NodeSlots kDiggerAltSlots = Shifted(482 - 142);
constexpr NodeSlots kBatAltSlots = Shifted(504 - 142);

const NodeSlots* SlotsOf(int32_t kind) {
    switch (kind) {
        case kBrakkonKindDigger: return &kDiggerSlots;
        case kBrakkonKindBat: return &kBatSlots;
        case kBrakkonKindDiggerAlt: return &kDiggerAltSlots;
        case kBrakkonKindBatAlt: return &kBatAltSlots;
        default: return nullptr;
    }
}

// The matrices a body draw keeps for the items.
enum KeptSlot { kFirstHand, kSecondHand, kHead, kSecond, kRoot, kKeptCount };
struct BrakkonKeptMatrices {
    VxMatrix matrices[kKeptCount]{};
    bool recorded[kKeptCount]{};
};
BrakkonKeptMatrices g_brakkonKept[kPlayerSlotCount];

struct BrakkonDrawContext {
    BrakkonWork* brakkon = nullptr;
    const ObjectWork* object = nullptr;
    const NodeSlots* slots = nullptr;
    bool first = false;  // the next node is the tree's root
    VxMatrix inverseView{};
};
BrakkonDrawContext g_brakkonContext;

BrakkonKeptMatrices& BrakkonKeptOf(const PlayerWork* work) { return g_brakkonKept[work->playerNumber & 7]; }

bool BrakkonNodeMatches(const VxObject* node, int32_t slot) {
    return slot >= 0 && node != nullptr && CharacterModelAt(slot) == node;
}

void KeepBrakkonMatrix(KeptSlot slot) {
    if (VxMatrix* current = vxCurrentMatrix()) {
        BrakkonKeptMatrices& kept = BrakkonKeptOf(&g_brakkonContext.brakkon->player);
        kept.matrices[slot] = *current;
        kept.recorded[slot] = true;
    }
}

bool Carrying(const ObjectWork* object, const PlayerWork* work) {
    return (object->flags & kPlayerFlagCarrying) != 0 && work->carriedObject != nullptr &&
           work->carriedObject->objectWork != nullptr;
}

// The node callback of every member (the slot tables tell them apart).
void BrakkonNodeCallback(VxObject* node) {
    BrakkonWork* brakkon = g_brakkonContext.brakkon;
    const ObjectWork* object = g_brakkonContext.object;
    const NodeSlots* slots = g_brakkonContext.slots;
    if (brakkon == nullptr || object == nullptr || slots == nullptr || node == nullptr) return;
    PlayerWork* work = &brakkon->player;
    if (g_brakkonContext.first) {
        g_brakkonContext.first = false;
        KeepBrakkonMatrix(kRoot);
    }
    if (Carrying(object, work)) {
        const int32_t swing = work->carriedObject->objectWork->ang.x;
        if (swing != 0) {
            if (BrakkonNodeMatches(node, slots->swing[0])) vxRotateX(vxCurrentMatrix(), swing);
            if (BrakkonNodeMatches(node, slots->swing[1])) vxRotateX(vxCurrentMatrix(), -swing);
        }
    }
    for (int point = 0; point < kBodyPointCount; ++point) {
        if (!BrakkonNodeMatches(node, slots->points[point])) continue;
        RecordPlayerBodyPoint(work, point, &g_brakkonContext.inverseView);
        if (point == 0) KeepBrakkonMatrix(kFirstHand);
        if (point == 1) KeepBrakkonMatrix(kSecondHand);
    }
    if (BrakkonNodeMatches(node, slots->head)) KeepBrakkonMatrix(kHead);
    if (BrakkonNodeMatches(node, slots->second)) KeepBrakkonMatrix(kSecond);
}

void BeginBrakkonBody(BrakkonWork* brakkon, const ObjectWork* object) {
    g_brakkonContext.brakkon = brakkon;
    g_brakkonContext.object = object;
    g_brakkonContext.slots = SlotsOf(brakkon->player.kind);
    g_brakkonContext.first = true;
    for (bool& r : BrakkonKeptOf(&brakkon->player).recorded) r = false;
    if (VxMatrix* view = vxCurrentMatrix()) vxInvertMatrixTo(view, &g_brakkonContext.inverseView);
}

void EndBrakkonBody() {
    g_brakkonContext.brakkon = nullptr;
    g_brakkonContext.object = nullptr;
    g_brakkonContext.slots = nullptr;
}

// Step 1: in an unlayered split, another player's screen leaves out a player
// out of its view or behind it; a time stop draws only its owner.
bool BrakkonVisible(const ObjectWork* object, const PlayerWork* work) {
    if (SplitScreen == 1 && CameraSplitLayout == 0 && CameraCurrent != work->playerNumber) {
        if (IsPointOutOfCameraView(&object->pos, 50.0f) != 0) return false;
        if (VxMatrix* view = vxCurrentMatrix()) {
            VxVector p;
            vxTransformPoint(view, &p, &object->pos);
            if (p.z > 0.0f || p.z < -1000.0f) return false;
        }
        return true;
    }
    return TimeStopOwner == 0 || TimeStopOwner == work->playerNumber + 1;
}

// Step 5: bit 1 of the immunity timer hides the body, except while time
// stands still.
bool BrakkonBlinking(const ObjectWork* object) {
    return TimeStopOwner == 0 && (PlayerImmunityTimer(const_cast<ObjectWork*>(object)) & 0x2) != 0;
}

// The glide bank of this frame: in motion 105 it approaches the turn still to
// make (the facing less the velocity work's target angle) by at most 2048.
void StepGlideBank(Task* task, BrakkonWork* brakkon) {
    const ObjectWork* object = task->objectWork;
    if (brakkon->player.motion.current != 105 || task->velocityWork == nullptr) return;
    const int32_t target = PlayerVelocityOf(task->velocityWork)->target.y;
    const int32_t turn = int16_t(object->ang.y - target);
    brakkon->glideBank = int16_t(ApproachAngle(turn, 2048, brakkon->glideBank));
}

// Frames of the current row's motion (0 without one).
float CurrentMotionFrames(const PlayerWork* work) {
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0 || c.current >= kBrakkonMotionRowCount) return 0.0f;
    const VxMotion* motion = CharacterMotionAt(c.rows[c.current].motionSlot);
    return motion != nullptr ? float(motion->frameCount) : 0.0f;
}

// Pushes the body's matrix (step 5): its feet, its angles, the glide bank and
// its scale. False when no matrix could be pushed.
bool PushBodyMatrix(const ObjectWork* object, const BrakkonWork* brakkon) {
    const PlayerWork* work = &brakkon->player;
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    if (object->action == 18 || object->collision == nullptr || object->collision->shapes == nullptr) {
        vxTranslate(m, object->pos.x, object->pos.y, object->pos.z);
    } else {
        VxVector down{0.0f, -work->physics.bodyHeight * 0.5f, 0.0f};
        VectorToObjectWorld(&down, const_cast<ObjectWork*>(object));
        const VxVector& c = object->collision->shapes[0].centre;
        vxTranslate(m, c.x + down.x, c.y + down.y, c.z + down.z);
    }
    vxRotateZ(m, object->ang.z);
    vxRotateX(m, object->ang.x);
    vxRotateY(m, 0x8000 - object->ang.y);
    const int16_t motion = work->motion.current;
    if (motion == 105) {
        vxRotateX(m, brakkon->glideBank);
    } else if (motion == 106) {
        const float frames = CurrentMotionFrames(work);
        const float left = frames > 0.0f ? 1.0f - work->motion.frame / frames : 1.0f;
        vxRotateX(m, crt::FloatToInt(float(brakkon->glideBank) * left));
    }
    vxScale(m, object->scale.x, object->scale.y, object->scale.z);
    return true;
}

// The deformed copies stand in for their source meshes while the body draws.
struct DeformerSwap {
    VertexDeformer* deformers[3] = {nullptr, nullptr, nullptr};
    void* saved[3] = {nullptr, nullptr, nullptr};
    void Apply(BrakkonWork* brakkon) {
        if (brakkon->player.kind == kBrakkonKindBatAlt) return;
        VertexDeformer* all[3] = {brakkon->deformerA, brakkon->deformerA2, brakkon->deformerB};
        for (int i = 0; i < 3; ++i) {
            VertexDeformer* d = all[i];
            if (d == nullptr || d->source == nullptr || d->copy == nullptr) continue;
            deformers[i] = d;
            saved[i] = d->source->model;
            d->source->model = d->copy->model;
        }
    }
    void Restore() {
        for (int i = 2; i >= 0; --i)
            if (deformers[i] != nullptr) deformers[i]->source->model = saved[i];
    }
};

// The word holding the first texture number of a chunk model's polygon list.
int16_t* TextureWordOf(VxObject* node) {
    if (node == nullptr || node->model == nullptr) return nullptr;
    int16_t* p = static_cast<VxChunkModel*>(node->model)->plist;
    if (p == nullptr) return nullptr;
    for (int guard = 0; guard < 4096; ++guard) {
        const uint16_t h = uint16_t(p[0]);
        if (h == kVxPolyEnd) return nullptr;
        const int type = h & 0xFF;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            return p + 1;
        } else {
            p += 2 + uint16_t(p[1]);
        }
    }
    return nullptr;
}

// A texture number written for one draw and put back after it.
struct TextureEdit {
    int16_t* word = nullptr;
    int16_t saved = 0;
    void Set(VxObject* node, int32_t texture) {
        word = TextureWordOf(node);
        if (word == nullptr) return;
        saved = *word;
        *word = int16_t((uint16_t(saved) & 0xE000u) | (uint32_t(texture) & 0x1FFFu));
    }
    void Restore() {
        if (word != nullptr) *word = saved;
        word = nullptr;
    }
};

// After the bat alternative's passes the blend selector (the top six bits
// of the renderer's state word) returns to its usual code.
void ResetBlendSelector() {
    if (vxRenderState == nullptr) return;
    vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | ((0x94000000u >> 26) << 26);
}

const PlayerMotionRow* CurrentRow(const PlayerWork* work) {
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0 || c.current >= kBrakkonMotionRowCount) return nullptr;
    return &c.rows[c.current];
}

// Step 7: the event pose, or the current row's model with the controller's
// blend motion while it blends, else with the row's motion.
void DrawPose(const ObjectWork* object, PlayerWork* work) {
    const PlayerMotionRow* row = CurrentRow(work);
    if (row == nullptr) return;
    VxObject* model = CharacterModelAt(row->modelSlot);
    if (model == nullptr) return;
    if (object->action == kPlayerActionScriptedPose && work->eventAttachment != nullptr) {
        const auto* attachment = static_cast<const PlayerEventAttachment*>(work->eventAttachment);
        HidePlayerSwapModels(work->playerNumber);
        if (attachment->models[0].motion != nullptr)
            vxDrawMotion(attachment->models[0].motion, model, MiniEventAttachFrame());
        DrawPlayerAttachModels(work->playerNumber);
        return;
    }
    const PlayerMotionControl& c = work->motion;
    const VxMotion* motion = c.state == 2 && c.blend != nullptr ? c.blend : CharacterMotionAt(row->motionSlot);
    vxDrawMotion(motion, model, motion != nullptr ? c.frame : 0.0f);
}

// Steps 5 to 7 for the main pass and the shade: nothing while blinking. The
// bat alternative's body shows its cycling texture for the draw and leaves
// motion 180 out.
void DrawBrakkonBody(const ObjectWork* object, BrakkonWork* brakkon) {
    PlayerWork* work = &brakkon->player;
    if (BrakkonBlinking(object)) return;
    const bool batAlt = work->kind == kBrakkonKindBatAlt;
    if (batAlt && work->motion.current == 180) return;
    if (brakkon->texlist != nullptr) vxSetTexlist(brakkon->texlist);
    if (!PushBodyMatrix(object, brakkon)) return;
    DeformerSwap swap;
    swap.Apply(brakkon);
    TextureEdit texture;
    if (batAlt) texture.Set(CharacterModelAt(kVelisseAltBodySlot), VelisseAltBodyTexture(brakkon->overlayState));
    DrawPose(object, work);
    texture.Restore();
    swap.Restore();
    vxPopMatrix();
}

// An item at a kept matrix: the slot's whole tree.
void DrawItemTree(const PlayerWork* work, int32_t slot, KeptSlot at) {
    VxObject* model = CharacterModelAt(slot);
    const BrakkonKeptMatrices& kept = BrakkonKeptOf(work);
    if (model == nullptr || !kept.recorded[at] || vxPushMatrix() == 0) return;
    *vxCurrentMatrix() = kept.matrices[at];
    vxDrawChunkObject(model);
    vxPopMatrix();
}

// The lenses: the first child of the slot's node alone, at its own place,
// turned about z by the distance still to turn (none once at rest).
void DrawLenses(VxObject* child, int32_t sunglassesAngle) {
    if (child == nullptr) return;
    VxObject lenses = *child;
    lenses.child = nullptr;
    lenses.sibling = nullptr;
    if (sunglassesAngle != 0x2000 && (lenses.flags & kVxNodeQuaternion) == 0)
        lenses.ang[2] = lenses.ang[2] + (sunglassesAngle - 0x2000);
    vxDrawChunkObject(&lenses);
}

void DrawUpgradeItems(const BrakkonWork* brakkon) {
    const PlayerWork* work = &brakkon->player;
    if (work->motion.current == 30) return;
    const uint32_t upgrades = work->upgrades;
    const BrakkonKeptMatrices& kept = BrakkonKeptOf(work);
    switch (work->kind) {
        case kBrakkonKindDigger:
            if ((upgrades & kPlayerUpgradeDiggerClaws) != 0) {
                DrawItemTree(work, 162, kFirstHand);
                DrawItemTree(work, 163, kSecondHand);
            }
            if ((upgrades & kPlayerUpgradeDiggerGloves) != 0) {
                DrawItemTree(work, 164, kFirstHand);
                DrawItemTree(work, 165, kSecondHand);
            }
            if ((upgrades & kPlayerUpgradeDiggerSunglasses) != 0 && kept.recorded[kHead] &&
                CharacterModelAt(161) != nullptr && vxPushMatrix() != 0) {
                *vxCurrentMatrix() = kept.matrices[kHead];
                DrawLenses(CharacterModelAt(161)->child, brakkon->sunglassesAngle);
                vxPopMatrix();
            }
            if ((upgrades & kPlayerUpgradeDiggerBreathing) != 0) DrawItemTree(work, 168, kSecond);
            break;
        case kBrakkonKindBat:
            if ((upgrades & kPlayerUpgradeBatScope) != 0 && kept.recorded[kHead] && CharacterModelAt(205) != nullptr &&
                vxPushMatrix() != 0) {
                VxObject* scope = CharacterModelAt(205);
                *vxCurrentMatrix() = kept.matrices[kHead];
                VxObject frame = *scope;
                frame.child = nullptr;
                frame.sibling = nullptr;
                vxDrawChunkObject(&frame);
                // The lens turns about the frame's own place.
                vxTranslate(vxCurrentMatrix(), scope->pos[0], scope->pos[1], scope->pos[2]);
                DrawLenses(scope->child, brakkon->sunglassesAngle);
                vxPopMatrix();
            }
            if ((upgrades & kPlayerUpgradeBatBoots) != 0) {
                DrawItemTree(work, 201, kFirstHand);
                DrawItemTree(work, 203, kSecondHand);
            }
            if ((upgrades & kPlayerUpgradeBatNails) != 0) {
                DrawItemTree(work, 199, kFirstHand);
                DrawItemTree(work, 196, kFirstHand);
                DrawItemTree(work, 195, kSecondHand);
                DrawItemTree(work, 192, kSecondHand);
            }
            break;
        default: break;
    }
}

int DrawMorphed(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

// The bat's wings: the overlay tree at the body root's matrix with the overlay
// row's node and shape motions at the overlay frame, or the two blend records
// while the overlay blends (the frame is then the blend factor).
void DrawWingOverlay(const BrakkonWork* brakkon) {
    const PlayerWork* work = &brakkon->player;
    VxObject* wings = CharacterModelAt(kVelisseWingSlot);
    const BrakkonKeptMatrices& kept = BrakkonKeptOf(work);
    if (wings == nullptr || !kept.recorded[kRoot] || vxPushMatrix() == 0) return;
    *vxCurrentMatrix() = kept.matrices[kRoot];
    if (brakkon->overlayState == 2) {
        const BrakkonOverlayBlend& n = brakkon->overlayBlend[0];
        const BrakkonOverlayBlend& s = brakkon->overlayBlend[1];
        const VxMotionBlend nodes{n.oldMotion, n.newMotion, n.oldFrame, n.newFrame};
        const VxShapeMotionBlend shapes{reinterpret_cast<const VxShapeMotion*>(s.oldMotion),
                                        reinterpret_cast<const VxShapeMotion*>(s.newMotion), s.oldFrame, s.newFrame};
        vxDrawShapeMotionBlend(&nodes, &shapes, wings, brakkon->overlayFrame, DrawMorphed, 1);
    } else {
        const int32_t row = brakkon->overlayMotion;
        vxDrawShapeMotion(CharacterMotionAt(row), reinterpret_cast<const VxShapeMotion*>(CharacterMotionAt(row + 1)),
                          wings, brakkon->overlayFrame, DrawMorphed, 1);
    }
    vxPopMatrix();
}

// Step 10: the carried object at the hands.
void PlaceCarried(ObjectWork* object, PlayerWork* work) {
    if (work->carriedObject == nullptr) return;
    if ((GetPlayerContactObjectFlags(work, object) & 0x0200) == 0) return;
    ObjectWork* carried = work->carriedObject->objectWork;
    if (carried == nullptr) return;
    const float d = BrakkonCarryDistance(work->kind);
    const VxVector* n = work->draw.nodes;
    const int16_t motion = work->motion.requested;
    if (motion >= 49 && motion <= 52) {
        const VxVector& p = n[0];
        const VxVector& f = n[kBodyPointFirstDirection0];
        const VxVector& s = n[kBodyPointSecondDirection0];
        carried->pos = {p.x + 2.5f * f.x + d * s.x, p.y + 2.5f * f.y + d * s.y, p.z + 2.5f * f.z + d * s.z};
        return;
    }
    VxVector at{(n[0].x + n[1].x) * 0.5f, (n[0].y + n[1].y) * 0.5f, (n[0].z + n[1].z) * 0.5f};
    const VxVector& a = n[kBodyPointSecondDirection0];
    const VxVector& b = n[kBodyPointSecondDirection1];
    const VxVector sum{a.x + b.x, a.y + b.y, a.z + b.z};
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length > 0.0f) at = {at.x + sum.x * d / length, at.y + sum.y * d / length, at.z + sum.z * d / length};
    carried->pos = at;
}

// Steps 2 to 4 and their undoing (step 9): fog off, the player-draw flags,
// the player's light, the node callback.
struct DrawState {
    VxFogSettings fog{};
    uint32_t flags = 0;
    VxNodeHook hook = nullptr;
    void Begin(BrakkonWork* brakkon, const ObjectWork* object, bool callback) {
        fog = vxFogSettings;
        vxSetFog(0, fog.start, fog.end, fog.color);
        flags = VxDrawFlags;
        // The stage's per-player draw mode is 0 on every stage we hold.
        VxDrawFlags |= 0x2400u;
        SetPlayerLight(brakkon->player.playerNumber);
        BeginBrakkonBody(brakkon, object);
        hook = vxSetMotionNodeHook(callback ? BrakkonNodeCallback : nullptr);
        // The node callback sets it again when it meets the feet.
        if (callback) brakkon->player.frameWord &= ~kPlayerFootstepFlag;
    }
    void End() {
        vxSetMotionNodeHook(hook);
        EndBrakkonBody();
        SetStageLight(StageLightIndexes.defaultIndex);
        VxDrawFlags = flags;
        vxSetFog(fog.mode, fog.start, fog.end, fog.color);
    }
};

}  // namespace

float BrakkonCarryDistance(int32_t kind) {
    switch (kind) {
        case kBrakkonKindBat: return 1.5f;
        case kBrakkonKindBatAlt: return 2.0f;
        default: return 1.2f;
    }
}

int32_t VelisseAltBodyTexture(int32_t cycle) { return cycle / 2 + 2; }
int32_t VelisseAltLayerTexture(int32_t cycle) { return (cycle / 2 + 3) % 7 + 2; }

void BrakkonDisplay(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* brakkon = reinterpret_cast<BrakkonWork*>(task->userWork);
    if (object == nullptr || brakkon == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &brakkon->player;
    if (SlotsOf(work->kind) == nullptr || !BrakkonVisible(object, work)) return;
    StepGlideBank(task, brakkon);
    DrawState state;
    state.Begin(brakkon, object, true);
    DrawBrakkonBody(object, brakkon);
    vxSetMotionNodeHook(nullptr);
    if (!BrakkonBlinking(object)) {
        if (work->kind != kBrakkonKindBatAlt) DrawUpgradeItems(brakkon);
        if (work->kind == kBrakkonKindBat) DrawWingOverlay(brakkon);
    }
    state.End();
    if (work->kind == kBrakkonKindBatAlt) ResetBlendSelector();
    PlaceCarried(object, work);
}

void BrakkonDisplayShade(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* brakkon = reinterpret_cast<BrakkonWork*>(task->userWork);
    if (object == nullptr || brakkon == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &brakkon->player;
    if (SlotsOf(work->kind) == nullptr) return;
    const int16_t motion = work->motion.current;
    if (work->kind == kBrakkonKindBatAlt && (motion == 179 || motion == 180)) return;
    const uint8_t action = object->action;
    if (action == 61 || action == 62 || action == 65 || action == 66) return;
    PlayerDrawBlock& draw = work->draw;
    if (draw.shadeTarget == nullptr) return;
    // The eye follows the body's up axis while the climb normal is set.
    int32_t angleY = 0, angleX = 0;
    bool turned = false;
    const VxVector& up = work->surfaceUp;
    if (std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z) > 0.1f) {
        VxVector axis{0.0f, 1.0f, 0.0f};
        VectorToObjectWorld(&axis, object);
        angleY = crt::FloatToInt(std::atan2(axis.x, axis.z) * kRadiansToAngleF);
        if (axis.y <= 0.1f) {
            float c = (axis.y + 0.45f) / 0.55f;
            c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
            angleX = crt::FloatToInt(std::acos(c) * kRadiansToAngleF);
        }
        turned = true;
    }
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    BeginShadeRender(work->kind == kBrakkonKindBatAlt ? 256 : 128, &object->pos, &draw.shadeMatrix,
                     turned ? &angleY : nullptr, turned ? &angleX : nullptr, draw.shadeTarget);
    const VxNodeHook savedHook = vxSetMotionNodeHook(nullptr);
    DrawBrakkonBody(object, brakkon);
    vxSetMotionNodeHook(savedHook);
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

void VelisseAltDisplayLayer(Task* task) {
    ObjectWork* object = task->objectWork;
    auto* brakkon = reinterpret_cast<BrakkonWork*>(task->userWork);
    if (object == nullptr || brakkon == nullptr || vxCurrentMatrix() == nullptr) return;
    PlayerWork* work = &brakkon->player;
    if (work->kind != kBrakkonKindBatAlt || !BrakkonVisible(object, work) || BrakkonBlinking(object)) return;
    const PlayerMotionRow* row = CurrentRow(work);
    if (row == nullptr) return;
    DrawState state;
    state.Begin(brakkon, object, false);
    if (brakkon->texlist != nullptr) vxSetTexlist(brakkon->texlist);
    if (PushBodyMatrix(object, brakkon)) {
        const PlayerMotionControl& c = work->motion;
        const VxMotion* motion = CharacterMotionAt(row->motionSlot);
        if (c.state == 2 && c.blend != nullptr) {
            if (VxObject* model = CharacterModelAt(row->modelSlot)) vxDrawMotion(c.blend, model, c.frame);
        } else if (c.current == 180) {
            if (VxObject* layer = CharacterModelAt(526)) vxDrawMotion(CharacterMotionAt(251), layer, c.frame);
        } else if (c.current == 179) {
            if (VxObject* model = CharacterModelAt(row->modelSlot)) vxDrawMotion(motion, model, c.frame);
            if (VxObject* layer = CharacterModelAt(526)) vxDrawMotion(CharacterMotionAt(249), layer, c.frame);
        } else if (row->modelSlot == kVelisseAltBodySlot) {
            VxObject* layer = CharacterModelAt(kVelisseAltLayerSlot);
            TextureEdit texture;
            texture.Set(layer, VelisseAltLayerTexture(brakkon->overlayState));
            if (layer != nullptr) vxDrawMotion(motion, layer, motion != nullptr ? c.frame : 0.0f);
            texture.Restore();
        }
        vxPopMatrix();
    }
    state.End();
    ResetBlendSelector();
}
