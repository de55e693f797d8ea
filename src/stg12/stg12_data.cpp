#include "src/stg12/stg12_data.h"

#include "src/stagecommon/common_stage_rows.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/stagecommon/shuttles.h"

namespace {

// The items' names after "korvaleStg12", in the order of Stg12Data.
constexpr const char* kStg12ItemNames[kStg12DataCount] = {
    "Sky",
    "SkyTexlist",
    "Sea",
    "SeaTexlist",
    "SeaOffset",
    "ModelArrays",
    "ObjectTextureNames",
    "BackgroundTextureNames",
    "LightFixture",
    "LightLamp",
    "LightTexlist",
    "LightWFixture",
    "LightWLamp",
    "LightWTexlist",
    "Shutter",
    "ShutterTexlist",
    "ShutterPieces",
    "ShutterSmall",
    "ShutterSmallTexlist",
    "ShutterSmallPieces",
    "Wall",
    "WallTexlist",
    "SignBoard",
    "SignLight",
    "SignTexlist",
    "FigQyTree",
    "FigQyTexlist",
    "FigEneNear",
    "FigEneNearTexlist",
    "FigEneFar",
    "FigEneFarTexlist",
    "FigEneLand",
    "FigQy2Tree",
    "FigQy2Texlist",
    "TruckSolid",
    "TruckChassis",
    "TruckCab",
    "TruckWreckedCab",
    "TruckLamp",
    "TruckWheels",
    "TruckTexlist",
    "TruckWreckedTexlist",
    "TruckPieces",
    "ContASolid",
    "ContABase",
    "ContABox",
    "ContATexlist",
    "ContAPieces",
    "ContCSolid",
    "ContCBase",
    "ContCBox",
    "ContCTexlist",
    "ContCPieces",
    "ContBSolid",
    "ContBModel",
    "ContBTexlist",
    "Stage15Sky",
    "Stage15SkyTexlist",
    "Stage15Sea",
    "Stage15SeaTexlist",
    "Stage15SeaOffset",
    "Stage15ModelArrays",
    "Stage15ObjectTextureNames",
    "Stage15BackgroundTextureNames",
};

}  // namespace

const void* Stg12DataOverride[kStg12DataCount] = {};

namespace {

StageDataFinds& Stg12Finds() {
    static StageDataFinds finds("korvaleStg12", "stage 12", kStg12ItemNames, kStg12DataCount, Stg12DataOverride);
    return finds;
}

}  // namespace

void Stg12SayOnce(const char* line) { StageDataSayOnce(line); }

const char* Stg12DataName(Stg12Data data) { return Stg12Finds().Name(int(data)); }
VxObject* Stg12Node(Stg12Data data) { return Stg12Finds().Node(int(data)); }
VxObject* Stg12MeshNode(Stg12Data data) { return Stg12Finds().MeshNode(int(data)); }

VxMeshModel* Stg12Mesh(Stg12Data data) { return Stg12Finds().Mesh(int(data)); }

VxObject* Stg12ChunkNode(Stg12Data data) { return Stg12Finds().ChunkNode(int(data)); }
VxTexlist* Stg12Texlist(Stg12Data data, uint32_t least) { return Stg12Finds().Texlist(int(data), least); }
void* Stg12Record(Stg12Data data, uint32_t bytes) { return Stg12Finds().Record(int(data), bytes); }

const void* Stg12CountedTable(Stg12Data data, uint32_t rowBytes, uint32_t capacity, uint32_t* count) {
    return Stg12Finds().CountedTable(int(data), rowBytes, capacity, count);
}

// The placement manager's rows: the common objects' flags as the other
// stages give them; the stage's own rows with their ranges.
const Stg12RowSpec kStg12Rows[kStg12ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0004, 0},
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"FIG_QY", "FIG_QY", 0x06, 0x0001, 250000},
    {"FIG_ENE", "FIG_ENE", 0x06, 0x0001, 2250000},
    {"SHUT", "SHUT", 0x02, 0x0001, 1000000},
    {"STOPPER", "STOPPER", 0x06, 0x0001, 640000},
    {"SIGNAL", "SIGNAL", 0x02, 0x0001, 640000},
    {"RADER", "RADER", 0x02, 0x0001, 4000000},
    {"SHUTS", "SHUTS", 0x02, 0x0001, 1000000},
    {"CONTA", "CONTA", 0x06, 0x0001, 640000},
    {"CONTB", "CONTB", 0x06, 0x0001, 640000},
    {"CONTC", "CONTC", 0x06, 0x0001, 640000},
    {"TRUCK", "TRUCK", 0x06, 0x0001, 640000},
    {"WALL", "WALL", 0x02, 0x0001, 2560000},
    {"LIGHT", "LIGHT", 0x02, 0, 0},
    {"DUMMY", "DUMMY", 0x02, 0x0001, 9000000},
    {"SIGN", "SIGN", 0x02, 0, 0},
    {"RADERS", "RADERS", 0x02, 0x0001, 1000000},
    {"SIGNL", "SIGNL", 0x02, 0x0001, 640000},
    {"LIGHTW", "LIGHTW", 0x02, 0, 0},
    {"E PELA", "E PELA", 2, 0x0004, 0},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"STOPLOCKON", "STOPLOCKON", 2, 0x0001, 640000},
    {"FIG_QY2", "FIG_QY2", 0x06, 0x0001, 250000},
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},
};

