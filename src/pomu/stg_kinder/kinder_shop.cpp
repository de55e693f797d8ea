#include "src/pomu/stg_kinder/kinder_shop.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_link_port.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_msgwin.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_util.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_title.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop_screen.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/pomu/stg_kinder/kinder_windows.h"
#include "src/sound/sound.h"

namespace {

constexpr const char* kKinShopSource = "Pomu/stg_kinder/alg_kinder_bl";
constexpr const char* kKinShopMessages = "MsgAlKinderBl";
constexpr const char* kKinShopItems = "MsgAlItem";

constexpr uint32_t kKinShopConfirm = 0x04, kKinShopCancel = 0x02, kKinShopAlt = 0x400;
constexpr uint32_t kKinShopUp = 0x10, kKinShopDown = 0x20;
constexpr uint32_t kKinShopTurnButton = 0x200;

constexpr uint32_t kKinShopRestockBase = 10800;
constexpr float kKinShopRestockSpread = 14400.0f;
constexpr uint32_t kKinShopRestockAhead = 25200;

float KinShopRandom() { return crt::Rand01(); }
// trunc(n r) of a fresh draw.
int32_t KinShopPick(float n) { return crt::FloatToInt(n * KinShopRandom()); }

// ---- Bit sets of item indices ----

void KinShopSetBit(uint32_t* mask, int32_t n) { mask[n >> 5] |= 1u << (n & 31); }

// ---- The egg rows of the restock ----
struct KinShopEggRow {
    int32_t threshold;      // emblems for the row
    int32_t rareThreshold;  // emblems for the rarer variant (+27)
    uint8_t choices[3];     // by the garden's identity
};
constexpr KinShopEggRow kKinShopEggRows[10] = {
    {5, 40, {2, 2, 2}},     {10, 50, {6, 9, 1}},      {15, 60, {12, 4, 5}},  {20, 70, {8, 3, 11}},
    {30, 80, {7, 7, 7}},    {90, 140, {10, 10, 10}},  {100, 150, {9, 1, 6}}, {110, 160, {4, 5, 12}},
    {120, 170, {3, 11, 8}}, {130, 180, {13, 13, 13}},
};
constexpr int32_t kKinShopRareEgg = 27;

// Fruit offered by chance: {index, percentage}.
struct KinShopChance {
    uint8_t index;
    int32_t percent;
};
constexpr KinShopChance kKinShopFruitA[4] = {{5, 70}, {6, 70}, {10, 50}, {11, 50}};

constexpr int32_t kKinShopHatRows = 85;

// Two distinct picks of first, first + 1 and first + 2, as a bit set.
void KinShopTwoOfThree(uint32_t* mask, int32_t first) {
    const int32_t a = KinShopPick(3.0f);
    int32_t b = a;
    while (b == a) b = KinShopPick(3.0f);
    KinShopSetBit(mask, first + a);
    KinShopSetBit(mask, first + b);
}

int32_t KinShopThreshold(uint8_t category, int32_t index) {
    const KinderItemRow* row = KinderShopRow({category, uint8_t(index)});
    return row != nullptr ? int16_t(row->values[kKinderRowThreshold]) : 0x7FFF;
}

int32_t KinShopEmblems() { return SavedEmblemCount(); }

// The garden identity's sum with its top bit cleared.
uint32_t KinShopIdentity() {
    const GardenRecord* garden = AL_GetCurrentGarden();
    if (garden == nullptr) return 0;
    return (garden->ownerMark[0] + garden->ownerMark[1]) & 0x7FFFFFFFu;
}

void KinShopEggs(int32_t e) {
    const int32_t column = int32_t(KinShopIdentity() % 3u);
    int32_t candidates[10];
    int32_t count = 0;
    for (const KinShopEggRow& row : kKinShopEggRows) {
        if (e < row.threshold) continue;
        int32_t egg = row.choices[column];
        if (e >= row.rareThreshold && KinShopRandom() < 0.3f) egg += kKinShopRareEgg;
        candidates[count++] = egg;
    }
    const int32_t n = 1 + KinShopPick(5.0f);
    if (n >= count) {
        for (int32_t i = 0; i < count; ++i) KinderStockAppend(kKinderGoodsEgg, uint8_t(candidates[i]));
        return;
    }
    KinderBitMask mask = {};
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = KinShopPick(float(count));
        KinShopSetBit(mask, candidates[k]);
        for (int32_t j = k; j + 1 < count; ++j) candidates[j] = candidates[j + 1];
        --count;
    }
    KinderAppendStock(mask, kKinderGoodsEgg);
}

