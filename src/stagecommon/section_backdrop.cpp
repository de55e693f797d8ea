// The machine-hall scenery of the last story stage's sections: see
// section_backdrop.h.
#include "src/stagecommon/section_backdrop.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/draw_additive.h"

bool SectionDrawLogOn = false;

std::vector<SectionDraw>& SectionDrawLog() {
    static std::vector<SectionDraw> log;
    return log;
}

namespace {

void SbLog(SectionDrawKind kind, int32_t index, uint32_t value) {
    if (SectionDrawLogOn) SectionDrawLog().push_back({kind, index, value});
}

bool SbMeets(uint32_t mask) { return (mask & LandVisibilityMask[0]) != 0; }

// The degrees of a blade step.
constexpr float SbkBladeStepDegrees = 10.0f;
int32_t SbDegrees(float degrees) { return crt::FloatToInt(degrees * kDegreesToAngleF); }

// ---- The scratch copy of a tinted chunk ----
constexpr uint32_t SbkScratchWords = 8192;
int32_t SbgScratch[SbkScratchWords];

// The vertex count of a type-35 chunk when the chunk is whole: its count
// within its own size word, its end word right after the last vertex, and,
// for a chunk of the data module, all of it inside the module. -1 otherwise.
int64_t SbWholeColourChunk(const int32_t* chunk) {
    if (chunk == nullptr) return -1;
    const bool inModule = InsideDataModule(chunk, 0);
    if (inModule && !InsideDataModule(chunk, 8)) return -1;
    const uint32_t head = static_cast<uint32_t>(chunk[0]);
    if ((head & 0xFFu) != kVxChunkVertexColorPos) return -1;
    const uint32_t size = head >> 16;
    const uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
    if (size < 1 || n > (size - 1) / 4) return -1;
    const size_t words = 2 + 4 * size_t(n) + 1;
    if (inModule && !InsideDataModule(chunk, words * 4)) return -1;
    if ((static_cast<uint32_t>(chunk[words - 1]) & 0xFFu) != kVxChunkEnd) return -1;
    return n;
}

// Channel by channel (c x t) / 255 of a red-high colour word by an ARGB tint.
uint32_t SbTintWord(uint32_t rgba, uint32_t argb) {
    const uint32_t ta = argb >> 24, tr = (argb >> 16) & 0xFFu, tg = (argb >> 8) & 0xFFu, tb = argb & 0xFFu;
    const uint32_t r = (rgba >> 24) * tr / 255u, g = ((rgba >> 16) & 0xFFu) * tg / 255u,
                   b = ((rgba >> 8) & 0xFFu) * tb / 255u, a = (rgba & 0xFFu) * ta / 255u;
    return (r << 24) | (g << 16) | (b << 8) | a;
}

void SbDrawModelTintedOrPlain(VxChunkModel* model, int32_t argb) {
    if (argb != kSectionNoTint && model->vlist != nullptr) {
        const int64_t n = SbWholeColourChunk(model->vlist);
        const uint64_t words = n < 0 ? 0 : 2 + 4 * uint64_t(n) + 1;
        if (n >= 0 && words <= SbkScratchWords) {
            const int32_t* src = model->vlist;
            std::memcpy(SbgScratch, src, size_t(words) * 4);
            for (int64_t i = 0; i < n; ++i) {
                int32_t& c = SbgScratch[2 + 4 * i + 3];
                c = static_cast<int32_t>(SbTintWord(static_cast<uint32_t>(c), static_cast<uint32_t>(argb)));
            }
            int32_t* saved = model->vlist;
            model->vlist = SbgScratch;
            vxDrawChunkModel(model);
            model->vlist = saved;
            return;
        }
    }
    vxDrawChunkModel(model);
}

VxChunkModel* SbNodeChunkModel(const VxObject* node) {
    if (node == nullptr || node->model == nullptr) return nullptr;
    void* model = node->model.get();
    if (InsideDataModule(model, 0) && !InsideDataModule(model, sizeof(VxChunkModel))) return nullptr;
    return static_cast<VxChunkModel*>(model);
}

void SbPlaceNode(const VxObject* n) {
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
    if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
    if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
    if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
}

// Every node of a tree with its model, depth first, bounded like the walks.
template <class F>
void SbWalkTree(VxObject* node, F&& f, int32_t& budget) {
    for (; node != nullptr && budget > 0 && SectionNodeSound(node); node = node->sibling) {
        --budget;
        if (!vxPushMatrix()) return;
        SbPlaceNode(node);
        if (VxChunkModel* model = SbNodeChunkModel(node)) f(model);
        SbWalkTree(node->child.get(), f, budget);
        vxPopMatrix();
    }
}

uint32_t SbArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    auto clamp = [](uint32_t v) { return v > 255u ? 255u : v; };
    return (clamp(a) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}
uint32_t SbToByte(float v) { return v <= 0.0f ? 0u : v >= 255.0f ? 255u : uint32_t(crt::FloatToInt(v)); }

}  // namespace

