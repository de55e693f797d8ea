// A kart's drawing and sounds: the body at its pose with its lean and tilt,
// the turning wheels, the low-detail model far off, the lamps, the two-player
// markers, the shade cast on the road, the engine, skid and squeal, the
// character sounds, the tunnel test with its echo, and the data module's
// texture swaps and scrolls of the course models.
#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_display.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/sound/sound.h"

int32_t KartEchoOn = 0;
int32_t BackgroundVariant = 1;
const KartDisplayAssets* KartDisplayAssetsOverride = nullptr;
KartMarkerState KartMarkers = {};

namespace {

constexpr float kKartDrawReachSquared = 5000.0f * 5000.0f;
constexpr float kKartLowDetailSquared = 40000.0f;
constexpr float kKartStoryHighGround = -2500.0f;
constexpr float kKartSkidSpeed = 3.0f;
constexpr int32_t kKartSquealEffect = 16;
constexpr int32_t kKartSoundPriority = 1;
constexpr int32_t kKartSoundVolume = -20;
constexpr int32_t kKartSoundLife = 2;
constexpr uint32_t kKartWheelHide = 0x2;

// The lamps in the kart's frame (+z ahead) and their sprite flags; the rear
// pair takes the colour override.
struct KartLamp {
    VxVector offset;
    int32_t flags;
};
constexpr KartLamp kKartLamps[4] = {
    {{-2.95f, 3.1f, 10.6f}, 0x30},
    {{2.95f, 3.1f, 10.6f}, 0x30},
    {{-4.15f, 5.0f, -9.1f}, 0x32},
    {{4.15f, 5.0f, -9.1f}, 0x32},
};
// One 64 x 64 frame centred on its middle, the whole of the lamp texture.
constexpr VxSpriteFrame kKartLampFrame = {64, 64, 32, 32, 0, 0, 256, 256, kKartLampTexture, 0};

// The shade of each player's kart: its projection and the binding of its target.
VxMatrix gKartShadeMatrices[kKartPlayers] = {};
VxTexBinding gKartShadeBindings[kKartPlayers] = {};

// The scroll offsets set by ScrollModelTexture, per model.
struct ModelScroll {
    const void* model;
    float du, dv;
};
constexpr int kScrollSlots = 16;
ModelScroll gScrolls[kScrollSlots] = {};

const KartPlistRow* ModuleTable(const KartPlistRow* table) {
    return table != nullptr ? table : static_cast<const KartPlistRow*>(QTX_GetDataDllSymbol("PlistTblData"));
}

const LandViewCamera& ViewportCamera() { return LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0]; }

float SquaredFromCamera(const VxVector& p) {
    const LandViewCamera& c = ViewportCamera();
    const float dx = p.x - c.pos.x, dy = p.y - c.pos.y, dz = p.z - c.pos.z;
    return dx * dx + dy * dy + dz * dz;
}

int32_t KindOf(const KartWork* kart) {
    return kart->spawn.kind >= 0 && kart->spawn.kind < kKartKinds ? kart->spawn.kind : 0;
}

// A node tree of the data module: the address when its node lies in the image.
VxObject* ModuleNode(const void* address) {
    return DataModuleSpan(address).Holds(sizeof(VxObject)) ? static_cast<VxObject*>(const_cast<void*>(address))
                                                           : nullptr;
}

VxTexlist* ModuleTexlist(const char* name) {
    void* list = QTX_GetDataDllSymbol(name);
    return DataModuleSpan(list).Holds(sizeof(VxTexlist)) ? static_cast<VxTexlist*>(list) : nullptr;
}

// The player index (0 or 1) of a player's kart, else -1.
int32_t PlayerOf(const KartWork* kart) {
    if (kart->spawn.player == 0) return -1;
    return kart->pad >= 0 && kart->pad < kKartPlayers ? kart->pad : -1;
}

