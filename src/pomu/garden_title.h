// Three small things on the garden's screen: the title banner that fades in
// and out when an area starts, the row of icons of the items bought for
// delivery, and the item catalogue the shop reads its prices from.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_texlist.h"

struct Task;

// ---- The title banner ----
// Kinds: 0 lobby, 1 neutral garden, 2 hero garden, 3 dark garden, 4 race
// entrance (from the stadium), 5 kindergarten.
constexpr int32_t kStageTitleKinds = 6;
extern const char* const kStageTitleNames[kStageTitleKinds];
// The banner's work (hung in the task's aux work): state 0-5, alpha 0-255,
// kind, start delay, hold frames and its texture list (the archive's one
// texture; null while not loaded or when the archive is missing: the banner
// is then a plain white rectangle).
struct AL_StageTitleWork {
    int32_t state;
    int32_t alpha;
    int32_t kind;
    int32_t delay;
    int32_t hold;
    VxTexlist* list;
    uint8_t spare[20];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_StageTitleWork) == 44, "the title banner work is 44 bytes");
// The archive of a kind in a text language ('j' for Japanese, 'e' for every
// other one): "al_stagetitle_<name>_<letter>_tex". False for a kind outside
// 0-5 (out stays empty).
bool AL_StageTitleArchive(int32_t kind, int32_t language, char* out, size_t size);
// Makes the banner task "ALO_StageTitleExec" on level 4 unless a banner runs;
// returns the new task, or the running banner's task (a second request is
// ignored). Null when the task cannot be made or the kind is outside 0-5.
Task* ALO_CreateStageTitle(int32_t kind, int32_t hold);
void ALO_StageTitleExec(Task* task);
void ALO_StageTitleDisplay(Task* task);
void ALO_StageTitleDestroy(Task* task);
Task* AL_StageTitleTask();  // the running banner, or null
// The banner's screen rectangle, in the screen rectangle's upward rows: from
// (128, 352) to (512, 448) of the 640 x 480 screen, at depth 0.990099.
constexpr float kStageTitleLeft = 128.0f, kStageTitleBottom = 352.0f;
constexpr float kStageTitleRight = 512.0f, kStageTitleTop = 448.0f;
constexpr float kStageTitleDepth = 0.990099f;

// ---- The item icon row ----
struct AL_ItemIconLayout {
    float x, y;     // the first icon's centre (top-down screen rows)
    float spacing;  // along x
    float half;     // half the icon's side
    float depth;
};
extern AL_ItemIconLayout AL_ItemIconRow;
extern uint8_t AL_ItemIconsShown;  // set once the mode has loaded its first area
// The texture list the icons are taken from (null: the garden's "AL_ICON").
extern VxTexlist* AL_ItemIconTexlist;
void AL_InitItemIconLayout();
void AL_ShowItemIcons();
// The display of "AlItemIconTaskExec": the icons while the row is shown.
void AL_ItemIconDisplay(Task* task);
// In areas 1, 2, 3, 6 and 7 only: one 32 x 32 square per pending delivery i
// centred on (64 + 40 i, 424), icon 4 for category 1, 5 for 3, 3 for 7 and 6
// for any other, in white.
void AL_DrawItemIcons();
// The icon of a pending delivery's category byte.
int32_t AL_ItemIconFor(uint8_t category);

// ---- The catalogue ----
struct AL_CatalogueEntry {
    uint32_t buyPrice;
    uint32_t sellValue;
    uint16_t values[4];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_CatalogueEntry) == 16, "a catalogue entry is 16 bytes");
constexpr int32_t kCatalogueCategories = 17;
extern const int32_t kCatalogueCounts[kCatalogueCategories];
// key[0] the category, key[1] the index (a signed byte): the entry, or null for
// a category above 16, a negative index or one not below the category's count.
const AL_CatalogueEntry* AL_GetCatalogueEntry(const uint8_t* key);
