// The kart HUD "layoutExec": the story, one-player and two-player layouts
// drawn from the HUD's sprite frames on texture 18 of `texlist_course` and the
// HUD's number records, the boost windows, the time-extension banner and the
// two texture-rectangle stage hooks.
#include "src/cart/kart_hud.h"

#include <cstring>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/frontend/advertise.h"
#include "src/frontend/hud.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/save_record.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/world_freeze.h"

namespace {

constexpr VxSpriteFrame KartHudFrame(int16_t w, int16_t h, int16_t l, int16_t t, int16_t r, int16_t b) {
    return VxSpriteFrame{w, h, 0, 0, l, t, r, b, int16_t(kKartHudTexture), 0};
}

constexpr int32_t kKartHudSpriteFlags = kVxSpriteTranslucent;  // 0x20
constexpr uint32_t kKartHudWhite = 0xFFFFFFFFu;
constexpr float kKartClockScale = 0.5f;

enum : int32_t {
    kKartFrameClock = 0,
    kKartFrameBest = 1,
    kKartFrameLap = 2,
    kKartFrameLimit = 3,
    kKartFrameLimitUnit = 4,
    kKartFrameBannerFirst = 5,
    kKartFrameBannerSecond = 6,
    kKartFrameDigit0 = 7,
    kKartFrameSlash = 17,
    kKartFrameSuffix1 = 18,
    kKartFrameSuffixOther = 21,
    kKartFrameRank1 = 22,
    kKartFrameWindowPicture = 28,
    kKartFrameRankPlate = 29,
    kKartFrameBlankMark = 30,
};

// The hooks' stored rectangles: computed on the first call.
struct KartHudHookState {
    int32_t first = 1;
    HudHookPicture picture{};
};
KartHudHookState gKartHudHooks[2];

void KartHudHookFill(KartHudHookState& state, int32_t frame, HudHookPicture* out) {
    if (state.first != 0) {
        const VxSpriteFrame& f = KartHudSprites[frame];
        state.picture.left = float(f.uLeft) / 256.0f;
        state.picture.top = float(f.vTop) / 256.0f;
        state.picture.right = float(f.uRight) / 256.0f;
        state.picture.bottom = float(f.vBottom) / 256.0f;
        state.first = 0;
    }
    state.picture.texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
    state.picture.texture = kKartHudTexture;
    if (out != nullptr) *out = state.picture;
}

// The wide-screen factor c and the aspect of the window.
float KartHudWideFactor() {
    if (ScreenWidth <= 0.0f || ScreenHeight <= 0.0f) return 0.0f;
    return (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f) - 1.0f;
}
float KartHudAspect() {
    if (ScreenWidth <= 0.0f || ScreenHeight <= 0.0f) return 640.0f / 480.0f;
    return ScreenWidth / ScreenHeight;
}

bool KartHudTwoPlayers() { return KartMode.playerCount == 2; }

void KartHudSprite(int32_t x, int32_t y, int32_t frame) {
    const KartHudPos pos{x, y, 0};
    DrawKartHudSprite(&pos, frame);
}

void KartHudClock(int32_t x, int32_t y, const int8_t* clock) {
    const KartHudPos pos{x, y, 0};
    DrawKartClock(&pos, clock);
}

void KartHudRank(int32_t x, int32_t y, const KartWork* kart) {
    if (kart == nullptr) return;
    const KartHudPos pos{x, y, 0};
    DrawKartRank(&pos, kart->rank);
}

void KartHudLaps(int32_t x, int32_t y, const KartWork* kart) {
    if (kart == nullptr) return;
    KartHudPos pos{x, y, 0};
    DrawLapCounter(&pos, kart->bestLaps);
}

int32_t KartHudPulse() { return int32_t((StageFrameCounter & 0xFFu) * 0x101u); }

// The separator between two groups: two small squares, at the digits' drop.
void KartHudSeparator(float x, float y) {
    const float left = x + HudMargin + 2.0f, top = y + HudDigitOffset;
    DrawBlendedRect(left, top + 3.0f, left + 3.0f, top + 6.0f, kKartHudWhite, kKartHudWhite);
    DrawBlendedRect(left, top + 10.0f, left + 3.0f, top + 13.0f, kKartHudWhite, kKartHudWhite);
}

void KartLayoutStory() {
    const bool one = !KartHudTwoPlayers();
    KartHudSprite(16, 40, kKartFrameClock);
    KartHudClock(92, 43, KartRace.clock);
    const KartHudPos limit{16, 64, 0};
    DrawTimeLimit(&limit, (KartRace.timeLimit + 59) / 60);
    const int32_t lower = one ? 5 : 0;
    if (one) HudMargin = -HudMargin;
    KartHudSprite(460, 32 + lower, kKartFrameLap);
    KartHudClock(520, 40, KartRace.lapTimes[0][0]);
    KartHudSprite(460, 48 + lower, kKartFrameLap);
    KartHudClock(520, 56, KartRace.lapTimes[0][1]);
    DrawRingCounter(KartHudPulse(), 0, 48.0f);
    DrawLivesCounter(KartMode.courseType == 1 ? 5 : 6);
}

void KartLayoutTwoPlayers() {
    const KartWork* k0 = KartWorkOf(KartMode.karts[0]);
    const KartWork* k1 = KartWorkOf(KartMode.karts[1]);
    KartHudSprite(16, 40, kKartFrameClock);
    KartHudClock(92, 48, KartRace.clock);
    KartHudRank(16, 108, k0);
    KartHudLaps(460, 48, k0);
    KartHudSprite(16, 280, kKartFrameClock);
    KartHudClock(92, 288, KartRace.clock);
    KartHudRank(16, 352, k1);
    KartHudLaps(460, 296, k1);
    DrawRingCounter(KartHudPulse(), 0, 16.0f);
    DrawRingCounter(KartHudPulse(), 1, 262.0f);
}

void KartLayoutOnePlayer() {
    const KartWork* k0 = KartWorkOf(KartMode.karts[0]);
    constexpr int32_t lower = 7;
    KartHudSprite(16, 40 + lower, kKartFrameClock);
    KartHudClock(92, 48, KartRace.clock);
    if (!(KartMode.courseType == 5 && KartMode.variantFlag == 1)) {
        KartHudSprite(16, 56 + lower, kKartFrameBest);
        KartHudClock(92, 64, KartHudBestTime);
    }
    KartHudRank(0, 116, k0);
    HudMargin = -HudMargin;
    for (int32_t lap = 0; lap < 3; ++lap) {
        KartHudSprite(460, 32 + 16 * lap + lower, kKartFrameLap);
        KartHudClock(520, 40 + 16 * lap, KartRace.lapTimes[0][lap]);
    }
    KartHudLaps(460, 96, k0);
    DrawRingCounter(KartHudPulse(), 0, 32.0f);
}

}  // namespace