void KinShopHats(int32_t e) {
    int32_t candidates[kKinShopHatRows];
    int32_t count = 0;
    for (int32_t i = 0; i < kKinShopHatRows; ++i) {
        if (i == 13 || i == 14) continue;
        const KinderItemRow* row = KinderShopRow({kKinderGoodsHat, uint8_t(i)});
        if (row == nullptr || int32_t(row->buyPrice) <= 0 || int16_t(row->values[kKinderRowThreshold]) > e) continue;
        candidates[count++] = i;
    }
    KinderBitMask mask = {};
    if (count <= 5) {
        for (int32_t i = 0; i < count; ++i) KinShopSetBit(mask, candidates[i]);
    } else {
        for (int32_t chosen = 0; chosen < 5;) {
            int32_t hat = candidates[KinShopPick(float(count))];
            if (hat == 12) {
                const int32_t t = KinShopPick(31.0f);
                if (t < 5 && e >= KinShopThreshold(kKinderGoodsHat, 14)) hat = 14;
                else if (t >= 5 && t < 15 && e >= KinShopThreshold(kKinderGoodsHat, 13)) hat = 13;
            }
            if (e < KinShopThreshold(kKinderGoodsHat, hat)) continue;
            if ((mask[hat >> 5] & (1u << (hat & 31))) != 0) continue;
            KinShopSetBit(mask, hat);
            ++chosen;
        }
    }
    KinderAppendStock(mask, kKinderGoodsHat);
}

bool KinShopSpecialOpen(int32_t index) {
    const uint8_t* unlock = KinderSpecialUnlock(index);
    return unlock != nullptr && *unlock == 0;
}

}  // namespace

// ---- Goods and the shop's state kept with the garden ----

const KinderItemRow* KinderShopRow(KinderStockEntry item) {
    const uint8_t key[2] = {item.category, item.index};
    return AL_GetCatalogueEntry(key);
}

KinderStockEntry* KinderStockEntries() { return reinterpret_cast<KinderStockEntry*>(AL_GardenState.shopData); }
static_assert(sizeof(AL_LiveGardenState::shopData) == kKinderStockMax * sizeof(KinderStockEntry),
              "the stock fills the shop data");

int32_t KinderStockLength() {
    const uint32_t n = AL_GardenState.shopValueA;
    return n > uint32_t(kKinderStockMax) ? kKinderStockMax : int32_t(n);
}

void KinderSetStockLength(int32_t length) {
    AL_GardenState.shopValueA = uint32_t(length < 0 ? 0 : length > kKinderStockMax ? kKinderStockMax : length);
}

uint32_t KinderRestockTime() { return AL_GardenState.shopValueB; }
void KinderSetRestockTime(uint32_t frame) { AL_GardenState.shopValueB = frame; }

int32_t KinderDeliveryCount() {
    const uint32_t n = AL_GardenState.pendingCount;
    return n > uint32_t(kKinderDeliveriesMax) ? kKinderDeliveriesMax : int32_t(n);
}

// The logic steps since the program started: the stage frame counter starts
// again with every area, so a renewal time kept in the garden would be read
// against a clock that restarts at each visit.
uint32_t KinderShopClock() { return GameCounters.frameCount; }

uint8_t* KinderSpecialUnlock(int32_t index) {
    if (index < 0 || index > 2) return nullptr;
    return SaveGameData + save_offset::kShopUnlocks + index;
}

// ---- Restock ----

int32_t KinderTakeBits(uint32_t* mask) {
    if (mask == nullptr) return -1;
    for (int32_t w = 0; w < 8; ++w) {
        if (mask[w] == 0) continue;
        for (int32_t b = 0; b < 32; ++b) {
            if ((mask[w] & (1u << b)) != 0) {
                mask[w] &= ~(1u << b);
                return w * 32 + b;
            }
        }
    }
    return -1;
}

void KinderStockAppend(uint8_t category, uint8_t index) {
    const int32_t n = KinderStockLength();
    if (n >= kKinderStockMax) return;
    KinderStockEntries()[n] = {category, index};
    KinderSetStockLength(n + 1);
}

void KinderAppendStock(uint32_t* mask, uint8_t category) {
    for (int32_t n = KinderTakeBits(mask); n >= 0; n = KinderTakeBits(mask)) KinderStockAppend(category, uint8_t(n));
}

void KinderRestock() {
    KinderSetStockLength(0);
    const int32_t e = KinShopEmblems();
    KinShopEggs(e);
    for (const KinShopChance& c : kKinShopFruitA) {
        if (KinShopPick(100.0f) < c.percent) KinderStockAppend(kKinderGoodsFruit, c.index);
    }
    KinderBitMask fruit = {};
    KinShopTwoOfThree(fruit, 7);
    KinderAppendStock(fruit, kKinderGoodsFruit);
    KinderStockAppend(kKinderGoodsSeed, 0);
    if (KinShopRandom() < 0.7f) KinderStockAppend(kKinderGoodsSeed, uint8_t(1 + KinShopPick(3.0f)));
    KinderBitMask seeds = {};
    KinShopTwoOfThree(seeds, 4);
    KinderAppendStock(seeds, kKinderGoodsSeed);
    KinShopHats(e);
    uint8_t late = 20;
    if (KinShopRandom() < 0.3f) late = 21;
    if (e >= KinShopThreshold(kKinderGoodsFruit, late) && KinShopPick(100.0f) < 70)
        KinderStockAppend(kKinderGoodsFruit, late);
    if (ProgressGateFlag != 0) {
        if (KinShopRandom() < 0.1f && KinShopSpecialOpen(0) && e >= 100) KinderStockAppend(kKinderGoodsSpecial, 0);
        if (KinShopRandom() < 0.1f && KinShopSpecialOpen(1) && e >= 140) KinderStockAppend(kKinderGoodsSpecial, 1);
    }
}

