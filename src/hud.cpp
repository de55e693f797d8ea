#include "src/hud.h"

#include <algorithm>
#include <cstdio>

#include "port/qtx_resource.h"
#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/front_end_table.h"
#include "src/score.h"
#include "src/text_surface.h"

uint8_t DisplaySwitches[2] = {1, 0};
uint8_t HudVisible = 1;
uint8_t HudFlags = 0;
uint8_t HudClockFlag = 0;
uint8_t StageClockStopped = 0;
float HudMargin = 40.0f;
float HudDigitOffset = kHudDigitOffset;
float HudDepth = 0.0f;
VxTexlist* HudDigitTexlist = nullptr;

namespace {

// The font's digits: one surface of "0123456789" and each digit's left edge.
struct FontDigits {
    TextSurface* surface = nullptr;
    float left[11] = {};
};
FontDigits g_digits;
TextSurface* g_labels[3] = {};

const FontDigits* Digits() {
    if (g_digits.surface == nullptr) {
        g_digits.surface = CreateTextSurface("0123456789", 1, -1, -1);
        if (g_digits.surface == nullptr) return nullptr;
        char prefix[11] = {};
        for (int i = 0; i <= 10; ++i) {
            uint16_t w = 0, h = 0;
            for (int k = 0; k < i; ++k) prefix[k] = char('0' + k);
            prefix[i] = '\0';
            MeasureText(prefix, g_digits.surface, 1, &w, &h);
            g_digits.left[i] = float(w);
        }
    }
    return &g_digits;
}

uint32_t ArgbToRgba(uint32_t argb) { return (argb << 8) | (argb >> 24); }

void DrawFontDigit(const FontDigits& d, int digit, float x, float y, float scale, uint32_t color) {
    const TextSurface* s = d.surface;
    if (s->texture == nullptr || s->textureWidth == 0) return;
    const float u0 = d.left[digit], u1 = d.left[digit + 1];
    QTXTexture record{};
    record.texture = s->texture;
    QTX_DrawTexture2D(&record, x, y, (u1 - u0) * scale, float(s->textHeight) * scale, HudDepth,
                      u0 / float(s->textureWidth), 0.0f, u1 / float(s->textureWidth),
                      float(s->textHeight) / float(s->textureHeight), ArgbToRgba(color));
}

void DrawListDigit(int digit, float x, float y, float scale, uint32_t color) {
    static VxSpriteFrame frames[10];
    VxSpriteFrame& f = frames[digit];
    f = VxSpriteFrame{16, 24, 0, 0, 0, 0, 255, 255, int16_t(digit), 0};
    VxSprite sprite{x, y, 0.0f, scale, scale, 0, HudDigitTexlist, frames};
    (void)color;
    vxDrawSprite2D(digit, &sprite, 1.0f, kVxSpriteTranslucent2D);
}

TextSurface* Label(int i) {
    if (g_labels[i] == nullptr) {
        g_labels[i] = CreateTextSurface(kHudLayout.labels[i], 1, -1, -1);
        if (g_labels[i] != nullptr) g_labels[i]->textColor = kHudLayout.labelColor;
    }
    return g_labels[i];
}

void DrawLabel(int i, float y) {
    const TextSurface* s = Label(i);
    if (s == nullptr) return;
    const uint32_t backing = 0xFF000000u;
    DrawTextSurface(s, &backing, kHudLayout.labelX + HudMargin + 2.0f, y + 2.0f, s->scaleX, s->scaleY);
    DrawTextSurface(s, nullptr, kHudLayout.labelX + HudMargin, y, s->scaleX, s->scaleY);
}

HudNumber Number(int32_t value, int32_t layout, int32_t limit, float x, float y, uint32_t flags) {
    return HudNumber{flags | kHudNumberClamp | kHudNumberScale, layout, limit, value, x, y, HudDepth,
                     kHudLayout.digitScale, kHudLayout.digitColor};
}

// 40 on a 4:3 screen, pulled towards the edge on wider ones.
float ScreenMargin() {
    if (ScreenWidth <= 0.0f || ScreenHeight <= 0.0f) return 40.0f;
    const float aspect = (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
    return 40.0f - 276.0f * (aspect - 1.0f);
}

}  // namespace

float HudDigitWidth() {
    if (HudDigitTexlist != nullptr) return 16.0f;
    const FontDigits* d = Digits();
    return d != nullptr ? d->left[1] - d->left[0] : 0.0f;
}

void DrawHudNumber(const HudNumber* n) {
    if (n == nullptr) return;
    int32_t value = std::max(n->value, 0);
    if (n->limit > 0) value = std::min(value, n->limit);
    char text[16];
    std::snprintf(text, sizeof text, (n->flags & kHudNumberPad) != 0 ? "%0*d" : "%*d", std::clamp(n->layout, 1, 10),
                  int(value));
    const float scale = (n->flags & kHudNumberScale) != 0 ? n->scale : 1.0f;
    const FontDigits* d = HudDigitTexlist == nullptr ? Digits() : nullptr;
    if (HudDigitTexlist == nullptr && d == nullptr) return;
    vxBegin2D();
    const float step = HudDigitWidth() * scale;
    float x = n->x + HudMargin;
    const float y = n->y + HudDigitOffset;
    for (const char* p = text; *p != '\0'; ++p, x += step) {
        if (*p < '0' || *p > '9') continue;  // a blank of the layout
        if (d != nullptr) DrawFontDigit(*d, *p - '0', x, y, scale, n->color);
        else DrawListDigit(*p - '0', x, y, scale, n->color);
    }
}

void DrawRingCounter(int32_t pulse, int32_t player, float y) {
    HudMargin = ScreenMargin();
    if (player < 0 || player > 1) return;
    DrawLabel(2, y);
    const int32_t rings = HudCounters.rings[player];
    uint32_t color = kHudLayout.digitColor;
    // No rings: the count flashes red with the pulse.
    if (rings == 0 && (pulse & 16) != 0) color = 0xFFFF3020u;
    HudNumber n = Number(rings, 3, 999, kHudLayout.numberX, y - kHudDigitOffset, 0);
    n.color = color;
    DrawHudNumber(&n);
}

void DrawLivesCounter(int32_t character) {
    // The lives icon: a disc-like square in the character's colour.
    const float x = kHudLayout.labelX + HudMargin, y = kHudLayout.livesY;
    const uint32_t tint = kHudLayout.livesIconColor ^ (uint32_t(character & 7) * 0x00203000u);
    DrawBlendedRect(x, y, x + 24.0f, y + 24.0f, 0xFF000000u, 0xFF000000u);
    DrawBlendedRect(x + 2.0f, y + 2.0f, x + 22.0f, y + 22.0f, tint, tint);
    HudNumber n = Number(HudCounters.lives[0], 2, 99, kHudLayout.labelX + 32.0f, y - kHudDigitOffset + 2.0f, 0);
    DrawHudNumber(&n);
}

void StepStageClock() {
    if (HudClockFlag != 1 || StageClockStopped != 0) return;
    StageCounters& c = LiveCounters;
    if (c.minutes >= 99 && c.seconds >= 59 && c.frames >= 59) return;
    if (++c.frames >= 60) {
        c.frames = 0;
        if (++c.seconds >= 60) {
            c.seconds = 0;
            ++c.minutes;
        }
    }
    HudCounters.minutes = c.minutes;
    HudCounters.seconds = c.seconds;
    HudCounters.frames = c.frames;
}

void ReleaseHudTexts() {
    FreeTextSurface(g_digits.surface);
    g_digits = FontDigits{};
    for (TextSurface*& s : g_labels) {
        FreeTextSurface(s);
        s = nullptr;
    }
}

void DisplayScoreHud() {
    if (DisplaySwitches[1] == 0 || HudVisible == 0) return;
    vxBegin2D();
    HudMargin = ScreenMargin();
    DrawLabel(0, kHudLayout.scoreY);
    HudNumber score = Number(HudCounters.score, 8, 99999999, kHudLayout.numberX, kHudLayout.scoreY - kHudDigitOffset,
                             kHudNumberPad);
    DrawHudNumber(&score);
    DrawLabel(1, kHudLayout.timeY);
    // m'ss"ff: minutes, seconds and hundredths-like frames, each two digits.
    const float step = HudDigitWidth() * kHudLayout.digitScale;
    const float ty = kHudLayout.timeY - kHudDigitOffset;
    HudNumber m = Number(HudCounters.minutes, 2, 99, kHudLayout.numberX, ty, kHudNumberPad);
    HudNumber s = Number(HudCounters.seconds, 2, 59, kHudLayout.numberX + step * 2.5f, ty, kHudNumberPad);
    HudNumber f = Number(HudCounters.frames * 100 / 60, 2, 99, kHudLayout.numberX + step * 5.0f, ty, kHudNumberPad);
    DrawHudNumber(&m);
    DrawHudNumber(&s);
    DrawHudNumber(&f);
    DrawRingCounter(int32_t(StageLogicFrames), 0, kHudLayout.ringsY);
    DrawLivesCounter(0);
}
