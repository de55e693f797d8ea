#include "src/pomu/stg_karate/karate_menu.h"

#include <cstring>

#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "port/vx_texlist.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/world_freeze.h"
#include "src/pomu/al_message.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/stg_karate/karate_main.h"

// Frames of "al_karate_adv_tex_j" / "_e": size, centre, texels (1/256 of the
// texture), texture, attributes.
const VxSpriteFrame KarateSprites[kKarateMenuFrames] = {
    {36, 52, 0, 0, 90, 0, 158, 104, 0, 0x20},     {24, 76, 0, 0, 0, 0, 48, 152, 0, 0x20},
    {256, 40, 0, 0, 0, 0, 256, 40, 1, 0x20},      {8, 36, 0, 0, 242, 40, 255, 112, 0, 0x20},
    {20, 68, 0, 0, 48, 0, 88, 136, 0, 0x20},      {104, 24, 0, 1, 8, 40, 120, 64, 1, 0x20},
    {80, 24, 0, 0, 0, 72, 80, 96, 1, 0x20},       {80, 24, 0, 0, 80, 72, 160, 96, 1, 0x20},
    {96, 24, 0, 0, 165, 72, 256, 96, 1, 0x20},    {24, 20, 0, 0, 163, 0, 208, 38, 0, 0x22},
    {24, 20, 0, 0, 208, 0, 256, 38, 0, 0x22},     {40, 16, 0, 0, 92, 100, 132, 116, 1, 0x22},
    {88, 16, 0, 0, 156, 100, 244, 116, 1, 0x22},  {256, 40, 0, 0, 0, 120, 256, 160, 1, 0x20},
    {256, 40, 0, 0, 0, 160, 256, 200, 1, 0x20},   {20, 52, 0, 0, 160, 152, 200, 256, 0, 0x22},
    {20, 52, 0, 0, 208, 152, 216, 256, 0, 0x22},  {20, 52, 0, 0, 216, 152, 224, 256, 0, 0x22},
    {20, 52, 0, 0, 192, 152, 200, 256, 0, 0x22},  {20, 52, 0, 0, 228, 152, 256, 256, 0, 0x22},
    {88, 24, 0, 0, 168, 40, 256, 64, 1, 0x20},    {12, 36, 0, 0, 0, 176, 24, 248, 0, 0x22},
    {96, 36, 0, 0, 24, 176, 32, 248, 0, 0x22},    {12, 36, 0, 0, 33, 176, 56, 248, 0, 0x22},
    {16, 44, 0, 0, 163, 40, 192, 128, 0, 0x22},   {144, 44, 0, 0, 192, 40, 208, 128, 0, 0x22},
    {16, 44, 0, 0, 208, 40, 240, 128, 0, 0x22},   {128, 28, 0, 0, 0, 200, 128, 228, 1, 0x20},
    {128, 28, 0, 0, 128, 200, 256, 228, 1, 0x20}, {128, 28, 0, 0, 0, 228, 128, 256, 1, 0x20},
    {128, 28, 0, 0, 128, 228, 256, 256, 1, 0x20}, {12, 32, 0, 0, 58, 176, 80, 240, 0, 0x22},
    {68, 32, 0, 0, 80, 176, 88, 240, 0, 0x22},    {12, 32, 0, 0, 88, 176, 112, 240, 0, 0x22},
    {72, 20, 0, 0, 4, 100, 76, 120, 1, 0x20},
};

const KarateButton KarateModeMenuRows[kKarateModeButtons] = {
    {15, 13, 0, 0, 288, 52, 194.0f, 158.0f, 320.0f, 178.0f},
    {21, 20, -1, 0, 120, 36, 278.0f, 346.0f, 320.0f, 358.0f},
};
const KarateButton KarateCourseMenuRows[kKarateCourseButtons] = {
    {24, 27, 0, 0, 168, 44, 256.0f, 144.0f, 316.0f, 158.0f},  {24, 28, 1, 0, 168, 44, 256.0f, 196.0f, 316.0f, 210.0f},
    {24, 29, 2, 0, 168, 44, 256.0f, 248.0f, 316.0f, 262.0f},  {24, 30, 3, 0, 168, 44, 256.0f, 300.0f, 316.0f, 314.0f},
    {31, 34, -1, 0, 100, 32, 283.0f, 339.0f, 320.0f, 348.0f},
};
const KarateButton KarateBackPanelRows[2] = {
    {31, 34, -1, 0, 100, 32, 132.0f, 382.0f, 168.0f, 392.0f},
    {21, 20, -1, 0, 120, 36, 124.0f, 380.0f, 168.0f, 392.0f},
};

// {string, next}: -1 ends, 127 the entry after this one.
const KarateMessageChain KarateMessageChains[kKarateMessageChains] = {
    {7, -1},   {8, 2},    {9, -1},   {10, -1},  {11, 5},   {12, -1},  {13, -1},  {24, 127},
    {25, 127}, {26, 127}, {27, 127}, {28, -1},  {19, 127}, {20, 127}, {21, 127}, {22, -1},
    {23, -1},  {17, -1},  {18, -1},  {19, -1},  {20, -1},  {24, 127}, {25, 127}, {26, 127},
    {27, 127}, {28, 127}, {29, -1},  {30, 127}, {31, 127}, {32, -1},  {-1, -1},  {-1, -1},
};