const VxSpriteFrame KartHudSprites[kKartHudFrames] = {
    KartHudFrame(61, 14, 2, 2, 63, 16),       KartHudFrame(63, 14, 130, 2, 193, 16),
    KartHudFrame(43, 14, 195, 2, 238, 16),    KartHudFrame(61, 14, 66, 2, 127, 16),
    KartHudFrame(51, 11, 2, 25, 53, 36),      KartHudFrame(253, 19, 1, 38, 254, 57),
    KartHudFrame(253, 19, 1, 161, 254, 180),  KartHudFrame(33, 29, 3, 95, 36, 124),
    KartHudFrame(17, 29, 83, 183, 100, 212),  KartHudFrame(34, 29, 57, 95, 91, 124),
    KartHudFrame(33, 29, 93, 95, 126, 124),   KartHudFrame(30, 29, 128, 95, 158, 124),
    KartHudFrame(34, 29, 163, 95, 197, 124),  KartHudFrame(32, 29, 2, 127, 34, 156),
    KartHudFrame(32, 29, 36, 127, 68, 156),   KartHudFrame(33, 29, 69, 127, 102, 156),
    KartHudFrame(33, 29, 103, 127, 136, 156), KartHudFrame(29, 29, 138, 127, 167, 156),
    KartHudFrame(33, 18, 58, 18, 91, 36),     KartHudFrame(41, 18, 99, 18, 140, 36),
    KartHudFrame(35, 18, 147, 18, 182, 36),   KartHudFrame(34, 18, 190, 18, 224, 36),
    KartHudFrame(40, 34, 31, 180, 71, 214),   KartHudFrame(46, 35, 23, 59, 69, 94),
    KartHudFrame(45, 35, 71, 59, 116, 94),    KartHudFrame(40, 35, 116, 59, 156, 94),
    KartHudFrame(45, 35, 159, 59, 204, 94),   KartHudFrame(44, 35, 205, 59, 249, 94),
    KartHudFrame(55, 36, 0, 219, 55, 255),    KartHudFrame(88, 10, 168, 145, 256, 155),
    KartHudFrame(25, 9, 3, 190, 28, 199),     KartHudFrame(55, 15, 125, 181, 180, 196),
    KartHudFrame(60, 15, 125, 212, 185, 227), KartHudFrame(59, 14, 196, 182, 255, 196),
};