bool SectionNodeSound(const VxObject* node) {
    if (node == nullptr) return false;
    if (!InsideDataModule(node, 0)) return true;
    return InsideDataModule(node, sizeof(VxObject));
}

int32_t CollectSectionNodes(VxObject* root, VxObject** out, int32_t capacity) {
    if (root == nullptr || out == nullptr || !SectionNodeSound(root)) return 0;
    int32_t count = 0, walked = 0;
    for (VxObject* n = root->child; n != nullptr && count < capacity && walked < kSectionWalkLimit;
         n = n->sibling, ++walked) {
        if (!SectionNodeSound(n)) break;
        out[count++] = n;
    }
    return count;
}

uint32_t PanelTextureNumber(uint32_t t) {
    const uint32_t m = (t / 2) % 8;
    return m < 5 ? m : 8 - m;
}

uint32_t PoolTextureNumber(uint32_t t) { return (t / 2) % kPoolFrames; }

float RailPulseCycle(int32_t frames) { return frames < 1 ? 0.0f : float(frames) / 0.375f; }

float RailPulseFrame(uint32_t t, float offset, int32_t rail, float cycle) {
    if (!(cycle > 0.0f)) return 0.0f;
    const float s = float(t) + offset + 0.25f * float(rail) * cycle;
    return 0.375f * std::fmod(s, cycle);
}

uint32_t ChaseCycle(int32_t lights) { return uint32_t(12 * (lights < 0 ? 0 : lights) + 48); }

namespace {
int32_t SbRiseAndFall(int32_t u) {
    if (u < 0 || u >= 60) return -1;
    return u <= 14 ? 255 * u / 14 : 255 * (59 - u) / 44;
}
}  // namespace

int32_t ChaseBrightness(uint32_t s, int32_t light) { return SbRiseAndFall(int32_t(s) - 12 * light); }

int32_t MirroredChaseBrightness(uint32_t t, int32_t lamp) {
    const int32_t s = int32_t(t % kMirroredChaseCycle);
    // Lamps j and 5 - j share step j.
    const int32_t j = lamp < 3 ? lamp : 5 - lamp;
    return SbRiseAndFall(s - 12 * j);
}

int32_t BeamFanBlades(int32_t spread) {
    const int64_t n = std::llabs(int64_t(spread)) / 10;
    return n > kBeamFanMostBlades ? kBeamFanMostBlades : int32_t(n);
}

uint32_t HueRampColour(const uint16_t* ramp, float b, float h) {
    const uint32_t alpha = SbToByte(b * 255.0f);
    if (ramp == nullptr) return SbArgb(alpha, 255, 255, 255);
    h = std::fmod(std::fabs(h), 360.0f);
    const int32_t e = crt::FloatToInt(h / 4.0f);
    const float f = h / 4.0f - float(e);
    auto channel = [&](int shift) {
        const auto c = [&](int32_t entry) { return float(((ramp[entry] >> shift) & 0x1Fu) * 4u); };
        float v = c(e);
        if (f != 0.0f && e + 1 < kHueRampEntries) v = v + (c(e + 1) - v) * f;
        return SbToByte(b * v);
    };
    return SbArgb(alpha, channel(0), channel(5), channel(10));
}

