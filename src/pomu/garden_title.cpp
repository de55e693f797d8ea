#include "src/pomu/garden_title.h"

#include <cstdio>

#include "port/shell_state.h"
#include "port/vx_misc2d.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_mode.h"

const char* const kStageTitleNames[kStageTitleKinds] = {"lobby", "gneut", "ghero", "gdark", "race", "kinder"};

AL_ItemIconLayout AL_ItemIconRow = {};
uint8_t AL_ItemIconsShown = 0;
VxTexlist* AL_ItemIconTexlist = nullptr;

namespace {

Task* g_titleTask = nullptr;

enum : int32_t {
    kTitleLoad = 0,
    kTitleDelay = 1,
    kTitleFadeIn = 2,
    kTitleHold = 3,
    kTitleFadeOut = 4,
    kTitleDone = 5,
};
constexpr int32_t kTitleAlphaStep = 4;
constexpr int32_t kGardenIconTexlist = 3;  // "AL_ICON" of the garden-wide lists

AL_StageTitleWork* TitleWork(Task* task) {
    return task != nullptr && task->auxWork != nullptr ? reinterpret_cast<AL_StageTitleWork*>(task->auxWork) : nullptr;
}
static_assert(sizeof(AL_StageTitleWork) <= sizeof(TaskAuxWork), "the banner work fits the aux work");

}  // namespace

bool AL_StageTitleArchive(int32_t kind, int32_t language, char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    if (kind < 0 || kind >= kStageTitleKinds) return false;
    const int n =
        std::snprintf(out, size, "al_stagetitle_%s_%c_tex", kStageTitleNames[kind], language == 0 ? 'j' : 'e');
    return n > 0 && size_t(n) < size;
}

Task* AL_StageTitleTask() { return g_titleTask; }

Task* ALO_CreateStageTitle(int32_t kind, int32_t hold) {
    if (g_titleTask != nullptr) return g_titleTask;
    if (kind < 0 || kind >= kStageTitleKinds) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkAux, 4, ALO_StageTitleExec, "ALO_StageTitleExec");
    AL_StageTitleWork* work = TitleWork(task);
    if (work == nullptr) {
        if (task != nullptr) FreeTask(task);
        return nullptr;
    }
    work->state = kTitleLoad;
    work->alpha = 0;
    work->kind = kind;
    work->delay = 0;
    work->hold = hold;
    // The destructor from the start: a banner freed before its first step
    // (an area change in the same frame) still allows the next one.
    task->destructor = ALO_StageTitleDestroy;
    g_titleTask = task;
    return task;
}

void ALO_StageTitleExec(Task* task) {
    AL_StageTitleWork* work = TitleWork(task);
    if (work == nullptr) return;
    switch (work->state) {
        case kTitleLoad:
            task->destructor = ALO_StageTitleDestroy;
            task->display3 = ALO_StageTitleDisplay;
            {
                char archive[40];
                AL_StageTitleArchive(work->kind, TextLanguage, archive, sizeof archive);
                work->list = CreateTexlistOrNull(archive);
            }
            work->state = kTitleDelay;
            break;
        case kTitleDelay:
            if (--work->delay < 0) work->state = kTitleFadeIn;
            break;
        case kTitleFadeIn:
            work->alpha += kTitleAlphaStep;
            if (work->alpha >= 255) {
                work->alpha = 255;
                work->state = kTitleHold;
            }
            break;
        case kTitleHold:
            if (--work->hold < 0) work->state = kTitleFadeOut;
            break;
        case kTitleFadeOut:
            work->alpha -= kTitleAlphaStep;
            if (work->alpha <= 0) {
                work->alpha = 0;
                work->state = kTitleDone;
                FreeTask(task);
            }
            break;
        default: break;
    }
}

