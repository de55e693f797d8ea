// Stage 10's cloud layer: see cloud_layer.h.
#include "src/stg10/cloud_layer.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_tint.h"
#include "src/object/o_spring.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/stg10/stg10_data.h"

namespace {

constexpr const char* kCloudSource = "cloud_layer.cpp";
// The player whose presence keeps the layer alive.
constexpr uint8_t kCloudKeeper = 0;
// A puff is pushed out to its size plus this from the layer's centre.
constexpr float kCloudPuffClearance = 100.0f;
// A puff nearer the centre than this (squared) is respawned instead.
constexpr float kCloudPuffOnAxis = 0.01f;
// The respawn radius: the column's half height less up to this.
constexpr float kCloudRespawnShrink = 20.0f;
// The puffs' rotation about the axis: (4 / count - 2) x frame x index.
constexpr int32_t kCloudPuffTurnNumerator = 4;
constexpr int32_t kCloudPuffTurnBase = 2;
// The roll grows by count / this for every puff drawn.
constexpr int32_t kCloudPuffRollDivisor = 12288;
// The puffs' texture list holds this many textures, used in turn.
constexpr uint32_t kCloudPuffTextures = 3;
// Blend codes: 4 source alpha, 1 one, 5 inverse source alpha; the chunk
// blend word keeps the source code in bits 11-13 and the destination's in
// bits 8-10.
constexpr uint32_t kCloudSourceAlpha = 4, kCloudOne = 1, kCloudInverseSourceAlpha = 5;
constexpr uint32_t kCloudAddedBlendWord = (kCloudSourceAlpha << 11) | (kCloudOne << 8);
constexpr uint32_t kCloudPlainBlendWord = (kCloudSourceAlpha << 11) | (kCloudInverseSourceAlpha << 8);
// The chunk draw state's dirty bit of the blend word.
constexpr uint32_t kCloudBlendDirty = 8;
// The scratch copy a band is tinted into (32-bit words: 2,047 vertices).
constexpr uint32_t kCloudTintWords = 8192;
int32_t gCloudTintScratch[kCloudTintWords];
// The plain stand-ins: a band's sheet (half size, colour) and a puff's quad
// colour, each times the band's or puff's own colour.
constexpr float kCloudPlainSheetHalf = 2600.0f;
constexpr uint32_t kCloudPlainSheetColour = 0xFFF0F4FFu;
constexpr uint32_t kCloudPlainPuffColour = 0xFFFFFFFFu;

float CloudUnit() { return crt::Rand01(); }
// (u - 0.5) x scale, truncated.
int32_t CloudCentredInt(float scale) { return crt::FloatToInt((CloudUnit() - 0.5f) * scale); }

bool CloudPlayerThere(uint8_t player) { return ValidPlayerSlot(player) && PlayerObjectWorks[player] != nullptr; }

// The fade of a height in the column: 1 inside, falling to 0 over the last
// kCloudFadeDepth at either end, never below 0.
float CloudFadeAt(float h) {
    float f = 1.0f;
    if (h > kCloudFadeStart) f = 1.0f - (h - kCloudFadeStart) / kCloudFadeDepth;
    else if (h < -kCloudFadeStart) f = 1.0f - (-h - kCloudFadeStart) / kCloudFadeDepth;
    return f < 0.0f ? 0.0f : f;
}

void CloudSetUpBands(CloudBand* bands) {
    for (int32_t i = 0; i < kCloudBands; ++i) {
        CloudBand& b = bands[i];
        b.x = 0.0f;
        b.y = float(i + 1) * kCloudBandSpacing - kCloudColumnHalf;
        b.z = 0.0f;
        // Within 5 degrees either way, turning by -1, 0 or 1 a frame.
        b.yaw = CloudCentredInt(10.0f * kDegreesToAngleF);
        b.yawSpeed = CloudCentredInt(2.0f);
        b.colour = 0;
        b.u = int16_t(CloudCentredInt(512.0f));
        b.v = int16_t(CloudCentredInt(512.0f));
    }
}

void CloudStepBand(CloudBand& b) {
    b.y -= kCloudBandFall;
    float f = 1.0f;
    if (b.y > kCloudFadeStart) {
        if (b.y > kCloudColumnHalf) {
            b.y = -kCloudColumnHalf;
            f = 0.0f;
        } else {
            f = 1.0f - (b.y - kCloudFadeStart) / kCloudFadeDepth;
        }
    } else if (b.y < -kCloudFadeStart) {
        if (b.y < -kCloudColumnHalf) {
            b.y = kCloudColumnHalf;
            f = 0.0f;
        } else {
            f = 1.0f - (-b.y - kCloudFadeStart) / kCloudFadeDepth;
        }
    }
    if (f < 0.0f) f = 0.0f;
    b.colour = CloudBandColour(f);
    b.yaw += b.yawSpeed;
}

float CloudRespawnRadius() { return kCloudColumnHalf - CloudUnit() * kCloudRespawnShrink; }

void CloudStepPuff(CloudPuff& p) {
    const float h = p.y - kCloudPuffFall;
    const float t = p.x * p.x + h * h + p.z * p.z;
    const float r = (p.sizeA + p.sizeB) * 0.5f + kCloudPuffClearance;
    if (t < r * r) {
        if (t < kCloudPuffOnAxis) {
            // On the axis there is no way out to push along: a new puff at
            // the top.
            ResetCloudPuff(&p, CloudRespawnRadius(), true);
        } else {
            const float k = r / std::sqrt(t);
            p.x *= k;
            p.y = h * k;
            p.z *= k;
        }
        return;
    }
    p.y = h;
    const float fade = CloudFadeAt(h);
    if (h > kCloudColumnHalf) {
        ResetCloudPuff(&p, CloudRespawnRadius(), true);
        p.y = -(kCloudColumnHalf - 1.0f);
    } else if (h < -kCloudColumnHalf) {
        ResetCloudPuff(&p, CloudRespawnRadius(), true);
        p.y = kCloudColumnHalf - 1.0f;
    }
    p.fade = fade > 1.0f ? 1.0f : fade;
}

// ---- Drawing

// What the layer draws with this frame: the band model and whether its first
// vertex chunk may be tinted, the band scroll, the two texture lists.
struct CloudLook {
    VxChunkModel* band;
    bool tintable;
    const KeyAnimation* scroll;
    VxTexlist* bandList;
    VxTexlist* puffList;
};

bool CloudOverridden(Stg10Data item) { return Stg10DataOverride[int(item)] != nullptr; }

// The band model's first vertex chunk is a coloured one (type 35) whose words
// lie in the data module (a test's own model is taken as it is).
bool CloudChunkTintable(const VxChunkModel* model, bool overridden) {
    const int32_t* chunk = model->vlist.get();
    if (chunk == nullptr) return false;
    if (!overridden && !InsideDataModule(chunk, sizeof(int32_t))) return false;
    if ((uint32_t(chunk[0]) & 0xFFu) != uint32_t(kVxChunkVertexColorPos)) return false;
    const uint32_t size = uint32_t(chunk[0]) >> 16;
    return overridden || InsideDataModule(chunk, (size_t(size) + 1) * sizeof(int32_t));
}

CloudLook CloudTakeLook() {
    CloudLook look{};
    // A missing band is said by the find; one whose model is not a chunk
    // model in the data module here.
    const bool overridden = CloudOverridden(Stg10Data::CloudBand);
    VxObject* node = Stg10Node(Stg10Data::CloudBand);
    look.band = node != nullptr ? node->chunkModel() : nullptr;
    if (node != nullptr &&
        (look.band == nullptr || (!overridden && !InsideDataModule(look.band, sizeof(VxChunkModel))))) {
        Stg10SayOnce("stage 10: the cloud band's model is not in the data module: the bands draw as plain sheets\n");
        look.band = nullptr;
    }
    if (look.band != nullptr) {
        look.tintable = CloudChunkTintable(look.band, overridden);
        const auto* scroll =
            static_cast<const KeyAnimation*>(Stg10Record(Stg10Data::CloudBandScroll, sizeof(KeyAnimation)));
        if (scroll != nullptr) {
            const bool sound = CloudOverridden(Stg10Data::CloudBandScroll) ||
                               (!overridden && scroll->keys != nullptr && KeyTableFitsModel(scroll, look.band));
            if (sound) look.scroll = scroll;
            else
                Stg10SayOnce(
                    "stage 10: the cloud band scroll does not fit the band model: the bands' textures stand still\n");
        }
    }
    look.bandList = Stg10Texlist(Stg10Data::CloudBandTexlist);
    look.puffList = Stg10Texlist(Stg10Data::CloudPuffTexlist, kCloudPuffTextures);
    if (look.puffList == nullptr)
        Stg10SayOnce("stage 10: the cloud puffs' texture list is missing: the puffs draw as plain quads\n");
    return look;
}

// The chunk draw words and the render state's blend codes set to add the
// picture (source alpha onto one) while the layer draws, and put back to the
// plain blend (source alpha over inverse source alpha) afterwards.
struct CloudBlendState {
    uint32_t flags;
    uint32_t andMask;
    uint32_t orMask;
    uint8_t forceBlend;
};

CloudBlendState CloudBeginAdded() {
    const CloudBlendState saved{VxDrawFlags, VxStripFlagAndMask, VxStripFlagOrMask, VxForceBlend};
    // The strips keep their own flags but always blend.
    VxDrawFlags = saved.flags | kVxDrawKeepBlend | kVxDrawStripOverride;
    VxStripFlagAndMask = 0xFFFFu;
    VxStripFlagOrMask = kVxStripBlend << 8;
    VxChunkBlendWord = kCloudAddedBlendWord;
    VxChunkDirty |= kCloudBlendDirty;
    VxForceBlend = 1;
    if (vxRenderState != nullptr)
        vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, kCloudSourceAlpha, kCloudOne);
    return saved;
}

