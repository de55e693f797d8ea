// The calls the game makes into the HUD's drawing and the front end's windows.
// The HUD's state lies in the kernel (src/kernel/hud_state.h), but its texture
// lists are named by the front end's table and it draws with the front end's
// layouts, so the stage session, the frame driver, the players and the
// characters reach it through this table, which the top of the game fills
// (src/hud_hooks.cpp, where every folder is in sight). An empty slot does
// nothing (a load then reports false, a window is not made).
#pragma once
#include <cstdint>

struct HudNumber;
struct Task;

struct HudHooks {
    // The HUD table's digit list, loaded when none is set (false when the tree
    // has none), and its release.
    bool (*loadDigits)();
    void (*releaseDigits)();
    // The HUD's text surfaces (made again on the next draw).
    void (*releaseTexts)();
    // The character kind's lives icon list (false when the tree has none), and
    // the release of every kind's list.
    bool (*loadLivesIcon)(int32_t kind);
    void (*releaseLivesIcons)();
    // A number in the HUD's digits.
    void (*drawNumber)(const HudNumber* number);
    // The score HUD of a stage (score, time, rings and lives).
    void (*displayScoreHud)();
    // The press-start caption of demo playback and the two-player caption.
    void (*loadPressStartCaption)();
    void (*drawPressStartCaption)(int32_t flag);
    void (*loadTwoPlayerCaption)();
    void (*releaseTwoPlayerCaption)();
    void (*drawTwoPlayerCaption)();
    void (*releaseCaptions)();
    // A trick's technique score (one-player play), and a player's action window.
    void (*showTechniqueScore)(int32_t points);
    Task* (*createActionWindow)(int32_t player);
    // The card and save windows, each moving the in-game sequence to its state.
    void (*openSaveErrorWindow)();
    void (*openCardDuringSaveWindow)();
    void (*openCardWarningWindow)();
    void (*closeCardWindow)();
    // The HUD's horizontal edge offset, which a caller may change around a
    // number it draws and put back afterwards (null: no HUD).
    float* edgeOffset;
};

extern HudHooks HudCalls;
