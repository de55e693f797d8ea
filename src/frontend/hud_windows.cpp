#include "src/frontend/hud_windows.h"

#include <algorithm>
#include <cstring>

#include "port/vx_screen2d.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"

namespace {

// ---- Technique score

TechniqueScoreWork* TechniqueWork(Task* task) {
    return task->userWork != nullptr ? reinterpret_cast<TechniqueScoreWork*>(task->userWork->data) : nullptr;
}

void TechniqueScoreExec(Task* task) {
    TechniqueScoreWork* work = TechniqueWork(task);
    if (work == nullptr || --work->frames <= 0) KillTaskNextStep(task);
}

void TechniqueScoreDisplay(Task* task) {
    const TechniqueScoreWork* work = TechniqueWork(task);
    if (work == nullptr || work->frames <= 0) return;
    const int colour = work->grade >= 10 ? 2 : work->grade >= 5 ? 1 : 0;
    // The points without the HUD's margin: they sit over the player, not at the edge.
    const float margin = HudMargin;
    HudMargin = 0.0f;
    const HudNumber n{kHudNumberClamp,
                      1,
                      2000,
                      work->points,
                      kHudWindows.techniqueX,
                      kHudWindows.techniqueY,
                      HudDepth,
                      1.0f,
                      kHudWindows.techniqueColors[colour]};
    DrawHudNumber(&n);
    HudMargin = margin;
}

// ---- Action windows

struct ActionWindowState {
    Task* task = nullptr;
    int32_t selected = 0;  // index into the ring
};
ActionWindowState g_action[2];

int32_t ActionWindowPlayer(const Task* task) {
    for (int32_t p = 0; p < 2; ++p)
        if (g_action[p].task == task) return p;
    return -1;
}

void ActionWindowDestructor(Task* task) {
    const int32_t p = ActionWindowPlayer(task);
    if (p >= 0) g_action[p] = ActionWindowState{};
}

int32_t RingCount(const PlayerWork* pw) { return std::clamp<int32_t>(pw->requestCount, 0, 8); }

void ActionWindowExec(Task* task) {
    const int32_t p = ActionWindowPlayer(task);
    if (p < 0) return;
    PlayerWork* pw = PlayerWorks[p];
    if (pw == nullptr) return;
    const int32_t count = RingCount(pw);
    ActionWindowState& st = g_action[p];
    if (count == 0) {
        st.selected = 0;
        return;
    }
    if (st.selected >= count) st.selected = 0;
    if ((ControlRecords[p].pressed & kActionSelectButton) != 0) {
        st.selected = (st.selected + 1) % count;
        pw->offeredAction = pw->requests[st.selected];
    }
}

void ActionWindowDisplay(Task* task) {
    const int32_t p = ActionWindowPlayer(task);
    if (p < 0 || HudVisible == 0) return;
    const PlayerWork* pw = PlayerWorks[p];
    if (pw == nullptr) return;
    const int32_t count = RingCount(pw);
    const float side = kHudWindows.actionSquare, step = side + kHudWindows.actionGap;
    vxBegin2D();
    for (int32_t i = 0; i < count; ++i) {
        const float x = kHudWindows.actionX[p] + float(i) * step, y = kHudWindows.actionY[p];
        const uint32_t c = i == g_action[p].selected ? kHudWindows.actionSelected : kHudWindows.actionColor;
        DrawBlendedRect(x, y, x + side, y + side, c, c);
    }
}

// ---- Kart text windows

void CartWindowDestructor(Task* task) {
    auto* record = reinterpret_cast<CartAWindow*>(task->userWork);
    if (record != nullptr && record->task == task) record->task = nullptr;
    task->userWork = nullptr;  // the caller's record, not a work of ours
}

void CartWindowExec(Task* task) {
    auto* r = reinterpret_cast<CartAWindow*>(task->userWork);
    if (r == nullptr) return;
    if (r->shown == 0) {
        r->wait = 0;
        r->width = 0.0f;
        return;
    }
    if (r->wait < kCartWindowWait) {
        ++r->wait;
        return;
    }
    const float full = r->text != nullptr ? float(r->text->textWidth) : 0.0f;
    r->width = std::min(r->width + kCartWindowOpenStep, full);
}

void CartWindowDisplay(Task* task) {
    const auto* r = reinterpret_cast<const CartAWindow*>(task->userWork);
    if (r == nullptr || r->shown == 0 || r->width <= 0.0f) return;
    // The window opens leftwards from x.
    const float h = kHudWindows.cartBoxHeight;
    const float x0 = r->x - r->width - 8.0f, x1 = r->x + 8.0f;
    vxBegin2D();
    DrawBlendedRect(x0, r->y, x1, r->y + h, 0xFFFFFFFFu, 0xFFFFFFFFu);
    DrawBlendedRect(x0 + 2.0f, r->y + 2.0f, x1 - 2.0f, r->y + h - 2.0f, kHudWindows.cartBoxColor,
                    kHudWindows.cartBoxColor);
    if (CurrentStage >= 70 && CurrentStage <= 79 && StageHooks[4] != nullptr) {
        // The stage's picture, at its texel size, left of the window.
        HudHookPicture p{};
        reinterpret_cast<HudPictureHook>(StageHooks[4])(&p);
        if (p.texlist != nullptr) {
            const auto texel = [](float f) { return int16_t(std::clamp(f * 256.0f + 0.5f, 0.0f, 256.0f)); };
            const VxSpriteFrame frame{int16_t(texel(p.right) - texel(p.left)),
                                      int16_t(texel(p.bottom) - texel(p.top)),
                                      0,
                                      0,
                                      texel(p.left),
                                      texel(p.top),
                                      texel(p.right),
                                      texel(p.bottom),
                                      int16_t(p.texture),
                                      0};
            const VxSprite sprite{x0 - float(frame.width),
                                  r->y + (h - float(frame.height)) * 0.5f,
                                  0.0f,
                                  1.0f,
                                  1.0f,
                                  0,
                                  p.texlist,
                                  &frame};
            vxDrawSprite2D(0, &sprite, 0.0f, kVxSpriteTranslucent);
        }
    }
    if (r->text != nullptr && r->width >= float(r->text->textWidth)) {
        const float ty = r->y + (h - float(r->text->textHeight)) * 0.5f;
        DrawTextSurface(r->text, nullptr, r->x - r->width, ty, 1.0f, 1.0f);
    }
}

// ---- Button guide

TextSurface* g_guideLabels[3] = {};

}  // namespace

