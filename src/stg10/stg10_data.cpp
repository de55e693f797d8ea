#include "src/stg10/stg10_data.h"

#include <cstring>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_skeleton.h"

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
    "CloudBandScroll",
    "SecondTrack",
    "VisibilityGrid57",
    "TruckSolid",
    "TruckBody",
    "TruckLamp",
    "TruckWheels",
    "TruckTexlist",
    "QdContSolid",
    "QdContModel",
    "QdContTexlist",
    "QdCont0Solid",
    "QdCont0Model",
    "QdCont0Texlist",
    "QdContBSolid",
    "QdContBModel",
    "QdContBTexlist",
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

VxMeshModel* Stg10Mesh(Stg10Data data) { return Stg10Finds().Mesh(int(data)); }

VxObject* Stg10ChunkNode(Stg10Data data) { return Stg10Finds().ChunkNode(int(data)); }
VxTexlist* Stg10Texlist(Stg10Data data, uint32_t least) { return Stg10Finds().Texlist(int(data), least); }
void* Stg10Record(Stg10Data data, uint32_t bytes) { return Stg10Finds().Record(int(data), bytes); }

const void* Stg10CountedTable(Stg10Data data, uint32_t rowBytes, uint32_t capacity, uint32_t* count) {
    return Stg10Finds().CountedTable(int(data), rowBytes, capacity, count);
}

// ---- The tracks ----

const char* Stg10FirstTrack() { return FindStageModuleString(StageModuleData::Music, 10); }

const char* Stg10SecondTrack() {
    const int item = int(Stg10Data::SecondTrack);
    if (const void* own = Stg10Finds().Overridden(item)) return static_cast<const char*>(own);
    const char* text = static_cast<const char*>(FindStageData(Stg10DataName(Stg10Data::SecondTrack)));
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(text);
    // The name must end inside the module.
    if (text == nullptr || base == nullptr || a < b || a - b >= size ||
        std::memchr(text, 0, size - (a - b)) == nullptr) {
        Stg10Finds().SayMissing(item, " is missing or does not fit the data module: no second track\n");
        return nullptr;
    }
    return text;
}

// ---- The shuttles' look-ups ----

namespace {

// The stage's item of each shuttle item (Count: the stage has none: stage
// 12's chassis, cab, wreck and breakable containers).
constexpr Stg10Data kStg10ShuttleItems[kShuttleItemCount] = {
    Stg10Data::TruckSolid,    Stg10Data::TruckBody,    Stg10Data::Count,          Stg10Data::Count,
    Stg10Data::Count,         Stg10Data::TruckLamp,    Stg10Data::TruckWheels,    Stg10Data::TruckTexlist,
    Stg10Data::Count,         Stg10Data::Count,        Stg10Data::QdContSolid,    Stg10Data::QdContModel,
    Stg10Data::QdContTexlist, Stg10Data::QdCont0Solid, Stg10Data::QdCont0Model,   Stg10Data::QdCont0Texlist,
    Stg10Data::QdContBSolid,  Stg10Data::QdContBModel, Stg10Data::QdContBTexlist, Stg10Data::Count,
    Stg10Data::Count,         Stg10Data::Count,        Stg10Data::Count,          Stg10Data::Count,
    Stg10Data::Count,         Stg10Data::Count,        Stg10Data::Count,          Stg10Data::Count,
    Stg10Data::Count,         Stg10Data::Count,        Stg10Data::Count,          Stg10Data::Count,
};
static_assert(int(ShuttleItem::ContBTexlist) == kShuttleItemCount - 1, "every shuttle item has its stage item");
static_assert(int(ShuttleItem::QdContBTexlist) == 18, "the dock containers' items lie where the table has them");

Stg10Data Stg10ShuttleItem(ShuttleItem item) {
    return int(item) < kShuttleItemCount ? kStg10ShuttleItems[int(item)] : Stg10Data::Count;
}

// A collision object: a node whose tree (and land collision model) lies in
// the data module, or the test's own record.
VxObject* Stg10ShuttleSolid(ShuttleItem item) {
    const Stg10Data data = Stg10ShuttleItem(item);
    if (data == Stg10Data::Count) return nullptr;
    VxObject* node = Stg10Node(data);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg10DataOverride[int(data)] != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        Stg10Finds().SayMissing(int(data), " is not a collision object: the shuttle is not solid\n");
        return nullptr;
    }
    return node;
}
VxMeshModel* Stg10ShuttleMesh(ShuttleItem item) {
    const Stg10Data data = Stg10ShuttleItem(item);
    return data != Stg10Data::Count ? Stg10Mesh(data) : nullptr;
}
VxObject* Stg10ShuttleNode(ShuttleItem item) {
    const Stg10Data data = Stg10ShuttleItem(item);
    return data != Stg10Data::Count ? Stg10MeshNode(data) : nullptr;
}
VxTexlist* Stg10ShuttleTexlist(ShuttleItem item) {
    const Stg10Data data = Stg10ShuttleItem(item);
    return data != Stg10Data::Count ? Stg10Texlist(data) : nullptr;
}
// The dock's shuttles break into no pieces.
const CrashPiece* Stg10ShuttlePieces(ShuttleItem, int32_t) { return nullptr; }

const ShuttleLooks kStg10ShuttleLooks = {&Stg10ShuttleSolid, &Stg10ShuttleMesh, &Stg10ShuttleNode, &Stg10ShuttleTexlist,
                                         &Stg10ShuttlePieces};

}  // namespace

const ShuttleLooks* Stg10ShuttleLooks() { return &kStg10ShuttleLooks; }