// The two-player markers: each player's kart stores its position and rank;
// player 1's kart measures the gap. In the trailing player's viewport the
// leader's kart carries its marker. The matrix stands at the kart's foot.
void DrawKartMarker(const KartWork* kart, const ObjectWork* o, const KartDisplayAssets& assets) {
    const int32_t player = PlayerOf(kart);
    if (player < 0 || KartMode.playerCount != 2) return;
    KartMarkers.position[player] = o->pos;
    KartMarkers.rank[player] = kart->rank;
    if (player == 1) {
        const VxVector& a = KartMarkers.position[0];
        const VxVector& b = KartMarkers.position[1];
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        KartMarkers.scale = d * 20.0f * kKartMarkerStep + 2.0f;
        KartMarkers.height = d * 30.0f * kKartMarkerStep + 20.0f;
    }
    const int32_t other = 1 - player;
    if (CurrentViewportIndex != other || KartMarkers.rank[other] <= KartMarkers.rank[player]) return;
    VxObject* marker = assets.markers[player];
    if (marker == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, 0.0f, KartMarkers.height, 0.0f);
    vxRotateY(m, ViewportCamera().ang.y);
    vxScaleTop(KartMarkers.scale, KartMarkers.scale, KartMarkers.scale);
    if (assets.cartSpecial != nullptr) vxSetTexlist(assets.cartSpecial);
    vxDrawChunkObject(marker);
    vxPopMatrix();
}

// Kinds 2-7 with the detailed flag: the three wheel nodes down the model's
// child links show and turn by the wheel angle.
void TurnKartWheels(const KartWork* kart, VxObject* model) {
    const int32_t kind = KindOf(kart);
    if (kind < 2 || kind > 7 || kart->detailed == 0) return;
    VxObject* node = model->child.get();
    for (int i = 0; i < 3 && node != nullptr; ++i) {
        node->flags &= ~kKartWheelHide;
        node->ang[0] = kart->wheelAngle;
        node = node->child.get();
    }
}

// The kart's whole turn: its angles, then its lean and tilt.
void KartTurn(VxMatrix* m, const ObjectWork* o, const KartWork* kart) {
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y + kart->yawOffset - 0x8000);
    vxRotateZ(m, kart->lean.z + kart->tilt.z);
    vxRotateX(m, kart->lean.x + kart->tilt.x);
    vxRotateY(m, kart->lean.y + kart->tilt.y);
}

}  // namespace

KartDisplayAssets FindKartDisplayAssets() {
    if (KartDisplayAssetsOverride != nullptr) return *KartDisplayAssetsOverride;
    KartDisplayAssets a = {};
    a.cartSpecial = ModuleTexlist("texlist_cartData_cartSpecial");
    a.markers[0] = ModuleNode(QTX_GetDataDllSymbol("object_kart_1Psign_1Psign"));
    a.markers[1] = ModuleNode(QTX_GetDataDllSymbol("object_kart_2Psign_2Psign"));
    for (int32_t k = 0; k < kKartKinds; ++k)
        a.shadeModels[k] = ModuleNode(reinterpret_cast<const void*>(uintptr_t(uint32_t(KartExParams[k][5]))));
    return a;
}

void SetKartEcho(int32_t on) {
    KartEchoOn = on != 0 ? 1 : 0;
    SoundEcho[0] = on != 0 ? 0x00 : 0x81;
    SoundEcho[1] = on != 0 ? 128 : 1;  // 0.5 and 0.00390625 of 256
}

int32_t UseLowDetailModel(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr) return 0;
    const VxObject* low = kart->lowModel != nullptr ? kart->lowModel : KartModelRows[KindOf(kart)].lowModel.get();
    return low != nullptr && SquaredFromCamera(task->objectWork->pos) > kKartLowDetailSquared ? 1 : 0;
}

void DrawKart(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = KindOf(kart);
    if (kart->spawn.player != 0) {
        if (KartMode.story != 0)
            BackgroundVariant = o->pos.y > kKartStoryHighGround ? 1 : (kart->ground != 0 ? 2 : BackgroundVariant);
        else BackgroundVariant = 2;
    }
    if (SquaredFromCamera(o->pos) >= kKartDrawReachSquared) return;
    VxObject* model = kart->model != nullptr ? kart->model : KartModelRows[kind].model.get();
    VxObject* low = kart->lowModel != nullptr ? kart->lowModel : KartModelRows[kind].lowModel.get();
    VxTexlist* texlist = kart->texlist != nullptr ? kart->texlist : KartModelRows[kind].texlist.get();
    const KartDisplayAssets assets = FindKartDisplayAssets();
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y - 5.0f, o->pos.z);
    DrawKartMarker(kart, o, assets);
    if (texlist != nullptr) vxSetTexlist(texlist);
    KartTurn(m, o, kart);
    if (model != nullptr) TurnKartWheels(kart, model);
    vxTranslate(m, 0.0f, -1.0f, 0.0f);
    if (low != nullptr && UseLowDetailModel(task)) model = low;
    if (model != nullptr) vxDrawChunkObject(model);
    vxPopMatrix();
    if (KartMode.courseType >= 2 && kart->detailed != 0) DrawKartLamps(task);
}