void CloudEndAdded(const CloudBlendState& saved) {
    if (vxRenderState != nullptr)
        vxRenderState->materialB =
            WithBlendCodes(vxRenderState->materialB, kCloudSourceAlpha, kCloudInverseSourceAlpha);
    VxChunkBlendWord = kCloudPlainBlendWord;
    VxChunkDirty |= kCloudBlendDirty;
    VxForceBlend = saved.forceBlend;
    VxDrawFlags = saved.flags;
    VxStripFlagAndMask = saved.andMask;
    VxStripFlagOrMask = saved.orMask;
}

// The plain sheet of a band without its model: a flat square about the
// band's origin, wound to face the eye (a front face's corners turn
// clockwise as the eye sees them, as the billboards' do).
void CloudDrawPlainSheet(uint32_t colour) {
    const float h = kCloudPlainSheetHalf;
    const uint32_t c =
        colour == kCloudBandUntinted ? kCloudPlainSheetColour : MultiplyColor(kCloudPlainSheetColour, colour);
    // Wound to face down (-y), and the other way to face up.
    const VxColoredVertex3D below[4] = {{-h, 0.0f, -h, c}, {-h, 0.0f, h, c}, {h, 0.0f, -h, c}, {h, 0.0f, h, c}};
    const VxColoredVertex3D above[4] = {below[1], below[0], below[3], below[2]};
    // The eye is above the sheet when the sheet's up direction, in view
    // space, points from the sheet toward the eye (the view's origin).
    const VxVector origin{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    VxVector at{}, normal{};
    vxMatrixTransform(nullptr, &at, &origin, 0);
    vxMatrixTransform(nullptr, &normal, &up, 1);
    const bool eyeAbove = normal.x * at.x + normal.y * at.y + normal.z * at.z < 0.0f;
    vxBeginPolygon3D(1);
    vxDrawColoredStrip3D(eyeAbove ? above : below, 4);
}

void CloudDrawBand(const CloudBand& b, const CloudLook& look) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, b.x, b.y, b.z);
    if (b.yaw != 0) vxRotateY(m, b.yaw);
    VxChunkModel* model = look.band;
    if (model == nullptr) {
        CloudDrawPlainSheet(b.colour);
        vxPopMatrix();
        return;
    }
    if (look.scroll != nullptr) OffsetModelUV(look.scroll, model, b.u, b.v);
    if (b.colour != kCloudBandUntinted && look.tintable &&
        TintChunkVertexColours(b.colour, model->vlist.get(), gCloudTintScratch, kCloudTintWords) != 0) {
        int32_t* own = model->vlist.get();
        model->vlist = gCloudTintScratch;
        vxDrawChunkModelPreTransformedCull(model);
        model->vlist = own;
    } else {
        vxDrawChunkModel(model);
    }
    vxPopMatrix();
}

