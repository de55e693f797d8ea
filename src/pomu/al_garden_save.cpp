#include "src/pomu/al_garden_save.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/qtx_file.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_record.h"

int32_t AL_GardenSelector = 0;
int32_t AL_CarriedItemCategory = -1;
GardenItemEntry* AL_CarriedItemEntry = nullptr;
Task* AL_CarriedItemTask = nullptr;
AL_LiveGardenState AL_GardenState = {};

namespace {

// The second buffer; the first is the bytes of `GardenSaveData`.
alignas(4) uint8_t gs_secondBuffer[kGardenSaveSize] = {};

constexpr float kGsTreePlots[3][kGardenTreesPerGarden][3] = {
    {{70.0f, -0.3f, -84.0f},
     {54.0f, 0.1f, -47.0f},
     {-33.0f, -0.3f, -27.0f},
     {-10.0f, -0.2f, -145.0f},
     {-0.3f, -0.3f, -50.0f},
     {4.0f, 8.8f, 35.0f},
     {-50.0f, 1.8f, 7.0f}},
    {{-31.0f, 0.0f, -19.0f},
     {-90.0f, 0.0f, 18.0f},
     {115.0f, 0.0f, 41.0f},
     {-126.0f, 12.5f, -151.0f},
     {-28.0f, 0.0f, 108.0f},
     {58.0f, 0.0f, 121.0f},
     {113.0f, 0.0f, 90.0f}},
    {{-68.0f, 2.6f, -123.0f},
     {-88.0f, 0.0f, 97.0f},
     {24.0f, 0.0f, 58.0f},
     {-112.0f, 3.0f, -45.0f},
     {-21.0f, 0.0f, 110.0f},
     {-54.0f, 0.0f, -38.0f},
     {-18.0f, 0.0f, -113.0f}},
};

constexpr float kGsDropPoints[3][kGardenDropPoints][3] = {
    {{-132.27f, 12.93f, -140.57f},
     {-157.98f, 20.67f, -67.38f},
     {60.93f, 0.0f, -66.52f},
     {20.48f, 0.25f, -72.79f},
     {-87.52f, 8.0f, -152.34f},
     {-58.61f, 2.24f, 5.39f},
     {49.57f, 10.0f, 53.68f},
     {-8.12f, 9.59f, 50.53f},
     {-126.04f, 12.0f, -45.7f},
     {-6.38f, 0.0f, -148.2f},
     {34.71f, 0.25f, -37.96f},
     {-26.44f, 0.0f, -57.23f},
     {69.84f, 9.78f, 3.59f},
     {-14.27f, 0.1f, -101.63f},
     {40.83f, 0.0f, -94.11f},
     {-35.07f, 0.0f, -161.74f}},
    {{-7.5f, 0.0f, 7.5f},
     {104.0f, 0.0f, 70.0f},
     {-62.0f, 0.0f, 0.0f},
     {-0.5f, 33.8f, -68.0f},
     {-107.5f, 0.0f, 35.0f},
     {-3.5f, 0.0f, 85.0f},
     {91.0f, 1.6f, -110.0f},
     {-44.0f, 5.5f, -58.0f},
     {54.0f, 0.0f, 39.0f},
     {85.0f, 0.0f, 90.0f},
     {-7.5f, 0.0f, 7.5f},
     {104.0f, 0.0f, 7.0f},
     {-148.0f, 0.0f, 0.0f},
     {-0.5f, 33.8f, -68.0f},
     {-107.5f, 0.0f, 35.0f},
     {-3.5f, 0.0f, -85.0f}},
    {{-13.0f, 0.0f, -12.0f},
     {-27.0f, 0.0f, -85.0f},
     {-95.0f, 0.0f, 26.0f},
     {105.0f, 0.0f, -111.0f},
     {22.0f, 0.0f, 33.0f},
     {-8.0f, 0.0f, -63.0f},
     {137.0f, 0.7f, 15.0f},
     {14.5f, 0.0f, -118.0f},
     {-112.0f, 2.5f, -55.0f},
     {-54.0f, 0.0f, 85.0f},
     {-13.0f, 0.0f, -12.0f},
     {-27.0f, 0.0f, -85.0f},
     {-95.0f, 0.0f, 26.0f},
     {105.0f, 0.0f, -111.0f},
     {22.0f, 0.0f, 33.0f},
     {-8.0f, 0.0f, -63.0f}},
};

// The kinds each list knows: fruit 0-23 (the fruit tables' 24 rows), seeds 0-6
// (trees 1-7), headgear 0-15 and the egg shells 16-84 (16 + colour code 0-68),
// small animals 0-20 and drives 21-24.
int32_t GsKindLimit(int32_t category) {
    switch (category) {
        case kAlwFruit: return 23;
        case kAlwSeed: return 6;
        case kAlwHat: return 84;
        case kAlwAnimal: return 24;
        default: return -1;
    }
}

constexpr uint8_t kGsAnimalKindLast = 20;

// The pending deliveries the delivery knows: eggs of colour codes 0-68, fruit
// 0-23, seeds 0-6, headgear 0-84.
bool GsPendingKnown(int8_t category, int8_t kind) {
    switch (category) {
        case 1: return kind >= 0 && kind <= 68;
        case 3: return kind >= 0 && kind <= GsKindLimit(kAlwFruit);
        case 7: return kind >= 0 && kind <= GsKindLimit(kAlwSeed);
        case 9: return kind >= 0 && kind <= GsKindLimit(kAlwHat);
        default: return false;
    }
}

// Drives lie in the animal list as kinds 21 to 24.
constexpr int32_t kGsDriveKindFirst = 21;

constexpr int32_t kGsCategories[4] = {kAlwAnimal, kAlwFruit, kAlwSeed, kAlwHat};

bool GsInGarden(int32_t area) { return area >= kAreaNeutralGarden && area <= kAreaDarkGarden; }

int32_t GsRandomAngle() { return crt::FloatToInt(crt::Rand01() * 360.0f * kDegreesToAngle4PlacesF); }

void GsPutAtDropPoint(GardenItemEntry* entry) {
    float p[3];
    if (!AL_GardenDropPoint(AL_CurrentArea, AL_DrawStoreDropPoint(), p)) return;
    entry->x = p[0];
    entry->y = p[1];
    entry->z = p[2];
}

void GsItemStandInExec(Task*) {}

// The item of a saved entry, made by its creator, lying still.
Task* GsCreateItem(int32_t category, int32_t kind, const float position[3], int32_t angle, GardenItemEntry* entry) {
    const VxVector p = {position[0], position[1], position[2]};
    const VxVector still = {0.0f, 0.0f, 0.0f};
    switch (category) {
        case kAlwFruit: return ALO_CreateFruit(kind, &p, angle, &still, entry);
        case kAlwSeed: return ALO_CreateSeed(kind, &p, &still, entry);
        case kAlwHat: return ALO_CreateObakeHead(kind, &p, angle, &still, entry);
        case kAlwAnimal:
            if (kind >= kGsDriveKindFirst && kind < kGsDriveKindFirst + kDriveKinds)
                return ALO_CreateDrive(kind - kGsDriveKindFirst, &p, &still, entry);
            return AL_CreateMinimal(kind, &p, angle, &still, entry);
        default: return nullptr;
    }
}

}  // namespace