int32_t AL_MessageWindowFree = 0;
VxTexlist* KarateTextListInUse = nullptr;

namespace {

constexpr const char* kKarateMenuSource = "Pomu/stg_karate/alg_karate_menu";

KarateMainWork* KarateMenuFlow() { return KarateMain; }

void KarateMenuSetBusy() {
    if (KarateMain != nullptr) KarateMain->busy = 1;
}

int8_t KarateMenuScene() { return KarateMain != nullptr ? int8_t(KarateMain->sceneRequest) : int8_t(kKarateSceneNone); }

uint16_t KarateMenuFlowFlags() {
    return KarateMainTask != nullptr && KarateMainTask->objectWork != nullptr ? KarateMainTask->objectWork->flags : 0;
}

int32_t KarateMenuFlowState() {
    return KarateMainTask != nullptr && KarateMainTask->objectWork != nullptr ? KarateMainTask->objectWork->action : -1;
}

Task* KarateMenuChild(Task* parent, TaskCallback exec, TaskCallback display) {
    if (parent == nullptr) return nullptr;
    Task* task = CreateChildTask(kTaskWorkObject, exec, parent);
    if (task == nullptr) return nullptr;
    task->display3 = display;
    task->destructor = EmptyFunction;
    return task;
}

// The 16-bit word after the flags: a frame counter.
uint16_t& KarateMenuCounter(ObjectWork* work) { return work->spare; }

// The width of the 640 x 480 layout's screen on a wider back buffer (the
// layout stays centred), as drawn.
float KarateMenuScreenMargin() {
    if (ScreenHeight <= 0.0f) return 0.0f;
    const float wide = ScreenWidth / ScreenHeight * 480.0f;
    return wide > 640.0f ? (wide - 640.0f) / 2.0f : 0.0f;
}

// A black translucent quad of the screen in the source-alpha blend, the top
// and bottom edges at their depths (positive screen depths).
void KarateMenuShade(float x0, float y0, float x1, float y1, float topDepth, float bottomDepth, uint32_t alpha) {
    const uint32_t colour = (alpha & 0xFFu) << 24;
    const VxScreenVertexColored v[4] = {{x0, y0, topDepth, colour},
                                        {x1, y0, topDepth, colour},
                                        {x0, y1, bottomDepth, colour},
                                        {x1, y1, bottomDepth, colour}};
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxRenderState != nullptr) vxRenderState->materialB = WithBlendCodes(vxRenderState->materialB, 4, 5);
    vxDrawPolygon2D(1, 4, v);
    vxApplyFog();
}

// ---- Slides of the banners ----
struct KarateSlide {
    float rest, span, k, c;
};
constexpr KarateSlide kKarateSideSlide = {68.0f, 632.0f, 18.0f, 6.0f};
constexpr KarateSlide kKarateTitleSlide = {384.0f, 316.0f, 13.0f, 5.0f};
constexpr float kKarateBannerOut = 700.0f;

// Entering: true once at rest.
bool KarateMenuSlideIn(ObjectWork* work, const KarateSlide& s) {
    work->pos.x -= float(KarateSlideStep(work->pos.x, s.rest, s.span, s.k, s.c));
    if (work->pos.x <= s.rest) {
        work->pos.x = s.rest;
        return true;
    }
    return false;
}

// Leaving: true once beyond 700.
bool KarateMenuSlideOut(ObjectWork* work, const KarateSlide& s) {
    work->pos.x += float(KarateSlideStep(work->pos.x, s.rest, s.span, s.k, s.c));
    return work->pos.x > kKarateBannerOut;
}

// Banner states.
enum : uint8_t {
    kKarateBannerWait = 0,
    kKarateBannerIn = 1,
    kKarateBannerHold = 2,
    kKarateBannerDelay = 3,
    kKarateBannerLeave = 4
};

// ---- The button list's records ----
struct KarateButtonWork {
    const KarateButton* row;
    float startOffset;
    int32_t index;
};

enum : uint8_t {
    kKarateButtonWait = 0,
    kKarateButtonIn = 1,
    kKarateButtonIdle = 2,
    kKarateButtonWaitOut = 3,
    kKarateButtonOut = 4,
    kKarateButtonGone = 5,
};

enum : uint8_t {
    kKarateMenuBuild = 0,
    kKarateMenuSettle = 1,
    kKarateMenuIdle = 2,
    kKarateMenuPause = 3,
    kKarateMenuLeave = 4,
    kKarateMenuEnd = 5,
};

// The step of a button's slide for its offset: int(o' / -100 x 7 + 4), o'
// the offset held at -100 when it lies further out.
int32_t KarateMenuButtonStep(float offset) {
    const float o = offset < -100.0f ? -100.0f : offset;
    return int32_t(o / -100.0f * 7.0f + 4.0f);
}