void DrawKartLamps(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr) return;
    const int32_t kind = KindOf(kart);
    if (kind < 2 || kind > 7 || KartMode.playerCount == 2) return;
    const KartDisplayAssets assets = FindKartDisplayAssets();
    if (assets.cartSpecial == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateZ(&turn, o->ang.z);
    vxRotateX(&turn, o->ang.x);
    vxRotateY(&turn, o->ang.y + kart->yawOffset - 0x8000);
    VxFogOffScope fogOff;
    if (kart->brake != 0) SetMaterialColorOffset(1.0f, 1.0f, 0.0f, 0.0f);
    else SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
    for (const KartLamp& lamp : kKartLamps) {
        VxVector turned;
        vxTransformVector(&lamp.offset, &turned, &turn);
        const VxSprite sprite = {o->pos.x + turned.x, o->pos.y - 5.0f + turned.y,
                                 o->pos.z + turned.z, kKartLampScale,
                                 kKartLampScale,      0,
                                 assets.cartSpecial,  &kKartLampFrame};
        vxDrawSprite3D(0, &sprite, lamp.flags);
    }
    SetMaterialColorOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

void DrawKartShade(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr) return;
    const int32_t player = PlayerOf(kart);
    if (player < 0 || kart->shade == nullptr || vxCurrentMatrix() == nullptr) return;
    VxObject* shadeModel = FindKartDisplayAssets().shadeModels[KindOf(kart)];
    if (shadeModel == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix& shadeMatrix = gKartShadeMatrices[player];
    // The shade view changes the viewport, the scissor and the projection: the
    // frame's own are put back afterwards.
    float viewport[6], scissor[4];
    vxGetViewport(viewport);
    vxGetScissor(scissor);
    const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    RemovePointLightsProjectedBy(&shadeMatrix);
    BeginShadeRender(kKartShadeSize, &o->pos, &shadeMatrix, nullptr, nullptr, kart->shade);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y - 5.0f, o->pos.z);
        KartTurn(m, o, kart);
        vxDrawChunkObject(shadeModel);
        vxPopMatrix();
    }
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
    vxSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
    vxSetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    VxTexBinding& binding = gKartShadeBindings[player];
    vxInitTexBinding(&binding, kart->shade, 0, 0, 0);
    // The shade takes light away from the road it falls on.
    const PointLightEntry* light =
        AddPointLight(&o->pos, 1u | kPointLightSubtract, kKartShadeRange, &binding, nullptr, &shadeMatrix);
    kart->shadeLight = light != nullptr ? int32_t(light - PointLights) : -1;
}

void KartEngineSound(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr || kart->spawn.player == 0) return;
    const VxVector* at = &task->objectWork->pos;
    const int32_t kind = KindOf(kart);
    const int32_t engineId = KartExParams[kind][0], skidId = KartExParams[kind][1];
    const uint32_t key = SoundOwnerKey(task);
    const uint32_t engine = key + uint32_t(engineId), skid = key + uint32_t(skidId), squeal = key + 16u;
    const int32_t state = kart->state;
    if (state == kKartGoalPose || state == kKartStoryIntro) {
        HoldSoundEffectAt(engine, at, engineId, kKartSoundVolume);
        return;
    }
    if (state < kKartDrive || state > kKartDrift) return;
    const float speed = std::sqrt(kart->velocity.x * kart->velocity.x + kart->velocity.z * kart->velocity.z);
    const int32_t tunnel = IsInTunnel(kart);
    if (tunnel != kart->environment) {
        // The echo switches: no engine or skid is renewed this frame.
        kart->environment = tunnel;
        if (state != kKartDrive) {
            StopOwnerSoundEffects(engine);
            StopOwnerSoundEffects(skid);
        }
    } else {
        if (kart->throttle != 0) {
            PlaySoundEffectTimedAt(engine, at, engineId, kKartSoundPriority, kKartSoundVolume, kKartSoundLife);
            StopOwnerSoundEffects(state == kKartDrive ? squeal : skid);
        } else if (kart->brake != 0 && speed > kKartSkidSpeed) {
            PlaySoundEffectTimedAt(skid, at, skidId, kKartSoundPriority, kKartSoundVolume, kKartSoundLife);
            StopOwnerSoundEffects(engine);
        } else {
            StopOwnerSoundEffects(skid);
            StopOwnerSoundEffects(engine);
        }
    }
    // Recovering and drifting, the tyres squeal.
    if (state != kKartDrive)
        PlaySoundEffectTimedAt(squeal, at, kKartSquealEffect, kKartSoundPriority, kKartSoundVolume, kKartSoundLife);
    SetSoundEffectPitch(int32_t(int16_t(crt::FloatToInt(speed) * 256)), -1, engine);
}

