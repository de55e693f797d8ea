// A stage's own data in the data module, found under names of ours: the
// stage's prefix ("korvaleStg09") and an item's name. The finds are checked:
// a record is taken only when it lies whole in the data module; each miss is
// said once for each data module loaded, and the caller then draws a plain
// shape in place of the model (or leaves the piece out). A find is kept until
// another data module is loaded, so that the displays that look their models
// up every frame pay for it once. Tests put records of their own in place of
// the finds through the stage's override array.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KeyAnimation;
struct VxChunkModel;
struct VxMeshModel;
struct VxObject;
struct VxTexlist;

class StageDataFinds {
public:
    // names: the count items' names; overrides: count records that stand in
    // for the finds where not null.
    StageDataFinds(const char* prefix, const char* label, const char* const* names, int32_t count,
                   const void* const* overrides);

    // The item's full name, or null for an item the stage does not have.
    const char* Name(int32_t item);
    // A node of the stage's models.
    VxObject* Node(int32_t item);
    // A node whose model is a mesh model, or a chunk model, lying in the module.
    VxObject* MeshNode(int32_t item);
    VxObject* ChunkNode(int32_t item);
    // ChunkNode's find, else `standIn` (the miss said once: a plain shape
    // stands in).
    VxObject* ChunkNodeOr(int32_t item, VxObject* standIn);
    // A texture list of at least `least` textures, its names in the module.
    VxTexlist* Texlist(int32_t item, uint32_t least);
    // A record of `bytes` bytes lying in the module.
    void* Record(int32_t item, uint32_t bytes);
    // The mesh model of MeshNode's node, or null.
    VxMeshModel* Mesh(int32_t item);
    // The chunk model of ChunkNode's node, or null.
    VxChunkModel* ChunkModel(int32_t item);
    // The item's list when it holds a picture, else `fallback`.
    VxTexlist* TexlistOr(int32_t item, VxTexlist* fallback);
    // The item's key animation when it fits the model (an override as it
    // is); null without a model.
    const KeyAnimation* FittingKeys(int32_t item, const VxChunkModel* model);
    // A counted table: a little-endian count word, then `count` records of
    // `rowBytes` each, taken only when the count is at most `capacity` and all
    // the counted records lie in the module; the first row (null on a miss,
    // said once) and the count.
    const void* CountedTable(int32_t item, uint32_t rowBytes, uint32_t capacity, uint32_t* count);

    // For the stage's own look-ups: the item's override (null: none), the find
    // kept for the loaded data module, keeping a find, and saying a miss once.
    const void* Overridden(int32_t item) const;
    void* Kept(int32_t item) const;
    void* Keep(int32_t item, void* record);
    // A miss kept for the loaded data module: the item is not looked up again
    // until another module is loaded.
    bool Missed(int32_t item) const;
    void KeepMiss(int32_t item);
    void SayMissing(int32_t item, const char* what);

private:
    struct Found {
        uint32_t generation;  // the data module's generation + 1; 0: nothing kept
        void* record;         // null with a generation: a miss kept
    };
    bool Has(int32_t item) const { return item >= 0 && item < count_; }
    VxObject* ModelNode(int32_t item, uint32_t modelBytes, const char* what);

    const char* prefix_;
    const char* label_;
    const char* const* names_;
    int32_t count_;
    const void* const* overrides_;
    std::vector<Found> found_;
    std::vector<std::string> fullNames_;
};

// The finds of a stage whose items are an enumeration: the same look-ups by
// item.
template <typename Item>
class StageItemFinds : public StageDataFinds {
public:
    using StageDataFinds::StageDataFinds;
    const char* Name(Item item) { return StageDataFinds::Name(int32_t(item)); }
    VxObject* Node(Item item) { return StageDataFinds::Node(int32_t(item)); }
    VxObject* MeshNode(Item item) { return StageDataFinds::MeshNode(int32_t(item)); }
    VxObject* ChunkNode(Item item) { return StageDataFinds::ChunkNode(int32_t(item)); }
    VxMeshModel* Mesh(Item item) { return StageDataFinds::Mesh(int32_t(item)); }
    VxTexlist* Texlist(Item item, uint32_t least = 0) { return StageDataFinds::Texlist(int32_t(item), least); }
    void* Record(Item item, uint32_t bytes) { return StageDataFinds::Record(int32_t(item), bytes); }
    VxChunkModel* ChunkModel(Item item) { return StageDataFinds::ChunkModel(int32_t(item)); }
    VxTexlist* TexlistOr(Item item, VxTexlist* fallback) { return StageDataFinds::TexlistOr(int32_t(item), fallback); }
    const KeyAnimation* FittingKeys(Item item, const VxChunkModel* model) {
        return StageDataFinds::FittingKeys(int32_t(item), model);
    }
    const void* CountedTable(Item item, uint32_t rowBytes, uint32_t capacity, uint32_t* count) {
        return StageDataFinds::CountedTable(int32_t(item), rowBytes, capacity, count);
    }
    const void* Overridden(Item item) const { return StageDataFinds::Overridden(int32_t(item)); }
    void SayMissing(Item item, const char* what) { StageDataFinds::SayMissing(int32_t(item), what); }
};

// Says the line once for each data module loaded.
void StageDataSayOnce(const char* line);
