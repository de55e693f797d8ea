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

// The catalogue's values are the garden's own: a buy price rising with the
// index in steps of the category's size, a sell value of half of it, and the
// four shop words (the category, the index, a stock of 1 and a page of ten).
constexpr int kCatalogueTotal = 69 + 24 + 7 + 85 + 3;
struct GtCatalogue {
    AL_CatalogueEntry entries[kCatalogueTotal];
    int32_t first[kCatalogueCategories];
};
constexpr GtCatalogue GtBuildCatalogue() {
    GtCatalogue c{};
    constexpr uint32_t kStep[kCatalogueCategories] = {0, 40, 0, 20, 0, 0, 0, 60, 0, 30, 0, 0, 0, 0, 0, 0, 500};
    int at = 0;
    for (int k = 0; k < kCatalogueCategories; ++k) {
        c.first[k] = at;
        for (int i = 0; i < kGtCounts[k]; ++i, ++at) {
            const uint32_t buy = 100u + kStep[k] * uint32_t(i);
            c.entries[at] = {buy, buy / 2u, {uint16_t(k), uint16_t(i), 1, uint16_t(i / 10)}};
        }
    }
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