// ---- Buffers ----

GardenRecord* AL_GardenBuffer(int32_t n) {
    if (n == 0) return reinterpret_cast<GardenRecord*>(GardenSaveData);
    if (n == 1) return reinterpret_cast<GardenRecord*>(gs_secondBuffer);
    return nullptr;
}

GardenRecord* AL_GetCurrentGarden() { return AL_GardenBuffer(AL_GardenSelector == 1 ? 1 : 0); }
GardenRecord* AL_GetOtherGarden() { return AL_GardenBuffer(AL_GardenSelector == 1 ? 0 : 1); }
uint8_t* AL_GetGardenInfo() { return reinterpret_cast<uint8_t*>(AL_GetCurrentGarden()) + 4; }

int32_t AL_TestGardenRaceBit(int32_t bit) {
    if (bit < 0 || bit > 31) return 0;
    return (AL_GetCurrentGarden()->raceBits >> bit) & 1u;
}

void AL_SealGarden(GardenRecord* garden) { AL_WriteGardenCrc(reinterpret_cast<uint8_t*>(garden)); }
int32_t AL_CheckGarden(GardenRecord* garden) { return AL_CheckGardenCrc(reinterpret_cast<uint8_t*>(garden)); }

// ---- Validation ----

int32_t AL_ValidateGardenData(GardenRecord* garden) {
    if (garden == nullptr) return 0;
    int32_t changed = 0;
    auto cap = [&changed](uint8_t& value, uint8_t last) {
        if (value > last) {
            value = 0;
            ++changed;
        }
    };
    for (PomuSlot& slot : garden->slots) {
        PomuData& d = slot.data;
        if (d.kind > kPomuKindMax || (d.kind != 0 && (d.garden < 1 || d.garden > 3))) {
            std::memset(&slot, 0, sizeof slot);
            ++changed;
            continue;
        }
        cap(d.restEye, 13);
        cap(d.restMouth, 12);
        cap(d.jewel, 15);
        cap(d.texture, 15);
        cap(d.bodyColour, 27);
        cap(d.specialModel, 20);
        // Part slots index the 21-entry part tables by animal kind.
        for (uint8_t& part : d.memory) {
            if (part > kGsAnimalKindLast && part != 0xFF) {
                part = 0xFF;
                ++changed;
            }
        }
    }
    for (int32_t category : kGsCategories) {
        GardenItemEntry* list = AL_ItemList(garden, category);
        const int32_t limit = GsKindLimit(category);
        for (int32_t i = 0; i < AL_ItemListEntries(category); ++i) {
            GardenItemEntry& e = list[i];
            if (e.kind == -1 && e.garden == -1) continue;  // already empty
            if (e.kind < 0 || e.kind > limit || e.garden < 1 || e.garden > 3) {
                AL_ClearItemEntry(&e);
                ++changed;
            }
        }
    }
    for (GardenTreeRecord& t : garden->trees) {
        if (t.kind > 8 || t.growth > 5) {
            t = GardenTreeRecord{};
            ++changed;
        }
    }
    if (garden->pendingCount > kPendingItemCount) {
        garden->pendingCount = kPendingItemCount;
        ++changed;
    }
    // A pending delivery (the first `pendingCount` entries) of an unknown
    // category, or of a kind outside its creator's table, is emptied.
    for (uint32_t i = 0; i < garden->pendingCount; ++i) {
        GardenPendingItem& item = garden->pending[i];
        const int8_t category = int8_t(item.category);
        if (category == -1) continue;
        if (!GsPendingKnown(category, int8_t(item.kind))) {
            item.category = 0xFF;
            ++changed;
        }
    }
    return changed;
}

