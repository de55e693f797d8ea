// Stage 54's object list: the common objects, the fortress's enemies and
// objects of its own kinds, and the ship.
#include <iterator>

#include "src/stagecommon/chamber_warp_pad.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "src/stagecommon/fortress_neon.h"
#include "src/stagecommon/fortress_walls.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg54/stg54.h"

namespace {

ObjectListRow gStg54ListRows[kStg54ObjectRows] = {};
ObjectList gStg54ObjectList = {0, nullptr};

const StageObjectLoad kStg54OwnLoads[] = {
    {"WALL@54", &LoadFortressWall54},
    {"CHIMNEY@54", &LoadFortressChimney54},
    {"NEON@54", &LoadFortressNeon54},
    {"FIREPOT@54", &LoadObjectFirePotStage28},
    {"WARP@54", &LoadObjectWarpVolume},
    {"SHIP@54", &stg54::ObjectShip},
    {"G LIGHT SW@54", &ObjectGlobalLightSwitch},
};

}  // namespace

const StageRowSpec kStg54Rows[kStg54ObjectRows] = {
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},
    {"SPRA   ", "SPRA", 2, 0, 0},
    {"SPRB   ", "SPRB", 2, 0, 0},
    {"3SPRING", "3SPRING", 2, 0, 0},
    {"BIGJUMP   ", "BIGJUMP", 6, 0x0001, 640000},
    {"KASOKU ", "KASOKU", 2, 0x0001, 640000},
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0},
    {"SWITCH   ", "SWITCH", 2, 0, 0},
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0},
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0},
    {"GOALRING", "GOALRING", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"UDREEL", "UDREEL", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"MSGER", "MSGER", 3, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"SOAP SW", "SOAP SW", 2, 0, 0},
    {"SKULL", "SKULL", 2, 0, 0},
    {"PSKULL", "PSKULL", 3, 0, 0},
    {"POMUPIPE", "POMUPIPE", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"CONTPOMU", "CONTPOMU", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},
    {"KDSPRING", "KDSPRING", 2, 0, 0},
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0},
    {"SPHERE", "SPHERE", 2, 0, 0},
    {"CCYL", "CCYL", 2, 0, 0},
    {"CCUBE", "CCUBE", 2, 0, 0},
    {"CWALL", "CWALL", 2, 0, 0},
    {"CCIRCLE", "CCIRCLE", 2, 0, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"BUNCHIN", "BUNCHIN", 6, 0, 0},
    {"IRONBALL2", "IRONBALL2", 2, 0, 0},
    {"E GHOST", "E GHOST", 2, 0x0004, 0},
    {"E SARU", "E SARU", 2, 0x0004, 0},
    {"E 1000", "E 1000", 2, 0x0005, 640000},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"RING   ", "RING", 2, 0x0010, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"SWDRNGL", "SWDRNGL", 2, 0, 0},
    {"SWDRNGC", "SWDRNGC", 2, 0, 0},
    {"WALL", "WALL@54", 2, 0x0001, 1000000},
    {"CHIMNEY", "CHIMNEY@54", 2, 0x0001, 25000000},
    {"NEON", "NEON@54", 2, 0x0001, 6250000},
    {"FIREPOT", "FIREPOT@54", 2, 0x0001, 1000000},
    {"WARP", "WARP@54", 2, 0, 0},
    {"SHIP", "SHIP@54", 2, 0x0001, 25000000},
    {"G LIGHT SW", "G LIGHT SW@54", 2, 0x0001, 1000000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
};

const ObjectList* Stg54ObjectList() {
    if (gStg54ObjectList.rows == nullptr)
        BuildStageObjectList(&gStg54ObjectList, gStg54ListRows, kStg54Rows, kStg54ObjectRows, kStg54OwnLoads,
                             int32_t(std::size(kStg54OwnLoads)), FindObjectLoadFunction);
    return &gStg54ObjectList;
}
