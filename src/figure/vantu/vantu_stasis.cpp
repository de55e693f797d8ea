// The hero family's time-stop bursts, jet puffs and aura: see vantu_stasis.h.
#include "src/figure/vantu/vantu_stasis.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/render/frame_end.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"

namespace {

constexpr const char* kVantuStasisSource = "..\\..\\src\\figure\\vantu\\vantu_stasis";
// Device blend codes (vxSetBlendFactors): zero, and the destination colour.
constexpr int kVantuBlendZero = 0, kVantuBlendDestColour = 8;

const PlayerWork* VantuStasisOwner(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerWorks[player] : nullptr;
}
const ObjectWork* VantuStasisOwnerObject(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
}
bool VantuStasisOwnerDown(const PlayerWork* w) { return (w->status & kPlayerStatusMissed) != 0; }

// The ring model by character id: row 29 for 0, 102 for 1, none otherwise.
VxObject* VantuStasisRing(int32_t characterId) {
    if (characterId != 0 && characterId != 1) return nullptr;
    return CharacterModelAt(kVantuStasisRingRows[characterId]);
}

uint8_t g_vantuStasisSavedFog = 0;
void VantuStasisFogOff() {
    g_vantuStasisSavedFog = vxFogSettings.enable;
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
}
void VantuStasisFogBack() {
    if (vxFogSettings.lock) return;
    vxFogSettings.enable = g_vantuStasisSavedFog;
    vxApplyFog();
}
// Blend codes of the render state (which the polygon set-ups apply) and of
// the device.
void VantuStasisBlend(uint32_t source, uint32_t destination) {
    if (vxRenderState != nullptr)
        vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, source, destination);
    vxSetBlendFactors(int(source), int(destination), 1);
}
void VantuStasisStandardBlend() { VantuStasisBlend(4u, 5u); }

// The camera's angles undone: what is drawn next faces the camera.
void VantuStasisFaceCamera(VxMatrix* m) {
    const ObjectWork* camera = CameraObjectWork;
    if (camera == nullptr) return;
    vxRotateY(m, camera->ang.y);
    vxRotateX(m, camera->ang.x);
    vxRotateZ(m, camera->ang.z);
}

// The screen multiplied by the shade: a quad over the 640 x 480 view,
// widened to the window's shape, drawn as the screen polygons are but with
// the device's multiplying blend (destination colour, zero), which the
// render state's blend codes cannot name.
void VantuStasisDarken() {
    const float width = vxScreenWidth() > 0.0f ? vxScreenWidth() : 640.0f;
    const float height = vxScreenHeight() > 0.0f ? vxScreenHeight() : 480.0f;
    const float r = (width / 640.0f) / (height / 480.0f);
    const float x0 = 320.0f * (1.0f - r), x1 = 320.0f * (1.0f + r);
    // As near as the versus overlays: the screen position (x, y) at depth d
    // is written as (x g, y g, g) with g = -1 / d.
    constexpr float g = -1.0f / 0.4999f;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    const Vertex quad[4] = {{x0 * g, 0.0f, g, kVantuStasisShade},
                            {x0 * g, 480.0f * g, g, kVantuStasisShade},
                            {x1 * g, 0.0f, g, kVantuStasisShade},
                            {x1 * g, 480.0f * g, g, kVantuStasisShade}};
    const int32_t mode = vxport::ShaderMode();
    vxBegin2D();
    vxSetColoredVertexFormat();
    vxport::SetPixelFloat(0, 5.0f);  // the vertex colour alone
    vxSetBlendFactors(kVantuBlendDestColour, kVantuBlendZero, 1);
    vxSetZModeTranslucent();
    vxWritePrimitive(kVxPrimStrip, quad, 4, int32_t(sizeof quad[0]));
    VantuStasisStandardBlend();
    vxSetShaderMode(mode);
}