// ---- Item lists ----

GardenItemEntry* AL_ItemList(GardenRecord* garden, int32_t category) {
    if (garden == nullptr) return nullptr;
    switch (category) {
        case kAlwAnimal: return garden->animals;
        case kAlwFruit: return garden->fruit;
        case kAlwSeed: return garden->seeds;
        case kAlwHat: return garden->hats;
        default: return nullptr;
    }
}

int32_t AL_ItemListEntries(int32_t category) {
    switch (category) {
        case kAlwAnimal: return kGardenAnimalEntries;
        case kAlwFruit: return kGardenFruitEntries;
        case kAlwSeed: return kGardenSeedEntries;
        case kAlwHat: return kGardenHatEntries;
        default: return 0;
    }
}

int32_t AL_ItemListCapacity(int32_t category) {
    switch (category) {
        case kAlwFruit: return kGardenFruitEntries;
        case kAlwSeed: return kGardenSeedEntries;
        case kAlwHat: return kGardenHatEntries;
        default: return 0;
    }
}

GardenItemEntry* AL_GetFreeItemEntry(int32_t category) {
    GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), category);
    for (int32_t i = 0; i < AL_ItemListEntries(category); ++i)
        if (list[i].kind == -1) return &list[i];
    return nullptr;
}

void AL_ClearItemEntry(GardenItemEntry* entry) {
    if (entry == nullptr) return;
    *entry = GardenItemEntry{};
    entry->kind = -1;
    entry->garden = -1;
}

