// The object lists of stages 11 and 58 and the base's own object loads.
#include <cstring>

#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg11/breakables.h"
#include "src/stg11/laser_gate.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/platforms.h"
#include "src/stg11/rockets.h"
#include "src/stg11/scenery.h"
#include "src/stg11/stg11.h"

// The rows of both stages: the common objects, the enemies (the four kinds of
// rows 32, 34, 71 and 72 and the one of row 86 have no object yet and carry
// names of our own), the base's objects, the panel (no object yet).
// `minimal` and `path` are what "MINIMAL" and "E PATH" load.
// clang-format off
#define KORVALE_BASE_ROWS(minimal, path) \
    {"RING   ", "RING", 2, 0x0010, 0}, \
    {"SPRA   ", "SPRA", 2, 0, 0}, \
    {"SPRB   ", "SPRB", 2, 0, 0}, \
    {"KASOKU ", "KASOKU", 2, 0, 0}, \
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0}, \
    {"SWITCH   ", "SWITCH", 2, 0, 0}, \
    {"ITEMBOX   ", "ITEMBOX", 2, 0x0030, 0}, \
    {"ITEMBOXAIR   ", "ITEMBOXAIR", 2, 0x0030, 0}, \
    {"IRONBALL2", "IRONBALL2", 2, 0, 0}, \
    {"BIGJUMP   ", "BIGJUMP", 6, 0, 0}, \
    {"ROCKET   ", "ROCKET", 6, 0, 0}, \
    {"MODMOD ", "MODMOD", 2, 0, 0}, \
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0}, \
    {"GOALRING", "GOALRING", 2, 0, 0}, \
    {"GEMSTONE", "GEMSTONE", 2, 0x0004, 0}, \
    {"BUNCHIN", "BUNCHIN", 6, 0, 0}, \
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0}, \
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0}, \
    {"3SPRING", "3SPRING", 2, 0, 0}, \
    {"DYNAMITE", "DYNAMITE", 2, 0, 0}, \
    {"UDREEL", "UDREEL", 2, 0, 0}, \
    {"POMUPIPE", "POMUPIPE", 2, 0, 0}, \
    {"ORI", "ORI", 2, 0x0001, 810000}, \
    {"CONTWOOD", "CONTWOOD", 2, 0, 0}, \
    {"CONTIRON", "CONTIRON", 2, 0, 0}, \
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0}, \
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0, 0}, \
    {"SKULL", "SKULL", 2, 0, 0}, \
    {"SCHBOX", "SCHBOX", 2, 0, 0}, \
    {"HINTBOX", "HINTBOX", 2, 0, 0}, \
    {"BRKDAI", "BRKDAI", 6, 0x0001, 810000}, \
    {"SSS", "SSS", 3, 0, 0}, \
    {"E STG11 A", kStg11RangeOnly, 2, 0x0004, 0}, \
    {"E GOLD", "E GOLD", 2, 0x0004, 0}, \
    {"E STG11 B", kStg11RangeOnly, 2, 0x0004, 0}, \
    {"KSKULL", "KSKULL", 2, 0, 0}, \
    {"BUBBLE", "BUBBLE", 2, 0, 0}, \
    {"BUBBLES", "BUBBLES", 2, 0, 0}, \
    {"MINIMAL", minimal, 2, 0, 0}, \
    {"WSMMLS", "WSMMLS", 2, 0, 0}, \
    {"VAZEDID", "VAZEDID", 6, 0, 0}, \
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0}, \
    {"KDDOOR", "KDDOOR", 6, 0, 0}, \
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0}, \
    {"MSGER", "MSGER", 3, 0, 0}, \
    {"CONTPOMU", "CONTPOMU", 2, 0, 0}, \
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0}, \
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0}, \
    {"KDSPRING", "KDSPRING", 2, 0, 0}, \
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0}, \
    {"EFFOBJ0", "EFFOBJ0", 2, 0, 0}, \
    {"SPHERE", "SPHERE", 2, 0, 0}, \
    {"CCYL", "CCYL", 2, 0, 0}, \
    {"CCUBE", "CCUBE", 2, 0, 0}, \
    {"CWALL", "CWALL", 2, 0, 0}, \
    {"CCIRCLE", "CCIRCLE", 2, 0, 0}, \
    {"ELV", "ELV", 0x06, 0x0001, 490000}, \
    {"SHELTV", "SHELTV", 0x02, 0x0005, 640000}, \
    {"SHELTH", "SHELTH", 0x02, 0x0005, 640000}, \
    {"FENCEL", "FENCEL", 0x02, 0, 0}, \
    {"FENCES", "FENCES", 0x02, 0, 0}, \
    {"BRIDGE", "BRIDGE", 0x06, 0x0001, 360000}, \
    {"SIREN", "SIREN", 0x02, 0, 0}, \
    {"FLUO", "FLUO", 0x02, 0, 0}, \
    {"CAM", "CAM", 0x02, 0, 0}, \
    {"MLIFT", "MLIFT", 0x06, 0, 0}, \
    {"TANK", "TANK", 0x02, 0, 0}, \
    {"MECHA", "MECHA", 0x02, 0, 0}, \
    {"SIGNA", "SIGNA", 0x02, 0, 0}, \
    {"BOMBE", "BOMBE", 0x02, 0, 0}, \
    {"RMISSILE", "RMISSILE", 0x02, 0, 0}, \
    {"E STG11 C", kStg11RangeOnly, 2, 0x0004, 0}, \
    {"E STG11 D", kStg11RangeOnly, 2, 0x0004, 0}, \
    {"LSHELTH", "LSHELTH", 0x02, 0x0001, 3240000}, \
    {"LSHELTV", "LSHELTV", 0x02, 0x0001, 3240000}, \
    {"SGOAL", "SGOAL", 0x02, 0x0001, 640000}, \
    {"E STG11 A_F", kStg11RangeOnly, 2, 0x0005, 360000}, \
    {"E STG11 B_F", kStg11RangeOnly, 2, 0x0005, 360000}, \
    {"E STG11 C_F", kStg11RangeOnly, 2, 0x0005, 360000}, \
    {"E STG11 D_F", kStg11RangeOnly, 2, 0x0005, 360000}, \
    {"E STG11 A_N", kStg11RangeOnly, 2, 0x0005, 40000}, \
    {"E STG11 B_N", kStg11RangeOnly, 2, 0x0005, 40000}, \
    {"E STG11 C_N", kStg11RangeOnly, 2, 0x0005, 40000}, \
    {"E STG11 D_N", kStg11RangeOnly, 2, 0x0005, 40000}, \
    {"STOPLOCKON", "STOPLOCKON", 2, 0, 0}, \
    {"LIGHT SW", "LIGHT SW", 2, 0, 0}, \
    {"E STG11 E", kStg11RangeOnly, 2, 0x0004, 640000}, \
    {"LINKLINK", "LINKLINK", 2, 0, 0}, \
    {"E PATH", path, 2, 0x0005, 1000000}, \
    {"SE", "SE", 0x02, 0, 0}, \
    {"MISSILE", "MISSILE", 0x02, 0, 0}, \
    {"PANEL", kStg11RangeOnly, 2, 0, 0}