void ALO_StageTitleDisplay(Task* task) {
    AL_StageTitleWork* work = TitleWork(task);
    if (work == nullptr || work->alpha <= 0) return;
    const bool textured = work->list != nullptr;
    if (textured) {
        vxSetTexlist(work->list);
        vxSetTextureNum(0);
    }
    // White with the banner's alpha (the rectangle colour keeps red high,
    // alpha low).
    vxScreenRectColor = 0xFFFFFF00u | uint32_t(work->alpha & 0xFF);
    vxBeginScreenRect(textured ? 1 : 0);
    vxSetBlendFactors(4, 5, 1);
    // The rectangle's rows count upward from the screen's foot; the port's
    // screen rectangle counts them down from its top.
    const VxScreenRect rect{
        kStageTitleLeft, 480.0f - kStageTitleTop, kStageTitleRight, 480.0f - kStageTitleBottom, 0.0f, 1.0f, 1.0f, 0.0f};
    vxDrawScreenRect(&rect, kStageTitleDepth);
}

void ALO_StageTitleDestroy(Task* task) {
    AL_StageTitleWork* work = TitleWork(task);
    if (work != nullptr && work->list != nullptr) {
        vxReleaseTexlist(work->list);
        FreeTexlistBlock(work->list);
        work->list = nullptr;
    }
    if (g_titleTask == task) g_titleTask = nullptr;
}

// ---- The item icon row ----

void AL_InitItemIconLayout() {
    AL_ItemIconRow.x = 64.0f;
    AL_ItemIconRow.y = 424.0f;
    AL_ItemIconRow.spacing = 40.0f;
    AL_ItemIconRow.half = 16.0f;
    AL_ItemIconRow.depth = 1.0f / 1.5f;
}

void AL_ShowItemIcons() { AL_ItemIconsShown = 1; }

void AL_ItemIconDisplay(Task*) {
    if (AL_ItemIconsShown != 0) AL_DrawItemIcons();
}

int32_t AL_ItemIconFor(uint8_t category) {
    switch (category) {
        case 1: return 4;
        case 3: return 5;
        case 7: return 3;
        default: return 6;
    }
}

void AL_DrawItemIcons() {
    switch (AL_CurrentArea) {
        case kAreaNeutralGarden:
        case kAreaHeroGarden:
        case kAreaDarkGarden:
        case kAreaKindergarten:
        case kAreaLobby: break;
        default: return;
    }
    uint32_t count = AL_GardenState.pendingCount;
    if (count > uint32_t(kPendingItemCount)) count = kPendingItemCount;
    if (count == 0) return;
    VxTexlist* list = AL_ItemIconTexlist != nullptr ? AL_ItemIconTexlist : GardenTexlist(kGardenIconTexlist);
    const int16_t side = int16_t(2 * AL_ItemIconRow.half);
    const int16_t centre = int16_t(AL_ItemIconRow.half);
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t icon = AL_ItemIconFor(AL_GardenState.pending[i].category);
        const VxSpriteFrame frame{side, side, centre, centre, 0, 0, 255, 255, int16_t(icon), 0};
        // The port's sprites count rows down from the top: the row's own top-down
        // y stands (the upward sprite y would be 480 - y).
        const VxSprite sprite{
            AL_ItemIconRow.x + AL_ItemIconRow.spacing * float(i), AL_ItemIconRow.y, 0.0f, 1.0f, 1.0f, 0, list, &frame};
        vxDrawSprite2D(0, &sprite, -AL_ItemIconRow.depth, 0);
    }
}

// ---- The catalogue ----