void AL_ClearItemList(int32_t category) {
    GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), category);
    for (int32_t i = 0; i < AL_ItemListEntries(category); ++i) AL_ClearItemEntry(&list[i]);
}

int32_t AL_CountSavedItems(int32_t category) {
    GardenRecord* g = AL_GetCurrentGarden();
    int32_t n = 0;
    if (category == kAlwSeed || category == kAlwHat) {
        const GardenItemEntry* list = AL_ItemList(g, category);
        for (int32_t i = 0; i < AL_ItemListEntries(category); ++i)
            if (list[i].kind != -1) ++n;
        return n;
    }
    if (category != kAlwFruit) return 0;
    for (const GardenItemEntry& e : g->fruit)
        if (e.kind != -1) ++n;
    for (const GardenTreeRecord& t : g->trees)
        for (uint8_t f : t.fruit)
            if (f > 44) ++n;
    const uint32_t pending = g->pendingCount < kPendingItemCount ? g->pendingCount : kPendingItemCount;
    for (uint32_t i = 0; i < pending; ++i)
        if (g->pending[i].category == kAlwFruit) ++n;
    return n;
}

// ---- New garden ----

void AL_InitTreeRecords() {
    GardenRecord* g = AL_GetCurrentGarden();
    for (int garden = 0; garden < 3; ++garden) {
        for (int i = 0; i < kGardenTreesPerGarden; ++i) {
            GardenTreeRecord& t = g->trees[garden * kGardenTreesPerGarden + i];
            t = GardenTreeRecord{};
            if (i > 2) continue;
            t.kind = 8;
            t.growth = 5;
            t.fruit[0] = uint8_t(crt::FloatToInt(crt::Rand01() * 79.9999f));
            t.fruit[1] = uint8_t(crt::FloatToInt(crt::Rand01() * 99.9999f));
            t.fruit[2] = uint8_t(crt::FloatToInt(crt::Rand01() * 49.9999f));
        }
    }
}

void AL_NewGarden() {
    GardenRecord* g = AL_GetCurrentGarden();
    std::memset(g, 0, sizeof *g);
    g->ownerMark[0] = g->ownerMark[1] = 0;
    AL_InitTreeRecords();
    g->race.opened = 1;
    std::memset(g->race.head, 0, sizeof g->race.head);
    g->race.five = 1;
    std::memset(g->race.levelA, 0xFF, sizeof g->race.levelA);
    std::memset(g->race.levelB, 0, sizeof g->race.levelB);
    AL_CreateFirstEggs();
    AL_ClearItemList(kAlwAnimal);
    AL_ClearItemList(kAlwFruit);
    AL_ClearItemList(kAlwSeed);
    AL_ClearItemList(kAlwHat);
}

void AL_CreateFirstEggs() {
    GardenRecord* g = AL_GetCurrentGarden();
    std::memset(g->slots, 0, sizeof g->slots);
    static constexpr uint8_t kGardens[4] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        PomuData& d = g->slots[i].data;
        d.kind = kPomuKindEgg;
        d.garden = kGardens[i];
        AL_GeneCreateRandom(&d.genes);
        uint8_t* genes = reinterpret_cast<uint8_t*>(&d.genes);
        if (i == 0) {
            static constexpr int kPairs[3] = {118, 120, 116};
            for (int pair : kPairs) {
                crt::rand();
                genes[pair] = genes[pair + 1] = 0;
            }
        } else if (i == 2) {
            genes[114] = genes[115] = 5;
        } else if (i == 3) {
            genes[114] = genes[115] = uint8_t(-5);
        }
    }
}

