#include "src/stg10/stg10_data.h"

#include <cstring>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"

namespace {

// The items' names after "korvaleStg10", in the order of Stg10Data.
constexpr const char* kStg10ItemNames[kStg10DataCount] = {
    "Sky",
    "SkyTexlist",
    "Sea",
    "SeaTexlist",
    "ModelArrays",
    "ObjectTextureNames",
    "BackgroundTextureNames",
    "VisibilityColours57",
    "MissileStanding",
    "MissileStandingTexlist",
    "MissileFlying",
    "MissileFlyingTexlist",
    "MissileFlyingAnimation",
    "MissilePadPieces",
    "CloudBand",
    "CloudBandTexlist",
    "CloudPuffTexlist",
    "BridgeLongLand",
    "BridgeLong",
    "BridgeLongTexlist",
    "BridgeShortLand",
    "BridgeShort",
    "BridgeShortTexlist",
    "BridgeMiniLand",
    "BridgeMini",
    "BridgeMiniTexlist",
    "BridgeSlopeLand",
    "BridgeSlope",
    "BridgeSlopeTexlist",
    "Cover",
    "CoverTexlist",
    "CoverLand",
    "Dammy",
    "DammyTexlist",
    "Cbri",
    "CbriTexlist",
    "Net",
    "NetTexlist",
    "Island",
    "IslandTexlist",
    "Crate",
    "CrateTexlist",
    "CratePieces",
    "Tank",
    "TankLid",
    "TankTexlist",
    "TankLand",
    "Slider",
    "SliderLamp",
    "SliderTexlist",
    "SliderLand",
    "Pickable",
    "PickableTexlist",
    "BoardLooks",
    "Gull",
    "GullMotion",
    "GullTexlist",
};

}  // namespace

const void* Stg10DataOverride[kStg10DataCount] = {};

namespace {

StageDataFinds& Stg10Finds() {
    static StageDataFinds finds("korvaleStg10", "stage 10", kStg10ItemNames, kStg10DataCount, Stg10DataOverride);
    return finds;
}

}  // namespace

void Stg10SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg10DataName(Stg10Data data) { return Stg10Finds().Name(int(data)); }
VxObject* Stg10Node(Stg10Data data) { return Stg10Finds().Node(int(data)); }
VxObject* Stg10MeshNode(Stg10Data data) { return Stg10Finds().MeshNode(int(data)); }

VxMeshModel* Stg10Mesh(Stg10Data data) {
    VxObject* node = Stg10MeshNode(data);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxObject* Stg10ChunkNode(Stg10Data data) { return Stg10Finds().ChunkNode(int(data)); }
VxTexlist* Stg10Texlist(Stg10Data data, uint32_t least) { return Stg10Finds().Texlist(int(data), least); }
void* Stg10Record(Stg10Data data, uint32_t bytes) { return Stg10Finds().Record(int(data), bytes); }

const void* Stg10CountedTable(Stg10Data data, uint32_t rowBytes, uint32_t capacity, uint32_t* count) {
    *count = 0;
    if (int(data) >= kStg10DataCount) return nullptr;
    const void* words = Stg10Finds().Overridden(int(data));
    const bool overridden = words != nullptr;
    if (!overridden) words = Stg10Finds().Kept(int(data));
    if (words == nullptr) words = FindStageData(Stg10DataName(data));
    uint32_t n = 0;
    if (words != nullptr && (overridden || InsideDataModule(words, sizeof n))) std::memcpy(&n, words, sizeof n);
    // The count is bounded before it sizes the check.
    const bool fits =
        words != nullptr && n <= capacity && (overridden || InsideDataModule(words, sizeof n + uint64_t(rowBytes) * n));
    if (!fits) {
        Stg10Finds().SayMissing(int(data), " is missing or does not fit the data module: it is left out\n");
        return nullptr;
    }
    if (!overridden) Stg10Finds().Keep(int(data), const_cast<void*>(words));
    *count = n;
    return static_cast<const uint8_t*>(words) + sizeof n;
}