// The pieces of a button at scale s from x: the fight button's 15, thirteen
// of 16-18 and 19; the others' cap, middle and cap.
void KarateMenuDrawButtonBody(const KarateButton& row, float x, float y, float s, float colour) {
    auto piece = [&](int32_t frame) {
        KarateDrawSprite(KarateSprites, kKarateMenuFrames, frame, x, y, -5.02f, s, s, colour);
        x += float(KarateSprites[frame].width) * s;
    };
    if (row.firstFrame == 15) {
        piece(15);
        for (int32_t i = 0; i < 13; ++i) piece(16 + i % 3);
        piece(19);
    } else {
        piece(row.firstFrame);
        piece(row.firstFrame + 1);
        piece(row.firstFrame + 2);
    }
}

// ---- The message bar ----
KarateMessageBarWork* KarateBarOf(Task* task) {
    return task != nullptr ? reinterpret_cast<KarateMessageBarWork*>(task->userWork) : nullptr;
}

void KarateBarFreePiece(KarateMessagePiece& piece) {
    if (piece.text != nullptr) FreeTextSurface(piece.text);
    piece = KarateMessagePiece{};
}

void KarateBarFreePieces(KarateMessageBarWork* bar) {
    for (KarateMessagePiece& p : bar->pieces) KarateBarFreePiece(p);
}

int32_t KarateBarPieceCount(const KarateMessageBarWork* bar) {
    int32_t n = 0;
    for (const KarateMessagePiece& p : bar->pieces)
        if (p.text != nullptr) ++n;
    return n;
}

// How far the running offset stays behind a piece's measured width.
int32_t KarateBarOverlap(int32_t language) {
    switch (language) {
        case 0: return 25;
        case 1:
        case 3:
        case 4: return 60;
        case 2: return 80;
        case 5: return 75;
        default: return 50;
    }
}

// The x where the bar's message pieces start to scroll.
constexpr int32_t kKarateBarFirstX = 670;
constexpr float kKarateBarRight = 640.0f;
constexpr float kKarateBarScrollStep = 2.5f;
constexpr float kKarateBarGone = -140.0f;

// The screen x of a piece.
float KarateBarPieceX(const KarateMessageBarWork* bar, const KarateMessagePiece& p) {
    return float(p.x) + bar->scrollX - kKarateBarRight;
}

// The next queue entry (`current` advances unless the bar restarts, and stays
// on the last queued one); -1 when the entry is empty.
int32_t KarateBarTake(KarateMessageBarWork* bar) {
    if (bar->restart != 0) bar->restart = 0;
    else if (bar->current >= 0 && bar->current + 1 < bar->count) ++bar->current;
    if (bar->current < 0 || bar->current >= kKarateMessageQueue) return -1;
    return bar->queue[bar->current];
}

// The text of message n: its chain's strings joined while the line measures
// at most 1,024 pixels. Empty when nothing fits.
constexpr size_t kKarateBarTextCapacity = 1024;
void KarateBarJoin(int32_t n, char* out, size_t capacity) {
    out[0] = '\0';
    int8_t strings[kKarateMessageChains];
    const int32_t count = KarateMessageStrings(n, strings, kKarateMessageChains);
    size_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* s = AL_GetMessage(strings[i]);
        if (s == nullptr) continue;
        const size_t len = std::strlen(s);
        if (used + len + 1 > capacity) break;
        std::memcpy(out + used, s, len + 1);
        uint16_t w = 0, h = 0;
        MeasureText(out, nullptr, TextLanguage, &w, &h);
        if (w > kKarateMessageMaxWidth) {
            out[used] = '\0';
            break;
        }
        used += len;
    }
}

// Builds message n as a new piece at the running offset; false when the
// bar holds three pieces already or no text object can be made.
bool KarateBarBuild(KarateMessageBarWork* bar, int32_t n) {
    KarateMessagePiece* slot = nullptr;
    for (KarateMessagePiece& p : bar->pieces)
        if (p.text == nullptr) {
            slot = &p;
            break;
        }
    if (slot == nullptr) return false;
    char text[kKarateBarTextCapacity];
    KarateBarJoin(n, text, sizeof text);
    TextSurface* surface = CreateTextSurface(text, TextLanguage, -1, -1);
    if (surface == nullptr) return false;
    uint16_t w = 0, h = 0;
    MeasureText(text, surface, TextLanguage, &w, &h);
    slot->text = surface;
    slot->x = int16_t(bar->nextX);
    slot->width = int16_t(w);
    bar->nextX += int32_t(w) - KarateBarOverlap(TextLanguage);
    return true;
}

// The newest piece (the one at the largest offset), or null.
KarateMessagePiece* KarateBarNewest(KarateMessageBarWork* bar) {
    KarateMessagePiece* newest = nullptr;
    for (KarateMessagePiece& p : bar->pieces)
        if (p.text != nullptr && (newest == nullptr || p.x > newest->x)) newest = &p;
    return newest;
}

void KarateBarScroll(KarateMessageBarWork* bar) {
    bar->scrollX -= kKarateBarScrollStep;
    KarateMessagePiece* newest = KarateBarNewest(bar);
    const float lead = TextLanguage == 3 ? 800.0f : 900.0f;
    if (newest != nullptr && KarateBarPieceX(bar, *newest) + float(newest->width) < lead &&
        KarateBarPieceCount(bar) < kKarateMessagePieces) {
        const int32_t n = KarateBarTake(bar);
        if (n >= 0) KarateBarBuild(bar, n);
    }
    for (KarateMessagePiece& p : bar->pieces)
        if (p.text != nullptr && KarateBarPieceX(bar, p) + float(p.width) < kKarateBarGone) {
            KarateBarFreePiece(p);
            bar->shownOnce = 1;
        }
}

}  // namespace