// ---- Drop points and plots ----

bool AL_GardenDropPoint(int32_t garden, int32_t n, float out[3]) {
    if (garden < 1 || garden > 3 || n < 0 || n >= kGardenDropPoints || out == nullptr) return false;
    std::memcpy(out, kGsDropPoints[garden - 1][n], 3 * sizeof(float));
    return true;
}

bool AL_GardenTreePlot(int32_t garden, int32_t n, float out[3]) {
    if (garden < 1 || garden > 3 || n < 0 || n >= kGardenTreesPerGarden || out == nullptr) return false;
    std::memcpy(out, kGsTreePlots[garden - 1][n], 3 * sizeof(float));
    return true;
}

int32_t AL_DrawStoreDropPoint() { return crt::FloatToInt(crt::Rand01() * 14.9999f); }

// ---- Stand-in items and trees ----

Task* AL_CreateItemStandIn(int32_t category, int32_t kind, const float position[3], int32_t angleY,
                           GardenItemEntry* entry) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, GsItemStandInExec, "AL_ItemStandIn");
    if (task == nullptr) return nullptr;
    task->destructor = ALO_CommonDestructor;
    ObjectWork* work = task->objectWork;
    work->kind = uint8_t(kind);
    work->pos = {position[0], position[1], position[2]};
    work->ang.y = angleY;
    if (category == kAlwFruit && entry != nullptr) {
        // The fruit's remaining-state word lives at byte 16 of its ObjectWork.
        const uint16_t state = uint16_t(entry->fruitState);
        std::memcpy(reinterpret_cast<uint8_t*>(work) + 16, &state, sizeof state);
    }
    if (entry != nullptr) entry->kind = int16_t(kind);
    ALW_Register(category, task, kind, entry);
    return task;
}

// ---- Store ----

void AL_StoreTrees() {
    // Each tree writes its record (categories 4 and 5, last to first).
    for (int32_t category : {kAlwTreeStore, kAlwPlot})
        for (int32_t i = ALW_Capacity(category) - 1; i >= 0; --i)
            if (ALW_Entry* e = ALW_EntryAt(category, i); e != nullptr && e->task != nullptr) ALO_StoreGrowTree(e->task);
}

void AL_StoreCategoryItems(int32_t category) {
    if (AL_ItemList(AL_GetCurrentGarden(), category) == nullptr) return;
    const int32_t area = AL_CurrentArea;
    for (int32_t i = ALW_Capacity(category) - 1; i >= 0; --i) {
        ALW_Entry* e = ALW_EntryAt(category, i);
        if (e == nullptr || e->task == nullptr || e->data == nullptr || e->task->objectWork == nullptr) continue;
        auto* entry = static_cast<GardenItemEntry*>(e->data);
        const ObjectWork* work = e->task->objectWork;
        if (category == kAlwFruit) {
            uint16_t state = 0;
            std::memcpy(&state, reinterpret_cast<const uint8_t*>(work) + 16, sizeof state);
            entry->fruitState = int16_t(state);
        }
        if ((work->flags & kAlCarried) != 0) {
            if (GsInGarden(area)) GsPutAtDropPoint(entry);
            else entry->x = 0.0f;
        } else {
            if (category == kAlwFruit && ++entry->storeCount >= 9) {
                AL_ClearItemEntry(entry);
                continue;
            }
            entry->x = work->pos.x;
            entry->y = work->pos.y;
            entry->z = work->pos.z;
            if (entry->y < -100.0f) GsPutAtDropPoint(entry);
        }
        if (GsInGarden(area)) entry->garden = int16_t(area);
    }
}