int32_t KinderShopRestockTiming() {
    const uint32_t clock = KinderShopClock();
    const uint32_t time = KinderRestockTime();
    const bool due = time <= clock;
    if (due) KinderRestock();
    if (ProgressGateFlag != 0 && due) {
        const int32_t n = KinderStockLength();
        if (n > 0) {
            const KinderStockEntry last = KinderStockEntries()[n - 1];
            if (last.category == kKinderGoodsSpecial && last.index == 2) KinderSetStockLength(n - 1);
        }
        if (KinShopRandom() < 0.1f && KinShopSpecialOpen(2) && KinShopEmblems() > 179)
            KinderStockAppend(kKinderGoodsSpecial, 2);
    }
    const uint32_t ahead = time - clock;
    if (time <= clock || ahead > kKinShopRestockAhead)
        KinderSetRestockTime(clock + kKinShopRestockBase + uint32_t(KinShopPick(kKinShopRestockSpread)));
    return due ? 1 : 0;
}

// ---- Messages and the window ----

const char* KinderShopMessage(const KinderShopContext* c, int32_t n) {
    if (c == nullptr) return nullptr;
    return KinderFoCountedMessage(c->messages, c->messagesSize, c->messageCount, n);
}

const char* KinderShopItemText(const KinderShopContext* c, int32_t n) {
    if (c == nullptr) return nullptr;
    return KinderFoCountedMessage(c->itemNames, c->itemNamesSize, c->itemNameCount, n);
}

void KinderShopPutText(KinderShopContext* c, const char* text) {
    if (c != nullptr) KinderRoomPutText(c->window, text);
}

void KinderShopPutMessage(KinderShopContext* c, int32_t n) { KinderShopPutText(c, KinderShopMessage(c, n)); }

void KinderShopWait(KinderShopContext* c) {
    if (c != nullptr) KinderRoomPutWait(c->window);
}

void KinderShopCloseWindow(KinderShopContext* c) {
    if (c != nullptr && c->window != nullptr) AL_MsgWinWaitButton2(c->window);
}

int32_t KinderShopWindowEmpty(const KinderShopContext* c) {
    return c == nullptr || c->window == nullptr || c->window->itemCount < 1 ? 1 : 0;
}

void KinderShopCreateWindow(KinderShopContext* c, float x, float y, float width, float height, float depth) {
    if (c == nullptr || c->window != nullptr) return;
    AL_MsgWin* window = KinderNewMessageWindow(x, y, depth, width, height);
    if (window == nullptr) return;
    c->window = window;
    AL_MsgWinShow(window);
}

char* KinderShopFormatNumber(const char* text, int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    return KinderReplaceDirective(text, "%d", digits);
}

namespace {

// A message with its one expected directive replaced, queued.
void KinShopPutFormatted(KinderShopContext* c, int32_t n, const char* directive, const char* insert) {
    char* text = KinderReplaceDirective(KinderShopMessage(c, n), directive, insert);
    if (text == nullptr) return;
    KinderShopPutText(c, text);
    FreeTagged(text, kKinShopSource, __LINE__);
}

void KinShopPutNumber(KinderShopContext* c, int32_t n, int32_t value) {
    char* text = KinderShopFormatNumber(KinderShopMessage(c, n), value);
    if (text == nullptr) return;
    KinderShopPutText(c, text);
    FreeTagged(text, kKinShopSource, __LINE__);
}

bool KinShopMessageEmpty(const KinderShopContext* c, int32_t n) {
    const char* text = KinderShopMessage(c, n);
    return text == nullptr || text[0] == 0;
}

}  // namespace

// ---- The preview ----

void KinderShopCloseInfo(KinderShopContext* c) {
    if (c == nullptr) return;
    if (c->infoShown != 0) {
        AL_MsgWinRelease(&c->infoWindow);
        c->infoShown = 0;
    }
    c->previewOn = 0;
}

void KinderShopShowItem(KinderShopContext* c, KinderStockEntry item) {
    if (c == nullptr) return;
    c->item = item;
    c->itemRow = KinderShopRow(item);
    c->previewZoom = 1.0f;
    c->previewTurnX = c->previewTurnY = 0;
    c->previewFrame = 0.0f;
    if (c->infoShown != 0) {
        AL_MsgWinRelease(&c->infoWindow);
        c->infoShown = 0;
    }
    if (c->itemRow == nullptr || c->itemRow->values[kKinderRowDescription] == 0) return;
    AL_MsgWin* w = &c->infoWindow;
    AL_MsgWinInit(w);
    w->x = 352.0f;
    w->y = 274.0f;
    w->width = 240.0f;
    w->height = 50.0f;
    w->depth = -1.0f;
    AL_MsgWinShow(w);
    AL_MsgFontColors[0] = 0x000000FFu;
    const char* text = KinderShopItemText(c, int16_t(c->itemRow->values[kKinderRowDescription]));
    if (text != nullptr) AL_MsgWinPutMessage(w, text, TextLanguage == 0 ? 1 : 0);
    c->infoShown = 1;
}

void KinderShopShowCursorItem(KinderShopContext* c) {
    if (c == nullptr) return;
    const int32_t n = KinderStockLength();
    if (c->listCursor < 0 || c->listCursor >= n) return;
    KinderShopShowItem(c, KinderStockEntries()[c->listCursor]);
}