// The plain quad of a puff without its texture: the billboard's corners in
// view space (in the billboards' order, facing the eye), turned by the roll,
// untextured.
void CloudDrawPlainPuff(const VxVector& at, float halfWidth, float halfHeight, int32_t roll, uint32_t colour) {
    VxVector v{};
    vxMatrixTransform(nullptr, &v, &at, 0);
    if (v.z > 0.0f) return;
    const float c = vxCos(roll), s = vxSin(roll);
    const float cx[4] = {-halfWidth, halfWidth, -halfWidth, halfWidth};
    const float cy[4] = {halfHeight, halfHeight, -halfHeight, -halfHeight};
    const uint32_t tint = MultiplyColor(kCloudPlainPuffColour, colour);
    VxColoredVertex3D quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {v.x + cx[i] * c - cy[i] * s, v.y + cx[i] * s + cy[i] * c, v.z, tint};
    if (vxPushMatrix() == 0) return;
    vxIdentityMatrix(nullptr);
    vxBeginPolygon3D(1);
    vxDrawColoredStrip3D(quad, 4);
    vxPopMatrix();
}

void CloudDrawPuffs(const CloudLayerWork& w, const ObjectWork& o, const CloudLook& look) {
    if (look.puffList != nullptr) vxSetTexlist(look.puffList);
    const float fadeIn = float(o.spare) / 255.0f;
    const int32_t turn = kCloudPuffTurnNumerator / w.puffCount - kCloudPuffTurnBase;
    const int32_t rollStep = w.puffCount / kCloudPuffRollDivisor;
    int32_t drawn = 0;
    for (int32_t i = 0; i < w.puffCount; ++i) {
        const CloudPuff& p = w.puffs[i];
        int32_t alpha = crt::FloatToInt(p.fade * fadeIn * 255.0f);
        if (alpha > 255) alpha = 255;
        if (alpha <= kCloudPuffLeastAlpha) continue;
        const int32_t roll = kCloudPuffRoll + rollStep * drawn;
        ++drawn;
        if (vxPushMatrix() == 0) return;
        const int32_t spin = int32_t(uint32_t(turn) * StageFrameCounter * uint32_t(i));
        if ((spin & 0xFFFF) != 0) vxRotateY(vxCurrentMatrix(), spin);
        const uint32_t colour = MultiplyColor(p.colour, (uint32_t(alpha) << 24) | 0x00FFFFFFu);
        const VxVector at{p.x, p.y, p.z};
        bool textured = false;
        if (look.puffList != nullptr) {
            vxSetTextureNum(int32_t(uint32_t(i) % kCloudPuffTextures));
            textured = vxRenderState != nullptr && vxRenderState->texture != nullptr;
        }
        if (textured) {
            BeginBillboardDraw(1);
            DrawBillboard(&at, 0.0f, p.sizeA, p.sizeB, roll, colour, 0);
        } else {
            CloudDrawPlainPuff(at, p.sizeA, p.sizeB, roll, colour);
        }
        vxPopMatrix();
    }
}

}  // namespace

