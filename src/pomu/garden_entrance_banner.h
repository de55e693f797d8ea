// The race entrance's banner and lamps, kept with the garden: the banner is
// composed of screen sprites (a plate, a band tinted by the entrance menu's
// choice, a frame and the title text in the player's language), the lamps run
// through sixteen pictures by swapping the lamp model's texture every second
// frame. The entrance owns the banner task, its animation and its lists, and
// the lamp tasks; it fills the records below when it builds them.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;
struct VxSpriteFrame;
struct VxChunkModel;
struct VxObject;

// ---- The banner ----
// The lists the entrance loaded ("AL_TEX_ENT_COMMON_EN" / "_JP" and
// "AL_ENT_TITLE_E_TEX" / "_J_TEX" by the text language) with their frame
// tables and the number of frames each table holds.
struct AL_EntranceBannerLists {
    VxTexlist* common;
    const VxSpriteFrame* commonFrames;
    int32_t commonFrameCount;
    VxTexlist* title;
    const VxSpriteFrame* titleFrames;
    int32_t titleFrameCount;
};
extern AL_EntranceBannerLists AL_EntranceBanner;
// The entrance menu's mode word and selection byte the band's tint follows.
extern int32_t AL_EntranceMenuMode;
extern uint8_t AL_EntranceMenuSelection;
// The tint presets (red, green, blue out of 255).
constexpr int32_t kEntranceTintPresets = 6;
extern const uint8_t kEntranceTints[kEntranceTintPresets][3];
// The sprite x of the banner's popping parts at pop scale s: x + (1 - (s -
// 0.75) x 4) x 20.
float AL_EntrancePopX(float x, float s);
// Draws the banner of the task's ObjectWork (pos.x the banner's x, ang.x the
// first title frame, ang.y the closing frame, scale.y the pop scale, scale.z
// the closing frame's alpha): the full banner (full != 0) or the small one
// (plate and band, frames 2 and 4). Frames outside their table are skipped.
void AL_DrawEntranceBanner(Task* task, int32_t full);

// ---- The lamps ----
// The lamp model whose texture the manager swaps (a texture-swappable model),
// the lamp's model tree and the entrance object texture list.
struct AL_EntranceLampData {
    VxChunkModel* model;
    VxObject* tree;
    VxTexlist* texlist;
};
extern AL_EntranceLampData AL_EntranceLamps;
constexpr uint8_t kEntranceLampFirst = 16;
constexpr uint8_t kEntranceLampLast = 31;
// The manager's exec (ObjectWork: action 0 not started, 1 running; byte 3 the
// lamp texture 16-31; the spare word the two-frame toggle). The first frame
// sets texture 16 and starts the toggle; every second frame after it the
// texture number rises by one (32 back to 16) and is set on the lamp model.
void ALO_EntranceLampManager(Task* task);
// The lamp's display: the entrance object list current, the lamp tree drawn at
// the lamp's position.
void AL_EntranceLampDisplay(Task* task);