void KinderShopSlideMoney(KinderShopContext* c) {
    if (c == nullptr) return;
    if (c->moneyShown != 0) {
        if (c->moneySlide > 0) --c->moneySlide;
        AL_Counter.x = float(420 + c->moneySlide * c->moneySlide / 4);
    } else {
        if (c->moneySlide < 30) ++c->moneySlide;
        AL_Counter.x = float(540 + c->moneySlide * c->moneySlide / 4);
    }
    AL_Counter.y = 68.0f;
}

KinderStockEntry KinderShopHeldItem() {
    if (AL_CarriedItemCategory < 0 || AL_CarriedItemEntry == nullptr) return {255, 255};
    // The entry's number comes from the garden save: one that no catalogue row
    // can have is no item (cut to a byte it would name another good).
    const int32_t kind = AL_CarriedItemEntry->kind;
    if (AL_CarriedItemCategory > 255 || kind < 0 || kind > 127) return {255, 255};
    return {uint8_t(AL_CarriedItemCategory), uint8_t(kind)};
}

// ---- Confirmations ----

namespace {

// The answer buttons of both confirmations: centred on x 525 at y 383 and
// 416 (the plates' centres), in the shop's colours.
KinderWindowRecord KinShopAnswerButton(int32_t i, uint32_t frame) {
    KinderWindowRecord r{};
    r.x = 525.0f - 62.0f;
    r.y = (i == 0 ? 383.0f : 416.0f) - 15.0f;
    r.depth = -4.8f;
    r.frameColor = frame;
    r.width = 124.0f;
    r.height = 30.0f;
    r.flags = kKinderButtonBound;
    return r;
}
// The frame of a button that is not chosen (the chosen one takes the
// selection colour).
constexpr uint32_t kKinShopButtonFrame = 0xFFF2C9CCu;

void KinShopAskYesNo(KinderShopContext* c, Task** tasks, int8_t* answer, uint32_t frame, int32_t yesText) {
    for (int32_t i = 0; i < 2; ++i) {
        const KinderWindowRecord button = KinShopAnswerButton(i, frame);
        const KinderSelection selection{0xFFEE6400u, answer};
        tasks[i] = KinderCreateButton(c->task, i, &button, &selection);
        KinderPlateParams p{};
        p.flags = kPlateCursor | kPlateCentred | kPlateLiteral | kPlateFit;
        p.cursorValue = uint8_t(i);
        p.normalColor = 0xFF000000u;
        p.selectedColor = 0xFFFFFFFFu;
        p.cursor = answer;
        p.x = 525.0f;
        p.y = i == 0 ? 383.0f : 416.0f;
        p.depth = -4.7f;
        p.scale = 1.0f;
        p.maxWidth = 115.0f;
        const char* text = KinderShopMessage(c, i == 0 ? yesText : 10);
        p.text = text != nullptr ? text : "";
        tasks[2 + i] = KinderCreatePlate(c->task, &p);
    }
}

void KinShopFreeTasks(Task** tasks, int32_t n) {
    for (int32_t i = 0; i < n; ++i) KinderFreeTask(tasks[i]);
}

}  // namespace

void KinderShopCloseYesNo(KinderShopContext* c) {
    if (c != nullptr) KinShopFreeTasks(c->confirmTasks, 4);
}

// ---- Buying ----

void KinderShopOpenList(KinderShopContext* c) {
    if (c == nullptr) return;
    c->listOn = 1;
    c->buyStep = kKinderShopBrowse;
    c->listCursor = 0;
    c->listTop = 0;
    c->iconTurn = 0;
    c->selling = 0;
    c->previewOn = 1;
    KinderShopShowCursorItem(c);
    KinderShopPutMessage(c, 15);
}

void KinderShopCloseList(KinderShopContext* c) {
    if (c == nullptr) return;
    KinderShopCloseYesNo(c);
    KinderShopCloseInfo(c);
    c->listOn = 0;
}

KinderShopPurchaseEnd KinderShopPurchase(KinderShopContext* c) {
    const int32_t n = KinderStockLength();
    if (c == nullptr || c->listCursor < 0 || c->listCursor >= n) return kKinderShopNoRoom;
    const KinderStockEntry item = KinderStockEntries()[c->listCursor];
    const KinderItemRow* row = KinderShopRow(item);
    if (row == nullptr) return kKinderShopNoRoom;
    KinderShopPurchaseEnd end = kKinderShopPaid;
    bool queue = false;
    if (item.category == kKinderGoodsSpecial) {
        if (uint8_t* unlock = KinderSpecialUnlock(item.index)) *unlock = 1;
    } else if (item.category == kKinderGoodsEgg) {
        queue = AL_CountAllCreatures() < 24;
        if (!queue) end = kKinderShopNoRoom;
    } else {
        queue = AL_CountSavedItems(item.category) < AL_ItemListCapacity(item.category);
        if (!queue) end = kKinderShopNoRoom;
    }
    if (queue) {
        const int32_t pending = KinderDeliveryCount();
        if (pending < kKinderDeliveriesMax) {
            AL_GardenState.pending[pending] = GardenPendingItem{item.category, item.index};
            AL_GardenState.pendingCount = uint32_t(pending + 1);
            // The garden record's copy is what the creature count reads: an
            // egg queued now must count toward the 24 places at once.
            AL_SaveGardenState();
        } else {
            end = kKinderShopQueueFull;
        }
    }
    if (end == kKinderShopQueueFull) {
        KinShopPutNumber(c, 20, kKinderDeliveriesMax);
    } else if (end == kKinderShopNoRoom) {
        KinderShopPutMessage(c, 21);
    } else {
        KinderShopPutMessage(c, 18);
    }
    KinderShopCloseWindow(c);
    if (end == kKinderShopPaid) AL_SetCounterValue(int32_t(*AL_RingTotal()) - int32_t(row->buyPrice));
    KinderShopCloseYesNo(c);
    const bool stays = (item.category == kKinderGoodsFruit && item.index < 20) || item.category == kKinderGoodsSeed;
    c->buyStep = end == kKinderShopPaid && !stays ? kKinderShopBought : kKinderShopWaitWindow;
    return end;
}