void AL_SaveGardenState() {
    GardenRecord* g = AL_GetCurrentGarden();
    g->shopValueA = AL_GardenState.shopValueA;
    g->shopValueB = AL_GardenState.shopValueB;
    g->pendingCount = AL_GardenState.pendingCount;
    std::memcpy(g->shopData, AL_GardenState.shopData, sizeof g->shopData);
    std::memcpy(g->pending, AL_GardenState.pending, sizeof g->pending);
}

void AL_RestoreGardenState() {
    const GardenRecord* g = AL_GetCurrentGarden();
    AL_GardenState.shopValueA = g->shopValueA;
    AL_GardenState.shopValueB = g->shopValueB;
    AL_GardenState.pendingCount = g->pendingCount;
    std::memcpy(AL_GardenState.shopData, g->shopData, sizeof g->shopData);
    std::memcpy(AL_GardenState.pending, g->pending, sizeof g->pending);
}

void AL_StoreGardenData() {
    AL_StoreTrees();
    for (int32_t category : kGsCategories) AL_StoreCategoryItems(category);
    AL_SaveGardenState();
    GardenRecord* g = AL_GetCurrentGarden();
    static_assert(sizeof(GardenRaceBlock) == kRaceRecordBlockSize, "the live record starts with the block");
    if (AL_CurrentArea == kAreaRace) AL_StoreRaceRecord(reinterpret_cast<uint8_t*>(&g->race));
    AL_SealGarden(g);
}

// ---- Restore ----

void AL_RestoreCategoryItems(int32_t category) {
    const int32_t area = AL_CurrentArea;
    GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), category);
    if (!GsInGarden(area) || list == nullptr) return;
    const int32_t angle = GsRandomAngle();
    for (int32_t i = 0; i < AL_ItemListEntries(category); ++i) {
        GardenItemEntry* e = &list[i];
        if (e->kind < 0) {
            AL_ClearItemEntry(e);
            continue;
        }
        if (e->garden != area) {
            if (e->garden < 1 || e->garden > 3) AL_ClearItemEntry(e);
            continue;
        }
        if (e == AL_CarriedItemEntry) continue;  // made in the player's hands
        if (category == kAlwFruit && e->fruitState == 0) {
            AL_ClearItemEntry(e);
            continue;
        }
        const float p[3] = {e->x, e->y, e->z};
        GsCreateItem(category, e->kind, p, angle, e);
    }
}

void AL_RestoreGardenObjects() {
    const int32_t area = AL_CurrentArea;
    if (GsInGarden(area)) {
        GardenRecord* g = AL_GetCurrentGarden();
        for (int i = 0; i < kGardenTreesPerGarden; ++i) {
            float p[3];
            AL_GardenTreePlot(area, i, p);
            const VxVector at = {p[0], p[1], p[2]};
            ALO_CreateGrowTree(&g->trees[(area - 1) * kGardenTreesPerGarden + i], &at);
        }
    }
    AL_RestoreCategoryItems(kAlwAnimal);
    AL_RestoreCategoryItems(kAlwFruit);
    crt::rand();
    AL_RestoreCategoryItems(kAlwSeed);
    AL_RestoreCategoryItems(kAlwHat);
}

// ---- The carried item ----

void AL_RememberCarriedItem(int32_t category, GardenItemEntry* entry) {
    AL_CarriedItemCategory = entry != nullptr ? category : -1;
    AL_CarriedItemEntry = entry;
}