int8_t KartHudBestTime[3] = {-1, 0, 0};

Task* CreateKartLayout() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, layoutExec, "layoutExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    KartRace.hudOff = 0;
    KartHudBestTime[0] = -1;
    KartHudBestTime[1] = KartHudBestTime[2] = 0;
    if (KartMode.courseType == 5) {
        if (KartMemoryBestTime != nullptr) std::memcpy(KartHudBestTime, KartMemoryBestTime, 3);
    } else if (KartRaceMenuSelection <= 2) {
        const size_t at = save_offset::kKartRecords + size_t(KartRaceMenuSelection) * 13;
        std::memcpy(KartHudBestTime, SaveGameData + at, 3);
    }
    return task;
}

void layoutExec(Task* task) {
    if (task != nullptr) task->display4 = DrawKartLayout;
}

void DrawKartHudSprite(const KartHudPos* pos, int32_t frame) {
    if (pos == nullptr || frame < 0 || frame >= kKartHudFrames) return;
    auto* texlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
    if (texlist == nullptr) return;
    const float depth = float(pos->depth);
    const VxSprite sprite{float(pos->x) + HudMargin, float(pos->y), depth, 1.0f, 1.0f, 0, texlist, KartHudSprites};
    vxDrawSprite2D(frame, &sprite, depth, kKartHudSpriteFlags);
}

void DrawKartClock(const KartHudPos* pos, const int8_t* clock) {
    if (pos == nullptr || clock == nullptr) return;
    const float savedOffset = HudDigitOffset;
    HudDigitOffset = KartHudTwoPlayers() ? 0.0f : 5.0f;
    const float x = float(pos->x), y = float(pos->y);
    const int32_t limits[3] = {99, 59, 99};
    const uint32_t flags =
        clock[0] >= 0 ? (kHudNumberClamp | kHudNumberScale | kHudNumberPad) : (kHudNumberMark | kHudNumberScale);
    for (int32_t g = 0; g < 3; ++g) {
        const HudNumber n{flags,
                          2,
                          limits[g],
                          clock[0] >= 0 ? int32_t(clock[g]) : 0,
                          x + 37.0f * float(g),
                          y,
                          float(pos->depth),
                          kKartClockScale,
                          kKartHudWhite};
        DrawHudNumber(&n);
    }
    KartHudSeparator(x + 16.0f, y);
    KartHudSeparator(x + 53.0f, y);
    HudDigitOffset = savedOffset;
}

void DrawTimeLimit(const KartHudPos* pos, int32_t seconds) {
    if (pos == nullptr) return;
    const int32_t s = seconds < 0 ? 0 : (seconds > 99 ? 99 : seconds);
    KartHudSprite(pos->x, pos->y, kKartFrameLimit);
    if (s / 10 != 0) KartHudSprite(pos->x + 60, pos->y, kKartFrameDigit0 + s / 10);
    KartHudSprite(pos->x + 100, pos->y, kKartFrameDigit0 + s % 10);
    KartHudSprite(pos->x + 140, pos->y + 16, kKartFrameLimitUnit);
}