// ---- The shuttles' look-ups ----

namespace {

// The stage's item of each shuttle item (Count: the stage has none: the
// dockside kinds and stage 10's truck body).
constexpr Stg12Data kStg12ShuttleItems[kShuttleItemCount] = {
    Stg12Data::TruckSolid,   Stg12Data::Count,           Stg12Data::TruckChassis,
    Stg12Data::TruckCab,     Stg12Data::TruckWreckedCab, Stg12Data::TruckLamp,
    Stg12Data::TruckWheels,  Stg12Data::TruckTexlist,    Stg12Data::TruckWreckedTexlist,
    Stg12Data::TruckPieces,  Stg12Data::Count,           Stg12Data::Count,
    Stg12Data::Count,        Stg12Data::Count,           Stg12Data::Count,
    Stg12Data::Count,        Stg12Data::Count,           Stg12Data::Count,
    Stg12Data::Count,        Stg12Data::ContASolid,      Stg12Data::ContABase,
    Stg12Data::ContABox,     Stg12Data::ContATexlist,    Stg12Data::ContAPieces,
    Stg12Data::ContCSolid,   Stg12Data::ContCBase,       Stg12Data::ContCBox,
    Stg12Data::ContCTexlist, Stg12Data::ContCPieces,     Stg12Data::ContBSolid,
    Stg12Data::ContBModel,   Stg12Data::ContBTexlist,
};
static_assert(int(ShuttleItem::ContBTexlist) == kShuttleItemCount - 1, "every shuttle item has its stage item");

// The most rows a shuttle's piece table may hold.
constexpr uint32_t kStg12ShuttlePiecesMost = 64;

Stg12Data Stg12ShuttleItem(ShuttleItem item) {
    return int(item) < kShuttleItemCount ? kStg12ShuttleItems[int(item)] : Stg12Data::Count;
}

// A collision object: a node whose tree (and land collision model) lies in
// the data module, or the test's own record.
VxObject* Stg12ShuttleSolid(ShuttleItem item) {
    const Stg12Data data = Stg12ShuttleItem(item);
    VxObject* node = Stg12Node(data);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg12DataOverride[int(data)] != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        Stg12Finds().SayMissing(int(data), " is not a collision object: the shuttle is not solid\n");
        return nullptr;
    }
    return node;
}
VxMeshModel* Stg12ShuttleMesh(ShuttleItem item) { return Stg12Mesh(Stg12ShuttleItem(item)); }
VxObject* Stg12ShuttleNode(ShuttleItem item) { return Stg12MeshNode(Stg12ShuttleItem(item)); }
VxTexlist* Stg12ShuttleTexlist(ShuttleItem item) { return Stg12Texlist(Stg12ShuttleItem(item)); }
const CrashPiece* Stg12ShuttlePieces(ShuttleItem item, int32_t rows) {
    const Stg12Data data = Stg12ShuttleItem(item);
    uint32_t count = 0;
    const auto* table =
        static_cast<const CrashPiece*>(Stg12CountedTable(data, sizeof(CrashPiece), kStg12ShuttlePiecesMost, &count));
    if (table == nullptr || rows < 0 || count < uint32_t(rows)) return nullptr;
    if (Stg12DataOverride[int(data)] != nullptr) return table;
    // Every piece's model and texture list must lie in the module too.
    for (int32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = table[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            Stg12Finds().SayMissing(int(data), " has a piece outside the data module: no pieces fly\n");
            return nullptr;
        }
    }
    return table;
}

const ShuttleLooks kStg12ShuttleLooks = {&Stg12ShuttleSolid, &Stg12ShuttleMesh, &Stg12ShuttleNode, &Stg12ShuttleTexlist,
                                         &Stg12ShuttlePieces};

}  // namespace

const ShuttleLooks* Stg12ShuttleLooks() { return &kStg12ShuttleLooks; }