namespace {

void KinShopMoveCursor(KinderShopContext* c, int32_t cursor) {
    c->listCursor = cursor;
    if (c->listTop > cursor) c->listTop = cursor;
    if (c->listTop < cursor - 3) c->listTop = cursor - 3;
    c->iconTurn = 0;
    KinderShopShowCursorItem(c);
    KinderSound(kKinderShopSoundCursor);
}

void KinShopBrowse(KinderShopContext* c, uint32_t pressed) {
    const int32_t n = KinderStockLength();
    if ((pressed & kKinShopUp) != 0 && c->listCursor > 0) {
        KinShopMoveCursor(c, c->listCursor - 1);
    } else if ((pressed & kKinShopDown) != 0 && c->listCursor < n - 1) {
        KinShopMoveCursor(c, c->listCursor + 1);
    } else if ((pressed & kKinShopConfirm) != 0) {
        if (c->listCursor < 0 || c->listCursor >= n) return;
        const KinderStockEntry item = KinderStockEntries()[c->listCursor];
        const KinderItemRow* row = KinderShopRow(item);
        if (row == nullptr) {
            // A saved entry the catalogue does not know cannot be bought.
            KinderSound(kKinderShopSoundError);
            return;
        }
        if (*AL_RingTotal() < row->buyPrice) {
            KinderShopPutMessage(c, 19);
            KinderShopCloseWindow(c);
            c->buyStep = kKinderShopWaitWindow;
            KinderSound(kKinderShopSoundError);
            return;
        }
        c->buyStep = kKinderShopConfirm;
        c->answer = -1;
        KinShopAskYesNo(c, c->confirmTasks, &c->answer, kKinShopButtonFrame, 7);
        const char* name = KinderShopItemText(c, int16_t(row->values[kKinderRowName]));
        KinShopPutFormatted(c, 17, "%s", name != nullptr ? name : "");
        KinShopPutNumber(c, 16, int32_t(row->buyPrice));
        KinderSound(kKinderShopSoundConfirm);
    } else if ((pressed & kKinShopCancel) != 0) {
        c->state = kKinderShopListClose;
        KinderSound(kKinderShopSoundBack);
    }
}

// Up and down on a two-answer choice (0 yes, 1 no).
void KinShopMoveAnswer(int8_t* answer, uint32_t pressed) {
    if ((pressed & kKinShopUp) != 0 && *answer == 1) {
        *answer = 0;
        KinderSound(kKinderShopSoundCursor);
    } else if ((pressed & kKinShopDown) != 0 && *answer == 0) {
        *answer = 1;
        KinderSound(kKinderShopSoundCursor);
    }
}

void KinShopConfirmInput(KinderShopContext* c, uint32_t pressed) {
    if (c->answer < 0) c->answer = 0;
    KinShopMoveAnswer(&c->answer, pressed);
    if ((pressed & (kKinShopConfirm | kKinShopCancel | kKinShopAlt)) == 0) return;
    const bool cancel = (pressed & (kKinShopCancel | kKinShopAlt)) != 0;
    if (cancel && c->answer == 0) {
        c->answer = 1;
        KinderSound(kKinderShopSoundBack);
        return;
    }
    if (c->answer == 0) {
        KinderShopPurchase(c);
    } else {
        KinderShopCloseYesNo(c);
        c->buyStep = kKinderShopWaitWindow;
    }
    KinderSound(cancel ? kKinderShopSoundBack : kKinderShopSoundConfirm);
}

void KinShopBoughtStep(KinderShopContext* c) {
    if (KinderShopWindowEmpty(c) == 0) return;
    int32_t n = KinderStockLength();
    if (c->listCursor >= 0 && c->listCursor < n) {
        KinderStockEntry* stock = KinderStockEntries();
        for (int32_t i = c->listCursor; i + 1 < n; ++i) stock[i] = stock[i + 1];
        --n;
        KinderSetStockLength(n);
    }
    if (c->listTop > n - 4) c->listTop = n - 4 < 0 ? 0 : n - 4;
    if (n == 0) {
        c->state = kKinderShopListClose;
        return;
    }
    if (c->listCursor >= n) c->listCursor = n - 1;
    KinderShopShowCursorItem(c);
    c->buyStep = kKinderShopWaitWindow;
}

}  // namespace