Task* CreateTechniqueScoreTask(int32_t grade, int32_t points) {
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 3, TechniqueScoreExec, "DispTechniqueScore");
    if (task == nullptr) return nullptr;
    if (task->userWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    TechniqueScoreWork* work = TechniqueWork(task);
    work->grade = uint8_t(std::clamp(grade, 0, 255));
    work->points = int16_t(std::clamp(points, 0, 2000));
    work->frames = kTechniqueScoreFrames;
    task->display = TechniqueScoreDisplay;
    return task;
}

void ShowTechniqueScore(int32_t points) {
    if (TwoPlayerMode != 0) return;
    const int32_t p = std::clamp(points, 100, 2000);
    if (CreateTechniqueScoreTask(p / 100, p) != nullptr) ++TechniqueCount;
}

Task* CreateActionWindow(int32_t player) {
    if (player < 0 || player > 1) return nullptr;
    const int16_t s = CurrentStage;
    if (player == 1 && (s == 19 || s == 20 || s == 29 || s == 33 || s == 42)) return nullptr;
    if (g_action[player].task != nullptr) FreeTask(g_action[player].task);
    Task* task = CreateTask(1, ActionWindowExec, "ActionWindowExec");
    if (task == nullptr) return nullptr;
    g_action[player].task = task;
    g_action[player].selected = 0;
    task->destructor = ActionWindowDestructor;
    task->display = ActionWindowDisplay;
    return task;
}

Task* ActionWindowTask(int32_t player) { return player >= 0 && player <= 1 ? g_action[player].task : nullptr; }

Task* CreateCartAWindow(CartAWindow* record, int32_t index) {
    if (record == nullptr) return nullptr;
    Task* task = CreateTask(1, CartWindowExec, "cartAWindowExec");
    if (task == nullptr) return nullptr;
    record->index = uint8_t(index);
    record->x = kCartWindowX;
    record->y = index == 1 ? 200.0f : 400.0f;
    record->shown = 0;
    record->wait = 0;
    record->width = 0.0f;
    record->task = task;
    // The record rides in the user-work slot; the destructor takes it out
    // before the kernel frees the slot's work.
    task->userWork = reinterpret_cast<TaskUserWork*>(record);
    task->destructor = CartWindowDestructor;
    task->display = CartWindowDisplay;
    return task;
}

void DrawButtonGuide(int32_t, VxTexlist* texlist, int32_t showFirst, int32_t showSecond, int32_t showThird) {
    const int32_t show[3] = {showFirst, showSecond, showThird};
    const float size = kHudWindows.guideSize, step = size + kHudWindows.guideGap;
    const float y = kHudWindows.guideY;
    vxBegin2D();
    for (int k = 0; k < 3; ++k) {
        if (show[k] == 0) continue;
        const float x1 = kHudWindows.guideRight - float(k) * step, x0 = x1 - size;
        if (texlist != nullptr && uint32_t(k) < texlist->count) {
            const VxSpriteFrame frame{int16_t(size), int16_t(size), 0, 0, 0, 0, 256, 256, int16_t(k), 0};
            const VxSprite sprite{x0, y, 0.0f, 1.0f, 1.0f, 0, texlist, &frame};
            vxDrawSprite2D(0, &sprite, HudDepth, kVxSpriteTranslucent2D);
            continue;
        }
        DrawBlendedRect(x0, y, x1, y + size, kHudWindows.guideColor, kHudWindows.guideColor);
        if (g_guideLabels[k] == nullptr) g_guideLabels[k] = CreateTextSurface(kHudWindows.guideLabels[k], 1, -1, -1);
        const TextSurface* t = g_guideLabels[k];
        if (t != nullptr)
            DrawTextSurface(t, nullptr, x0 + (size - float(t->textWidth)) * 0.5f,
                            y + (size - float(t->textHeight)) * 0.5f, 1.0f, 1.0f);
    }
}

void ReleaseHudWindowTexts() {
    for (TextSurface*& t : g_guideLabels) {
        FreeTextSurface(t);
        t = nullptr;
    }
}
