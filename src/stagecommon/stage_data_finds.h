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
    // A texture list of at least `least` textures, its names in the module.
    VxTexlist* Texlist(int32_t item, uint32_t least);
    // A record of `bytes` bytes lying in the module.
    void* Record(int32_t item, uint32_t bytes);

    // For the stage's own look-ups: the item's override (null: none), the find
    // kept for the loaded data module, keeping a find, and saying a miss once.
    const void* Overridden(int32_t item) const;
    void* Kept(int32_t item) const;
    void* Keep(int32_t item, void* record);
    void SayMissing(int32_t item, const char* what);

private:
    struct Found {
        uint32_t generation;  // the data module's generation + 1; 0: nothing kept
        void* record;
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

// Says the line once for each data module loaded.
void StageDataSayOnce(const char* line);