// ---- Shared drawing ----
void KarateDrawSprite(const VxSpriteFrame* frames, int32_t count, int32_t frame, float x, float y, float depth,
                      float scaleX, float scaleY, float colour, int32_t extraFlags) {
    VxTexlist* list = KarateTextListInUse != nullptr ? KarateTextListInUse : KarateTextTexlist();
    if (list == nullptr || frames == nullptr || frame < 0 || frame >= count) return;
    // A list without the frame's texture draws nothing rather than a blank quad.
    if (frames[frame].textureNum < 0 || uint32_t(frames[frame].textureNum) >= list->count) return;
    VxColorOverride[0] = VxColorOverride[1] = VxColorOverride[2] = VxColorOverride[3] = colour;
    const VxSprite sprite{x, y, 0.0f, scaleX, scaleY, 0, list, frames};
    vxDrawSprite2D(frame, &sprite, depth, frames[frame].attributes | extraFlags);
}

void KarateDrawSpriteCut(const VxSpriteFrame* frames, int32_t count, int32_t frame, float x, float y, float depth,
                         int32_t cut) {
    if (frames == nullptr || frame < 0 || frame >= count) return;
    const VxSpriteFrame& f = frames[frame];
    if (cut <= 0) {
        KarateDrawSprite(frames, count, frame, x, y, depth, 1.0f, 1.0f, 1.0f);
        return;
    }
    if (cut >= f.width) return;
    VxSpriteFrame part = f;
    part.width = int16_t(f.width - cut);
    part.uLeft = int16_t(f.uLeft + (f.uRight - f.uLeft) * cut / f.width);
    KarateDrawSprite(&part, 1, 0, x + float(cut), y, depth, 1.0f, 1.0f, 1.0f);
}

int32_t KarateSlideStep(float x, float rest, float span, float k, float c) {
    return int32_t((x - rest) / span * k + c);
}

// ---- Message chains ----
int32_t KarateMessageStrings(int32_t n, int8_t* out, int32_t capacity) {
    int32_t count = 0;
    int32_t e = n;
    // A chain visits every entry at most once.
    for (int32_t guard = 0; e >= 0 && e < kKarateMessageChains && guard < kKarateMessageChains; ++guard) {
        const KarateMessageChain& c = KarateMessageChains[e];
        if (c.string < 0) break;
        if (out != nullptr && count < capacity) out[count] = c.string;
        ++count;
        if (c.next == kKarateChainEnd) break;
        e = c.next == kKarateChainFollowing ? e + 1 : c.next;
    }
    return count < capacity ? count : capacity;
}

// ---- The message bar ----
KarateMessageBarWork* KarateMessageBar() {
    return KarateMain != nullptr ? KarateBarOf(KarateMain->messageBar) : nullptr;
}

