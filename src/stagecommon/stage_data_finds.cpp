#include "src/stagecommon/stage_data_finds.h"

#include <cstring>
#include <map>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/object/o_spring.h"

namespace {

// The most textures a list of a stage's objects may hold.
constexpr uint32_t kStageDataTexlistMost = 0x10000u;

}  // namespace

void StageDataSayOnce(const char* line) {
    // Each line with the data module it was last said for.
    static std::map<std::string, uint32_t> said;
    const uint32_t generation = DataModuleGeneration();
    const auto found = said.find(line);
    if (found != said.end() && found->second == generation) return;
    said[line] = generation;
    win::OutputDebugString(line);
}

StageDataFinds::StageDataFinds(const char* prefix, const char* label, const char* const* names, int32_t count,
                               const void* const* overrides)
    : prefix_(prefix),
      label_(label),
      names_(names),
      count_(count > 0 ? count : 0),
      overrides_(overrides),
      found_(size_t(count_), Found{0, nullptr}),
      fullNames_(size_t(count_)) {}

const char* StageDataFinds::Name(int32_t item) {
    if (!Has(item)) return nullptr;
    std::string& name = fullNames_[size_t(item)];
    if (name.empty()) name = std::string(prefix_) + names_[item];
    return name.c_str();
}

const void* StageDataFinds::Overridden(int32_t item) const {
    return Has(item) && overrides_ != nullptr ? overrides_[item] : nullptr;
}

void* StageDataFinds::Kept(int32_t item) const {
    if (!Has(item)) return nullptr;
    const Found& f = found_[size_t(item)];
    return f.generation == DataModuleGeneration() + 1 ? f.record : nullptr;
}

void* StageDataFinds::Keep(int32_t item, void* record) {
    if (record != nullptr && Has(item)) found_[size_t(item)] = {DataModuleGeneration() + 1, record};
    return record;
}

bool StageDataFinds::Missed(int32_t item) const {
    if (!Has(item)) return false;
    const Found& f = found_[size_t(item)];
    return f.record == nullptr && f.generation == DataModuleGeneration() + 1;
}

void StageDataFinds::KeepMiss(int32_t item) {
    if (Has(item)) found_[size_t(item)] = {DataModuleGeneration() + 1, nullptr};
}

void StageDataFinds::SayMissing(int32_t item, const char* what) {
    StageDataSayOnce((std::string(label_) + ": " + Name(item) + what).c_str());
}

VxObject* StageDataFinds::Node(int32_t item) {
    if (!Has(item)) return nullptr;
    if (const void* node = Overridden(item)) return static_cast<VxObject*>(const_cast<void*>(node));
    if (void* found = Kept(item)) return static_cast<VxObject*>(found);
    if (Missed(item)) return nullptr;
    VxObject* node = FindStageModelNode(Name(item));
    if (node == nullptr) {
        SayMissing(item, " is missing: a plain shape stands in\n");
        KeepMiss(item);
        return nullptr;
    }
    return static_cast<VxObject*>(Keep(item, node));
}

VxObject* StageDataFinds::ModelNode(int32_t item, uint32_t modelBytes, const char* what) {
    if (!Has(item)) return nullptr;
    if (const void* node = Overridden(item)) return static_cast<VxObject*>(const_cast<void*>(node));
    if (void* found = Kept(item)) return static_cast<VxObject*>(found);
    if (Missed(item)) return nullptr;
    VxObject* node = FindStageModelNode(Name(item));
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, modelBytes)) {
        SayMissing(item, what);
        KeepMiss(item);
        return nullptr;
    }
    return static_cast<VxObject*>(Keep(item, node));
}

VxObject* StageDataFinds::MeshNode(int32_t item) {
    return ModelNode(item, sizeof(VxMeshModel), " is missing: a plain shape stands in\n");
}

VxObject* StageDataFinds::ChunkNode(int32_t item) {
    return ModelNode(item, sizeof(VxChunkModel), " is missing: it is left out\n");
}

VxObject* StageDataFinds::ChunkNodeOr(int32_t item, VxObject* standIn) {
    VxObject* node = ModelNode(item, sizeof(VxChunkModel), " is missing: a plain shape stands in\n");
    return node != nullptr ? node : standIn;
}

VxTexlist* StageDataFinds::Texlist(int32_t item, uint32_t least) {
    if (!Has(item)) return nullptr;
    if (const void* over = Overridden(item)) {
        auto* list = static_cast<VxTexlist*>(const_cast<void*>(over));
        return list->count >= least ? list : nullptr;
    }
    if (auto* list = static_cast<VxTexlist*>(Kept(item))) {
        if (list->count >= least) return list;
    }
    auto* list = static_cast<VxTexlist*>(FindStageData(Name(item)));
    // The count is bounded before it sizes the check, so that a huge count
    // cannot wrap to a small size that passes.
    const bool fits = list != nullptr && InsideDataModule(list, sizeof *list) && list->count >= least &&
                      list->count <= kStageDataTexlistMost &&
                      (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
    if (!fits) {
        SayMissing(item, " is missing or too short: the object draws with the current texture list\n");
        return nullptr;
    }
    return static_cast<VxTexlist*>(Keep(item, list));
}

void* StageDataFinds::Record(int32_t item, uint32_t bytes) {
    if (!Has(item)) return nullptr;
    if (const void* record = Overridden(item)) return const_cast<void*>(record);
    if (void* found = Kept(item)) return found;
    void* record = FindStageData(Name(item));
    if (record == nullptr || !InsideDataModule(record, bytes)) {
        SayMissing(item, " is missing or does not fit the data module: it is left out\n");
        return nullptr;
    }
    return Keep(item, record);
}

VxMeshModel* StageDataFinds::Mesh(int32_t item) {
    VxObject* node = MeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxChunkModel* StageDataFinds::ChunkModel(int32_t item) {
    VxObject* node = ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

VxTexlist* StageDataFinds::TexlistOr(int32_t item, VxTexlist* fallback) {
    VxTexlist* own = Texlist(item, 1);
    return own != nullptr ? own : fallback;
}

const KeyAnimation* StageDataFinds::FittingKeys(int32_t item, const VxChunkModel* model) {
    if (model == nullptr) return nullptr;
    if (const void* own = Overridden(item)) return static_cast<const KeyAnimation*>(own);
    const auto* keys = static_cast<const KeyAnimation*>(Record(item, sizeof(KeyAnimation)));
    return keys != nullptr && KeyTableFitsModel(keys, model) ? keys : nullptr;
}

const void* StageDataFinds::CountedTable(int32_t item, uint32_t rowBytes, uint32_t capacity, uint32_t* count) {
    *count = 0;
    if (!Has(item)) return nullptr;
    const void* words = Overridden(item);
    const bool overridden = words != nullptr;
    if (!overridden) words = Kept(item);
    if (words == nullptr) words = FindStageData(Name(item));
    uint32_t n = 0;
    if (words != nullptr && (overridden || InsideDataModule(words, sizeof n))) std::memcpy(&n, words, sizeof n);
    // The count is bounded before it sizes the check.
    const bool fits =
        words != nullptr && n <= capacity && (overridden || InsideDataModule(words, sizeof n + uint64_t(rowBytes) * n));
    if (!fits) {
        SayMissing(item, " is missing or does not fit the data module: it is left out\n");
        return nullptr;
    }
    if (!overridden) Keep(item, const_cast<void*>(words));
    *count = n;
    return static_cast<const uint8_t*>(words) + sizeof n;
}
