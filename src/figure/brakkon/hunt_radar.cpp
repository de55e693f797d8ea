// The treasure hunt's screen: one radar icon per piece still hunted along the
// bottom of the 640 x 480 frame (the target's picture changes and pulses as the
// player closes in), the near marker over the character's head, and the icons
// of found pieces flying in near the top.
#include <cmath>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_state.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

// The radar and the icons draw with the standard alpha blend (source alpha,
// inverse source alpha) of the render state.
void SetAlphaBlend() {
    if (vxRenderState == nullptr) return;
    uint32_t& w = vxRenderState->materialB;
    w = (w & ~(7u << 29) & ~(7u << 26)) | (4u << 29) | (5u << 26);
}

bool Hidden() { return HudVisible == 0 || StageEnded != 0 || TimeStopOwner != 0 || PauseOwner != 0; }

// With the split screen on, the drawing takes the whole screen and gives the
// viewport back afterwards.
struct FullScreen {
    float saved[6] = {};
    bool split = SplitScreen != 0;
    FullScreen() {
        if (!split) return;
        vxGetViewport(saved);
        vxSetViewport(0.0f, 0.0f, ScreenWidth, ScreenHeight, saved[4], saved[5]);
    }
    ~FullScreen() {
        if (split) vxSetViewport(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5]);
    }
};

int32_t Viewer() { return TwoPlayerMode != 0 ? (CurrentViewportIndex == 1 ? 1 : 0) : 0; }