CloudLayerWork* CloudLayerWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<CloudLayerWork*>(task->velocityWork) : nullptr;
}

uint32_t CloudBandColour(float fade) {
    if (fade == 0.0f) return 0x00FFFFFFu;
    int32_t a = crt::FloatToInt(fade * float(kCloudBandAlpha));
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    return (uint32_t(a) << 24) | 0x00FFFFFFu;
}

bool FollowCameraHeight(VxVector* position) {
    VxVector eye{};
    const bool there = CameraEyeForPlayer(0, &eye);
    if (eye.y < kCloudLowestEye) eye.y = kCloudLowestEye;
    if (position != nullptr) *position = eye;
    return there;
}

void ResetCloudPuff(CloudPuff* puff, float radius, bool top) {
    if (puff == nullptr) return;
    const int32_t a = crt::FloatToInt(CloudUnit() * 360.0f * kDegreesToAngleF);
    const float d = CloudUnit() * radius;
    puff->x = vxSin(a) * d;
    puff->z = vxCos(a) * d;
    puff->y = top ? radius - CloudUnit() * 5.0f : radius * (CloudUnit() - 0.5f) * 2.0f;
    puff->colour = LerpColor(kCloudPuffColourA, kCloudPuffColourB, CloudUnit());
    puff->sizeA = CloudUnit() * 200.0f + 100.0f;
    puff->sizeB = CloudUnit() * 130.0f + 60.0f;
    puff->fade = 0.0f;
}