// clang-format on

const StageRowSpec kStg11Rows[kStg11ObjectRows] = {KORVALE_BASE_ROWS("MINIMAL", "E PATH")};

const StageRowSpec kStg58Rows[kStg58ObjectRows] = {
    KORVALE_BASE_ROWS(kStg11RangeOnly, kStg11RangeOnly),
    {"LAZER", "LAZER", 0x02, 0x0001, 1440000},
};

#undef KORVALE_BASE_ROWS

const StageObjectLoad kStg11ObjectLoads[] = {
    {"ELV", ObjectElv},         {"SHELTV", ObjectShelTV},   {"SHELTH", ObjectShelTH},     {"FENCEL", ObjectFenceL11},
    {"FENCES", ObjectFenceS11}, {"BRIDGE", ObjectBridge11}, {"SIREN", ObjectSiren11},     {"FLUO", ObjectFluo},
    {"CAM", ObjectCam11},       {"MLIFT", ObjectMLift},     {"TANK", ObjectTank11},       {"MECHA", ObjectMecha},
    {"SIGNA", ObjectSigna},     {"BOMBE", ObjectBombe},     {"RMISSILE", ObjectRMissile}, {"LSHELTH", ObjectLShelTH},
    {"LSHELTV", ObjectLShelTV}, {"SGOAL", ObjectSGoal},     {"SE", ObjectSe11},           {"MISSILE", ObjectMissile11},
    {"LAZER", ObjectLazer58},
};
const int32_t kStg11ObjectLoadCount = int32_t(sizeof kStg11ObjectLoads / sizeof kStg11ObjectLoads[0]);

TaskCallback FindBaseRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg11RangeOnly) == 0) {
        StageDataSayOnce("stg11: the enemy kinds without an object and the panel only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}