void KinderShopBuyInput(KinderShopContext* c, uint32_t pressed, uint32_t held) {
    if (c == nullptr || c->listOn == 0) return;
    if ((held & kKinShopTurnButton) != 0) return;
    c->iconTurn += 256;
    switch (c->buyStep) {
        case kKinderShopBrowse: KinShopBrowse(c, pressed); break;
        case kKinderShopConfirm: KinShopConfirmInput(c, pressed); break;
        case kKinderShopBought: KinShopBoughtStep(c); break;
        case kKinderShopWaitWindow:
            if (KinderShopWindowEmpty(c) != 0) c->buyStep = kKinderShopBrowse;
            break;
        default: break;
    }
}

// ---- Selling ----

void KinderShopOpenSell(KinderShopContext* c) {
    if (c == nullptr) return;
    c->previewOn = 1;
    c->selling = 1;
    KinderShopShowItem(c, KinderShopHeldItem());
    c->sellOn = 1;
    c->sellAnswer = -1;
    KinShopAskYesNo(c, c->sellTasks, &c->sellAnswer, kKinShopButtonFrame, 9);
    KinderShopPutMessage(c, 26);
    KinShopPutNumber(c, 24, c->itemRow != nullptr ? int32_t(c->itemRow->sellValue) : 0);
}

void KinderShopCloseSell(KinderShopContext* c) {
    if (c == nullptr) return;
    KinShopFreeTasks(c->sellTasks, 4);
    c->sellOn = 0;
    KinderShopCloseInfo(c);
    c->selling = 0;
}

void KinderShopSellInput(KinderShopContext* c, uint32_t pressed, uint32_t held) {
    if (c == nullptr || c->sellOn == 0) return;
    if ((held & kKinShopTurnButton) != 0) return;
    if (c->sellAnswer < 0) c->sellAnswer = 1;
    KinShopMoveAnswer(&c->sellAnswer, pressed);
    if ((pressed & kKinShopConfirm) != 0) {
        if (c->sellAnswer == 0) {
            const int32_t price = c->itemRow != nullptr ? int32_t(c->itemRow->sellValue) : 0;
            AL_DropCarriedItem();
            if (PlayerTasks[0] != nullptr) CollisionResetHits(PlayerTasks[0]);
            AL_SetCounterValue(int32_t(*AL_RingTotal()) + price);
            KinderShopPutMessage(c, 25);
        } else {
            KinderShopPutMessage(c, 27);
        }
        KinderSound(kKinderShopSoundConfirm);
        c->state = kKinderShopSellClose;
    } else if ((pressed & (kKinShopCancel | kKinShopAlt)) != 0) {
        KinderShopPutMessage(c, 27);
        KinderSound(kKinderShopSoundBack);
        c->state = kKinderShopSellClose;
    }
}

// ---- The room ----

