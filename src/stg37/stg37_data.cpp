#include "src/stg37/stg37_data.h"

#include <iterator>

#include "port/vx_chunk.h"
#include "src/kernel/stage_data.h"

namespace {

// The items' names after "korvaleStg37", in the order of Stg37Data.
constexpr const char* kStg37ItemNames[] = {
    "Hall",         "HallTexlist",   "Turning",     "TurningMotion", "WaterSurface", "WaterSurface2", "PoisonPool",
    "Flipbook16A",  "Flipbook16B",   "Flipbook16C", "Panels",        "Panel32",      "Panel14",       "GlowFlipbook20",
    "Bubble",       "BubbleTexlist", "Hatch",       "Opening",       "Opening2",     "LidClosed",     "LidSecond",
    "LidOpened",    "LidMotion",     "LidModel",    "LidFrame",      "LidGlowA",     "LidGlowB",      "LidGlowNodes",
    "AtlasPieces2", "AtlasPieces6",  "GlowLayerUp", "GlowLayerDown",
};
static_assert(std::size(kStg37ItemNames) == kStg37DataCount, "every item has its name");

// A flipbook's count word and its frames' references.
struct FlipbookHead {
    uint32_t count;
    Ref32<VxChunkModel> frames[1];
};

const FlipbookHead* Flipbook(Stg37Data book) {
    StageItemFinds<Stg37Data>& f = Stg37Finds();
    if (const void* o = f.Overridden(book)) return static_cast<const FlipbookHead*>(o);
    const auto* head = static_cast<const FlipbookHead*>(f.Record(book, 4));
    if (head == nullptr) return nullptr;
    if (head->count == 0 || head->count > kStg37FlipbookMost ||
        !InsideDataModule(head, 4 + sizeof(Ref32<VxChunkModel>) * size_t(head->count))) {
        f.SayMissing(book, " does not fit the data module: left out\n");
        return nullptr;
    }
    return head;
}

}  // namespace

const void* Stg37DataOverride[kStg37DataCount] = {};

StageItemFinds<Stg37Data>& Stg37Finds() {
    static StageItemFinds<Stg37Data> finds("korvaleStg37", "stage 37", kStg37ItemNames, kStg37DataCount,
                                           Stg37DataOverride);
    return finds;
}

uint32_t Stg37FlipbookCount(Stg37Data book) {
    const FlipbookHead* head = Flipbook(book);
    return head != nullptr ? head->count : 0;
}

VxChunkModel* Stg37FlipbookFrame(Stg37Data book, uint32_t i) {
    const FlipbookHead* head = Flipbook(book);
    if (head == nullptr || head->count == 0) return nullptr;
    VxChunkModel* model = head->frames[i % head->count].get();
    // An overriding record is the program's own: its frames are taken as they are.
    if (Stg37Finds().Overridden(book) != nullptr) return model;
    return model != nullptr && InsideDataModule(model, sizeof(VxChunkModel)) ? model : nullptr;
}
