// The kart kinds' model rows and tables: the data module's `specialInfo` rows,
// the story and race kart textures, the special karts a player may choose,
// and the kart model package of a course held in memory (row 8).
#include <cstring>

#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/qtx_log.h"
#include "port/vx_fixup.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/frontend/advertise.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"

int32_t KartSoundPairs[9][2];
int32_t KartExParams[9][6];
uint8_t KartModelsLoaded = 0;

namespace {

constexpr const char* kPackageLoadSource = "CartCommon/carLoadBack";
constexpr const char* kPackageFreeSource = "Cart/ModeMain/cartCarLoad";

constexpr int32_t kDefaultSoundPairs[9][2] = {{8, 9}, {6, 7}, {0, 1}, {4, 5}, {8, 9}, {10, 11}, {2, 3}, {6, 7}, {0, 1}};
// Kinds 2-7 of the special karts.
constexpr int32_t kSpecialSoundPairs[6][2] = {{0, 1}, {4, 5}, {-1, -1}, {10, 11}, {2, 3}, {-1, -1}};

// Variant byte 0x80-0x87: the kind replaced and the `exModels` entry taken.
struct SpecialChoice {
    int32_t kind;
    int32_t model;
};
constexpr SpecialChoice kSpecialChoices[8] = {{2, 0}, {6, 3}, {4, 1}, {5, 4}, {3, 2}, {7, 5}, {4, 1}, {5, 4}};

// The textures LoadKartModels loaded, released by ReleaseKartModels.
VxTexlist* gLoadedLists[4] = {};

// A texture list of the data module loaded from its archive.
void LoadModuleList(const char* symbol, const char* archive, int slot) {
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(symbol));
    if (list == nullptr) return;
    if (LoadTexlistFile(archive, list) > 0) gLoadedLists[slot] = list;
}

// Words of a data-module table, as many of `want` as the module holds.
int32_t ModuleWords(const char* symbol, int32_t want, const uint8_t** out) {
    const void* table = QTX_GetDataDllSymbol(symbol);
    const DataModuleBytes span = DataModuleSpan(table);
    *out = span.data;
    if (!span) return 0;
    const size_t words = span.size / 4;
    return int32_t(words < size_t(want) ? words : size_t(want));
}

void ClearRow8() {
    KartModelRows[8] = KartModelRow{};
    KartModelRows[8].marker = -1;
}

}  // namespace

void LoadKartRows() {
    for (int k = 0; k < kKartKinds; ++k) {
        KartModelRows[k] = KartModelRow{};
        KartModelRows[k].marker = -1;
        KartSoundPairs[k][0] = kDefaultSoundPairs[k][0];
        KartSoundPairs[k][1] = kDefaultSoundPairs[k][1];
        for (int32_t& w : KartExParams[k]) w = 0;
    }
    std::memcpy(KartParamRows, KartDefaultParamRows, sizeof KartParamRows);
    const void* info = QTX_GetDataDllSymbol("specialInfo");
    if (DataModuleSpan(info).Holds(8 * sizeof(KartModelRow))) {
        std::memcpy(KartModelRows, info, 8 * sizeof(KartModelRow));
    } else if (info != nullptr) {
        QTX_DebugPrint("kart tables: specialInfo is shorter than its eight rows\n");
    }
    ClearRow8();
    const uint8_t* words = nullptr;
    const int32_t n = ModuleWords("exParam", 9 * 6, &words);
    for (int32_t i = 0; i < n; ++i) KartExParams[i / 6][i % 6] = int32_t(byte_order::ReadLe32(words + 4 * i));
}

void SwapInSpecialKart(int32_t kind) {
    if (kind < 2 || kind > 7) return;
    KartParamRows[kind] = KartSpecialParamRows[kind - 2];
    const uint8_t* words = nullptr;
    const int32_t n = ModuleWords("exParamSpecial", 6 * 6, &words);
    for (int32_t e = 0; e < 6; ++e) {
        const int32_t i = (kind - 2) * 6 + e;
        if (i < n) KartExParams[kind][e] = int32_t(byte_order::ReadLe32(words + 4 * i));
    }
    KartSoundPairs[kind][0] = kSpecialSoundPairs[kind - 2][0];
    KartSoundPairs[kind][1] = kSpecialSoundPairs[kind - 2][1];
}

void LoadKartModels() {
    for (VxTexlist*& l : gLoadedLists) l = nullptr;
    const int32_t type = KartMode.courseType;
    if (type == 0) {
        LoadModuleList("texlist_ferrinBig", "ferrinBig", 0);
    } else if (type == 1) {
        LoadModuleList("texlist_velisseBig", "velisseBig", 0);
    } else {
        LoadModuleList("texlist_cartData_cartSpecial", "cartData", 1);
        LoadModuleList("texlist_kartExModel_cartSpecial", "kartExModel", 2);
        auto* special = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_kartExModel_cartSpecial"));
        const uint8_t* models = nullptr;
        const int32_t modelCount = ModuleWords("exModels", 6, &models);
        const int32_t players = KartMode.playerCount == 2 ? 2 : 1;
        for (int32_t p = 0; p < players; ++p) {
            const uint8_t byte = KartVariantBytes[p];
            if (byte < 0x80 || byte > 0x87) continue;
            const SpecialChoice c = kSpecialChoices[byte & 7];
            if (c.model >= modelCount) continue;
            const auto model = Ref32<VxObject>::FromWord(byte_order::ReadLe32(models + 4 * c.model));
            KartModelRow& row = KartModelRows[c.kind];
            row.model = model;
            row.lowModel = model;
            row.texlist = special;
            row.detailed = 0;
            SwapInSpecialKart(c.kind);
        }
    }
    KartModelsLoaded = 1;
}

