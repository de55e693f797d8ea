#include "src/stg38/stg38_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg38", in the order of Stg38Data.
constexpr const char* kStg38ItemNames[] = {
    "DeathZones",       "MoteTexlist",
    "FenceModels",      "FenceTexlist",
    "PoisonNodes",      "PoisonTexlist",
    "WaterNodes",       "WaterTexlist",
    "SceneryTexlist",   "Atlas600806",
    "Atlas600002",      "Atlas00c",
    "Atlas1000",        "AtlasLate00c",
    "AtlasLate1800",    "AtlasLate1000",
    "AtlasLate600000",  "GlowLayerUp",
    "GlowLayerDown",    "Turning",
    "TurningMotion",    "Top",
    "TopMotion",        "Flipbook1",
    "Flipbook2",        "Flipbook3",
    "Flip1Nodes006",    "Flip1Nodes200802",
    "Flip1Nodes1800",   "Flip1Nodes1000",
    "Flip2Nodes200006", "Flip2Nodes200802",
    "Flip2Nodes00c",    "Flip2Nodes1800",
    "Flip2Nodes1000",   "Flip3Nodes006",
    "Flip3Nodes802",    "Flip3Nodes00c",
    "Flip3Nodes1800",   "Flip3Nodes1000",
};
static_assert(std::size(kStg38ItemNames) == kStg38DataCount, "every item has its name");

}  // namespace

const void* Stg38DataOverride[kStg38DataCount] = {};

StageItemFinds<Stg38Data>& Stg38Finds() {
    static StageItemFinds<Stg38Data> finds("korvaleStg38", "stage 38", kStg38ItemNames, kStg38DataCount,
                                           Stg38DataOverride);
    return finds;
}