namespace {

// The menu: a window around three option buttons 42 units apart (10 between
// them), their plates centred at x 504.
constexpr float kKinShopMenuX = 504.0f, kKinShopMenuTop = 144.0f, kKinShopMenuStep = 42.0f;
constexpr float kKinShopOptionWidth = 190.0f, kKinShopOptionHeight = 32.0f;
constexpr int32_t kKinShopMenuTexts[3] = {6, 8, 11};

void KinShopOpenMenu(KinderShopContext* c) {
    c->titleShown = 1;
    KinderWindowRecord frame{};
    frame.x = kKinShopMenuX - kKinShopOptionWidth * 0.5f - 16.0f;
    frame.y = kKinShopMenuTop - kKinShopOptionHeight * 0.5f - 16.0f;
    frame.depth = -5.0f;
    frame.frameColor = 0xFF99282Fu;
    frame.width = kKinShopOptionWidth + 32.0f;
    frame.height = kKinShopMenuStep * 2.0f + kKinShopOptionHeight + 32.0f;
    c->menuWindows[0] = KinderCreateWindow(c->task, &frame, nullptr);
    const bool empty = KinderStockLength() == 0;
    for (int32_t i = 0; i < 3; ++i) {
        const float y = kKinShopMenuTop + kKinShopMenuStep * float(i);
        KinderWindowRecord option{};
        option.x = kKinShopMenuX - kKinShopOptionWidth * 0.5f;
        option.y = y - kKinShopOptionHeight * 0.5f;
        option.depth = -4.8f;
        option.frameColor = kKinShopButtonFrame;
        option.width = kKinShopOptionWidth;
        option.height = kKinShopOptionHeight;
        option.flags = kKinderButtonBound;
        const KinderSelection selection{0xFF99282Fu, &c->menuCursor};
        c->menuWindows[1 + i] = KinderCreateButton(c->task, i, &option, &selection);
        KinderPlateParams p{};
        p.flags = kPlateCursor | kPlateCentred | kPlateLiteral | kPlateFit;
        p.cursorValue = uint8_t(i);
        const bool grey = i == 0 && empty;
        p.normalColor = grey ? 0xFF808080u : 0xFF000000u;
        p.selectedColor = grey ? 0xFF808080u : 0xFFFFFFFFu;
        p.cursor = &c->menuCursor;
        p.x = kKinShopMenuX;
        p.y = y;
        p.depth = -4.7f;
        p.scale = 1.0f;
        p.maxWidth = 174.0f;
        const char* text = KinderShopMessage(c, kKinShopMenuTexts[i]);
        p.text = text != nullptr ? text : "";
        c->menuPlates[i] = KinderCreatePlate(c->task, &p);
    }
}

void KinShopCloseMenu(KinderShopContext* c) {
    KinShopFreeTasks(c->menuWindows, 4);
    KinShopFreeTasks(c->menuPlates, 3);
    c->titleShown = 0;
}

void KinShopSetUp(KinderShopContext* c) {
    AL_StartAreaLand(KinderRoomLand(kKinderRoomShop));
    KinderCamera = KinderCameraRequest{1, 0x31C7, 0.0f, 7.0f, 8.0f, 0, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinderCameraFixed);
    StageLights[10] = StageLight{{0.1f, -0.7f, -0.7f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}};
    KinderSuspendPlayer();
    AL_ItemIconRow.x = 384.0f;
    AL_ItemIconRow.y = 48.0f;
    AL_ItemIconRow.depth = -1.0f;
    AL_ItemIconsShown = 0;
    PlayerInputEnabled = 1;  // the master turned input off for the change
    if (Task* keeper = CreateChildTask(kTaskWorkObject, KinderShopkeeperExec, c->task)) {
        if (keeper->objectWork != nullptr) keeper->objectWork->action = 0;
    }
    if (Task* prop = KinderCreateProp(c->task)) {
        if (prop->objectWork != nullptr) prop->objectWork->action = 0;
    }
    c->titleShown = 1;
    KinderSetRoomTitle(2, kKinderShopColor);
    c->messages = KinderLoadCountedMessages(kKinShopMessages, TextLanguage, &c->messagesSize, &c->messageCount);
    c->itemNames = KinderLoadCountedMessages(kKinShopItems, TextLanguage, &c->itemNamesSize, &c->itemNameCount);
    c->dimLevel = c->dimTarget = 0;
    c->panels[kKinderShopPanelA] = c->panels[kKinderShopPanelB] = 1;
    c->panels[kKinderShopPanelList] = c->panels[kKinderShopPanelSell] = 0;
    if (c->messages == nullptr || c->itemNames == nullptr) {
        // Without its texts the shop cannot talk: back to the corridor.
        AL_Say("kindergarten: no %s: the shop closes\n", c->messages == nullptr ? kKinShopMessages : kKinShopItems);
        c->state = kKinderShopLeave;
        return;
    }
    KinderShopCreateWindow(c, 50.0f, 368.0f, 382.0f, 52.0f, -5.8f);
    AL_CreateCounter(640.0f, 68.0f);
    c->moneyShown = 0;
    c->moneySlide = 30;
    c->iconsShown = 1;
    KinderShopPutMessage(c, 1);
    KinderShopWait(c);
    KinderShopPutMessage(c, 2);
    KinderShopWait(c);
    KinderShopPutMessage(c, 3);
    c->counter = 0;
    c->state = kKinderShopLink;
}

void KinShopLinkStep(KinderShopContext* c) {
    ++c->counter;
    for (int32_t p = 0; p < kLinkPortCount; ++p) {
        AL_LinkPortStep(0, p);
        const int32_t status = AL_LinkPorts[p].status;
        if (status == 2 || status == 3) c->linkSeen = 1;
    }
    if (c->linkSeen != 0 || c->counter >= 20) c->state = kKinderShopRestock;
}

void KinShopMenuInput(KinderShopContext* c, uint32_t pressed) {
    if ((pressed & kKinShopUp) != 0 && c->menuCursor > 0) {
        --c->menuCursor;
        KinderSound(kKinderShopSoundCursor);
    } else if ((pressed & kKinShopDown) != 0 && c->menuCursor < 2) {
        ++c->menuCursor;
        KinderSound(kKinderShopSoundCursor);
    } else if ((pressed & kKinShopConfirm) != 0) {
        KinderSound(kKinderShopSoundConfirm);
        c->state = kKinderShopChosen;
    } else if ((pressed & kKinShopCancel) != 0) {
        KinderSound(kKinderShopSoundBack);
        if (c->menuCursor == 2) c->state = kKinderShopChosen;
        else c->menuCursor = 2;
    }
}

void KinShopChosen(KinderShopContext* c) {
    KinShopCloseMenu(c);
    switch (c->menuCursor) {
        case 0: c->state = KinderStockLength() > 0 ? kKinderShopListOpen : kKinderShopMenuOpen; break;
        case 1:
            if (KinderShopHeldItem().category == 255) {
                KinderShopPutMessage(c, 28);
                if (!KinShopMessageEmpty(c, 29)) {
                    KinderShopWait(c);
                    KinderShopPutMessage(c, 29);
                }
                KinderShopCloseWindow(c);
                c->state = kKinderShopMenuOpen;
            } else {
                c->state = kKinderShopSellOpen;
            }
            break;
        default:
            if (KinShopEmblems() < 180 && c->restocked != 0) {
                KinderShopPutMessage(c, 12);
                if (!KinShopMessageEmpty(c, 13)) {
                    KinderShopWait(c);
                    KinderShopPutMessage(c, 13);
                }
                KinderShopWait(c);
            }
            KinderShopPutMessage(c, 14);
            KinderShopCloseWindow(c);
            c->state = kKinderShopLeave;
            break;
    }
}

void KinShopSellOpen(KinderShopContext* c) {
    const KinderItemRow* row = KinderShopRow(KinderShopHeldItem());
    if (row != nullptr && row->sellValue > 0) {
        c->panels[kKinderShopPanelSell] = 1;
        c->moneyShown = 1;
        KinderShopOpenSell(c);
        c->state = kKinderShopSelling;
        return;
    }
    // Not for sale: the preview shows it as a sale without a price.
    c->previewOn = 1;
    c->selling = 1;
    KinderShopShowItem(c, KinderShopHeldItem());
    KinderShopPutMessage(c, 23);
    KinderShopCloseWindow(c);
    c->state = kKinderShopInfoClose;
}

void KinShopStateStep(KinderShopContext* c, uint32_t pressed) {
    switch (c->state) {
        case kKinderShopSetUp: KinShopSetUp(c); break;
        case kKinderShopLink: KinShopLinkStep(c); break;
        case kKinderShopRestock:
            if (KinderShopRestockTiming() != 0) c->restocked = 1;
            c->state = kKinderShopMenuOpen;
            break;
        case kKinderShopMenuOpen:
            if (KinderShopWindowEmpty(c) == 0) break;
            KinShopOpenMenu(c);
            c->state = kKinderShopMenuStart;
            break;
        case kKinderShopMenuStart:
            c->menuCursor = 0;
            c->state = kKinderShopMenu;
            break;
        case kKinderShopMenu: KinShopMenuInput(c, pressed); break;
        case kKinderShopChosen: KinShopChosen(c); break;
        case kKinderShopListOpen:
            c->panels[kKinderShopPanelList] = 1;
            c->moneyShown = 1;
            KinderShopOpenList(c);
            c->dimTarget = 64;
            c->state = kKinderShopBuying;
            break;
        case kKinderShopBuying: break;  // KinderShopBuyInput
        case kKinderShopListClose:
            KinderShopCloseList(c);
            c->moneyShown = 0;
            c->panels[kKinderShopPanelList] = 0;
            c->dimTarget = 0;
            c->state = kKinderShopMenuOpen;
            break;
        case kKinderShopSellOpen: KinShopSellOpen(c); break;
        case kKinderShopSelling: break;  // KinderShopSellInput
        case kKinderShopSellClose:
            KinderShopCloseSell(c);
            c->moneyShown = 0;
            c->panels[kKinderShopPanelSell] = 0;
            c->state = kKinderShopMenuOpen;
            break;
        case kKinderShopInfoClose:
            if (KinderShopWindowEmpty(c) == 0) break;
            KinderShopCloseInfo(c);
            c->selling = 0;
            c->state = kKinderShopMenuOpen;
            break;
        case kKinderShopLeave:
            if (KinderShopWindowEmpty(c) == 0) break;
            c->iconsShown = 0;
            AL_InitItemIconLayout();
            KinderRequestRoom(1, 1);
            c->state = kKinderShopDone;
            break;
        default: break;
    }
}

}  // namespace