void ReleaseKartModels() {
    if (KartModelsLoaded == 0) return;
    for (VxTexlist*& l : gLoadedLists) {
        if (l != nullptr) vxReleaseTexlist(l);
        l = nullptr;
    }
    KartModelsLoaded = 0;
}

int32_t LoadKartPackageImage(uint8_t* image, size_t size) {
    ClearRow8();
    if (image == nullptr || size < 20 || size > kKartPackageMaxBytes) return 0;
    const uint32_t modelAt = byte_order::ReadLe32(image);
    const uint32_t modelSize = byte_order::ReadLe32(image + 4);
    const uint32_t namesAt = byte_order::ReadLe32(image + 8);
    const uint32_t namesSize = byte_order::ReadLe32(image + 12);
    const uint32_t archiveAt = byte_order::ReadLe32(image + 16);
    const auto inside = [size](uint32_t at, uint32_t length) { return uint64_t(at) + length <= size; };
    if (!inside(modelAt, modelSize) || modelSize < 4 + sizeof(VxObject)) return 0;
    const uint32_t root = byte_order::ReadBe32(image + modelAt);
    if ((root & 3u) != 0 || uint64_t(root) + sizeof(VxObject) > modelSize) return 0;
    if (namesSize != 0 && (!inside(namesAt, namesSize) || namesSize < 8 || archiveAt >= size)) return 0;

    auto* model = static_cast<uint8_t*>(AllocTagged(modelSize, kPackageLoadSource, 1));
    if (model == nullptr) return 0;
    std::memcpy(model, image + modelAt, modelSize);
    VxTexlist* list = nullptr;
    uint8_t* names = nullptr;
    if (namesSize != 0) {
        names = static_cast<uint8_t*>(AllocTagged(namesSize, kPackageLoadSource, 2));
        if (names == nullptr) {
            FreeTagged(model, kPackageLoadSource, 3);
            return 0;
        }
        std::memcpy(names, image + namesAt, namesSize);
        // The list and its entries: every offset, count and name inside the block.
        bool sound = false;
        const uint32_t listAt = byte_order::ReadLe32(names);
        if ((listAt & 3u) == 0 && uint64_t(listAt) + 8 <= namesSize) {
            const uint32_t entriesAt = byte_order::ReadLe32(names + listAt);
            const uint32_t count = byte_order::ReadLe32(names + listAt + 4);
            sound = count > 0 && count <= kTexlistScratchEntries && (entriesAt & 3u) == 0 &&
                    uint64_t(entriesAt) + uint64_t(count) * sizeof(VxTexName) <= namesSize;
            for (uint32_t i = 0; sound && i < count; ++i) {
                const uint32_t nameAt = byte_order::ReadLe32(names + entriesAt + 12 * i);
                sound = nameAt < namesSize && std::memchr(names + nameAt, 0, namesSize - nameAt) != nullptr;
            }
            if (sound) {
                list = reinterpret_cast<VxTexlist*>(names + listAt);
                auto* entries = reinterpret_cast<VxTexName*>(names + entriesAt);
                list->textures = entries;
                list->count = count;
                for (uint32_t i = 0; i < count; ++i) {
                    const uint8_t* e = names + entriesAt + 12 * i;
                    const uint32_t nameAt = byte_order::ReadLe32(e);
                    const uint32_t attributes = byte_order::ReadLe32(e + 4);
                    const int32_t global = int32_t(byte_order::ReadLe32(e + 8));
                    entries[i].name = static_cast<const void*>(names + nameAt);
                    entries[i].attributes = attributes;
                    entries[i].globalIndex = global;
                }
            }
        }
        if (!sound || vxLoadTexArchive(image + archiveAt, size - archiveAt, list, list->count) != 1) {
            if (sound) vxReleaseTexlist(list);
            FreeTagged(names, kPackageLoadSource, 4);
            FreeTagged(model, kPackageLoadSource, 5);
            return 0;
        }
    }
    vxBeginSwapPass();
    auto* object = reinterpret_cast<VxObject*>(model + root);
    FixupChunkObjectTree(object, model, modelSize);
    vxEndSwapPass();
    KartModelRow& row = KartModelRows[8];
    row.marker = 8;
    row.model = object;
    row.lowModel = nullptr;
    row.texlist = list;
    row.packageBlocks[0] = model;
    row.packageBlocks[1] = names;
    row.detailed = 0;
    return 1;
}

int32_t LoadKartPackage(const char* fileName) {
    ClearRow8();
    if (fileName == nullptr || !KartPlainFileName(fileName, 64)) return 0;
    size_t size = 0;
    auto* image = static_cast<uint8_t*>(LoadPrsFileAlloc(fileName, &size));
    if (image == nullptr) {
        QTX_DebugPrint("kart package %s: missing or does not expand\n", fileName);
        return 0;
    }
    const int32_t ok = LoadKartPackageImage(image, size);
    if (ok == 0) QTX_DebugPrint("kart package %s: refused\n", fileName);
    FreeFileAlloc(image);
    return ok;
}

void FreeKartPackage() {
    KartModelRow& row = KartModelRows[8];
    if (row.texlist != nullptr) vxReleaseTexlist(row.texlist);
    if (row.packageBlocks[0] != nullptr) FreeTagged(row.packageBlocks[0], kPackageFreeSource, 1);
    if (row.packageBlocks[1] != nullptr) FreeTagged(row.packageBlocks[1], kPackageFreeSource, 2);
    ClearRow8();
}