Task* CreateKarateMessageBar(Task* parent) {
    KarateMainWork* m = KarateMenuFlow();
    if (parent == nullptr || m == nullptr) return nullptr;
    if (m->messageBar != nullptr) return nullptr;
    Task* task = CreateChildTask(0, KarateMessageBarExec, parent);
    if (task == nullptr) return nullptr;
    auto* bar = static_cast<KarateMessageBarWork*>(CallocTagged(1, sizeof(KarateMessageBarWork), kKarateMenuSource, 1));
    if (bar == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(bar);
    task->display3 = KarateMessageBarDisplay;
    task->destructor = KarateMessageBarDestructor;
    bar->delay = 30;
    for (int16_t& q : bar->queue) q = -1;
    bar->current = -1;
    bar->nextX = kKarateBarFirstX;
    m->messageBar = task;
    return task;
}

void KarateSetMessage(int32_t n) {
    KarateMessageBarWork* bar = KarateMessageBar();
    if (bar == nullptr) return;
    bar->queue[0] = int16_t(n);
    for (int32_t i = 1; i < kKarateMessageQueue; ++i) bar->queue[i] = -1;
    bar->current = n >= 0 ? 0 : -1;
    bar->restart = 1;
    bar->count = 1;
    bar->shownOnce = 0;
}

void KarateShowMessage(int32_t n) {
    KarateMessageBarWork* bar = KarateMessageBar();
    if (bar == nullptr) return;
    if (bar->current < 0) {
        KarateSetMessage(n);
        return;
    }
    if (bar->count < kKarateMessageQueue) bar->queue[bar->count++] = int16_t(n);
}

int32_t KarateMessageBarFinished() {
    const KarateMessageBarWork* bar = KarateMessageBar();
    return bar == nullptr || bar->shownOnce != 0 ? 1 : 0;
}

void KarateMessageBarExec(Task* task) {
    KarateMessageBarWork* bar = KarateBarOf(task);
    if (bar == nullptr || WorldFrozen()) return;
    if (KarateMenuScene() == kKarateSceneCourseConfirmed && bar->state != kKarateBarClose) bar->state = kKarateBarClose;
    switch (bar->state) {
        case kKarateBarWait:
            if (bar->delay > 0) --bar->delay;
            if (bar->delay == 0) bar->state = kKarateBarFadeIn;
            break;
        case kKarateBarFadeIn:
            bar->barAlpha = uint8_t(bar->barAlpha > 255 - 7 ? 255 : bar->barAlpha + 7);
            if (bar->barAlpha == 255) bar->state = kKarateBarIdle;
            break;
        case kKarateBarIdle:
            if (bar->current >= 0) bar->state = kKarateBarTake;
            break;
        case kKarateBarTake: {
            KarateBarFreePieces(bar);
            const int32_t n = KarateBarTake(bar);
            if (n < 0) {
                bar->current = -1;
                bar->state = kKarateBarIdle;
                break;
            }
            bar->nextX = kKarateBarFirstX;
            bar->scrollX = kKarateBarRight;
            if (!KarateBarBuild(bar, n)) break;  // tried again next frame
            bar->textAlpha = 255;
            bar->pause = 10;
            bar->state = kKarateBarScroll;
            break;
        }
        case kKarateBarScroll:
            if (bar->restart != 0) {
                bar->state = kKarateBarRestart;
                break;
            }
            if (bar->pause > 0) {
                --bar->pause;
                break;
            }
            KarateBarScroll(bar);
            if (KarateBarPieceCount(bar) == 0) bar->state = kKarateBarTake;
            break;
        case kKarateBarRestart:
            bar->scrollX -= kKarateBarScrollStep;
            bar->textAlpha = int16_t(bar->textAlpha - 20);
            if (bar->textAlpha <= 0) {
                bar->textAlpha = 0;
                bar->state = kKarateBarTake;
            }
            break;
        case kKarateBarClose:
            bar->textAlpha = int16_t(bar->textAlpha > 20 ? bar->textAlpha - 20 : 0);
            bar->barAlpha = uint8_t(bar->barAlpha > 8 ? bar->barAlpha - 8 : 0);
            if (bar->barAlpha < 8) {
                KillTaskNextStep(task);
                return;
            }
            break;
        default: break;
    }
    if (KarateMenuFlowState() >= kKarateStatePrepare && bar->state >= kKarateBarScroll) KarateMenuSetBusy();
}

void KarateMessageBarDisplay(Task* task) {
    const KarateMessageBarWork* bar = KarateBarOf(task);
    if (bar == nullptr) return;
    const float margin = KarateMenuScreenMargin();
    KarateMenuShade(-margin, 415.0f, 640.0f + margin, 447.0f, 0.1f, 0.1f, bar->barAlpha);
    if (bar->state >= kKarateBarScroll && !(bar->state == kKarateBarScroll && bar->pause > 0) && bar->textAlpha > 0) {
        const uint32_t colour = uint32_t(bar->textAlpha > 255 ? 255 : bar->textAlpha) << 24 | 0x00FFFFFFu;
        for (const KarateMessagePiece& p : bar->pieces)
            if (p.text != nullptr)
                DrawTextSurface(p.text, &colour, KarateBarPieceX(bar, p), 419.0f, p.text->scaleX, p.text->scaleY);
    }
    if (FrontEndCalls.drawButtonGuide != nullptr)
        FrontEndCalls.drawButtonGuide(0, nullptr, 1, 1, MenuBackPromptHidden == 0 ? 1 : 0);
}

void KarateMessageBarDestructor(Task* task) {
    KarateMessageBarWork* bar = KarateBarOf(task);
    if (bar != nullptr) {
        KarateBarFreePieces(bar);
        FreeTaskWorkSlot(task, &task->userWork);
    }
    if (KarateMain != nullptr && KarateMain->messageBar == task) KarateMain->messageBar = nullptr;
    AL_MessageWindowFree = 1;
}

// ---- The button menus ----
Task* CreateKarateMenu(Task* parent, int32_t kind) {
    Task* task = KarateMenuChild(parent, KarateMenuExec, nullptr);
    if (task == nullptr) return nullptr;
    task->objectWork->character = uint8_t(kind == kKarateCourseMenu ? kKarateCourseMenu : kKarateModeMenu);
    KarateMenuSetBusy();
    return task;
}

void KarateMenuExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    const int8_t scene = KarateMenuScene();
    switch (w->action) {
        case kKarateMenuBuild: {
            const bool course = w->character == kKarateCourseMenu;
            const KarateButton* rows = course ? KarateCourseMenuRows : KarateModeMenuRows;
            const int32_t count = course ? kKarateCourseButtons : kKarateModeButtons;
            for (int32_t i = 0; i < count; ++i) {
                // Without the fourth course neither it nor the back button.
                if (course && i == 3 && (KarateMenuFlowFlags() & kKarateFourthCourseOpen) == 0) break;
                const KarateButton& row = rows[i];
                CreateKarateButton(task, &row, i, -(float(row.width) + row.centreX + 100.0f));
            }
            KarateMenuCounter(w) = 2;
            w->action = kKarateMenuSettle;
            break;
        }
        case kKarateMenuSettle:
            if (KarateMenuCounter(w) > 0) --KarateMenuCounter(w);
            if (KarateMenuCounter(w) == 0 && (KarateMain == nullptr || KarateMain->busy == 0))
                w->action = kKarateMenuIdle;
            break;
        case kKarateMenuIdle:
            if (scene == kKarateScenePomuChosen) {
                KarateMenuCounter(w) = 12;
                w->action = kKarateMenuPause;
            } else if (scene == kKarateSceneBackToMode || scene == kKarateSceneCourseConfirmed) {
                w->action = kKarateMenuLeave;
            }
            break;
        case kKarateMenuPause:
            if (KarateMenuCounter(w) > 0) --KarateMenuCounter(w);
            if (KarateMenuCounter(w) == 0) w->action = kKarateMenuLeave;
            break;
        case kKarateMenuLeave:
            // The buttons see this state and leave.
            w->action = kKarateMenuEnd;
            break;
        case kKarateMenuEnd:
            if (task->child == nullptr) KillTaskNextStep(task);
            break;
        default: break;
    }
    if (w->action != kKarateMenuIdle) KarateMenuSetBusy();
}