Task* AL_RecreateCarriedItem() {
    const int32_t category = AL_CarriedItemCategory;
    GardenItemEntry* entry = AL_CarriedItemEntry;
    if (AL_ItemList(AL_GetCurrentGarden(), category) == nullptr || entry == nullptr || entry->kind < 0) return nullptr;
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return nullptr;
    const float a = float(player->ang.y & 0xFFFF) * kAngleToRadiansF;
    const float p[3] = {player->pos.x + 3.0f * std::sin(a), player->pos.y, player->pos.z + 3.0f * std::cos(a)};
    ReleasePlayerCarriedObject(0, player);
    if (GsInGarden(AL_CurrentArea)) entry->garden = int16_t(AL_CurrentArea);
    Task* task = GsCreateItem(category, entry->kind, p, player->ang.y, entry);
    if (task == nullptr) return nullptr;
    task->objectWork->flags |= kAlCarried;
    AL_CarriedItemTask = task;
    return task;
}

void AL_DropCarriedItem() {
    if (AL_CarriedItemTask != nullptr) {
        FreeTask(AL_CarriedItemTask);
        if (PlayerObjectWorks[0] != nullptr) ReleasePlayerCarriedObject(0, PlayerObjectWorks[0]);
        AL_CarriedItemTask = nullptr;
    }
    AL_ClearItemEntry(AL_CarriedItemEntry);
    AL_CarriedItemCategory = -1;
    AL_CarriedItemEntry = nullptr;
}

// ---- Race block ----

int32_t AL_RaceCourseCap(int32_t course) {
    if (course < 0 || course > 12) return -1;
    if (course <= 3) return 3;
    if (course <= 9) return 5;
    if (course == 10) return 12;
    return 4;
}

void AL_LoadRaceData() { AL_LoadRaceRecord(reinterpret_cast<const uint8_t*>(&AL_GetCurrentGarden()->race)); }

void AL_RaiseRaceLevelA(int32_t course, int32_t value) {
    const int32_t cap = AL_RaceCourseCap(course);
    auto* a = reinterpret_cast<int8_t*>(AL_RaceRecord.block + offsetof(GardenRaceBlock, levelA));
    if (cap >= 0 && value > a[course] && value <= cap) a[course] = int8_t(value);
}

void AL_RaiseRaceLevelB(int32_t course, int32_t value) {
    const int32_t cap = AL_RaceCourseCap(course);
    auto* b = reinterpret_cast<int8_t*>(AL_RaceRecord.block + offsetof(GardenRaceBlock, levelB));
    if (cap >= 0 && value > b[course] && value < cap) b[course] = int8_t(value);
}

void AL_GetRaceRecord(int32_t n, uint8_t* destination) {
    if (n < 0 || n > 9 || destination == nullptr) return;
    std::memcpy(destination, AL_RaceRecord.block + offsetof(GardenRaceBlock, records) + size_t(n) * 56, 56);
}

void AL_RaceTimerTick() {
    AL_RaceRecordData& r = AL_RaceRecord;
    if (r.timerMinutes >= 99 && r.timerSeconds >= 59 && r.timerFrames >= 59) return;
    if (++r.timerFrames < 60) return;
    r.timerFrames = 0;
    if (++r.timerSeconds < 60) return;
    r.timerSeconds = 0;
    ++r.timerMinutes;
}

// ---- The garden record from the tree ----

bool AL_GardenDataNameAllowed(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strstr(name, "..") != nullptr) return false;
    for (const char* c = name; *c != '\0'; ++c) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                        *c == '-' || *c == '.';
        if (!ok) return false;
    }
    return true;
}

int32_t AL_LoadGardenDataFromTree(const char* name) {
    if (!AL_GardenDataNameAllowed(name)) return 0;
    // One spare word: a longer file is refused rather than cut.
    alignas(4) static uint8_t record[kGardenSaveSize + 4];
    int32_t size = 0;
    if (QTX_ReadFile(name, record, sizeof record, &size) != 0 || size != int32_t(kGardenSaveSize)) return 0;
    if (AL_CheckGardenCrc(record) == 0) return 0;
    GardenRecord* g = AL_GetCurrentGarden();
    std::memcpy(g, record, kGardenSaveSize);
    AL_ValidateGardenData(g);
    return 1;
}
