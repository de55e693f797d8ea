// Stage 26's object list: the 94 rows the set files' object ids index.
#include <cstdio>
#include <cstring>

#include "src/object/set.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stagecommon/object_list.h"
#include "src/stg26/hiding.h"
#include "src/stg26/propeller.h"
#include "src/stg26/small_kinds.h"
#include "src/stg26/snake_pot.h"
#include "src/stg26/stg26.h"
#include "src/stg26/stg26_machines.h"

namespace stg26 {
namespace {

struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units (0: the default range)
};
// Names with their trailing blanks, as the set files' rows know them. The
// enemy kinds named after persons carry names of ours.
const RowSpec kRows[kStage26ObjectRows] = {
    {"RING   ", 0x02, 0x10, 0},
    {"RING_LINEAR", 0x02, 0x20, 0},
    {"RING_CIRCLE", 0x02, 0x20, 0},
    {"SPRA   ", 0x02, 0, 0},
    {"SPRB   ", 0x02, 0, 0},
    {"3SPRING", 0x02, 0, 0},
    {"BIGJUMP   ", 0x06, 0, 0},
    {"KASOKU ", 0x02, 0, 0},
    {"SAVEPOINT", 0x0E, 0, 0},
    {"SWITCH   ", 0x02, 0, 0},
    {"ITEMBOX   ", 0x02, 0x30, 0},
    {"ITEMBOXAIR   ", 0x02, 0x30, 0},
    {"ITEMBOXBALLOON", 0x02, 0x30, 0},
    {"LEVUPDAI", 0x02, 0, 0},
    {"GOALRING", 0x02, 0, 0},
    {"GEMSTONE", 0x02, 0x84, 0},
    {"UDREEL", 0x02, 0, 0},
    {"ORI", 0x02, 0x01, 450},
    {"DYNAMITE", 0x02, 0, 0},
    {"CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", 0x02, 0, 0},
    {"ROCKET   ", 0x06, 0, 0},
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
    {"MODMOD ", 0x02, 0, 0},
    {"EFFOBJ0", 0x02, 0, 0},
    {"BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", 0x02, 0, 0},
    {"E NORD", 0x02, 0x04, 0},
    {"E VESK", 0x02, 0x04, 0},
    {"E TALVE", 0x02, 0x04, 0},
    {"LIGHT SW", 0x02, 0, 0},
    {"E GOLD", 0x02, 0x04, 0},
    {"FIREPOT", 0x02, 0, 0},
    {"MOUTH", 0x02, 0, 0},
    {"TORCH", 0x02, 0, 0},
    {"TORCH2", 0x02, 0, 0},
    {"TREASURE", 0x02, 0, 0},
    {"STORE", 0x02, 0, 0},
    {"PAINTING", 0x02, 0, 0},
    {"COFFIN", 0x02, 0, 0},
    {"SNAKEPOT", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"TAIMATSU", 0x02, 0, 0},
    {"FAN", 0x02, 0, 0},
    {"MECHA", 0x02, 0, 0},
    {"SHAFT", 0x02, 0, 0},
    {"SPINNER", 0x02, 0, 0},
    {"HIDELIGHT", 0x02, 0, 0},
    {"HIDECOLI", 0x02, 0, 0},
    {"PROPELLER", 0x02, 0, 0},
    {"NOREN", 0x02, 0, 0},
    {"E SARU", 0x02, 0x04, 0},
    {"E 1000", 0x02, 0x04, 0},
    {"E GHOST", 0x02, 0x04, 0},
    {"ARROW", 0x02, 0, 0},
    {"SG_ITEMBOX", 0x02, 0x31, 300},
    {"SG_RING", 0x02, 0x11, 300},
    {"SG_SPRA", 0x02, 0x01, 300},
    {"SG_SPRB", 0x02, 0x01, 300},
    {"SG_SEARCHBOX", 0x02, 0x01, 300},
    {"PROPELLER2", 0x02, 0, 0},
    {"VASE", 0x03, 0, 0},
    {"WARPCOLI", 0x02, 0, 0},
    {"G LIGHT SW", 0x02, 0x01, 1000},
    {"BOLL THE MOLE", 0x02, 0x04, 0},
    {"NOCOLSKULL", 0x02, 0, 0},
};

// The rows whose kinds are the stage's own or the shared stage kinds'; the
// others take the load function of their name.
struct OwnRow {
    int index;
    TaskCallback load;
};
const OwnRow kOwnRows[] = {
    {60, &::LoadObjectFirePot},
    {61, &::LoadObjectMouth},
    {62, &::LoadObjectTorch},
    {63, &::LoadObjectTorch2},
    {64, &LoadObjectTreasure},
    {65, &stg26::LoadObjectStore},
    {66, &stg26::LoadObjectPainting},
    {67, &LoadObjectCoffin},
    {68, &LoadObjectSnakePot},
    {70, &stg26::LoadObjectTaimatsu},
    {71, &stg26::LoadObjectFan},
    {72, &stg26::LoadObjectMecha},
    {73, &stg26::LoadObjectShaft},
    {74, &stg26::LoadObjectSpinner},
    {kHideLightRow, &LoadObjectHideLight},
    {kHideColiRow, &LoadObjectHideColi},
    {kPropellerRow, &LoadObjectPropeller},
    {kNorenRow, &LoadObjectNoren},
    {kArrowRow, &LoadObjectArrow},
    {kPropeller2Row, &LoadObjectPropeller2},
    {kVaseRow, &LoadObjectVase},
    {kWarpColiRow, &LoadObjectWarpColi},
    {91, &ObjectGlobalLightSwitch},
    {kNoColSkullRow, &LoadObjectNoColSkull},
};

TaskCallback RowLoad(const RowSpec& r, int index) {
    for (const OwnRow& row : kOwnRows)
        if (row.index == index) return row.load;
    char trimmed[32];
    std::snprintf(trimmed, sizeof trimmed, "%s", r.name);
    for (size_t n = std::strlen(trimmed); n > 0 && trimmed[n - 1] == ' '; --n) trimmed[n - 1] = '\0';
    return FindObjectLoadFunction(trimmed);
}

ObjectListRow gRows[kStage26ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

}  // namespace

void BuildStage26ObjectRows(ObjectListRow* rows) {
    for (int i = 0; i < kStage26ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, RowLoad(r, i), r.name};
    }
}

const ObjectList* Stage26ObjectList() {
    if (gObjectList.rows == nullptr) {
        BuildStage26ObjectRows(gRows);
        gObjectList = {kStage26ObjectRows, gRows};
    }
    return &gObjectList;
}

}  // namespace stg26