int32_t IsInTunnel(const KartWork* kart) {
    if (kart == nullptr) return 0;
    const int32_t part = KartCoursePartOfNode(kart->progress);
    const int32_t tunnel = part >= 50 && part <= 71 ? 1 : 0;
    SetKartEcho(tunnel);
    return tunnel;
}

int32_t PlayKartSound(Task* task, int32_t which) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || kart->spawn.player == 0) return 0;
    const int32_t kind = kart->spawn.kind;
    if (kind >= 0 && kind <= 7 && which >= 0 && which <= 1) {
        const int32_t effect = KartSoundPairs[kind][which];
        if (effect >= 0) {
            IsInTunnel(kart);
            PlaySoundEffect(effect, uint32_t(reinterpret_cast<uintptr_t>(task)), 1, 0);
        }
    }
    return 1;
}

int32_t SetModelTexture(const KartPlistRow* table, int32_t textureId, const void* model, int32_t tag) {
    table = ModuleTable(table);
    if (table == nullptr || model == nullptr) return 0;
    int32_t changed = 0;
    for (int32_t r = 0; r < kKartPlistRowLimit && table[r].model != nullptr; ++r) {
        if (table[r].model.get() != model || table[r].entries == nullptr) continue;
        const int32_t count = table[r].count < kKartPlistEntryLimit ? table[r].count : kKartPlistEntryLimit;
        for (int32_t e = 0; e < count; ++e) {
            const KartPlistEntry& entry = table[r].entries[e];
            if (entry.tag != tag || entry.textureId == nullptr) continue;
            uint16_t* id = entry.textureId.get();
            *id = uint16_t((*id & 0xC000u) | (uint32_t(textureId) & 0x3FFFu));
            ++changed;
        }
    }
    return changed;
}

void ScrollModelTexture(const KartPlistRow* table, const void* model, float du, float dv) {
    table = ModuleTable(table);
    if (table == nullptr || model == nullptr) return;
    bool tagged = false;
    for (int32_t r = 0; r < kKartPlistRowLimit && table[r].model != nullptr && !tagged; ++r) {
        if (table[r].model.get() != model || table[r].entries == nullptr) continue;
        const int32_t count = table[r].count < kKartPlistEntryLimit ? table[r].count : kKartPlistEntryLimit;
        for (int32_t e = 0; e < count; ++e)
            if (table[r].entries[e].tag == kKartScrollTag) tagged = true;
    }
    if (!tagged) return;
    ModelScroll* slot = nullptr;
    for (ModelScroll& s : gScrolls)
        if (s.model == model) slot = &s;
    for (ModelScroll& s : gScrolls)
        if (slot == nullptr && s.model == nullptr) slot = &s;
    if (slot == nullptr) return;
    *slot = {model, du, dv};
}

int32_t KartModelScroll(const void* model, float* du, float* dv) {
    for (const ModelScroll& s : gScrolls)
        if (s.model != nullptr && s.model == model) {
            if (du != nullptr) *du = s.du;
            if (dv != nullptr) *dv = s.dv;
            return 1;
        }
    if (du != nullptr) *du = 0.0f;
    if (dv != nullptr) *dv = 0.0f;
    return 0;
}