Task* StartCloudLayer(const VxVector& position, Task** ownerSlot) {
    VxVector eye{};
    if (!FollowCameraHeight(&eye)) return nullptr;
    Task* task = CreateTask(1, &CloudExec, "CloudExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = o;
    o->pos = {position.x, eye.y, position.z};
    o->character = kCloudKeeper;
    auto* w = static_cast<CloudLayerWork*>(AllocTagged(sizeof(CloudLayerWork), kCloudSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    *w = CloudLayerWork{nullptr, kCloudPuffs, nullptr, kCloudBands, nullptr};
    w->bands = static_cast<CloudBand*>(AllocTagged(sizeof(CloudBand) * kCloudBands, kCloudSource, __LINE__));
    w->puffs = w->bands != nullptr ? static_cast<CloudPuff*>(CallocTagged(
                                         uint32_t(kCloudPuffs), uint32_t(sizeof(CloudPuff)), kCloudSource, __LINE__))
                                   : nullptr;
    if (w->puffs == nullptr) {
        if (w->bands != nullptr) FreeTagged(w->bands, kCloudSource, __LINE__);
        FreeTagged(w, kCloudSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    CloudSetUpBands(w->bands);
    for (int32_t i = 0; i < kCloudPuffs; ++i) ResetCloudPuff(&w->puffs[i], kCloudColumnHalf, false);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display3 = &DrawCloudLayer;
    task->destructor = &CloudLayerDestructor;
    w->ownerSlot = ownerSlot;
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void CloudExec(Task* task) {
    ObjectWork* o = task->objectWork;
    CloudLayerWork* w = CloudLayerWorkOf(task);
    if (o == nullptr || w == nullptr || !CloudPlayerThere(o->character)) {
        FreeTask(task);
        return;
    }
    VxVector eye{};
    FollowCameraHeight(&eye);
    o->pos.y = eye.y;
    if (o->action != 0) return;
    const int32_t level = int32_t(o->spare) + kCloudFadeInStep;
    o->spare = uint16_t(level > 255 ? 255 : level);
    for (int32_t i = 0; i < w->bandCount; ++i) CloudStepBand(w->bands[i]);
    for (int32_t i = 0; i < w->puffCount; ++i) CloudStepPuff(w->puffs[i]);
}

void DrawCloudLayer(Task* task) {
    const ObjectWork* o = task->objectWork;
    const CloudLayerWork* w = CloudLayerWorkOf(task);
    if (o == nullptr || w == nullptr || o->action != 0) return;
    const CloudLook look = CloudTakeLook();
    VxFogOffScope fogOff;
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxResetChunkDrawState();
    const CloudBlendState saved = CloudBeginAdded();
    // Without its list the bands draw untextured.
    vxSetTexlist(look.bandList);
    for (int32_t i = 0; i < w->bandCount; ++i) CloudDrawBand(w->bands[i], look);
    CloudDrawPuffs(*w, *o, look);
    CloudEndAdded(saved);
    vxPopMatrix();
}

void CloudLayerDestructor(Task* task) {
    CloudLayerWork* w = CloudLayerWorkOf(task);
    if (w == nullptr) return;
    if (w->ownerSlot != nullptr && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    if (w->bands != nullptr) FreeTagged(w->bands, kCloudSource, __LINE__);
    if (w->puffs != nullptr) FreeTagged(w->puffs, kCloudSource, __LINE__);
    FreeTagged(w, kCloudSource, __LINE__);
    task->velocityWork = nullptr;
}