// Width over height of the back buffer against 4:3.
float AspectFactor() {
    if (ScreenWidth <= 0.0f || ScreenHeight <= 0.0f) return 1.0f;
    return (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
}

void Quad(float x0, float y0, float x1, float y1, float depth, uint32_t color, int32_t texture) {
    vxSetTextureNum(texture);
    const VxScreenVertexTextured v[4] = {{x0, y0, depth, 0.0f, 0.0f, color},
                                         {x1, y0, depth, 1.0f, 0.0f, color},
                                         {x0, y1, depth, 0.0f, 1.0f, color},
                                         {x1, y1, depth, 1.0f, 1.0f, color}};
    vxDrawTexturedQuad2D(v, 1);
}

const VxSpriteFrame* BuildSpriteFrames() {
    static VxSpriteFrame frames[kHuntSpriteFrameCount];
    for (int n = 0; n < kHuntSpriteFrameCount; ++n)
        frames[n] = VxSpriteFrame{32, 32, 16, 16, 0, 0, 256, 256, int16_t(n < 3 ? 23 + n : n), 0};
    return frames;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

const VxSpriteFrame* HuntSpriteFrames() {
    static const VxSpriteFrame* frames = BuildSpriteFrames();
    return frames;
}

float GottenPieceIconX(int32_t index, int32_t stage) {
    static const float kX[7] = {288, 320, 352, 128, 160, 448, 480};
    static const float kX8[7] = {282, 320, 358, 128, 160, 448, 480};
    if (index < 0 || index > 6) return 320.0f;
    return stage == 8 ? kX8[index] : kX[index];
}

int32_t HuntRadarFrame(int32_t slot, float d, int32_t characterKind) {
    if (d > 500.0f) return slot + 4;
    if (d > 300.0f) return characterKind == 15 ? slot + 4 : slot + 16;
    if (d > 100.0f) return slot + 13;
    return slot + 10;
}

void DrawHuntRadarIcon(int32_t frame, int32_t k, uint32_t t) {
    const int32_t p = frame >= 4 && frame <= 9 ? 0 : int32_t((t >> 1) & 15u);
    float x0;
    if (TwoPlayerMode == 0) {
        x0 = 264.0f + 40.0f * float(k);
    } else {
        const bool second = CurrentViewportIndex == 1;
        x0 = (second ? 432.0f : 112.0f) + 32.0f * float(k);
        x0 += (AspectFactor() - 1.0f) * (second ? 160.0f : -160.0f);
        if (ScreenHeight > 0.0f && ScreenWidth / ScreenHeight <= 1.6f) x0 += 30.0f;
    }
    const float x1 = x0 + 32.0f, y0 = 408.0f, y1 = 440.0f;
    Quad(x0, y0, x1, y1, 1.0f, 0xFFFFFFFFu, frame);
    if (frame >= 10 && frame <= 18) {
        const float g = float(p);
        const uint32_t alpha = uint32_t((15 - p) * 16);
        Quad(x0 - g, y0 - g, x1 + g, y1 + g, 1.0f, (alpha << 24) | 0x00FFFFFFu, k + 19);
    }
}

void DrawHuntNearMarker() {
    const int32_t player = Viewer();
    const ObjectWork* o = PlayerObjectWorks[player];
    const PlayerWork* pw = PlayerWorks[player];
    if (o == nullptr || pw == nullptr || (o->action >= 61 && o->action <= 68)) return;
    const VxVector& node = pw->draw.nodes[kHuntMarkerNode];
    const VxVector& dir = pw->draw.nodes[kHuntMarkerDirectionNode];
    const VxVector point{node.x + 10.0f * dir.x, node.y + 10.0f * dir.y, node.z + 10.0f * dir.z};
    float s[2] = {};
    vxProjectPoint(s, &point);
    if (TwoPlayerMode != 0) {
        s[0] = s[0] * 0.5f + (player == 1 ? 320.0f : 0.0f);
        s[1] -= 8.0f;
    }
    Quad(s[0] - 32.0f, s[1] - 32.0f, s[0] + 32.0f, s[1] + 32.0f, 0.9f, 0xFFFFFFFFu, 0);
    Quad(s[0] - 16.0f, s[1] - 16.0f, s[0] + 16.0f, s[1] + 16.0f, 0.90001f, 0xFFFFFFFFu, 22);
}

void DrawHuntRadar(Task* task) {
    const auto* w = reinterpret_cast<const SearchGemstonesWork*>(task->userWork);
    if (w == nullptr || w->texlist == nullptr || Hidden()) return;
    FullScreen screen;
    SetAlphaBlend();
    vxSetTexlist(w->texlist);
    const uint32_t t = StageLogicFrames;
    const int32_t viewer = Viewer();
    const ObjectWork* o = PlayerObjectWorks[viewer];
    const PlayerWork* pw = PlayerWorks[viewer];
    const int32_t kind = pw != nullptr ? pw->kind : -1;
    if (TwoPlayerMode == 0) {
        bool target = true;
        for (int32_t s = 0; s < kHuntSlotCount; ++s) {
            if (w->slots[s].kind < 0) continue;  // found or empty
            if (!target) {
                DrawHuntRadarIcon(s + 7, s, t);
                continue;
            }
            target = false;
            const float d = o != nullptr ? VecDistance(w->slots[s].position, o->pos) : 1e30f;
            DrawHuntRadarIcon(HuntRadarFrame(s, d, kind), s, t);
            if (d < 30.0f) DrawHuntNearMarker();
        }
        return;
    }
    int32_t j = 0, s = -1;
    for (int32_t i = 0; i < kHuntSlotCount; ++i) {
        if (w->slots[i].kind == kHuntFound && w->slots[i].subKind == viewer) ++j;
        if (s < 0 && w->slots[i].kind >= 0) s = i;
    }
    if (j >= 2 || s < 0) return;
    const float d = o != nullptr ? VecDistance(w->slots[s].position, o->pos) : 1e30f;
    DrawHuntRadarIcon(HuntRadarFrame(s, d, kind), j, t);
    if (d < 30.0f) DrawHuntNearMarker();
}

Task* ShowGottenPieceIcon(int32_t slot, int32_t player) {
    if (slot < 0 || slot >= kHuntSlotCount) return nullptr;
    int32_t index = slot;
    if (TwoPlayerMode != 0 && HuntManager != nullptr) {
        int32_t n = 0;
        for (const HuntCandidate& c : HuntManager->slots)
            if (c.kind == kHuntFound && c.subKind == player) ++n;
        index = (player == 1 ? 5 : 3) + (n >= 2 ? 1 : 0);
    }
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, 1, ExecDisplayGottenGemstoneIcon, "ExecDisplayGottenGemstoneIcon");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    o->kind = uint8_t(slot);
    o->nextAction = uint8_t(index);
    o->pos = VxVector{GottenPieceIconX(index, CurrentStage), 48.0f, 0.0f};
    o->scale = VxVector{8.0f, -0.9f, 1.0f};
    task->display4 = DrawGottenPieceIcon;
    return task;
}

void ExecDisplayGottenGemstoneIcon(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (o->scale.x > 1.0f) {
        o->scale.x -= 0.5f;
    } else {
        o->scale.x = 1.0f;
        o->scale.z = o->scale.z > 0.0f ? o->scale.z - 0.02f : 0.0f;
    }
    o->scale.y = o->scale.y < 1.0f ? o->scale.y + 0.1f : 1.0f;
    const SearchGemstonesWork* w = HuntManager;
    if (SequenceState == 11 || w == nullptr || o->kind >= kHuntSlotCount || w->slots[o->kind].kind != kHuntFound)
        task->exec = FreeTask;
}

namespace {

VxSprite IconSprite(const ObjectWork* o, float x, float scale) {
    return VxSprite{x, o->pos.y, 0.0f, scale, scale, 0, HuntManager->texlist, HuntSpriteFrames()};
}

void SetOverride(float alpha) {
    VxColorOverride[0] = Clamp01(alpha);
    VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = 1.0f;
}

void ClearOverride() {
    for (float& f : VxColorOverride) f = 0.0f;
}

}  // namespace

void DrawGottenPieceIcon(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || HuntManager == nullptr || HuntManager->texlist == nullptr || Hidden()) return;
    const int32_t index = o->nextAction;
    if (TwoPlayerMode != 0) {
        if (index < 3 || index > 6) return;
        if ((index <= 4) != (CurrentViewportIndex == 0)) return;
    }
    FullScreen screen;
    SetAlphaBlend();
    float x = o->pos.x;
    if (TwoPlayerMode != 0) x = x + (AspectFactor() - 1.0f) * (x - 320.0f) + 50.0f;
    const VxSprite sprite = IconSprite(o, x, o->scale.x);
    SetOverride(o->scale.y);
    vxDrawSprite2D(o->kind, &sprite, -2.0f, kVxSpriteColorOverride | kVxSpriteTranslucent);
    ClearOverride();
    if (o->scale.x == 1.0f && o->scale.z > 0.0f) DrawGottenPieceGlow(task);
}

void DrawGottenPieceGlow(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || HuntManager == nullptr || HuntManager->texlist == nullptr) return;
    float x = o->pos.x;
    // In two-player play only player 1's glows follow the shifted icon.
    if (TwoPlayerMode != 0 && o->nextAction >= 5 && CurrentViewportIndex == 1)
        x = x + (AspectFactor() - 1.0f) * (x - 320.0f) + 50.0f;
    const VxSprite sprite = IconSprite(o, x, (1.0f - o->scale.z) * 2.0f);
    SetOverride(o->scale.z);
    vxDrawSprite2D(o->kind + 19, &sprite, -1.99f, kVxSpriteColorOverride | kVxSpriteTranslucent);
    ClearOverride();
}