namespace {

constexpr int32_t kGtCounts[kCatalogueCategories] = {0, 69, 0, 24, 0, 0, 0, 7, 0, 85, 0, 0, 0, 0, 0, 0, 3};

// The rows: buy price, sell value, then the emblem threshold, the name and
// the description (message numbers of "MsgAlItem") and a word the shop does
// not read. Rows not listed below are all zero.
constexpr int kCatalogueTotal = 69 + 24 + 7 + 85 + 3;
struct GtCatalogue {
    AL_CatalogueEntry entries[kCatalogueTotal];
    int32_t first[kCatalogueCategories];
};
struct GtRow {
    uint8_t category, index;
    uint32_t buy, sell;
    uint16_t threshold, name, description;
};
constexpr GtRow kGtRows[] = {
    // Fruit: the shop's goods; the others sell for 10.
    {3, 5, 120, 40, 0, 36, 74},
    {3, 6, 120, 40, 0, 37, 75},
    {3, 7, 80, 20, 0, 38, 76},
    {3, 8, 80, 20, 0, 39, 77},
    {3, 9, 80, 20, 0, 40, 78},
    {3, 10, 300, 80, 0, 41, 79},
    {3, 11, 200, 50, 0, 42, 80},
    {3, 20, 300, 50, 0, 55, 93},
    {3, 21, 300, 50, 0, 55, 93},
    // Seeds.
    {7, 0, 500, 150, 0, 29, 67},
    {7, 1, 200, 50, 0, 30, 68},
    {7, 2, 400, 100, 0, 31, 69},
    {7, 3, 400, 100, 0, 32, 70},
    {7, 4, 300, 80, 0, 33, 71},
    {7, 5, 300, 80, 0, 34, 72},
    {7, 6, 300, 80, 0, 35, 73},
    // Hats, by the emblems they need.
    {9, 3, 2000, 500, 7, 54, 92},
    {9, 6, 2000, 500, 17, 52, 90},
    {9, 9, 2000, 500, 27, 44, 82},
    {9, 5, 4000, 1000, 47, 51, 89},
    {9, 8, 4000, 1000, 37, 47, 85},
    {9, 10, 4000, 1000, 57, 45, 83},
    {9, 4, 6000, 1500, 77, 49, 87},
    {9, 7, 6000, 1500, 67, 53, 91},
    {9, 11, 6000, 1500, 87, 50, 88},
    {9, 12, 8000, 2000, 97, 48, 86},
    {9, 13, 10000, 2500, 107, 48, 86},
    {9, 14, 20000, 5000, 117, 48, 86},
    {9, 15, 3000, 700, 999, 0, 0},
    // The special items.
    {16, 0, 10000, 0, 100, 58, 96},
    {16, 1, 20000, 0, 140, 59, 97},
    {16, 2, 30000, 0, 180, 60, 98},
};
// Eggs 1 to 13 and their rarer variants 28 to 40: prices and names.
constexpr uint32_t kGtEggPrices[13] = {500, 400, 800, 600, 600, 500, 1000, 800, 500, 1500, 600, 600, 2000};
constexpr uint16_t kGtEggNames[13] = {4, 6, 13, 10, 12, 3, 14, 7, 2, 11, 8, 9, 5};
constexpr uint16_t kGtRareEggNames[13] = {18, 20, 27, 24, 26, 17, 28, 21, 16, 25, 22, 23, 19};
constexpr uint8_t kGtCheapFruit[12] = {0, 1, 2, 3, 4, 13, 14, 15, 16, 17, 18, 19};

constexpr GtCatalogue GtBuildCatalogue() {
    GtCatalogue c{};
    int at = 0;
    for (int k = 0; k < kCatalogueCategories; ++k) {
        c.first[k] = at;
        at += kGtCounts[k];
    }
    for (int i = 0; i < 13; ++i) {
        c.entries[c.first[1] + 1 + i] = {kGtEggPrices[i], 0, {0, kGtEggNames[i], 62, 0}};
        c.entries[c.first[1] + 28 + i] = {kGtEggPrices[i] * 10u, 0, {0, kGtRareEggNames[i], 63, 0}};
    }
    for (uint8_t f : kGtCheapFruit) c.entries[c.first[3] + f].sellValue = 10;
    for (const GtRow& r : kGtRows)
        c.entries[c.first[r.category] + r.index] = {r.buy, r.sell, {r.threshold, r.name, r.description, 0}};
    return c;
}
constexpr GtCatalogue kGtCatalogue = GtBuildCatalogue();

}  // namespace

const int32_t kCatalogueCounts[kCatalogueCategories] = {0, 69, 0, 24, 0, 0, 0, 7, 0, 85, 0, 0, 0, 0, 0, 0, 3};

const AL_CatalogueEntry* AL_GetCatalogueEntry(const uint8_t* key) {
    if (key == nullptr) return nullptr;
    const int32_t category = key[0];
    const int32_t index = int8_t(key[1]);
    if (category > 16 || index < 0 || index >= kCatalogueCounts[category]) return nullptr;
    return &kGtCatalogue.entries[kGtCatalogue.first[category] + index];
}
