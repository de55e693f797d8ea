// The hunt stage's piece paths and piece look, taken from the stage data.
#include <cstring>
#include <string>

#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/object/o_gemstone.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

namespace {

// The texture lists this stage's look loaded (freed by the stage's free).
VxTexlist* g_lookLists[3] = {};

// Says a line about a table of the stage data the first time only.
void SayStageData(const std::string& name, const char* what) { SayOnce("stage data " + name + " " + what + "\n"); }

// True when `bytes` bytes at `p` lie inside the data module's image.
bool InModule(const void* p, size_t bytes) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const uintptr_t b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(p);
    return base != nullptr && p != nullptr && a >= b && a - b <= size && size - (a - b) >= bytes;
}

// A NUL-ended name inside the image, or null.
const char* NameInModule(const char* text) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (!InModule(text, 1)) return nullptr;
    const size_t room = size - static_cast<size_t>(reinterpret_cast<const uint8_t*>(text) - base);
    return std::memchr(text, 0, room) != nullptr ? text : nullptr;
}

// The chunk model of a node whose tree is sound inside the image, else null.
VxChunkModel* SoundNodeModel(const void* node) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (!InModule(node, sizeof(VxObject))) return nullptr;
    const auto* object = static_cast<const VxObject*>(node);
    if (LandCheckNodeTree(object, base, size, false) == 0) return nullptr;
    return object->chunkModel();
}

bool PathTableFits(const HuntPiecePathTable* table) {
    if (!InModule(table, sizeof *table)) return false;
    if (table->count <= 0) return true;  // no paths
    if (table->count > kHuntPiecePathCapacity) return false;
    const size_t rows = static_cast<size_t>(table->count);
    if (!InModule(table->paths, rows * sizeof(HuntPiecePath))) return false;
    for (size_t i = 0; i < rows; ++i) {
        const HuntPiecePath& path = table->paths[i];
        if (path.count < 1 || path.points == nullptr) continue;  // no points: never followed
        if (!InModule(path.points, static_cast<size_t>(path.count) * sizeof(VxVector))) return false;
    }
    return true;
}

void LoadPaths(int32_t stage) {
    const std::string kept(StageTableName(StageTable::HuntPiecePaths, stage));
    const auto* table = static_cast<const HuntPiecePathTable*>(FindStageData(kept.c_str()));
    if (table == nullptr) return;
    if (!PathTableFits(table)) {
        SayStageData(kept, "does not fit the data module");
        return;
    }
    HuntPiecePaths = table;
}

void LoadLook(int32_t stage) {
    const std::string name(StageTableName(StageTable::HuntPieceLook, stage));
    const auto* record = static_cast<const HuntPieceLookRecord*>(FindStageData(name.c_str()));
    if (record == nullptr) return;
    if (!InModule(record, sizeof *record)) {
        SayStageData(name, "does not fit the data module");
        return;
    }
    HuntPieceLook look = HuntPieceLooks;
    for (int i = 0; i < 3; ++i) {
        if (record->models[i] != nullptr) {
            look.models[i] = SoundNodeModel(record->models[i]);
            if (look.models[i] == nullptr) SayStageData(name, "holds a model that is not sound");
        }
        if (record->glowModels[i] != nullptr) {
            look.glowModels[i] = SoundNodeModel(record->glowModels[i]);
            if (look.glowModels[i] == nullptr) SayStageData(name, "holds a model that is not sound");
        }
        if (record->texturePacks[i] == nullptr) continue;
        const char* pack = NameInModule(record->texturePacks[i]);
        if (pack == nullptr) {
            SayStageData(name, "names a texture pack outside the data module");
            continue;
        }
        VxTexlist* list = CreateTexlistFromFile(pack);
        if (list != nullptr && list->count == 0) {
            FreeTexlistBlock(list);
            list = nullptr;
            SayOnce(std::string("hunt: texture pack ") + pack + " is missing\n");
        }
        g_lookLists[i] = list;
        look.texlists[i] = list;
    }
    look.spinStep = record->spinStep;
    look.bobHeight = record->bobHeight;
    look.bobStep = record->bobStep;
    HuntPieceLooks = look;
}

}  // namespace

void LoadHuntStageData(int32_t stage) {
    ReleaseHuntStageData();
    LoadPaths(stage);
    LoadLook(stage);
}

void ReleaseHuntStageData() {
    for (VxTexlist*& list : g_lookLists) {
        if (list != nullptr) {
            vxReleaseTexlist(list);
            FreeTexlistBlock(list);
        }
        list = nullptr;
    }
    HuntPiecePaths = nullptr;
    ResetHuntPieceLook();
}