void DrawKartRank(const KartHudPos* pos, int32_t rank) {
    if (pos == nullptr) return;
    const int32_t r = rank < 1 ? 1 : (rank > kKartSlots ? kKartSlots : rank);
    KartHudSprite(pos->x + 26, pos->y + 20, kKartFrameRankPlate);
    KartHudSprite(pos->x + 26, pos->y - 6, kKartFrameRank1 - 1 + r);
    KartHudSprite(pos->x + 76, pos->y + 10, r <= 3 ? kKartFrameSuffix1 - 1 + r : kKartFrameSuffixOther);
}

void DrawLapCounter(KartHudPos* pos, int32_t laps) {
    if (pos == nullptr) return;
    const int32_t savedX = pos->x;
    const float c = KartHudWideFactor();
    const float wide = float(crt::FloatToInt(float(pos->x) + c * float(pos->x - 320)));
    int32_t x = crt::FloatToInt(wide - HudMargin);
    const int32_t shift = crt::FloatToInt(5.0f * float(x) / 100.0f);
    x = KartHudAspect() > 1.6f ? x + shift : x - shift;
    pos->x = x;
    const int32_t a = laps < 0 ? 0 : (laps > 2 ? 2 : laps);
    KartHudSprite(x, pos->y, kKartFrameLap);
    KartHudSprite(x + 60, pos->y - 8, kKartFrameDigit0 + a + 1);
    KartHudSprite(x + 90, pos->y - 8, kKartFrameSlash);
    KartHudSprite(x + 120, pos->y - 8, kKartFrameDigit0 + 3);
    pos->x = savedX;
}

void DrawKartLayout(Task*) {
    if (KartRace.hudOff != 0) return;
    const bool two = KartHudTwoPlayers();
    if (two) {
        SaveScreenViewport();
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
    }
    if (KartMode.story != 0) KartLayoutStory();
    else if (two) KartLayoutTwoPlayers();
    else KartLayoutOnePlayer();
    for (int32_t p = 0; p < kKartPlayers; ++p)
        KartBoostWindows[p].shown = uint8_t(KartRace.finished == 0 && KartBoostReady[p] != 0 ? 1 : 0);
    if (two) RestoreScreenViewport();
}

void DrawTimeExtensionAt(float x, float y) {
    const float c = KartHudWideFactor();
    float x6, x5;
    if (KartHudAspect() > 1.6f) {
        x6 = 281.0f - x + c * (x + 320.0f);
        x5 = x - 120.0f + c * (x + 320.0f);
    } else {
        x6 = 351.0f - x - c * (x + 320.0f);
        x5 = x - 50.0f - c * (x + 320.0f);
    }
    const int32_t iy = crt::FloatToInt(y);
    const KartHudPos second{crt::FloatToInt(x6), iy + 1, -1};
    const KartHudPos first{crt::FloatToInt(x5), iy, 0};
    const bool two = KartHudTwoPlayers();
    if (two) {
        SaveScreenViewport();
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
    }
    DrawKartHudSprite(&second, kKartFrameBannerSecond);
    DrawKartHudSprite(&first, kKartFrameBannerFirst);
    if (two) RestoreScreenViewport();
}

void DrawTimeExtension(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    DrawTimeExtensionAt(task->objectWork->pos.x, task->objectWork->pos.y);
}

void GetKartWindowPicture(HudHookPicture* picture) {
    KartHudHookFill(gKartHudHooks[0], kKartFrameWindowPicture, picture);
}

void GetKartNumberMark(HudHookPicture* picture) { KartHudHookFill(gKartHudHooks[1], kKartFrameBlankMark, picture); }

void ResetKartHudHooks() {
    for (KartHudHookState& s : gKartHudHooks) s = KartHudHookState{};
}