// One window of the ring: drawn for lo < t < hi, scaled (s, 1, s) with
// s = (t - lo) x rate after up to two turns.
struct VantuRingWindow {
    float lo, hi, rate;
    char axis[2];  // 'X', 'Y', 'Z' or 0
    int32_t angle[2];
};
constexpr VantuRingWindow kVantuFollowWindows[4] = {
    {0.0f, 5.0f, 0.02f, {'Z', 0}, {0x4000, 0}},
    {3.0f, 11.0f, 0.04f, {'X', 0}, {0x2000, 0}},
    {8.0f, 16.0f, 0.07f, {'X', 'Y'}, {0x2000, 0x4000}},
    {11.0f, 16.0f, 0.03f, {'Z', 'Y'}, {0x3000, 0x4000}},
};
constexpr VantuRingWindow kVantuBurstWindows[7] = {
    {0.0f, 5.0f, 0.2f, {'Z', 0}, {0x4000, 0}},          {3.0f, 11.0f, 0.4f, {'X', 0}, {0x2000, 0}},
    {8.0f, 16.0f, 0.7f, {'X', 'Y'}, {0x2000, 0x4000}},  {11.0f, 16.0f, 0.3f, {'Z', 'Y'}, {0x3000, 0x4000}},
    {15.0f, 25.0f, 0.3f, {'Z', 0}, {0x3800, 0}},        {20.0f, 30.0f, 0.2f, {'Z', 'Y'}, {0xE000, 0x2000}},
    {35.0f, 50.0f, 0.5f, {'Z', 'Y'}, {0x4000, 0xF000}},
};

template <size_t N>
void VantuStasisRings(float t, VxObject* ring, VxTexlist* list, const VantuRingWindow (&windows)[N]) {
    if (ring == nullptr || list == nullptr) return;
    vxSetTexlist(list);
    for (const VantuRingWindow& w : windows) {
        if (!(t > w.lo && t < w.hi) || vxPushMatrix() == 0) continue;
        VxMatrix* m = vxCurrentMatrix();
        for (int k = 0; k < 2; ++k) {
            if (w.axis[k] == 'X') vxRotateX(m, w.angle[k]);
            else if (w.axis[k] == 'Y') vxRotateY(m, w.angle[k]);
            else if (w.axis[k] == 'Z') vxRotateZ(m, w.angle[k]);
        }
        const float s = (t - w.lo) * w.rate;
        vxScale(m, s, 1.0f, s);
        vxDrawChunkObject(ring);
        vxPopMatrix();
    }
}

bool VantuStasisWholeFrame(float t) { return t - std::floor(t) < 0.1f; }

// ---- The burst that follows its owner ----

VantuStasisRecord* VantuStasisOf(Task* task) { return reinterpret_cast<VantuStasisRecord*>(task->userWork); }

void VantuStasisEnd(Task* task) {
    task->display3 = nullptr;
    FreeTask(task);
}

void VantuStasisExec(Task* task) {
    VantuStasisRecord* r = VantuStasisOf(task);
    const PlayerWork* w = VantuStasisOwner(r->owner);
    if (w == nullptr || VantuStasisOwnerDown(w)) return VantuStasisEnd(task);
    if (r->life-- < 0) VantuStasisEnd(task);
}

void VantuStasisDisplay(Task* task) {
    VantuStasisRecord* r = VantuStasisOf(task);
    const PlayerWork* w = VantuStasisOwner(r->owner);
    if (w == nullptr || VantuStasisOwnerObject(r->owner) == nullptr) return;
    if (w->characterId != 0 && w->characterId != 1) return;
    const float f = w->motion.frame;
    if (f < 16.0f) return;
    // The rival's family holds it in the second hand, the hero's in the first.
    const VxVector& point = w->draw.nodes[w->characterId == 1 ? 1 : 0];
    const VantuEffectList list = w->characterId == 0 ? VantuEffectList::Hero : VantuEffectList::Rival;
    const VantuDrawStateScope drawState;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), point.x, point.y, point.z);
        DrawVantuStasisBurst(f - 16.0f, VantuStasisRing(w->characterId), VantuLoadedEffectList(r->owner, list));
        vxPopMatrix();
    }
    r->lastFrame = std::floor(f);
}

// ---- Player 1's stand-alone burst ----

constexpr int32_t kVantuBurstPlayer = 1;
constexpr float kVantuGlowHalf = 64.0f;
constexpr float kVantuGlowTurn = 1299544.0f;  // angle units per unit of glow scale