void DrawSectionModelAdditive(VxChunkModel* model, int32_t argb) {
    if (model == nullptr) return;
    const AdditiveDrawState saved = BeginAdditiveDraw();
    SbDrawModelTintedOrPlain(model, argb);
    EndAdditiveDraw(saved);
}

void DrawSectionTreeAdditive(VxObject* tree, int32_t argb) {
    if (tree == nullptr) return;
    const AdditiveDrawState saved = BeginAdditiveDraw();
    int32_t budget = kSectionWalkLimit;
    SbWalkTree(
        tree, [&](VxChunkModel* model) { SbDrawModelTintedOrPlain(model, argb); }, budget);
    EndAdditiveDraw(saved);
}

void DrawSectionTreeAt(VxObject* tree, const VxVector& at, int32_t angleY) {
    if (tree == nullptr || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    if (angleY != 0) vxRotateY(vxCurrentMatrix(), angleY);
    int32_t budget = kSectionWalkLimit;
    SbWalkTree(
        tree, [](VxChunkModel* model) { vxDrawChunkModel(model); }, budget);
    vxPopMatrix();
}

void DrawAnimatedPiece(uint32_t mask, VxObject* piece, const KeyAnimation* animation, uint32_t texture, uint32_t t) {
    if (!SbMeets(mask) || !SectionNodeSound(piece)) return;
    VxChunkModel* model = SbNodeChunkModel(piece);
    if (model == nullptr) return;
    SetChunkFirstTexture(model, texture);
    if (!vxPushMatrix()) return;
    SbPlaceNode(piece);
    if (animation != nullptr && (!InsideDataModule(animation, 0) || InsideDataModule(animation, sizeof *animation)))
        EvalKeyAnimation(model, 2 * t, animation);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

void DrawSectionPanels(const SectionBackdrop& b, uint32_t t) {
    if (b.panels == nullptr || b.panelMasks == nullptr || b.panelCount <= 0) return;
    constexpr int32_t kMostPanels = 256;
    VxObject* nodes[kMostPanels];
    const int32_t count = CollectSectionNodes(b.panels, nodes, b.panelCount < kMostPanels ? b.panelCount : kMostPanels);
    const uint32_t texture = PanelTextureNumber(t);
    if (b.panelTexlist != nullptr) vxSetTexlist(b.panelTexlist);
    for (int32_t i = 0; i < count; ++i) {
        if (!SbMeets(b.panelMasks[i])) continue;
        const KeyAnimation* animation = b.panelAnimations != nullptr ? b.panelAnimations[i].get() : nullptr;
        DrawAnimatedPiece(b.panelMasks[i], nodes[i], animation, texture, t);
        SbLog(SectionDrawKind::Panel, i, texture);
    }
}

void DrawSectionPools(const SectionBackdrop& b, uint32_t t) {
    if (b.pools == nullptr || b.poolMasks == nullptr || b.poolCount <= 0) return;
    constexpr int32_t kMostPools = 16;
    VxObject* nodes[kMostPools];
    const int32_t count = CollectSectionNodes(b.pools, nodes, b.poolCount < kMostPools ? b.poolCount : kMostPools);
    const uint32_t texture = PoolTextureNumber(t);
    if (b.poolTexlist != nullptr) vxSetTexlist(b.poolTexlist);
    for (int32_t i = 0; i < count; ++i) {
        if (!SbMeets(b.poolMasks[i])) continue;
        VxChunkModel* model = SbNodeChunkModel(nodes[i]);
        if (model == nullptr) continue;
        SetChunkFirstTexture(model, texture);
        if (!vxPushMatrix()) continue;
        SbPlaceNode(nodes[i]);
        DrawSectionModelAdditive(model, int32_t(0x80FFFFFFu));
        vxPopMatrix();
        SbLog(SectionDrawKind::Pool, i, texture);
    }
}

void DrawTurningNodes(uint32_t mask, VxObject* const* nodes, int32_t count, int32_t rate, uint32_t t) {
    if (!SbMeets(mask) || nodes == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
        VxObject* n = nodes[i];
        VxChunkModel* model = SbNodeChunkModel(n);
        if (model == nullptr || !vxPushMatrix()) continue;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
        if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
        vxRotateY(m, int32_t(uint32_t(n->ang[1]) + uint32_t(rate) * t));
        if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
        vxDrawChunkModel(model);
        vxPopMatrix();
        SbLog(SectionDrawKind::Fan, i, uint32_t(rate));
    }
}

void DrawRailPulse(uint32_t mask, const SectionAnimModel& pulse, float frame, const VxVector& at, int32_t angleY) {
    if (!SbMeets(mask)) return;
    VxObject* tree = pulse.object.get();
    if (!SectionNodeSound(tree)) return;
    VxChunkModel* model = SbNodeChunkModel(tree);
    if (model == nullptr || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    if (angleY != 0) vxRotateY(vxCurrentMatrix(), angleY);
    const KeyAnimation* animation = pulse.animation.get();
    if (animation != nullptr && (!InsideDataModule(animation, 0) || InsideDataModule(animation, sizeof *animation)))
        EvalKeyAnimation(model, uint32_t(crt::FloatToInt(frame)), animation);
    DrawSectionModelAdditive(model, int32_t(0x60606060u));
    vxPopMatrix();
    SbLog(SectionDrawKind::RailPulse, 0, uint32_t(crt::FloatToInt(frame)));
}

void DrawChaseLights(const SectionChaseRun& run, float warmLight, uint32_t t) {
    constexpr int32_t kMostLights = 64;
    VxObject* lights[kMostLights];
    const int32_t n = CollectSectionNodes(run.lights, lights, kMostLights);
    if (n <= 0 || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), run.at.x, run.at.y, run.at.z);
    const uint32_t s = t % ChaseCycle(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = ChaseBrightness(s, i);
        if (c < 0) continue;
        VxChunkModel* model = SbNodeChunkModel(lights[i]);
        if (model == nullptr || !vxPushMatrix()) continue;
        SbPlaceNode(lights[i]);
        const uint32_t colour =
            SbArgb(uint32_t(c), uint32_t(c), SbToByte(float(c) * warmLight), SbToByte(float(c) * 0.25f));
        DrawSectionModelAdditive(model, int32_t(colour));
        vxPopMatrix();
        SbLog(SectionDrawKind::Chase, i, colour);
    }
    vxPopMatrix();
}

void DrawMirroredChase(VxObject* groups, const VxVector& at, uint32_t t) {
    constexpr int32_t kGroups = 6, kLamps = 6;
    VxObject* group[kGroups];
    const int32_t g = CollectSectionNodes(groups, group, kGroups);
    if (g <= 0 || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    for (int32_t k = 0; k < g; ++k) {
        VxObject* lamps[kLamps];
        const int32_t n = CollectSectionNodes(group[k], lamps, kLamps);
        for (int32_t j = 0; j < n; ++j) {
            const int32_t c = MirroredChaseBrightness(t, j);
            if (c < 0) continue;
            VxChunkModel* model = SbNodeChunkModel(lamps[j]);
            if (model == nullptr || !vxPushMatrix()) continue;
            SbPlaceNode(lamps[j]);
            const uint32_t colour = SbArgb(uint32_t(c), uint32_t(c), uint32_t(c), SbToByte(float(c) * 0.3f));
            DrawSectionModelAdditive(model, int32_t(colour));
            vxPopMatrix();
            SbLog(SectionDrawKind::MirroredChase, k * kLamps + j, colour);
        }
    }
    vxPopMatrix();
}

void DrawBeamFan(const SectionBeamFan& fan, const uint16_t* hueRamp, int32_t spread, uint32_t mask, uint32_t t,
                 int32_t passes) {
    const int32_t n = BeamFanBlades(spread);
    const int32_t L = fan.blade.frames;
    // No blade, a blade animation without frames or no pass: nothing to
    // sample.
    if (n <= 0 || L < 1 || passes < 1) return;
    VxObject* blade = fan.blade.object.get();
    VxChunkModel* bladeModel = SectionNodeSound(blade) ? SbNodeChunkModel(blade) : nullptr;
    const KeyAnimation* animation = fan.blade.animation.get();
    if (animation != nullptr && InsideDataModule(animation, 0) && !InsideDataModule(animation, sizeof *animation))
        animation = nullptr;
    const int32_t sign = spread < 0 ? -1 : 1;
    const int32_t step = sign * SbDegrees(SbkBladeStepDegrees);
    struct Sums {
        float r, g, b, bright;
        int32_t count;
    } sums[kBeamFanMostBlades] = {};
    if (!vxPushMatrix()) return;
    if (spread > 0) vxRotateY(vxCurrentMatrix(), SbDegrees(SbkBladeStepDegrees));
    const bool shown = SbMeets(mask);
    for (int32_t pass = 0; pass < passes; ++pass) {
        const uint32_t start =
            t + uint32_t(uint64_t(pass) * uint64_t(n) * uint64_t(uint32_t(L)) / uint64_t(uint32_t(passes)));
        for (int32_t k8 = 0; k8 < 8; ++k8) {
            const uint32_t s = start + 5u * uint32_t(k8);
            const int32_t k = int32_t((s / uint32_t(L)) % uint32_t(n));
            const float p = float(s % uint32_t(L)) / float(L);
            const float B = ((vxCos(crt::FloatToInt(p * 65536.0f) - 0x8000) + 1.0f) / 2.0f) / 2.0f + 0.5f;
            const uint32_t colour = HueRampColour(hueRamp, B, float((4u * s) % 360u));
            Sums& sum = sums[k];
            sum.bright += B;
            sum.r += float((colour >> 16) & 0xFFu) / 255.0f;
            sum.g += float((colour >> 8) & 0xFFu) / 255.0f;
            sum.b += float(colour & 0xFFu) / 255.0f;
            ++sum.count;
            if (!shown || bladeModel == nullptr || !vxPushMatrix()) continue;
            vxRotateY(vxCurrentMatrix(), step * k);
            // The far end flipped for a positive spread.
            if (spread > 0) vxScaleTop(1.0f, 1.0f, -1.0f);
            if (animation != nullptr) EvalKeyAnimation(bladeModel, s % uint32_t(L), animation);
            DrawSectionModelAdditive(bladeModel, int32_t(colour));
            vxPopMatrix();
            SbLog(SectionDrawKind::Blade, k, colour);
        }
    }
    VxChunkModel* glow = SectionNodeSound(fan.glow) ? SbNodeChunkModel(fan.glow) : nullptr;
    VxChunkModel* halo = SectionNodeSound(fan.halo) ? SbNodeChunkModel(fan.halo) : nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const Sums& sum = sums[k];
        if (sum.count == 0) continue;
        const float inv = 1.0f / float(sum.count);
        const float bright = std::fmin(sum.bright * inv * 0.1f, 1.0f);
        const float r = sum.r * inv, g = sum.g * inv, b = sum.b * inv;
        const uint32_t base =
            SbArgb(SbToByte(bright * 255.0f), SbToByte(r * 255.0f), SbToByte(g * 255.0f), SbToByte(b * 255.0f));
        auto doubled = [](float c) { return SbToByte(std::fmin(c * 2.0f + 0.2f, 1.0f) * 255.0f); };
        const uint32_t haloColour = SbArgb(SbToByte(bright * 255.0f), doubled(r), doubled(g), doubled(b));
        if (!vxPushMatrix()) continue;
        vxRotateY(vxCurrentMatrix(), step * k);
        if (glow != nullptr) {
            DrawSectionModelAdditive(glow, int32_t(base));
            SbLog(SectionDrawKind::BladeGlow, k, base);
        }
        if (halo != nullptr) {
            DrawSectionModelAdditive(halo, int32_t(haloColour));
            SbLog(SectionDrawKind::BladeHalo, k, haloColour);
        }
        vxPopMatrix();
    }
    vxPopMatrix();
}

// ---- Atlas offsets ----

namespace {
int16_t SbgAtlasScratch[kSectionAtlasScratchWords];

int16_t SbAtlasCoordinate(int16_t c, int32_t offset) {
    return static_cast<int16_t>(16 * ((int32_t(c) + 2) / 16) + offset);
}

// Offsets the coordinates of the strips of the strip chunk at `chunk` (a
// copy), strip by strip while a strip lies inside the chunk's size.
void SbOffsetStrips(int16_t* chunk, SectionAtlasOffset offset) {
    const uint32_t size = static_cast<uint16_t>(chunk[1]);
    if (size < 1) return;
    const uint16_t sw = static_cast<uint16_t>(chunk[2]);
    const uint32_t strips = sw & 0x3FFFu;
    const uint32_t recWords = 3u + ((sw >> 14) & 3u);
    const uint32_t end = 2u + size;
    uint32_t i = 3;
    for (uint32_t s = 0; s < strips && i < end; ++s) {
        const int32_t len = chunk[i++];
        const uint32_t n = uint32_t(len < 0 ? -len : len);
        if (i + uint64_t(n) * recWords > end) break;
        for (uint32_t k = 0; k < n; ++k, i += recWords) {
            chunk[i + 1] = SbAtlasCoordinate(chunk[i + 1], offset.u);
            chunk[i + 2] = SbAtlasCoordinate(chunk[i + 2], offset.v);
        }
    }
}
}  // namespace

SectionAtlasOffset AtlasCellOffset(uint32_t t, uint32_t period) {
    const uint32_t cell = (t / (period < 1 ? 1u : period)) % 16u;
    return {int32_t(64u * (cell % 4u)), int32_t(64u * (cell / 4u))};
}

uint32_t BuildAtlasOffsetList(const int16_t* plist, SectionAtlasOffset offset, int16_t* out, uint32_t capacity) {
    if (plist == nullptr || out == nullptr || capacity < 1) return 0;
    const bool inModule = InsideDataModule(plist, 0);
    // Find the list's length and its first strip chunk with coordinates.
    uint32_t at = 0;
    int64_t strip = -1;
    for (;;) {
        if (at >= capacity) return 0;
        if (inModule && !InsideDataModule(plist + at, 2)) return 0;
        const uint16_t head = static_cast<uint16_t>(plist[at]);
        const uint32_t type = head & 0xFFu;
        if (type == kVxPolyEnd) break;
        uint32_t words = 1;
        if (type >= kVxPolyTextureFirst) {
            if (at + 1 >= capacity || (inModule && !InsideDataModule(plist + at, 4))) return 0;
            words = type <= kVxPolyTextureLast ? 2u : 2u + static_cast<uint16_t>(plist[at + 1]);
        }
        if (strip < 0 && (type == kVxPolyStripUV || type == kVxPolyStripUVHigh)) strip = at;
        at += words;
    }
    const uint32_t total = at + 1;  // the end word
    if (strip < 0 || total > capacity) return 0;
    if (inModule && !InsideDataModule(plist, size_t(total) * 2)) return 0;
    std::memcpy(out, plist, size_t(total) * 2);
    SbOffsetStrips(out + strip, offset);
    return total;
}

bool DrawAtlasOffsetModel(VxChunkModel* model, SectionAtlasOffset offset, bool additive, int32_t argb) {
    if (model == nullptr) return false;
    int16_t* own = model->plist;
    const bool copied = BuildAtlasOffsetList(own, offset, SbgAtlasScratch, kSectionAtlasScratchWords) != 0;
    if (copied) model->plist = SbgAtlasScratch;
    if (additive) DrawSectionModelAdditive(model, argb);
    else vxDrawChunkModel(model);
    model->plist = own;
    return copied;
}

void DrawSectionAtlasList(uint32_t mask, VxObject* list, SectionAtlasOffset offset, bool additive) {
    if (!SbMeets(mask) || list == nullptr) return;
    constexpr int32_t kMostAtlasNodes = 64;
    VxObject* nodes[kMostAtlasNodes];
    const int32_t n = CollectSectionNodes(list, nodes, kMostAtlasNodes);
    const uint32_t cell = uint32_t(offset.u / 64 + 4 * (offset.v / 64));
    for (int32_t i = 0; i < n; ++i) {
        VxChunkModel* model = SbNodeChunkModel(nodes[i]);
        if (model == nullptr || !vxPushMatrix()) continue;
        SbPlaceNode(nodes[i]);
        const bool shifted = DrawAtlasOffsetModel(model, offset, additive, kSectionNoTint);
        vxPopMatrix();
        SbLog(SectionDrawKind::Atlas, i, shifted ? cell : 0xFFFFFFFFu);
    }
}

// ---- The floor glow ----

namespace {
constexpr const char* SbkFloorGlowFile = "section_backdrop.cpp";
}

FloorGlowRecord* FloorGlowOf(Task* task) {
    return task != nullptr ? reinterpret_cast<FloorGlowRecord*>(task->spare[1]) : nullptr;
}

void FreeFloorGlow(Task* task) {
    if (task == nullptr) return;
    if (FloorGlowRecord* record = FloorGlowOf(task)) FreeTagged(record, SbkFloorGlowFile, __LINE__);
    task->spare[1] = 0;
}

bool PlaceFloorGlow(FloorGlowRecord* record, const VxVector& centre, FloorGlowProbe probes[4]) {
    if (record == nullptr) return false;
    int32_t missing = 0;
    for (int32_t j = 0; j < 4; ++j) {
        FloorGlowProbe& p = probes[j];
        if (p.floor) {
            if ((p.floorAttribute & 0x800u) != 0) return false;
            continue;
        }
        if (++missing >= 2) return false;
        // The side towards the centre: probe 0 looks towards -x, 1 towards +x,
        // 2 towards -z, 3 towards +z.
        const float c = j < 2 ? centre.x : centre.z;
        const bool wall = p.side && std::fabs(p.sideCoord - c) < 30.0f;
        if (!wall) break;
        const FloorGlowProbe& a = probes[(j + 1) % 4];
        const FloorGlowProbe& b = probes[(j + 3) % 4];
        if (!a.floor || !b.floor) break;
        p.floor = true;
        p.floorHeight = (a.floorHeight + b.floorHeight) * 0.5f;
    }
    // Heights of probes without a floor count as the no-floor height.
    auto height = [&](int32_t j) { return probes[j].floor ? probes[j].floorHeight : kNoFloor; };
    const float hx = height(0) - height(1), hz = height(2) - height(3);
    if (std::fabs(hx) > 31.5f || std::fabs(hz) > 31.5f) return false;
    record->centre = centre;
    record->kind = 2;
    if (std::fabs(hx) > std::fabs(hz)) {
        record->floorHeight = (height(0) + height(1)) * 0.5f;
        record->angleX = 0;
        record->angleZ = crt::FloatToInt(std::atan2(hx, 30.0f) * kRadiansToAngle2PlacesF);
    } else {
        record->floorHeight = (height(2) + height(3)) * 0.5f;
        record->angleZ = 0;
        record->angleX = crt::FloatToInt(std::atan2(-hz, 30.0f) * kRadiansToAngle2PlacesF);
    }
    return true;
}

float FloorGlowTarget(uint32_t frame) { return (vxSin(int32_t(frame * 640u)) + 1.0f) * 0.5f * 0.2f + 0.8f; }

float FloorGlowStep(float level, float target) { return level + (target - level) * 0.2f; }

void UpdateFloorGlow(Task* task, uint32_t frame) {
    if (task == nullptr || task->objectWork == nullptr) return;
    FloorGlowRecord* record = FloorGlowOf(task);
    if (record == nullptr) {
        record = static_cast<FloorGlowRecord*>(CallocTagged(1, sizeof(FloorGlowRecord), SbkFloorGlowFile, __LINE__));
        task->spare[1] = reinterpret_cast<uintptr_t>(record);
    }
    ObjectWork* o = task->objectWork;
    o->nextAction = 0;
    const ObjectWork* player = PlayerObjectWorks[0];
    if (record == nullptr || player == nullptr) return;
    VxVector c = player->pos;
    if (player->collision != nullptr && player->collision->shapes != nullptr && player->collision->shapeCount > 0) {
        const VxVector& s = player->collision->shapes[0].centre;
        c = {c.x + s.x, c.y + s.y, c.z + s.z};
    }
    const VxVector points[4] = {
        {c.x + 15.0f, c.y, c.z}, {c.x - 15.0f, c.y, c.z}, {c.x, c.y, c.z + 15.0f}, {c.x, c.y, c.z - 15.0f}};
    // The side each probe looks at, towards the centre.
    constexpr int kSide[4] = {kLandMinusX, kLandPlusX, kLandMinusZ, kLandPlusZ};
    FloorGlowProbe probes[4] = {};
    for (int32_t j = 0; j < 4; ++j) {
        LandSurroundQuery q{};
        q.point = points[j];
        FindSurroundingSurfaces(&q);
        const LandSurfaceHit& below = q.hits[kLandMinusY];
        probes[j].floor = below.found != 0;
        probes[j].floorHeight = below.value;
        probes[j].floorAttribute = below.attributes;
        probes[j].side = q.hits[kSide[j]].found != 0;
        probes[j].sideCoord = q.hits[kSide[j]].value;
    }
    if (!PlaceFloorGlow(record, c, probes)) return;
    const float target = FloorGlowTarget(frame);
    o->scale.y = target;
    o->scale.x = FloorGlowStep(o->scale.x, target);
}

void DrawFloorGlow(const FloorGlowRecord& record, float level, VxTexlist* texlist) {
    const uint32_t alpha = SbToByte(level * 255.0f);
    const uint32_t centre = (alpha << 24) | 0x00FFFFFFu;
    const uint32_t rim = MultiplyColor(centre, 0x0080FFFFu);
    constexpr int32_t kTriangles = 32;
    constexpr int32_t kVertices = 3 * kTriangles + 1;
    VxTexturedVertex3D v[kVertices];
    auto rimPoint = [&](int32_t k) {
        const int32_t angle = k * 0x800;
        const float x = 13.5f * vxSin(angle), z = 15.0f * vxCos(angle);
        return VxTexturedVertex3D{x, 0.0f, z, 0.2f * (record.centre.x + x), 0.2f * (record.centre.z + z), rim};
    };
    const VxTexturedVertex3D middle{0.0f, 0.0f, 0.0f, 0.2f * record.centre.x, 0.2f * record.centre.z, centre};
    for (int32_t k = 0; k < kTriangles; ++k) {
        v[3 * k] = middle;
        v[3 * k + 1] = rimPoint(k);
        v[3 * k + 2] = rimPoint(k + 1);
    }
    v[kVertices - 1] = middle;
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, record.centre.x, record.floorHeight, record.centre.z);
    if (record.angleZ != 0) vxRotateZ(m, record.angleZ);
    if (record.angleX != 0) vxRotateX(m, record.angleX);
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= 0x2400u;
    if (texlist != nullptr) {
        vxSetTexlist(texlist);
        vxSetTextureNum(0);
    }
    vxBeginPolygon3D(1);
    vxSetTexturedVertexFormat();
    vxDrawTexturedStrip3D(v, kVertices);
    VxDrawFlags = savedFlags;
    vxFogSettings.enable = fog;
    vxApplyFog();
    vxPopMatrix();
    SbLog(SectionDrawKind::FloorGlow, 0, centre);
}
