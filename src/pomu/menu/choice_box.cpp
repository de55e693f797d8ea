#include "src/pomu/menu/choice_box.h"

#include "port/shell_state.h"
#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/render/render_types.h"
#include "port/vx_misc2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_warn.h"
#include "src/sound/sound.h"
#include "src/pomu/garden_input.h"

ChoiceBox ChoiceBoxes[kChoiceBoxCount] = {};
int32_t ChoiceBoxUsers = 0;
Task* ChoiceBoxTask = nullptr;

namespace {

void ChoiceBoxDefaultEffect(int32_t effect) { PlaySoundEffect(effect, 0, 1, 0); }

// The task may be freed by others (an area that frees its tasks): it is
// forgotten, so that the next use makes a new one.
void ChoiceBoxTaskGone(Task* task) {
    if (ChoiceBoxTask == task) ChoiceBoxTask = nullptr;
}

}  // namespace

void (*ChoiceBoxEffectPlayer)(int32_t effect) = ChoiceBoxDefaultEffect;

void AL_OpenChoiceBox(float x, float y, float width) {
    ChoiceBox& box = ChoiceBoxes[0];
    box.x = x;
    box.y = y;
    box.width = width;
    box.open = box.shown = box.input = 1;
    box.answer = 0;
}

bool AL_ChoiceBoxAcquire() {
    if (ChoiceBoxUsers <= 0 || ChoiceBoxTask == nullptr) {
        Task* task = CreateTask(2, FExec, "FExec");
        if (task == nullptr) return false;
        task->destructor = ChoiceBoxTaskGone;
        ChoiceBoxTask = task;
        if (ChoiceBoxUsers < 0) ChoiceBoxUsers = 0;
    }
    ++ChoiceBoxUsers;
    return true;
}

void AL_ChoiceBoxRelease() {
    if (ChoiceBoxUsers <= 0) return;
    if (--ChoiceBoxUsers > 0) return;
    if (ChoiceBoxTask != nullptr) ChoiceBoxTask->exec = FreeTask;
    ChoiceBoxTask = nullptr;
}

void FExec(Task* task) {
    if (task == nullptr) return;
    if (task->display3 == nullptr) task->display3 = FExecDisplay;
    // A demo being played stands for the pads: pad 0's presses are its frame of player 0.
    const uint32_t pressed = AL_MenuPresses0();
    for (ChoiceBox& box : ChoiceBoxes) {
        if (box.open == 0 || box.input == 0) continue;
        if ((pressed & kChoiceBoxUp) != 0 && box.answer > 0) {
            --box.answer;
            ChoiceBoxEffectPlayer(kChoiceBoxMoveEffect);
        }
        if ((pressed & kChoiceBoxDown) != 0 && box.answer < 1) {
            ++box.answer;
            ChoiceBoxEffectPlayer(kChoiceBoxMoveEffect);
        }
        if ((pressed & kChoiceBoxConfirm) != 0) {
            box.open = 0;
            ChoiceBoxEffectPlayer(kChoiceBoxConfirmEffect);
        }
    }
}

void DrawScreenRectFlipped(const VxScreenRect* rect, float depth) {
    if (rect == nullptr) return;
    VxScreenRect flipped = *rect;
    flipped.top = 480.0f - rect->bottom;
    flipped.bottom = 480.0f - rect->top;
    // Screen rectangles stretch their 640 units over the window's width; the
    // menus' pieces stand in the 640 x 480 middle of a wider window, where
    // their texts and sprites are drawn.
    const float c = ScreenWidth > 0.0f && ScreenHeight > 0.0f ? (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f) : 1.0f;
    flipped.left = (rect->left + 320.0f * (c - 1.0f)) / c;
    flipped.right = (rect->right + 320.0f * (c - 1.0f)) / c;
    vxDrawScreenRect(&flipped, depth);
}

void DrawFlippedFrame(float x, float y, float width, float height, float border, const int32_t (&u)[3][2],
                      const int32_t (&v)[3][2], float depth) {
    const float xs[4] = {x, x + border, x + width - border, x + width};
    const float ys[4] = {y + height, y + height - border, y + border, y};  // upper edges first
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // The lower edge goes in as `top`, the upper one as `bottom`.
            const VxScreenRect piece{xs[column],
                                     ys[row + 1],
                                     xs[column + 1],
                                     ys[row],
                                     float(u[column][0]) / 256.0f,
                                     float(v[row][1]) / 256.0f,
                                     float(u[column][1]) / 256.0f,
                                     float(v[row][0]) / 256.0f};
            DrawScreenRectFlipped(&piece, depth);
        }
}

