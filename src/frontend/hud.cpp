#include "src/frontend/hud.h"

#include <algorithm>
#include <cstdio>

#include "port/qtx_log.h"
#include "port/qtx_resource.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_hooks.h"
#include "src/player/score.h"
#include "src/kernel/text_surface.h"
#include "src/kernel/texture.h"

float HudMargin = 40.0f;
float HudDigitOffset = kHudDigitOffset;

namespace {

// The font's digits: one surface of "0123456789" and each digit's left edge.
struct FontDigits {
    TextSurface* surface = nullptr;
    float left[11] = {};
};
FontDigits g_digits;
TextSurface* g_labels[3] = {};
// The digit list this module loaded (a list set from outside is not freed here).
VxTexlist* g_loadedDigits = nullptr;
bool g_noDigitsSaid = false;
bool g_noIconSaid = false;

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

// Digit n is texture n of the list, the whole texture on a digit-sized frame,
// its texels tinted by the number's colour.
void DrawListDigit(int digit, float x, float y, float scale, uint32_t color) {
    static VxSpriteFrame frames[10];
    VxSpriteFrame& f = frames[digit];
    f = VxSpriteFrame{kHudLayout.digitWidth, kHudLayout.digitHeight, 0, 0, 0, 0, 256, 256, int16_t(digit), 0};
    VxSprite sprite{x, y, 0.0f, scale, scale, 0, HudDigitTexlist, frames};
    // The override colour is shared with the model drawing: put back after use.
    float saved[4];
    const int shifts[4] = {24, 16, 8, 0};  // alpha, red, green, blue
    for (int i = 0; i < 4; ++i) {
        saved[i] = VxColorOverride[i];
        VxColorOverride[i] = float((color >> shifts[i]) & 0xFFu) / 255.0f;
    }
    vxDrawSprite2D(digit, &sprite, HudDepth, kVxSpriteColorOverride | kVxSpriteTranslucent2D);
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
}

TextSurface* Label(int i) {
    if (g_labels[i] == nullptr) {
        g_labels[i] = CreateTextSurface(FrontEndTexts().hudLabels[i], 1, -1, -1);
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
    return HudNumber{flags | kHudNumberClamp | kHudNumberScale,
                     layout,
                     limit,
                     value,
                     x,
                     y,
                     HudDepth,
                     kHudLayout.digitScale,
                     kHudLayout.digitColor};
}

// The window's width over that of a 4:3 window of its height.
float ScreenAspect() {
    if (ScreenWidth <= 0.0f || ScreenHeight <= 0.0f) return 1.0f;
    return (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
}

// How far right of the window's HUD the rows being drawn are: 0, or half the
// window's width for the right half of a split screen.
float g_viewShift = 0.0f;

// 40 on a 4:3 screen, pulled towards the edge on wider ones; plus the view's shift.
float ScreenMargin() { return 40.0f - 276.0f * (ScreenAspect() - 1.0f) + g_viewShift; }

// m'ss"ff: minutes, seconds and hundredths-like frames, each two digits;
// mission 3 shows the time left of its countdown.
void DrawTimeRow() {
    DrawLabel(1, kHudLayout.timeY);
    const bool countdown = MissionCountdownActive != 0;
    const int32_t minutes = countdown ? MissionCountdown[0] : HudCounters.minutes;
    const int32_t seconds = countdown ? MissionCountdown[1] : HudCounters.seconds;
    const int32_t frames = countdown ? MissionCountdown[2] : HudCounters.frames;
    const float step = HudDigitWidth() * kHudLayout.digitScale;
    const float ty = kHudLayout.timeY - kHudDigitOffset;
    HudNumber m = Number(minutes, 2, 99, kHudLayout.numberX, ty, kHudNumberPad);
    HudNumber s = Number(seconds, 2, 59, kHudLayout.numberX + step * 2.5f, ty, kHudNumberPad);
    HudNumber f = Number(frames * 100 / 60, 2, 99, kHudLayout.numberX + step * 5.0f, ty, kHudNumberPad);
    DrawHudNumber(&m);
    DrawHudNumber(&s);
    DrawHudNumber(&f);
}

}  // namespace

bool LoadHudDigits() {
    if (HudDigitTexlist != nullptr) return true;
    VxTexlist* list = CreateTexlistFromFile(kHudLayout.digitTexlist);
    if (list != nullptr && list->count < 10) {
        vxReleaseTexlist(list);
        FreeTexlistBlock(list);
        list = nullptr;
    }
    if (list == nullptr) {
        if (!g_noDigitsSaid)
            QTX_DebugPrint("HUD: no digit texture list \"%s\" of ten textures; the font's digits are drawn\n",
                           kHudLayout.digitTexlist);
        g_noDigitsSaid = true;
        return false;
    }
    HudDigitTexlist = g_loadedDigits = list;
    return true;
}

void ReleaseHudDigits() {
    if (g_loadedDigits != nullptr) {
        vxReleaseTexlist(g_loadedDigits);
        FreeTexlistBlock(g_loadedDigits);
        if (HudDigitTexlist == g_loadedDigits) HudDigitTexlist = nullptr;
        g_loadedDigits = nullptr;
    }
}

bool LoadLivesIcon(int32_t kind) {
    if (kind < 0 || kind >= kLivesIconKinds) return false;
    if (LivesIconTexlists[kind] != nullptr) return true;
    char name[32];
    std::snprintf(name, sizeof name, kHudLayout.livesIconTexlist, int(kind));
    VxTexlist* list = CreateTexlistFromFile(name);
    if (list != nullptr && list->count == 0) {
        FreeTexlistBlock(list);
        list = nullptr;
    }
    if (list == nullptr) {
        if (!g_noIconSaid) QTX_DebugPrint("HUD: no lives icon list \"%s\"; a square is drawn\n", name);
        g_noIconSaid = true;
        return false;
    }
    LivesIconTexlists[kind] = list;
    return true;
}

void ReleaseLivesIcons() {
    for (VxTexlist*& list : LivesIconTexlists) {
        if (list == nullptr) continue;
        vxReleaseTexlist(list);
        FreeTexlistBlock(list);
        list = nullptr;
    }
}

float HudDigitWidth() {
    if (HudDigitTexlist != nullptr) return float(kHudLayout.digitWidth);
    const FontDigits* d = Digits();
    return d != nullptr ? d->left[1] - d->left[0] : 0.0f;
}

// A kHudNumberMark record: two digit positions, each showing the picture of
// stage hook 5 at its texel size times the record's scale.
static void DrawHudMarks(const HudNumber* n) {
    if (StageHooks[5] == nullptr) return;
    HudHookPicture picture{};
    reinterpret_cast<HudPictureHook>(StageHooks[5])(&picture);
    if (picture.texlist == nullptr) return;
    const float scale = (n->flags & kHudNumberScale) != 0 ? n->scale : 1.0f;
    const auto texel = [](float f) { return int16_t(std::clamp(f * 256.0f + 0.5f, 0.0f, 256.0f)); };
    const VxSpriteFrame frame{int16_t(texel(picture.right) - texel(picture.left)),
                              int16_t(texel(picture.bottom) - texel(picture.top)),
                              0,
                              0,
                              texel(picture.left),
                              texel(picture.top),
                              texel(picture.right),
                              texel(picture.bottom),
                              int16_t(picture.texture),
                              0};
    const float step = HudDigitWidth() * scale;
    vxBegin2D();
    for (int i = 0; i < 2; ++i) {
        const VxSprite sprite{
            n->x + HudMargin + step * float(i), n->y + HudDigitOffset, 0.0f, scale, scale, 0, picture.texlist, &frame};
        vxDrawSprite2D(0, &sprite, HudDepth, kVxSpriteTranslucent);
    }
}

void DrawHudNumber(const HudNumber* n) {
    if (n == nullptr) return;
    if ((n->flags & kHudNumberMark) != 0) {
        DrawHudMarks(n);
        return;
    }
    int32_t value = std::max(n->value, 0);
    if ((n->flags & kHudNumberClamp) != 0) value = std::min(value, std::max(n->limit, 0));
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
    const float x = kHudLayout.labelX + HudMargin, y = kHudLayout.livesY;
    VxTexlist* icon = character >= 0 && character < kLivesIconKinds ? LivesIconTexlists[character] : nullptr;
    if (icon != nullptr) {
        // Texture 0 of the character's list over the 24 x 24 icon square.
        const VxSpriteFrame frame{24, 24, 0, 0, 0, 0, 256, 256, 0, 0};
        const VxSprite sprite{x, y, 0.0f, 1.0f, 1.0f, 0, icon, &frame};
        vxBegin2D();
        vxDrawSprite2D(0, &sprite, HudDepth, kVxSpriteTranslucent2D);
    } else {
        // No list: a square in the character's colour.
        const uint32_t tint = kHudLayout.livesIconColor ^ (uint32_t(character & 7) * 0x00203000u);
        DrawBlendedRect(x, y, x + 24.0f, y + 24.0f, 0xFF000000u, 0xFF000000u);
        DrawBlendedRect(x + 2.0f, y + 2.0f, x + 22.0f, y + 22.0f, tint, tint);
    }
    HudNumber n = Number(HudCounters.lives[0], 2, 99, kHudLayout.labelX + 32.0f, y - kHudDigitOffset + 2.0f, 0);
    DrawHudNumber(&n);
}

void ReleaseHudTexts() {
    FreeTextSurface(g_digits.surface);
    g_digits = FontDigits{};
    for (TextSurface*& s : g_labels) {
        FreeTextSurface(s);
        s = nullptr;
    }
}

// ---- Captions

VxTexlist* PressStartTexlist = nullptr;
VxTexlist* TwoPlayerTexlist = nullptr;

namespace {

TextSurface* g_captionTexts[2] = {};  // press start, two players
bool g_noCaptionSaid[2] = {};

VxTexlist* LoadCaptionList(const CaptionLayout& caption, int which) {
    VxTexlist* list = CreateTexlistFromFile(caption.texlist);
    if (list != nullptr && list->count == 0) {
        FreeTexlistBlock(list);
        list = nullptr;
    }
    if (list == nullptr && !g_noCaptionSaid[which]) {
        QTX_DebugPrint("captions: no texture list \"%s\"; a band and its text are drawn\n", caption.texlist);
        g_noCaptionSaid[which] = true;
    }
    return list;
}

void FreeCaptionList(VxTexlist*& list) {
    if (list == nullptr) return;
    vxReleaseTexlist(list);
    FreeTexlistBlock(list);
    list = nullptr;
}

// Texture 0 of the list over the caption's rectangle; without a list the band
// and the label centred in it.
void DrawCaption(const CaptionLayout& caption, VxTexlist* list, TextSurface*& text) {
    vxBegin2D();
    if (list != nullptr) {
        const VxSpriteFrame frame{int16_t(caption.width), int16_t(caption.height), 0, 0, 0, 0, 256, 256, 0, 0};
        const VxSprite sprite{caption.x, caption.y, 0.0f, 1.0f, 1.0f, 0, list, &frame};
        vxDrawSprite2D(0, &sprite, HudDepth, kVxSpriteTranslucent2D);
        return;
    }
    DrawBlendedRect(caption.x, caption.y, caption.x + caption.width, caption.y + caption.height, caption.bandColor,
                    caption.bandColor);
    if (text == nullptr) text = CreateTextSurface(FrontEndTexts().*caption.label, 1, -1, -1);
    if (text == nullptr) return;
    const float w = float(text->textWidth), h = float(text->textHeight);
    DrawTextSurface(text, nullptr, caption.x + (caption.width - w) * 0.5f, caption.y + (caption.height - h) * 0.5f,
                    1.0f, 1.0f);
}

}  // namespace

void LoadPressStartCaption() {
    if (TextLanguage == 0 || TextLanguage == 1) {
        if (PressStartTexlist == nullptr) PressStartTexlist = LoadCaptionList(kPressStartCaption, 0);
    } else {
        BuildPressStartCaption();
    }
}

void BuildPressStartCaption() {
    if (g_captionTexts[0] == nullptr)
        g_captionTexts[0] = CreateTextSurface(FrontEndTexts().*kPressStartCaption.label, 1, -1, -1);
}

void DrawPressStartCaption(int32_t flag) {
    if (flag != 1) return;
    VxTexlist* list = (TextLanguage == 0 || TextLanguage == 1) ? PressStartTexlist : nullptr;
    DrawCaption(kPressStartCaption, list, g_captionTexts[0]);
}

void LoadTwoPlayerCaption() {
    FreeCaptionList(TwoPlayerTexlist);
    TwoPlayerTexlist = LoadCaptionList(kTwoPlayerCaption, 1);
}

void ReleaseTwoPlayerCaption() { FreeCaptionList(TwoPlayerTexlist); }

void DrawTwoPlayerCaption() { DrawCaption(kTwoPlayerCaption, TwoPlayerTexlist, g_captionTexts[1]); }

void ReleaseCaptions() {
    FreeCaptionList(PressStartTexlist);
    FreeCaptionList(TwoPlayerTexlist);
    for (TextSurface*& text : g_captionTexts) {
        FreeTextSurface(text);
        text = nullptr;
    }
}

void DisplayScoreHud() {
    if (DisplaySwitches[1] == 0 || HudVisible == 0) return;
    vxBegin2D();
    // Two players on a split screen: each half shows its own player's rows (the
    // stage clock and the player's rings) where one player's rows stand in the
    // whole window. The score and the lives belong to the one-player game.
    const bool split = SplitScreen != 0 && TwoPlayerMode != 0;
    const int32_t views = split ? 2 : 1;
    for (int32_t view = 0; view < views; ++view) {
        g_viewShift = view == 1 ? 320.0f * ScreenAspect() : 0.0f;
        HudMargin = ScreenMargin();
        if (!split && HudPartFlags[0] != 0) {
            DrawLabel(0, kHudLayout.scoreY);
            HudNumber score = Number(HudCounters.score, 8, 99999999, kHudLayout.numberX,
                                     kHudLayout.scoreY - kHudDigitOffset, kHudNumberPad);
            DrawHudNumber(&score);
        }
        if (HudPartFlags[1] != 0) DrawTimeRow();
        if (HudPartFlags[2] != 0)
            DrawRingCounter(int32_t(StageLogicFrames), split ? view : (HudRingPlayer & 1), kHudLayout.ringsY);
        if (!split && HudPartFlags[3] != 0) DrawLivesCounter(HudLivesCharacter);
    }
    g_viewShift = 0.0f;
    HudMargin = ScreenMargin();
}
