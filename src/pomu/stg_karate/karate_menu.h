// Karate's menus: the screen elements the flow shows its choices with, each a
// child task of the karate main task. A dimmed backdrop, a side banner across
// the top of the screen, a title banner below it, the two button lists (the
// mode menu and the course menu), the back-button panel of the two-player
// selection, a fader, and the message bar at the bottom of the screen that
// scrolls help texts from the area's message file. They slide or fade in and
// out on their own, keep the flow's `busy` set while they move and follow the
// flow's `sceneRequest` and `cursor`. All their displays run in the third
// display pass, after the scene.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct Task;
struct TextSurface;
struct VxSpriteFrame;
struct VxTexlist;

// ---- The karate text texture list ----
// The list the area's loader fills (karate_main.h's KarateTextTexlist(), null
// while none is loaded: nothing of the menus and the bout display is drawn
// then). Its ten textures: 0 and 1 the menu pictures, 2 to 5 the bout
// display's, 6 to 8 the creature select windows' (the entry port, the select
// window and the parameter window), 9 the gauges' strip (global index 220042
// in "al_karate_adv_tex_j", 220047 in "al_karate_adv_tex_e").
constexpr int32_t kKarateTextTextures = 10;
// The list drawn from in its place while set (tests; null: the area's).
extern VxTexlist* KarateTextListInUse;
// The texture numbers of the creature select windows (select, parameter,
// entry port) in the list.
constexpr int32_t kKarateSelectTexture = 7;
constexpr int32_t kKarateParameterTexture = 8;
constexpr int32_t kKarateEntryPortTexture = 6;

// ---- Sprite frames of the menus ----
constexpr int32_t kKarateMenuFrames = 35;
extern const VxSpriteFrame KarateSprites[kKarateMenuFrames];
// Frame `frame` of a table of `count` frames from the karate text list at
// (x, y) with the frame's attributes (and `extraFlags`) as the draw flags; a
// frame that takes a colour gets `colour` in all four channels. Nothing
// without the list, for a frame outside the table or for a texture the list
// does not hold.
void KarateDrawSprite(const VxSpriteFrame* frames, int32_t count, int32_t frame, float x, float y, float depth,
                      float scaleX, float scaleY, float colour, int32_t extraFlags = 0);
// The frame at scale 1 and full colour with its left `cut` pixels left out
// (its texels with them): drawn from x + cut; nothing once the cut takes it
// whole.
void KarateDrawSpriteCut(const VxSpriteFrame* frames, int32_t count, int32_t frame, float x, float y, float depth,
                         int32_t cut);

// ---- Button rows ----
struct KarateButton {
    int8_t firstFrame;  // the left cap (15: the fight button's pieces)
    int8_t labelFrame;
    int8_t cursorValue;  // -1 the back entry
    uint8_t zero;
    int16_t width, height;
    float labelX, labelY;    // the label's top left corner
    float centreX, centreY;  // the centre of the button body
};
KORVALE_ASSERT_LAYOUT32(sizeof(KarateButton) == 24, "a karate button row is 24 bytes");
constexpr int32_t kKarateModeButtons = 2;
constexpr int32_t kKarateCourseButtons = 5;
extern const KarateButton KarateModeMenuRows[kKarateModeButtons];
extern const KarateButton KarateCourseMenuRows[kKarateCourseButtons];
extern const KarateButton KarateBackPanelRows[2];  // row 1 is the one drawn

// ---- The message bar ----
// Message chains: message n starts at entry n; -1 ends a chain and 127 means
// the entry after this one.
struct KarateMessageChain {
    int8_t string;  // the string of "msgPomuKarate"
    int8_t next;
};
constexpr int32_t kKarateMessageChains = 32;
constexpr int8_t kKarateChainEnd = -1;
constexpr int8_t kKarateChainFollowing = 127;
extern const KarateMessageChain KarateMessageChains[kKarateMessageChains];
// The strings of message n in order into `out` (at most `capacity`); their
// count. 0 for a message outside the table.
int32_t KarateMessageStrings(int32_t n, int8_t* out, int32_t capacity);

