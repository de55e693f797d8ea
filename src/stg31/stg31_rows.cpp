// Stage 31's object list: the 76 rows the set files' object ids index.
#include <cstdio>
#include <cstring>

#include "src/object/set.h"
#include "src/stagecommon/object_list.h"
#include "src/stg31/platforms31.h"
#include "src/stg31/scenery31.h"
#include "src/stg31/stg31.h"

namespace stg31 {
namespace {

struct RowSpec31 {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units (0: the default range)
};
// The common objects and enemies load by name; the enemy kinds without a
// name of their own, and the one named after a character, carry names of ours.
const RowSpec31 kRows31[kStage31ObjectRows] = {
    {"RING", 0x02, 0x10, 0},
    {"RING_LINEAR", 0x02, 0x20, 0},
    {"RING_CIRCLE", 0x02, 0x20, 0},
    {"SPRA", 0x02, 0, 0},
    {"SPRB", 0x02, 0, 0},
    {"3SPRING", 0x02, 0, 0},
    {"BIGJUMP", 0x06, 0, 0},
    {"KASOKU", 0x02, 0, 0},
    {"SAVEPOINT", 0x0E, 0, 0},
    {"SWITCH", 0x02, 0, 0},
    {"ITEMBOX", 0x02, 0x30, 0},
    {"ITEMBOXAIR", 0x02, 0x30, 0},
    {"ITEMBOXBALLOON", 0x02, 0x30, 0},
    {"LEVUPDAI", 0x02, 0, 0},
    {"GOALRING", 0x02, 0x01, 1100},
    {"GEMSTONE", 0x02, 0x04, 0},
    {"UDREEL", 0x02, 0, 0},
    {"ORI", 0x02, 0, 0},
    {"DYNAMITE", 0x02, 0x01, 1100},
    {"CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", 0x02, 0, 0},
    {"ROCKET", 0x06, 0, 0},
    {"ROCKETMISSSILE", 0x06, 0, 0},
    {"SCHBOX", 0x02, 0, 0},
    {"HINTBOX", 0x02, 0, 0},
    {"MSGER", 0x03, 0, 0},
    {"SSS", 0x03, 0, 0},
    {"SOLIDBOX", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"SOAP SW", 0x02, 0, 0},
    {"SKULL", 0x02, 0, 0},
    {"PSKULL", 0x03, 0, 0},
    {"POMUPIPE", 0x02, 0, 0},
    {"MINIMAL", 0x02, 0, 0},
    {"WSMMLS", 0x02, 0, 0},
    {"CONTPOMU", 0x02, 0, 0},
    {"STOPLSD", 0x02, 0, 0},
    {"BRAKDAI", 0x06, 0x01, 1000},
    {"VAZEDID", 0x06, 0, 0},
    {"KDWARPHOLE", 0x02, 0x04, 0},
    {"KDDOOR", 0x06, 0, 0},
    {"KDITEMBOX", 0x02, 0x30, 0},
    {"KDDRNGL", 0x02, 0x20, 0},
    {"KDDRNGC", 0x02, 0x20, 0},
    {"KDSPRING", 0x02, 0, 0},
    {"KDSPRINGB", 0x02, 0, 0},
    {"SPHERE", 0x02, 0, 0},
    {"CCYL", 0x02, 0, 0},
    {"CCUBE", 0x02, 0, 0},
    {"CWALL", 0x02, 0, 0},
    {"CCIRCLE", 0x02, 0, 0},
    {"MODMOD", 0x02, 0, 0},
    {"EFFOBJ0", 0x02, 0, 0},
    {"EFLENSF0", 0x02, 0x02, 0},
    {"BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", 0x02, 0, 0},
    {"E STG31 A", 0x02, 0x04, 0},
    {"E STG31 B", 0x02, 0x04, 0},
    {"E STG31 C", 0x02, 0x04, 0},
    {"E SARU", 0x02, 0x04, 0},
    {"E STG31 D", 0x02, 0x04, 0},
    {"LINKLINK", 0x02, 0, 0},
    {"LIGHT SW", 0x02, 0, 0},
    {"STOPLOCKON", 0x02, 0x01, 800},
    {"E STG31 E", 0x02, 0x04, 800},
    // The stage's own kinds.
    {"YASI", 0x02, 0x01, 1200},
    {"HANA", 0x02, 0x01, 800},
    {"HANA2", 0x02, 0x01, 800},
    {"TOGE", 0x02, 0x01, 800},
    {"KUSA", 0x02, 0x01, 800},
    {"ROCK", 0x06, 0x01, 800},
    {"KAGE", 0x02, 0x01, 1200},
    {"TP1", 0x02, 0x01, 800},
    {"TP2", 0x02, 0x01, 800},
    {"ASHIBA", 0x02, 0x01, 800},
    {"FALLASHIBA", 0x06, 0x01, 800},
};

struct OwnRow31 {
    int index;
    TaskCallback load;
};
const OwnRow31 kOwnRows31[] = {
    {65, &LoadYasi}, {66, &LoadHana}, {67, &LoadHana2}, {68, &LoadToge},   {69, &LoadKusa},       {70, &LoadRock},
    {71, &LoadKage}, {72, &LoadTp1},  {73, &LoadTp2},   {74, &LoadAshiba}, {75, &LoadFallAshiba},
};

TaskCallback RowLoad31(const RowSpec31& r, int index) {
    for (const OwnRow31& row : kOwnRows31)
        if (row.index == index) return row.load;
    return FindObjectLoadFunction(r.name);
}

ObjectListRow gRows31[kStage31ObjectRows] = {};
ObjectList gObjectList31 = {0, nullptr};

}  // namespace

void BuildStage31ObjectRows(ObjectListRow* rows) {
    for (int i = 0; i < kStage31ObjectRows; ++i) {
        const RowSpec31& r = kRows31[i];
        rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, RowLoad31(r, i), r.name};
    }
}

const ObjectList* Stage31ObjectList() {
    if (gObjectList31.rows == nullptr) {
        BuildStage31ObjectRows(gRows31);
        gObjectList31 = {kStage31ObjectRows, gRows31};
    }
    return &gObjectList31;
}

}  // namespace stg31
