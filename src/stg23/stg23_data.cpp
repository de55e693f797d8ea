#include "src/stg23/stg23_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg23", in the order of Stg23Data.
constexpr const char* kStg23ItemNames[] = {
    // The module: far pieces, sand flows and the tint models.
    "FarPieceA",         "FarPieceB",         "FarPieceC",         "FarTexlistA",       "FarTexlistB",
    "FarTexlistC",       "SandFlow1",         "SandFlow2",         "SandFlow3",         "SandFlow4",
    "SandFlow5",         "SandFlowKeys1",     "SandFlowKeys2",     "SandFlowKeys3",     "SandFlowKeys4",
    "SandFlowKeys5",     "Companion1",        "Companion2",        "Companion3",        "Companion4",
    "Companion5",        "CompanionKeys1",    "CompanionKeys2",    "CompanionKeys3",    "CompanionKeys4",
    "CompanionKeys5",    "CompanionTexlist1", "CompanionTexlist2", "CompanionTexlist3", "CompanionTexlist4",
    "CompanionTexlist5", "FixedModel4",       "FixedTexlist4",     "FixedModel5",       "FixedTexlist5",
    "TintModel1",        "TintModel2",        "TintModel3",        "TintModel4",        "TintModel5",
    "TintModel6",        "TintModel7",
};
static_assert(std::size(kStg23ItemNames) == kStg23DataCount, "every item has its name");

}  // namespace

const void* Stg23DataOverride[kStg23DataCount] = {};

StageItemFinds<Stg23Data>& Stg23Finds() {
    static StageItemFinds<Stg23Data> finds("korvaleStg23", "stage 23", kStg23ItemNames, kStg23DataCount,
                                           Stg23DataOverride);
    return finds;
}
