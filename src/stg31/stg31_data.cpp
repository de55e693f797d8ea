#include "src/stg31/stg31_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg31", in the order of Stg31Data.
constexpr const char* kStg31ItemNames[] = {
    // The module (backdrop objects, loop paths) and the platforms.
    "Backdrop0",
    "Backdrop1",
    "Backdrop2",
    "Backdrop3",
    "Backdrop4",
    "Backdrop5",
    "Backdrop6",
    "Backdrop7",
    "Backdrop8",
    "Backdrop9",
    "Backdrop10",
    "Backdrop11",
    "Backdrop12",
    "BackdropTexlist3",
    "BackdropTexlist1",
    "LoopPaths",
    "AshibaTemplate",
    "AshibaModel",
    "AshibaTexlist",
    "FallAshibaTemplate",
    "FallAshibaWhole",
    "FallAshibaPieces",
    "FallAshibaTexlist",
    "FallAshibaPiecesTexlist",
    // The scenery and the spikes.
    "Yasi",
    "YasiTexlist",
    "HanaLook0",
    "HanaLook1",
    "HanaTexlist",
    "Hana2",
    "Hana2Texlist",
    "Toge",
    "TogeTexlist",
    "Kusa",
    "KusaTexlist",
    "RockLand",
    "Rock",
    "RockTexlist",
    "Kage",
    "KageTexlist",
    "Tp1",
    "Tp1Texlist",
    "Tp2",
    "Tp2Texlist",
};
static_assert(std::size(kStg31ItemNames) == kStg31DataCount, "every item has its name");

}  // namespace

const void* Stg31DataOverride[kStg31DataCount] = {};

StageItemFinds<Stg31Data>& Stg31Finds() {
    static StageItemFinds<Stg31Data> finds("korvaleStg31", "stage 31", kStg31ItemNames, kStg31DataCount,
                                           Stg31DataOverride);
    return finds;
}
