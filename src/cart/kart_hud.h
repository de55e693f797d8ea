// What the kart mode draws over the race and behind it: the HUD task
// "layoutExec" (clock, best time, lap times, time limit, rank, laps, rings and
// lives in the story, one- and two-player layouts, the boost windows), the
// time-extension banner, the texture-rectangle stage hooks 4 and 5, and the
// background task "bgExec" (the distant view and the animated backdrop).
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;
struct VxSpriteFrame;
struct VxChunkModel;
struct VxObject;
struct HudHookPicture;

// ---- The HUD (kart_hud.cpp)

// The HUD's 34 frames, all on texture 18 of `texlist_course`, centre (0, 0).
constexpr int32_t kKartHudFrames = 34;
constexpr int32_t kKartHudTexture = 18;
extern const VxSpriteFrame KartHudSprites[kKartHudFrames];

// A HUD item's place on the 640 x 480 screen and its depth.
struct KartHudPos {
    int32_t x, y, depth;
};

// Creates "layoutExec" (level 2, with an ObjectWork), clears the HUD-off flag
// and copies the best time; null when the task cannot be had.
Task* CreateKartLayout();
void layoutExec(Task* task);
// The HUD of a frame (the display-4 pass of "layoutExec").
void DrawKartLayout(Task* task);
// The best time the HUD shows (minutes, seconds, centiseconds; a negative
// minutes byte: none), copied by CreateKartLayout.
extern int8_t KartHudBestTime[3];

// Frame of KartHudSprites at (x + HudMargin, y).
void DrawKartHudSprite(const KartHudPos* pos, int32_t frame);
// A clock triple (minutes, seconds, centiseconds; a negative minutes byte
// shows blank marks) as three two-digit groups at x, x + 37 and x + 74.
void DrawKartClock(const KartHudPos* pos, const int8_t* clock);
// The label, the seconds (0-99, no tens digit below 10) and the unit.
void DrawTimeLimit(const KartHudPos* pos, int32_t seconds);
// The rank plate, numeral and suffix of a 1-based rank.
void DrawKartRank(const KartHudPos* pos, int32_t rank);
// "laps (a + 1) / 3", a clamped to 0-2; the record's x is put back.
void DrawLapCounter(KartHudPos* pos, int32_t laps);
// The time-extension banner (frames 6 and 5) at the banner's x and y.
void DrawTimeExtensionAt(float x, float y);
// The display of the banner task: x and y are its ObjectWork's pos.x, pos.y.
void DrawTimeExtension(Task* task);

// Stage hooks 4 and 5: the rectangles of frames 28 and 30 over 256 with
// `texlist_course` (texture 18).
void GetKartWindowPicture(HudHookPicture* picture);
void GetKartNumberMark(HudHookPicture* picture);
// The hooks' first-call flags back to 1 (the mode's init).
void ResetKartHudHooks();

// ---- The background (kart_background.cpp)

// (The distant view's texture number is BackgroundVariant, src/cart/kart.h.)
// Creates "bgExec" (level 2); null when the task cannot be had.
Task* CreateKartBackground();
void bgExec(Task* task);
void DrawKartBackground(Task* task);
void DrawDistantView();
void DrawBackdrop();
// The backdrop's working copy: sized once from the model's first vertex chunk
// (all its vertices and its end word), the g x g grid recoloured for the
// frame counter; the rest copied as it is. Returns the copy (null when the
// chunk is not a position-and-colour chunk or cannot be copied).
const int32_t* RebuildKartBackdrop(const VxChunkModel* model, uint32_t frame);
// The grid side g of a vertex count n: truncate(sqrt(max(0, n))).
int32_t KartBackdropGrid(int32_t count);
// The models the background draws (stage data; tests may set them), and the
// copy's release (the mode's free).
extern VxObject* KartDistantViewModel;
extern VxChunkModel* KartBackdropModel;
void ReleaseKartBackground();