void KinderShopStep(KinderShopContext* c) {
    if (c == nullptr) return;
    const uint32_t pressed = AL_MenuPresses0();
    const uint32_t held = ControlRecords[0].held;
    KinShopStateStep(c, pressed);
    c->spin += 0.7f;
    if (c->spin >= 4.0f) c->spin -= 4.0f;
    if (c->dimLevel < c->dimTarget) ++c->dimLevel;
    else if (c->dimLevel > c->dimTarget) --c->dimLevel;
    KinderShopSlideMoney(c);
    if (c->window != nullptr) AL_MsgWinUpdate(c->window);
    KinderShopTurnPreview(c);
    KinderShopBuyInput(c, pressed, held);
    KinderShopSellInput(c, pressed, held);
}

KinderShopContext* KinderShopContextOf(Task* room) {
    return static_cast<KinderShopContext*>(KinderRoomContext(room, KinderShopDestructor));
}

void KinderShopExec(Task* room) {
    if (room == nullptr) return;
    if (auto* c = static_cast<KinderShopContext*>(KinderRoomBegin(room, sizeof(KinderShopContext), KinderShopDisplay,
                                                                  KinderShopDisplay3, KinderShopDestructor,
                                                                  kKinShopSource))) {
        c->task = room;
        c->answer = c->sellAnswer = -1;
    }
    if (KinderShopContextOf(room) == nullptr) return;  // no memory for the context
    if (WorldFrozen()) return;
    KinderShopStep(KinderShopContextOf(room));
}

void KinderShopRelease(KinderShopContext* c) {
    if (c == nullptr) return;
    if (c->infoShown != 0) {
        AL_MsgWinRelease(&c->infoWindow);
        c->infoShown = 0;
    }
    if (c->sellOn != 0) KinderShopCloseSell(c);
    AL_FreeCounter();
    KinderFreeMessageWindow(c->window);
    if (c->messages != nullptr) FreeFileAlloc(c->messages);
    if (c->itemNames != nullptr) FreeFileAlloc(c->itemNames);
    c->messages = c->itemNames = nullptr;
    c->messageCount = c->itemNameCount = 0;
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    StopLandManager();
}

void KinderShopDestructor(Task* room) {
    if (room == nullptr) return;
    auto* c = reinterpret_cast<KinderShopContext*>(room->userWork);
    if (c == nullptr) return;
    KinderShopRelease(c);
    KinderRoomEnd(room, kKinShopSource);
}
