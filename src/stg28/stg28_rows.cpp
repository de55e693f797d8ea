// Stage 28's object list: the 95 rows the set files' object ids index.
#include <cstdio>
#include <cstring>

#include "src/object/set.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "src/stagecommon/chamber_warp_pad.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "src/stagecommon/fortress_neon.h"
#include "src/stagecommon/fortress_walls.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stg28/blocks_boards.h"
#include "src/stg28/iron_bar28.h"
#include "src/stg28/key.h"
#include "src/stg28/key_door.h"
#include "src/stg28/rings_awnings.h"
#include "src/stg28/scenery28.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28.h"

namespace stg28 {
namespace {

struct ListRowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units (0: the default range)
};
// Names with their trailing blanks, as the set files' rows know them. The
// enemy kind named after a person carries a name of ours.
const ListRowSpec kListRows[kStage28ObjectRows] = {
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
    {"RING   ", 0x02, 0x10, 0},
    {"UDREEL", 0x02, 0, 0},
    {"ORI", 0x02, 0, 0},
    {"RING   ", 0x02, 0x10, 0},
    {"CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", 0x02, 0, 0},
    {"ROCKET   ", 0x06, 0, 0},
    {"ROCKETMISSSILE", 0x06, 0, 0},
    {"RING   ", 0x02, 0x10, 0},
    {"RING   ", 0x02, 0x10, 0},
    {"MSGER", 0x03, 0, 0},
    {"RING   ", 0x02, 0x10, 0},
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
    {"BRAKDAI", 0x06, 0, 0},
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
    {"EFLENSF0", 0x02, 0x02, 0},
    {"BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", 0x02, 0, 0},
    {"E GHOST", 0x02, 0x04, 0},
    {"E SARU", 0x02, 0x04, 0},
    {"E 1000", 0x02, 0x04, 0},
    {"E PATH", 0x02, 0x05, 1000},
    {"E GOLD", 0x02, 0x04, 0},
    {"E TALVE", 0x02, 0x04, 0},
    {"LIGHT SW", 0x02, 0, 0},
    {"SWDRNGL", 0x02, 0, 0},
    {"SWDRNGC", 0x02, 0, 0},
    // The stage's own kinds.
    {"IRONBAR", 0x02, 0x0001, 1000},
    {"WALL", 0x02, 0x0001, 1000},
    {"KEY", 0x03, 0x0004, 0},
    {"KEYHOLE", 0x06, 0x0001, 1000},
    {"KEYDOOR", 0x07, 0x0001, 1000},
    {"SANDGLASS", 0x07, 0x0001, 9999},
    {"DOOR", 0x07, 0x0001, 9999},
    {"CHIMNEY", 0x02, 0x0001, 5000},
    {"NEON", 0x02, 0x0001, 1000},
    {"FIREPOT", 0x02, 0x0001, 1000},
    {"TORCHCUP", 0x02, 0x0001, 1000},
    {"SNEAKHEAD", 0x02, 0x0001, 1000},
    {"SNEAKRAIL", 0x02, 0x0001, 1000},
    {"BLOCK", 0x02, 0x0001, 1000},
    {"AWNING", 0x02, 0x0001, 1000},
    {"EYE", 0x02, 0x0001, 1500},
    {"LIGHT", 0x02, 0, 0},
    {"WINDMILL", 0x02, 0x0001, 1000},
    {"WEED", 0x02, 0x0001, 1000},
    {"SNAKEDISH", 0x02, 0x0001, 1000},
    {"WARP", 0x02, 0, 0},
    {"PYRAMID", 0x03, 0, 0},
    {"SNAKESTATUE", 0x02, 0x0001, 1500},
    {"SHIP", 0x02, 0x0001, 5000},
    {"HANGRING", 0x02, 0x0001, 1000},
    {"SPIDERWEB", 0x02, 0x0001, 1000},
    {"BOARD", 0x02, 0x0001, 1000},
    {"SNAKEDISH2", 0x02, 0x0001, 1000},
    {"G LIGHT SW", 0x02, 0x01, 1000},
    {"LINKLINK", 0x02, 0, 0},
};

// The rows bound to their loaders directly (the stage's own kinds, rows 65
// to 92, and the global light switch); the others take the load function of
// their name (row 59 the ring's).
struct ListOwnRow {
    int index;
    TaskCallback load;
};
const ListOwnRow kListOwnRows[] = {
    {59, nullptr},  // the ring's
    {65, &LoadIronBar28},
    {66, &LoadFortressWall28},
    {67, &LoadKey},
    {68, &LoadKeyhole},
    {69, &LoadKeyDoor},
    {70, &ObjectSandglass28},
    {71, &ObjectTimedDoor28},
    {72, &LoadFortressChimney28},
    {73, &LoadFortressNeon28},
    {74, &LoadObjectFirePotStage28},
    {75, &LoadTorchCup},
    {76, &LoadSneakHead},
    {77, &LoadSneakRail},
    {78, &LoadBlock28},
    {79, &LoadAwning},
    {80, &LoadEye},
    {81, &LoadObjLight},
    {82, &LoadWindmill},
    {83, &LoadWeed},
    {84, &LoadSnakeDish},
    {85, &LoadObjectWarpVolume},
    {86, &LoadPyramid28},
    {87, &LoadSnakeStatue},
    {88, &LoadShip},
    {89, &LoadHangRing},
    {90, &LoadSpiderWeb},
    {91, &LoadBoard28},
    {92, &LoadSnakeDish2},
    {93, &ObjectGlobalLightSwitch},
};

TaskCallback ListRowLoad(const ListRowSpec& r, int index) {
    const char* name = r.name;
    for (const ListOwnRow& row : kListOwnRows) {
        if (row.index != index) continue;
        if (row.load != nullptr) return row.load;
        name = "RING";
    }
    char trimmed[32];
    std::snprintf(trimmed, sizeof trimmed, "%s", name);
    for (size_t n = std::strlen(trimmed); n > 0 && trimmed[n - 1] == ' '; --n) trimmed[n - 1] = '\0';
    return FindObjectLoadFunction(trimmed);
}

ObjectListRow gListRows[kStage28ObjectRows] = {};
ObjectList gListObjectList = {0, nullptr};

}  // namespace

void BuildStage28ObjectRows(ObjectListRow* rows) {
    for (int i = 0; i < kStage28ObjectRows; ++i) {
        const ListRowSpec& r = kListRows[i];
        rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, ListRowLoad(r, i), r.name};
    }
}

const ObjectList* Stage28ObjectList() {
    if (gListObjectList.rows == nullptr) {
        BuildStage28ObjectRows(gListRows);
        gListObjectList = {kStage28ObjectRows, gListRows};
    }
    return &gListObjectList;
}

}  // namespace stg28