VantuBurstRecord* VantuBurstOf(Task* task) { return reinterpret_cast<VantuBurstRecord*>(task->userWork); }

void VantuBurstExec(Task* task) {
    VantuBurstRecord* r = VantuBurstOf(task);
    const PlayerWork* w = VantuStasisOwner(r->owner);
    if (w == nullptr || VantuStasisOwnerDown(w)) return VantuStasisEnd(task);
    if (r->life-- < 0) return VantuStasisEnd(task);
    r->glowScale = 0.7f + 0.6f * crt::Rand01();
}

void VantuBurstGlow(VxTexlist* list, float scale) {
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    VantuStasisFaceCamera(m);
    vxRotateZ(m, crt::FloatToInt(scale * kVantuGlowTurn));
    vxScale(m, scale, scale, scale);
    VantuStasisBlend(4u, 1u);
    vxBeginPolygon3D(1);
    vxSetTexlist(list);
    vxSetTextureNum(kVantuEffGlow);
    vxPrepareTexturedDrawBlended();
    const float h = kVantuGlowHalf;
    const VxTexturedVertex3D quad[4] = {{-h, h, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                        {-h, -h, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                        {h, h, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu},
                                        {h, -h, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu}};
    vxSetTexturedVertexFormat();
    vxDrawTexturedStrip3D(quad, 4);
    VantuStasisStandardBlend();
    vxPopMatrix();
}

void VantuBurstDisplay(Task* task) {
    VantuBurstRecord* r = VantuBurstOf(task);
    const PlayerWork* w = VantuStasisOwner(r->owner);
    if (w == nullptr || r->ring == nullptr) return;
    if (r->fixed == 0) {
        const VxVector& body = w->draw.nodes[kPlayerBodyNode];
        r->point[0] = body.x;
        r->point[1] = body.y;
        r->point[2] = body.z;
    }
    const float t = float(60 - r->life);
    if (t < 0.0f || t > 60.0f) return;
    VxTexlist* list = VantuLoadedEffectList(r->owner, VantuEffectList(r->list));
    if (list == nullptr || vxPushMatrix() == 0) return;
    const VantuDrawStateScope drawState;
    VantuStasisFogOff();
    vxTranslate(vxCurrentMatrix(), r->point[0], r->point[1], r->point[2]);
    if (VantuStasisWholeFrame(t)) VantuBurstGlow(list, r->glowScale);
    VantuStasisRings(t, r->ring, list, kVantuBurstWindows);
    vxPopMatrix();
    VantuStasisFogBack();
}

// ---- Jet puffs ----
//
// The puff's ObjectWork: kind byte the kind, character byte the owner, action
// byte the frame (0-3), position the offset from the body point, scale the
// alpha, the fade step and the size.

constexpr float kVantuJetRangeSquared = 168100.0f;
constexpr float kVantuJetGone = 0.05f;
constexpr float kVantuJetHalf = 16.0f;
constexpr int32_t kVantuJetFirstEntry = 9;

int32_t VantuJetOwner(const ObjectWork* o) { return int8_t(o->character); }

// Where the exhaust leaves the body: straight behind it.
VxVector VantuJetDirection(const ObjectWork* owner) {
    VxVector back{-1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&back, owner);
    return back;
}

void VantuJetReaim(ObjectWork* o, const ObjectWork* owner) {
    const float length = VecLength(o->pos) + 0.75f * o->scale.z;
    o->pos = VecScale(VantuJetDirection(owner), length);
}

void VantuJetEnd(Task* task) {
    task->display3 = nullptr;
    FreeTask(task);
}

// A puff of its own (no parent) unloads out of range, measured from where it
// is drawn: the owner's body point plus the offset its position holds.
bool VantuJetOutOfRange(Task* task) {
    ObjectWork* o = task->objectWork;
    const VxVector offset = o->pos;
    if (const PlayerWork* w = VantuStasisOwner(VantuJetOwner(o)))
        o->pos = VecAdd(w->draw.nodes[kPlayerBodyNode], offset);
    const bool out = CheckRangeOut(task, kVantuJetRangeSquared) != 0;
    o->pos = offset;
    return out;
}

void VantuJetExec(Task* task) {
    if (task->parent == nullptr && VantuJetOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    if (StageEnded == 1) return VantuJetEnd(task);
    if (o->scale.x <= kVantuJetGone) {
        FreeTask(task);
        return;
    }
    const int32_t owner = VantuJetOwner(o);
    const ObjectWork* ownerObject = VantuStasisOwnerObject(owner);
    if (ownerObject == nullptr) return VantuJetEnd(task);
    if (((WorldFreeze >> (owner & 7)) & 1u) != 0) return;
    o->scale.x -= o->scale.y;
    if (o->scale.x < 0.0f) o->scale.x = 0.0f;
    VantuJetReaim(o, ownerObject);
    o->action = uint8_t((o->action + 1) & 3);
}

bool VantuJetRingHead(const Task* task) {
    if (task->parent != nullptr) return task->parent->child == task;
    for (Task* head : TaskLevelHeads)
        if (head == task) return true;
    return false;
}

void VantuJetDisplay(Task* task) {
    if (TimeStopOwner != 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t owner = VantuJetOwner(o);
    const bool first = VantuJetRingHead(task) || task->prev == nullptr || task->prev->display3 != &VantuJetDisplay;
    const bool last = task->next == nullptr || VantuJetRingHead(task->next) || task->next->display3 != &VantuJetDisplay;
    Task* ownerTask = owner >= 0 && owner < kPlayerSlotCount ? PlayerTasks[owner] : nullptr;
    const auto* vantu = ownerTask != nullptr ? reinterpret_cast<const VantuWork*>(ownerTask->userWork) : nullptr;
    VxTexlist* list = vantu != nullptr ? vantu->texlist : nullptr;
    if (first) {
        VantuStasisBlend(4u, 1u);
        VantuStasisFogOff();
    }
    const PlayerWork* w = VantuStasisOwner(owner);
    const VantuDrawStateScope drawState;
    if (w != nullptr && vxPushMatrix() != 0) {
        const VxVector& body = w->draw.nodes[kPlayerBodyNode];
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, body.x + o->pos.x, body.y + o->pos.y, body.z + o->pos.z);
        vxScale(m, o->scale.z, o->scale.z, o->scale.z);
        VantuStasisFaceCamera(m);
        const uint32_t c = uint32_t(crt::FloatToInt(o->scale.x * 255.0f)) & 0xFFu;
        const uint32_t colour = 0xFF000000u | c << 16 | c << 8 | c;
        const int32_t entry = kVantuJetFirstEntry + (o->action & 3);
        const bool textured = list != nullptr && list->textures != nullptr && uint32_t(entry) < list->count;
        vxBeginPolygon3D(1);
        const float h = kVantuJetHalf;
        if (textured) {
            vxSetTexlist(list);
            vxSetTextureNum(entry);
            vxPrepareTexturedDrawBlended();
            const VxTexturedVertex3D quad[4] = {{-h, h, 0.0f, 0.0f, 0.0f, colour},
                                                {-h, -h, 0.0f, 0.0f, 1.0f, colour},
                                                {h, h, 0.0f, 1.0f, 0.0f, colour},
                                                {h, -h, 0.0f, 1.0f, 1.0f, colour}};
            vxSetTexturedVertexFormat();
            vxDrawTexturedStrip3D(quad, 4);
        } else {
            const VxColoredVertex3D quad[4] = {
                {-h, h, 0.0f, colour}, {-h, -h, 0.0f, colour}, {h, h, 0.0f, colour}, {h, -h, 0.0f, colour}};
            vxSetColoredVertexFormat();
            vxDrawColoredStrip3D(quad, 4);
        }
        vxPopMatrix();
    }
    if (last) {
        VantuStasisFogBack();
        VantuStasisStandardBlend();
    }
}

// ---- Aura ----
//
// A shell round the body: an open twelve-sided tube (radius 7, from the feet
// to 14 up) drawn additively with both windings, its texture coordinates
// scrolled by the key animation (u +10, v -20 a frame, repeating after 512).

constexpr int kVantuAuraSides = 12;
constexpr int kVantuAuraRingVertices = kVantuAuraSides + 1;  // the seam twice, for its coordinates
constexpr int kVantuAuraVertices = 2 * kVantuAuraRingVertices;
constexpr float kVantuAuraRadius = 7.0f, kVantuAuraHeight = 14.0f;
constexpr int kVantuAuraStripLength = 2 * kVantuAuraRingVertices;

struct VantuAuraModel {
    uint32_t vwords[2 + 6 * kVantuAuraVertices + 1];
    // material 4, texture 2, strip header 3, two strips of (1 + 3 n), end 1
    int16_t pwords[4 + 2 + 3 + 2 * (1 + 3 * kVantuAuraStripLength) + 1];
    int16_t keys[2 + 2 * (2 + 2 * kVantuAuraStripLength)];
    KeyAnimation scroll;
    VxChunkModel chunk;
    VxObject node;
    bool built;
};
VantuAuraModel g_vantuAura{};

uint32_t VantuAuraBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void VantuAuraBuild() {
    VantuAuraModel& a = g_vantuAura;
    if (a.built) return;
    uint32_t* v = a.vwords;
    *v++ = uint32_t(kVxChunkVertexNormal) | uint32_t(1 + 6 * kVantuAuraVertices) << 16;
    *v++ = uint32_t(kVantuAuraVertices) << 16;
    for (int ring = 0; ring < 2; ++ring) {
        const float y = ring == 0 ? 0.0f : kVantuAuraHeight;
        for (int k = 0; k < kVantuAuraRingVertices; ++k) {
            const int32_t angle = (k % kVantuAuraSides) * 0x10000 / kVantuAuraSides;
            const float c = vxCos(angle), s = vxSin(angle);
            for (float f : {kVantuAuraRadius * c, y, kVantuAuraRadius * s, c, 0.0f, s}) *v++ = VantuAuraBits(f);
        }
    }
    *v++ = kVxChunkEnd;
    int16_t* p = a.pwords;
    // White material drawn additively (source alpha, one).
    *p++ = int16_t(17 | (4 << 11) | (1 << 8));
    *p++ = 2;
    *p++ = int16_t(uint16_t(0xFFFF));
    *p++ = int16_t(uint16_t(0xFFFF));
    *p++ = int16_t(kVxPolyTextureFirst);  // no clamp bits: repeating both ways
    *p++ = int16_t(kVantuAuraTexture);
    *p++ = int16_t(kVxPolyStripUV | int(kVxStripNoLight | kVxStripTranslucent) << 8);
    *p++ = int16_t(1 + 2 * (1 + 3 * kVantuAuraStripLength));
    *p++ = 2;  // two strips
    int16_t* keys = a.keys;
    *keys++ = 2;  // groups
    *keys++ = 1;  // keys
    for (int strip = 0; strip < 2; ++strip) {
        *p++ = int16_t(kVantuAuraStripLength);
        *keys++ = int16_t(p - a.pwords);
        *keys++ = int16_t(kVantuAuraStripLength);
        for (int i = 0; i < kVantuAuraStripLength; ++i) {
            // Up the tube and round it; the second strip the other winding.
            const int k = i / 2;
            const bool top = strip == 0 ? (i & 1) == 0 : (i & 1) != 0;
            const int16_t u = int16_t(k * 255 / kVantuAuraSides), vv = top ? 0 : 255;
            *p++ = int16_t((top ? kVantuAuraRingVertices : 0) + k);
            *p++ = u;
            *p++ = vv;
            *keys++ = u;
            *keys++ = vv;
        }
    }
    *p++ = int16_t(kVxPolyEnd);
    a.scroll = {kKeyAnimScroll, uint32_t(10) << 16 | uint16_t(-20), 1, nullptr, a.keys, nullptr, nullptr};
    a.chunk = VxChunkModel{};
    a.chunk.vlist = reinterpret_cast<int32_t*>(a.vwords);
    a.chunk.plist = a.pwords;
    a.chunk.center[1] = kVantuAuraHeight * 0.5f;
    a.chunk.r = kVantuAuraHeight;
    a.node = VxObject{};
    a.node.flags = kVxNodeNoTransform;
    a.node.model = &a.chunk;
    a.node.scl[0] = a.node.scl[1] = a.node.scl[2] = 1.0f;
    a.built = true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Time stop

void DrawVantuStasisBurst(float t, VxObject* ring, VxTexlist* list) {
    if (t < 0.0f || t > 60.0f) return;
    VantuStasisFogOff();
    if (VantuStasisWholeFrame(t)) VantuStasisDarken();
    VantuStasisRings(t, ring, list, kVantuFollowWindows);
    VantuStasisFogBack();
}

Task* StartStasisEffect(int32_t player) {
    if (VantuStasisOwner(player) == nullptr) return nullptr;
    Task* task = CreateTask(0, &VantuStasisExec, "VantuEffectStasisEffectExecutor");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuStasisRecord*>(CallocTagged(1, sizeof(VantuStasisRecord), kVantuStasisSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    r->owner = int8_t(player);
    r->life = 60;
    task->display3 = &VantuStasisDisplay;
    return task;
}

Task* StartStasisBurst(const VxVector* point) {
    const PlayerWork* w = VantuStasisOwner(kVantuBurstPlayer);
    if (w == nullptr || VantuStasisOwnerObject(kVantuBurstPlayer) == nullptr) return nullptr;
    Task* task = CreateTask(3, &VantuBurstExec, "exec");
    if (task == nullptr) return nullptr;
    auto* r = static_cast<VantuBurstRecord*>(CallocTagged(1, sizeof(VantuBurstRecord), kVantuStasisSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(r);  // freed with the task
    r->owner = int8_t(kVantuBurstPlayer);
    r->life = 60;
    if (point != nullptr) {
        r->fixed = 1;
        r->point[0] = point->x;
        r->point[1] = point->y;
        r->point[2] = point->z;
    }
    r->ring = VantuStasisRing(w->characterId);
    r->list = uint8_t(w->characterId == 0 ? VantuEffectList::Hero : VantuEffectList::Rival);
    r->glowScale = 1.0f;
    task->display3 = &VantuBurstDisplay;
    return task;
}

// ---------------------------------------------------------------------------
// Jet puffs

Task* StartRDJet(int32_t player, int32_t kind, float scale) {
    const ObjectWork* owner = VantuStasisOwnerObject(player);
    if (VantuStasisOwner(player) == nullptr || owner == nullptr) return nullptr;
    Task* parent = PlayerTasks[player];
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, &VantuJetExec, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, &VantuJetExec, "RDJetExecutor");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->kind = uint8_t(kind);
    o->character = uint8_t(int8_t(player));
    o->action = uint8_t(crt::FloatToInt(crt::Rand01() * 3.99f));
    float fade = 0.1f, size = 0.0f;
    switch (kind) {
        case 0:
            fade = 0.19f;
            size = 0.04f + 0.02f * crt::Rand01();
            break;
        case 1:
            fade = 0.14f;
            size = 0.07f + 0.024f * crt::Rand01();
            break;
        case 3:
            fade = 0.25f;
            size = (0.07f + 0.015f * crt::Rand01()) * scale;
            break;
        default: size = 0.05f + 0.02f * crt::Rand01(); break;
    }
    o->scale = {1.0f, fade, size};
    o->pos = VecScale(VantuJetDirection(owner), size + 1.75f);
    VantuJetReaim(o, owner);
    task->display3 = &VantuJetDisplay;
    return task;
}

// ---------------------------------------------------------------------------
// Aura

VxObject* VantuAuraObject() {
    VantuAuraBuild();
    return &g_vantuAura.node;
}

void DrawVantuAura(int32_t player) {
    const PlayerWork* w = VantuStasisOwner(player);
    const ObjectWork* o = VantuStasisOwnerObject(player);
    if (w == nullptr || o == nullptr) return;
    VxTexlist* list = VantuLoadedEffectList(player, VantuListById(w->characterId, false));
    if (list == nullptr) return;
    VantuAuraBuild();
    if (vxPushMatrix() == 0) return;
    const VantuDrawStateScope drawState;
    VantuStasisFogOff();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, 0x8000 - o->ang.y);
    EvalKeyAnimation(&g_vantuAura.chunk, StageFrameCounter, &g_vantuAura.scroll);
    vxSetTexlist(list);
    vxDrawChunkObject(&g_vantuAura.node);
    vxPopMatrix();
    VantuStasisFogBack();
    VantuStasisStandardBlend();
}