float KarateButtonPulse(int32_t phase) { return 1.0f + 0.02f * (vxSin(phase) + 1.0f); }

Task* CreateKarateButton(Task* parent, const KarateButton* row, int32_t index, float startOffset) {
    if (row == nullptr) return nullptr;
    Task* task = KarateMenuChild(parent, KarateButtonExec, KarateButtonDisplay);
    if (task == nullptr) return nullptr;
    task->userWork = AllocUserWork();
    KarateButtonWork* b = TaskUserWorkAs<KarateButtonWork>(task);
    if (b == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    b->row = row;
    b->startOffset = startOffset;
    b->index = index;
    task->objectWork->pos.x = startOffset;
    task->objectWork->scale.x = 1.0f;
    KarateMenuCounter(task->objectWork) = uint16_t(index * 10 + 15);
    return task;
}

void KarateButtonExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    const KarateButtonWork* b = TaskUserWorkAs<KarateButtonWork>(task);
    if (w == nullptr || b == nullptr || WorldFrozen()) return;
    const ObjectWork* menu = task->parent != nullptr ? task->parent->objectWork : nullptr;
    const uint8_t menuState = menu != nullptr ? menu->action : uint8_t(kKarateMenuIdle);
    uint16_t& counter = KarateMenuCounter(w);
    switch (w->action) {
        case kKarateButtonWait:
            if (counter > 0) --counter;
            if (counter == 0) w->action = kKarateButtonIn;
            break;
        case kKarateButtonIn:
            w->pos.x += float(KarateMenuButtonStep(w->pos.x));
            if (w->pos.x >= 0.0f) {
                w->pos.x = 0.0f;
                w->action = kKarateButtonIdle;
            }
            break;
        case kKarateButtonIdle: {
            if (menuState >= kKarateMenuLeave) {
                w->scale.x = 1.0f;
                counter = uint16_t(b->index * 10 + 1);
                w->action = kKarateButtonWaitOut;
                break;
            }
            const bool lit = KarateMain != nullptr && KarateMain->cursor == uint8_t(b->row->cursorValue);
            if (lit && menuState != kKarateMenuPause) {
                w->scale.x = KarateButtonPulse(w->ang.x);
                w->ang.x += 0x600;
            } else {
                w->scale.x = 1.0f;
                if (!lit) w->ang.x = 0;
            }
            break;
        }
        case kKarateButtonWaitOut:
            if (counter > 0) --counter;
            if (counter == 0) w->action = kKarateButtonOut;
            break;
        case kKarateButtonOut:
            w->pos.x -= float(KarateMenuButtonStep(w->pos.x));
            if (w->pos.x < b->startOffset) {
                w->action = kKarateButtonGone;
                KillTaskNextStep(task);
                return;
            }
            break;
        default: break;
    }
    if (w->action != kKarateButtonIdle) KarateMenuSetBusy();
}

void KarateButtonDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    const KarateButtonWork* b = TaskUserWorkAs<KarateButtonWork>(task);
    if (w == nullptr || b == nullptr) return;
    const KarateButton& row = *b->row;
    const float s = w->scale.x;
    const bool lit = KarateMain != nullptr && KarateMain->cursor == uint8_t(row.cursorValue);
    const float x = row.centreX - float(row.width) * s / 2.0f + w->pos.x;
    const float y = row.centreY - float(row.height) * s * 0.48f;
    KarateMenuDrawButtonBody(row, x, y, s, lit ? 1.0f : 0.7f);
    const float labelX = row.labelX + w->pos.x - (row.labelFrame == 27 || row.labelFrame == 29 ? 4.0f : 0.0f);
    KarateDrawSprite(KarateSprites, kKarateMenuFrames, row.labelFrame, labelX, row.labelY, -5.0f, 1.0f, 1.0f, 1.0f);
}

// ---- The back-button panel ----
// ObjectWork: action 0 fading in, 1 shown, 2 fading out; scale.x the scale,
// scale.y the alpha, ang.x the pulse phase.
Task* CreateKarateBackPanel(Task* parent) {
    Task* task = KarateMenuChild(parent, KarateBackPanelExec, KarateBackPanelDisplay);
    if (task != nullptr) task->objectWork->scale.x = 1.0f;
    return task;
}

void KarateBackPanelExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    if (w->action < 2 && KarateMenuScene() != kKarateSceneNone) w->action = 2;
    if (w->action == 0) {
        w->scale.y += 0.05f;
        if (w->scale.y > 1.0f - 1e-4f) {
            w->scale.y = 1.0f;
            w->action = 1;
        }
        KarateMenuSetBusy();
    } else if (w->action == 2) {
        w->scale.y -= 0.05f;
        KarateMenuSetBusy();
        if (w->scale.y < 1e-4f) {
            KillTaskNextStep(task);
            return;
        }
    }
    if ((KarateMenuFlowFlags() & kKarateSelectOnButtons) != 0) {
        w->scale.x = KarateButtonPulse(w->ang.x);
        w->ang.x += 0x600;
    } else {
        w->scale.x = 1.0f;
        w->ang.x = 0;
    }
}

void KarateBackPanelDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    const KarateButton& row = KarateBackPanelRows[1];
    const float s = w->scale.x;
    const float alpha = w->scale.y < 0.0f ? 0.0f : w->scale.y;
    const bool lit = (KarateMenuFlowFlags() & kKarateSelectOnButtons) != 0;
    const float x = row.centreX - float(row.width) * s / 2.0f;
    const float y = row.centreY - float(row.height) * s * 0.48f;
    KarateMenuDrawButtonBody(row, x, y, s, alpha * (lit ? 1.0f : 0.7f));
    KarateDrawSprite(KarateSprites, kKarateMenuFrames, row.labelFrame, row.labelX, row.labelY, -5.0f, 1.0f, 1.0f, alpha,
                     kVxSpriteColorOverride);
}

// ---- The banners ----
// ObjectWork: action the banner state, pos.x the x, ang.x the picture, ang.y
// the label offset, spare a counter.
Task* CreateKarateTitleBanner(Task* parent, int32_t picture, int32_t labelOffset) {
    Task* task = KarateMenuChild(parent, KarateTitleBannerExec, KarateTitleBannerDisplay);
    if (task == nullptr) return nullptr;
    ObjectWork* w = task->objectWork;
    w->pos.x = kKarateBannerOut;
    w->ang.x = picture;
    w->ang.y = labelOffset;
    KarateMenuCounter(w) = 10;
    return task;
}

void KarateTitleBannerExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    switch (w->action) {
        case kKarateBannerWait:
            if (KarateMenuCounter(w) > 0) --KarateMenuCounter(w);
            if (KarateMenuCounter(w) == 0) w->action = kKarateBannerIn;
            KarateMenuSetBusy();
            break;
        case kKarateBannerIn:
            if (KarateMenuSlideIn(w, kKarateTitleSlide)) w->action = kKarateBannerHold;
            KarateMenuSetBusy();
            break;
        case kKarateBannerHold:
            if (KarateMenuScene() != kKarateSceneNone) w->action = kKarateBannerLeave;
            break;
        case kKarateBannerLeave:
            KarateMenuSetBusy();
            if (KarateMenuSlideOut(w, kKarateTitleSlide)) KillTaskNextStep(task);
            break;
        default: break;
    }
}

void KarateTitleBannerDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || w->action == kKarateBannerWait) return;
    const float x = w->pos.x;
    const int32_t xi = int32_t(x);
    // The band: 8-pixel tiles of frame 3 to x 853, the first cut to keep the
    // pattern fixed; its left end.
    int32_t tileX = xi;
    int32_t cut = (xi - 384) % 8;
    if (cut < 0) cut += 8;
    for (; tileX < 853; tileX += 8 - cut, cut = 0)
        KarateDrawSpriteCut(KarateSprites, kKarateMenuFrames, 3, float(tileX - cut), 76.0f, -2.02f, cut);
    KarateDrawSprite(KarateSprites, kKarateMenuFrames, 4, x - 16.0f, 60.0f, -2.02f, 1.0f, 1.0f, 1.0f);
    // The label and the picture, uncovered from their right ends.
    const int32_t labelPlace = 402 + w->ang.y;
    const int32_t picture = 6 + w->ang.x;
    auto word = [&](int32_t frame, int32_t place, float y) {
        if (frame < 0 || frame >= kKarateMenuFrames || xi > place + KarateSprites[frame].width) return false;
        const int32_t at = xi > place ? xi : place;
        KarateDrawSpriteCut(KarateSprites, kKarateMenuFrames, frame, float(place), y, -2.01f, at - place);
        return true;
    };
    if (word(5, labelPlace, 82.0f)) word(picture, 402, 81.0f);
}

Task* CreateKarateSideBanner(Task* parent) {
    Task* task = KarateMenuChild(parent, KarateSideBannerExec, KarateSideBannerDisplay);
    if (task == nullptr) return nullptr;
    task->objectWork->pos.x = kKarateBannerOut;
    task->objectWork->action = kKarateBannerIn;
    return task;
}

void KarateSideBannerExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    switch (w->action) {
        case kKarateBannerIn:
            if (KarateMenuSlideIn(w, kKarateSideSlide)) w->action = kKarateBannerHold;
            KarateMenuSetBusy();
            break;
        case kKarateBannerHold:
            if (KarateMenuScene() == kKarateSceneCourseConfirmed) {
                KarateMenuCounter(w) = 20;
                w->action = kKarateBannerDelay;
            }
            break;
        case kKarateBannerDelay:
            if (KarateMenuCounter(w) > 0) --KarateMenuCounter(w);
            if (KarateMenuCounter(w) == 0) w->action = kKarateBannerLeave;
            break;
        case kKarateBannerLeave:
            KarateMenuSetBusy();
            if (KarateMenuSlideOut(w, kKarateSideSlide)) KillTaskNextStep(task);
            break;
        default: break;
    }
}

void KarateSideBannerDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr) return;
    // Behind the creature select windows while they take input.
    const int32_t flowState = KarateMenuFlowState();
    const bool selecting = (flowState == kKarateStateSelectOne && PomuSelectState == kPomuSelectTakingInput) ||
                           (flowState == kKarateStateSelectTwo &&
                            (PomuSelectState == kPomuSelectTakingInput || PomuSelectState == kPomuSelectClosing));
    const float depth = selecting ? -34.0f : -2.0f;
    const float x = w->pos.x;
    const int32_t xi = int32_t(x);
    int32_t cut = (xi - 68) % 36;
    if (cut < 0) cut += 36;
    for (int32_t tileX = xi; tileX < 853; tileX += 36 - cut, cut = 0)
        KarateDrawSpriteCut(KarateSprites, kKarateMenuFrames, 0, float(tileX - cut), 40.0f, depth, cut);
    KarateDrawSprite(KarateSprites, kKarateMenuFrames, 1, x - 20.0f, 28.0f, depth, 1.0f, 1.0f, 1.0f);
    if (xi <= 344) {
        const int32_t at = xi > 88 ? xi : 88;
        KarateDrawSpriteCut(KarateSprites, kKarateMenuFrames, 2, 88.0f, 48.0f, depth, at - 88);
    }
}

// ---- The backdrop ----
// ObjectWork: action 0 fading in, 1 holding, 2 waiting, 4 fading out;
// character the alpha, spare a counter.
enum : uint8_t { kKarateBackdropIn = 0, kKarateBackdropHold = 1, kKarateBackdropWait = 2, kKarateBackdropOut = 4 };

Task* CreateKarateBackdrop(Task* parent) { return KarateMenuChild(parent, KarateBackdropExec, KarateBackdropDisplay); }

void KarateBackdropFadeOut(Task* backdrop) {
    if (backdrop != nullptr && backdrop->objectWork != nullptr) backdrop->objectWork->action = kKarateBackdropOut;
}

void KarateBackdropExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    switch (w->action) {
        case kKarateBackdropIn:
            w->character = uint8_t(w->character + 15 > 72 ? 72 : w->character + 15);
            if (w->character >= 72) w->action = kKarateBackdropHold;
            KarateMenuSetBusy();
            break;
        case kKarateBackdropHold:
            if (KarateMenuScene() == kKarateSceneCourseConfirmed) {
                KarateMenuCounter(w) = 60;
                w->action = kKarateBackdropWait;
            }
            break;
        case kKarateBackdropWait:
            if (KarateMenuCounter(w) > 0) --KarateMenuCounter(w);
            if (KarateMenuCounter(w) == 0) w->action = kKarateBackdropOut;
            break;
        case kKarateBackdropOut:
            KarateMenuSetBusy();
            if (w->character <= 15) {
                w->character = 0;
                if (KarateMain != nullptr && KarateMain->backdropTask == task) KarateMain->backdropTask = nullptr;
                KillTaskNextStep(task);
                return;
            }
            w->character = uint8_t(w->character - 15);
            break;
        default: break;
    }
}

void KarateBackdropDisplay(Task* task) {
    const ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || w->character == 0) return;
    const float m = KarateMenuScreenMargin();
    KarateMenuShade(-m, 0.0f, 640.0f + m, 317.0f, 0.0571f, 0.0571f, w->character);
    KarateMenuShade(-m, 317.0f, 640.0f + m, 700.0f, 0.0571f, 0.1111f, w->character);
}

// ---- The fader ----
// ObjectWork: action 0 rising, 1 holding, 2 falling; scale.x the value.
Task* CreateKarateFader(Task* parent) { return KarateMenuChild(parent, KarateFaderExec, nullptr); }

void KarateFaderExec(Task* task) {
    ObjectWork* w = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || WorldFrozen()) return;
    switch (w->action) {
        case 0:
            w->scale.x += 0.05f;
            if (w->scale.x > 1.0f - 1e-4f) {
                w->scale.x = 1.0f;
                w->action = 1;
            }
            KarateMenuSetBusy();
            break;
        case 1:
            if (KarateMenuScene() == kKarateSceneCourseConfirmed) w->action = 2;
            break;
        case 2:
            w->scale.x -= 0.05f;
            KarateMenuSetBusy();
            if (w->scale.x < 1e-4f) {
                w->scale.x = 0.0f;
                KillTaskNextStep(task);
            }
            break;
        default: break;
    }
}

float KarateFaderValue(Task* fader) {
    return fader != nullptr && fader->objectWork != nullptr ? fader->objectWork->scale.x : 0.0f;
}