namespace {

constexpr float kChoiceCorner = 8.0f, kChoiceBarCap = 16.0f;
constexpr float kChoiceTextWidth = 999.0f;
constexpr float kChoiceGlyphHeight = 24.0f;

float ChoiceTexel(int32_t t) { return float(t) / 256.0f; }

// A piece over (x0, y0) to (x1, y1), y upward, with the texel window (u0, v0)
// at its upper left to (u1, v1) at its lower right.
void ChoicePiece(float x0, float y0, float x1, float y1, int32_t u0, int32_t v0, int32_t u1, int32_t v1, float depth) {
    const VxScreenRect r{x0, y0, x1, y1, ChoiceTexel(u0), ChoiceTexel(v1), ChoiceTexel(u1), ChoiceTexel(v0)};
    DrawScreenRectFlipped(&r, depth);
}

void ChoiceFrame(const ChoiceBox& box) {
    DrawFlippedFrame(box.x, box.y, box.width, kChoiceBoxHeight, kChoiceCorner, kChoiceFrameTexelsU, kChoiceFrameTexelsV,
                     kChoiceFrameDepth);
}

void ChoiceBar(const ChoiceBox& box, float y0, float y1, int band) {
    const float xs[4] = {box.x + 16.0f, box.x + 16.0f + kChoiceBarCap, box.x + box.width - 16.0f - kChoiceBarCap,
                         box.x + box.width - 16.0f};
    for (int piece = 0; piece < 3; ++piece)
        ChoicePiece(xs[piece], y0, xs[piece + 1], y1, kChoiceBarTexelsU[piece][0], kChoiceBandTexelsV[band][0],
                    kChoiceBarTexelsU[piece][1], kChoiceBandTexelsV[band][1], kChoiceBarDepth);
}

// Message n of the warning file as it is now, centred across the box with its
// glyphs' top `above` units below the row's upper edge (y upward).
void ChoiceRowText(const ChoiceBox& box, int32_t n, float textBottomUp) {
    const char* message = AL_MsgWarnMessage(n);
    if (message == nullptr) return;
    AL_MsgText text{};
    if (AL_MsgFontLayoutText(message, TextLanguage == 0 ? 1 : 0, &text, int32_t(kChoiceTextWidth)) != 0) {
        const float left = box.x + (box.width - float(text.width)) / 2.0f;
        AL_MsgFontDrawText(&text, left, 480.0f - textBottomUp - kChoiceGlyphHeight, kChoiceTextDepth);
    }
    AL_MsgFontFreeText(&text);
}

}  // namespace

void FExecDisplay(Task*) {
    for (const ChoiceBox& box : ChoiceBoxes) {
        if (box.open == 0 || box.shown == 0) continue;
        VxTexlist* list = AL_MenuTexlist();
        if (list != nullptr) {
            // The font drawing of the previous box changed the state: set it per box.
            vxSetTexlist(list);
            vxSetTextureNum(int32_t(kMenuTextureFrames));
            // The screen rectangles load a projection of their own; the texts
            // drawn next need the one in place before.
            const VxMatrix4x4 projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
            const uint32_t savedColour = vxScreenRectColor;
            vxScreenRectColor = 0xFFFFFFFFu;
            vxBeginScreenRect(1);
            // Blended over the scene and writing no depth, so that what is drawn
            // over a piece at its own depth still shows.
            vxSetBlendFactors(4, 5, 1);
            vxSetZModeTranslucent();
            // Over whatever the screen shows (the menus' windows included):
            // no depth test either.
            vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 0);
            ChoiceFrame(box);
            // The first row above the second on the screen, as up and down
            // move between them: in the box's upward measure it takes the
            // upper interval.
            ChoiceBar(box, box.y + 64.0f, box.y + 96.0f, box.answer == 0 ? 0 : 1);
            ChoiceBar(box, box.y + 16.0f, box.y + 48.0f, box.answer == 1 ? 2 : 3);
            vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 1);
            vxScreenRectColor = savedColour;
            if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&projection);
        }
        // The texts read the warning file each time: the box holds no copy of it.
        ChoiceRowText(box, 1, box.y + 68.0f);
        ChoiceRowText(box, 2, box.y + 20.0f);
    }
}