struct KarateMessagePiece {
    TextSurface* text;
    int16_t x;  // offset from the scroll position
    int16_t width;
};
constexpr int32_t kKarateMessagePieces = 3;
constexpr int32_t kKarateMessageQueue = 4;
struct KarateMessageBarWork {
    uint8_t state;
    uint8_t step;
    uint8_t zero;
    uint8_t barAlpha;
    uint32_t zeroWord;
    uint16_t delay;
    int8_t current;  // index into the queue, -1 idle
    uint8_t restart;
    uint8_t count;
    uint8_t pause;
    int16_t queue[kKarateMessageQueue];  // message numbers, -1 empty
    float scrollX;
    int16_t textAlpha;
    KarateMessagePiece pieces[kKarateMessagePieces];
    // Beyond the record: the running x offset of the next piece, and 1 once
    // the bar's message has scrolled out whole since it was last set.
    int32_t nextX;
    int32_t shownOnce;
};
// The bar's states.
enum KarateMessageBarState : uint8_t {
    kKarateBarWait = 0,
    kKarateBarFadeIn = 1,
    kKarateBarIdle = 2,
    kKarateBarTake = 3,
    kKarateBarScroll = 4,
    kKarateBarRestart = 5,
    kKarateBarClose = 6,
};
// The widest line a message is joined into.
constexpr int32_t kKarateMessageMaxWidth = 1024;

// Only when no bar exists: a child task of the parent whose work is a
// KarateMessageBarWork; stored in KarateMain->messageBar. Null without a
// parent, a flow, or on failure.
Task* CreateKarateMessageBar(Task* parent);
// Restarts the bar with message n alone (n < 0 empties it).
void KarateSetMessage(int32_t n);
// While the bar is idle as KarateSetMessage; otherwise appends n when at most
// three messages are queued. Nothing without a bar.
void KarateShowMessage(int32_t n);
// 1 when no bar exists or the bar's message has scrolled out whole at least
// once since it was last set (the confirm state waits for it).
int32_t KarateMessageBarFinished();
// The bar's work (null without a bar).
KarateMessageBarWork* KarateMessageBar();
void KarateMessageBarExec(Task* task);
void KarateMessageBarDisplay(Task* task);
void KarateMessageBarDestructor(Task* task);
// Set when the bar ends (the garden's message windows may be used again).
extern int32_t AL_MessageWindowFree;

// ---- The button menus ----
constexpr int32_t kKarateModeMenu = 0;
constexpr int32_t kKarateCourseMenu = 1;
// Kind 0 the mode menu (two buttons), 1 the course menu (five; the fourth
// course and the back button only with the flow's flag 0x100). Sets `busy`.
Task* CreateKarateMenu(Task* parent, int32_t kind);
void KarateMenuExec(Task* task);
// One button of a row list: index i, start offset -(width + centre x + 100).
Task* CreateKarateButton(Task* parent, const KarateButton* row, int32_t index, float startOffset);
void KarateButtonExec(Task* task);
void KarateButtonDisplay(Task* task);
// The pulse of a highlighted button at a phase (65,536 a turn).
float KarateButtonPulse(int32_t phase);

// ---- The back-button panel, the banners, the backdrop and the fader ----
Task* CreateKarateBackPanel(Task* parent);
void KarateBackPanelExec(Task* task);
void KarateBackPanelDisplay(Task* task);
// Picture 0 mode, 1 creature selection, 2 course; label offset 81 or 90.
Task* CreateKarateTitleBanner(Task* parent, int32_t picture, int32_t labelOffset);
void KarateTitleBannerExec(Task* task);
void KarateTitleBannerDisplay(Task* task);
Task* CreateKarateSideBanner(Task* parent);
void KarateSideBannerExec(Task* task);
void KarateSideBannerDisplay(Task* task);
Task* CreateKarateBackdrop(Task* parent);
void KarateBackdropExec(Task* task);
void KarateBackdropDisplay(Task* task);
// Sends the backdrop straight to fading out (the flow's state 8).
void KarateBackdropFadeOut(Task* backdrop);
Task* CreateKarateFader(Task* parent);
void KarateFaderExec(Task* task);
// The fader's value 0 to 1 (0 without one).
float KarateFaderValue(Task* fader);

// The banners' slide: the step of one frame for x, its rest place, span, k
// and c: int((x - rest) / span x k + c).
int32_t KarateSlideStep(float x, float rest, float span, float k, float c);
