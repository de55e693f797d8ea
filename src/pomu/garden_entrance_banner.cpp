#include "src/pomu/garden_entrance_banner.h"

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_draw.h"

AL_EntranceBannerLists AL_EntranceBanner = {};
int32_t AL_EntranceMenuMode = 0;
uint8_t AL_EntranceMenuSelection = 0;
AL_EntranceLampData AL_EntranceLamps = {};

const uint8_t kEntranceTints[kEntranceTintPresets][3] = {
    {239, 124, 112}, {190, 96, 255}, {99, 202, 111}, {23, 171, 234}, {144, 53, 58}, {255, 95, 155},
};

namespace {

constexpr float kEbBannerOffsetX = 60.0f;
constexpr float kEbBannerY = 64.0f;
constexpr int32_t kEbTinted = kVxSpriteColorOverride | kVxSpriteTranslucent;
// Source code 4, destination code 5 in the render state's blend bits.
constexpr uint32_t kEbBlendBits = (4u << 29) | (5u << 26);

void EbSetColour(float a, float r, float g, float b) {
    VxColorOverride[0] = a;
    VxColorOverride[1] = r;
    VxColorOverride[2] = g;
    VxColorOverride[3] = b;
}

void EbDraw(int32_t frame, const VxSprite& sprite, int32_t count, float depth, int32_t flags) {
    if (frame < 0 || frame >= count) return;
    vxDrawSprite2D(frame, &sprite, depth, flags);
}

}  // namespace

float AL_EntrancePopX(float x, float s) { return x + (1.0f - (s - 0.75f) * 4.0f) * 20.0f; }

void AL_DrawEntranceBanner(Task* task, int32_t full) {
    const ObjectWork* work = task != nullptr ? task->objectWork : nullptr;
    const AL_EntranceBannerLists& lists = AL_EntranceBanner;
    if (work == nullptr || lists.commonFrames == nullptr) return;
    const float x = work->pos.x + kEbBannerOffsetX;
    const float s = work->scale.y;
    VxSprite sprite{x, kEbBannerY, 0.0f, 1.0f, 1.0f, 0, lists.common, lists.commonFrames};
    const int32_t count = lists.commonFrameCount;
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kEbBlendBits;
    EbSetColour(1.0f, 1.0f, 1.0f, 1.0f);
    auto pop = [&] {
        sprite.x = AL_EntrancePopX(x, s);
        sprite.scaleX = sprite.scaleY = s;
    };
    if (full == 0) EbDraw(2, sprite, count, -51.5f, 0);
    pop();
    if (full != 0) EbDraw(0, sprite, count, -50.25f, kVxSpriteTranslucent);
    sprite.x = x;
    sprite.scaleX = sprite.scaleY = 1.0f;
    // The band's tint: preset 0 in mode 0, the menu's selection in modes 1
    // and 2 (white past the last preset), white in the others.
    int32_t preset = -1;
    if (AL_EntranceMenuMode == 0) preset = 0;
    else if (AL_EntranceMenuMode == 1 || AL_EntranceMenuMode == 2) preset = AL_EntranceMenuSelection;
    if (preset >= 0 && preset < kEntranceTintPresets) {
        const uint8_t* t = kEntranceTints[preset];
        EbSetColour(1.0f, float(t[0]) / 255.0f, float(t[1]) / 255.0f, float(t[2]) / 255.0f);
    }
    EbDraw(full != 0 ? 3 : 4, sprite, count, full != 0 ? -50.2f : -51.4f, kEbTinted);
    pop();
    if (full == 0) return;
    EbDraw(1, sprite, count, -50.1f, kEbTinted);
    // The title text: the first frame, then the frames after it while each is
    // a line of text (height 32 or 16, centre x neither -32 nor 0).
    if (lists.titleFrames != nullptr) {
        const VxSprite title{x, kEbBannerY, 0.0f, 1.0f, 1.0f, 0, lists.title, lists.titleFrames};
        int32_t n = work->ang.x;
        if (n >= 0 && n < lists.titleFrameCount) {
            vxDrawSprite2D(n, &title, -50.0f, lists.titleFrames[n].attributes);
            for (++n; n < lists.titleFrameCount; ++n) {
                const VxSpriteFrame& f = lists.titleFrames[n];
                if ((f.height != 32 && f.height != 16) || f.centerX == -32 || f.centerX == 0) break;
                vxDrawSprite2D(n, &title, -50.0f, f.attributes);
            }
        }
    }
    // The closing frame at its alpha.
    sprite.x = x;
    sprite.scaleX = sprite.scaleY = 1.0f;
    EbSetColour(work->scale.z, 1.0f, 1.0f, 1.0f);
    const int32_t closing = work->ang.y;
    if (closing >= 0 && closing < count)
        vxDrawSprite2D(closing, &sprite, -50.0f, lists.commonFrames[closing].attributes);
}

void ALO_EntranceLampManager(Task* task) {
    ObjectWork* work = task != nullptr ? task->objectWork : nullptr;
    if (work == nullptr) return;
    if (work->action == 0) {
        work->character = kEntranceLampFirst;
        work->action = 1;
    }
    if (work->spare == 0) {
        work->spare = 1;
        return;
    }
    work->spare = 0;
    ++work->character;
    if (work->character > kEntranceLampLast) work->character = kEntranceLampFirst;
    AL_SetChunkTexture(AL_EntranceLamps.model, work->character);
}

void AL_EntranceLampDisplay(Task* task) {
    const ObjectWork* work = task != nullptr ? task->objectWork : nullptr;
    if (work == nullptr || AL_EntranceLamps.tree == nullptr) return;
    if (AL_EntranceLamps.texlist != nullptr) vxSetTexlist(AL_EntranceLamps.texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), work->pos.x, work->pos.y, work->pos.z);
    AL_DrawObjectTree(AL_EntranceLamps.tree);
    vxPopMatrix();
}
