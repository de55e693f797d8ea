// Stage 44's object list (93 rows) and stage 50's, which differs only in row
// 59. Rows 0 to 67 are the common rows (their load functions found by name),
// rows 68 to 92 the stages' own; each own row binds its loader directly.
#include <iterator>

#include "src/object/set.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_rows.h"
#include "src/stg44/breakables44.h"
#include "src/stg44/fire_mines.h"
#include "src/stg44/gravity_fields.h"
#include "src/stg44/stg44.h"

namespace {

constexpr float Sq(float r) { return r * r; }

// Rows 0 to 67: name, the object it loads, work flags, flags, range squared.
const StageRowSpec kSpaceHuntCommonRows[68] = {
    {"RING", "RING", 2, 0x0010, 0},
    {"RING_LINEAR", "RING_LINEAR", 2, 0x0020, 0},
    {"RING_CIRCLE", "RING_CIRCLE", 2, 0x0020, 0},
    {"SPRA", "SPRA", 2, 0, 0},
    {"SPRB", "SPRB", 2, 0, 0},
    {"3SPRING", "3SPRING", 2, 0, 0},
    {"BIGJUMP", "BIGJUMP", 6, 0, 0},
    {"KASOKU", "KASOKU", 2, 0, 0},
    {"SAVEPOINT", "SAVEPOINT", 14, 0, 0},
    {"SWITCH", "SWITCH", 2, 0, 0},
    {"ITEMBOX", "ITEMBOX", 2, 0x0030, 0},
    {"ITEMBOXAIR", "ITEMBOXAIR", 2, 0x0030, 0},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 2, 0x0030, 0},
    {"LEVUPDAI", "LEVUPDAI", 2, 0, 0},
    {"GOALRING", "GOALRING", 2, 0, 0},
    {"GEMSTONE", "GEMSTONE", 2, 0x0084, 0},
    {"UDREEL", "UDREEL", 2, 0, 0},
    {"ORI", "ORI", 2, 0x0001, 810000},
    {"DYNAMITE", "DYNAMITE", 2, 0, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"ROCKET", "ROCKET", 6, 0, 0},
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 6, 0, 0},
    {"SCHBOX", "SCHBOX", 2, 0, 0},
    {"HINTBOX", "HINTBOX", 2, 0, 0},
    {"MSGER", "MSGER", 3, 0, 0},
    {"SSS", "SSS", 3, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"SKULL", "SKULL", 2, 0, 0},
    {"PSKULL", "PSKULL", 3, 0, 0},
    {"POMUPIPE", "POMUPIPE", 2, 0, 0},
    {"MINIMAL", "MINIMAL", 2, 0, 0},
    {"WSMMLS", "WSMMLS", 2, 0, 0},
    {"CONTPOMU", "CONTPOMU", 2, 0, 0},
    {"STOPLSD", "STOPLSD", 2, 0, 0},
    {"BRAKDAI", "BRKDAI", 6, 0x0001, 19360000},
    {"VAZEDID", "VAZEDID", 6, 0, 0},
    {"KDWARPHOLE", "KDWARPHOLE", 2, 0x0004, 0},
    {"KDDOOR", "KDDOOR", 6, 0, 0},
    {"KDITEMBOX", "KDITEMBOX", 2, 0x0030, 0},
    {"KDDRNGL", "KDDRNGL", 2, 0x0020, 0},
    {"KDDRNGC", "KDDRNGC", 2, 0x0020, 0},
    {"KDSPRING", "KDSPRING", 2, 0, 0},
    {"KDSPRINGB", "KDSPRINGB", 2, 0, 0},
    {"SPHERE", "SPHERE", 2, 0, 0},
    {"CCYL", "CCYL", 2, 0, 0},
    {"CCUBE", "CCUBE", 2, 0, 0},
    {"CWALL", "CWALL", 2, 0, 0},
    {"CCIRCLE", "CCIRCLE", 2, 0, 0},
    {"MODMOD", "MODMOD", 2, 0, 0},
    {"EFFOBJ0", "EFFOBJ0", 2, 0, 0},
    {"EFLENSF0", "EFLENSF0", 2, 0x0002, 0},
    {"BUNCHIN", "BUNCHIN", 6, 0, 0},
    {"IRONBALL2", "IRONBALL2", 2, 0, 0},
    {"E VRIM", "E VRIM", 2, 0x0004, 0},
    {"E OSK", "E OSK", 2, 0x0004, 0},
    {"E UX", "E UX", 2, 0x0004, 0},
    {"E TARVO", "E TARVO", 2, 0x0004, 0},
    {"BOLL THE MOLE", "BOLL THE MOLE", 2, 0x0005, 416260},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0031, 90000},
    {"SG_RING", "SG_RING", 2, 0x0011, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0, 0},
    {"SG_SPRB", "SG_SPRB", 2, 0, 0},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0, 0},
};
constexpr int kSpaceHuntMoleRow = 59;

// Rows 68 to 92: name, work flags, flags, range (units; 0 the default), and
// the loader (null: the common object of that name).
struct SpaceHuntOwnRow {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;
    TaskCallback load;
};
const SpaceHuntOwnRow kSpaceHuntOwnRows[] = {
    {"GRAV_SW", 0x02, 0x0001, 3000, &stg44::ObjectGravitySwitch},
    {"AIRCONT", 0x06, 0x0001, 2000, nullptr},
    {"IRON3", 0x02, 0x0001, 800, nullptr},
    {"SOLID3", 0x02, 0x0001, 800, nullptr},
    {"SHUT", 0x06, 0x0001, 1800, &stg44::ObjectShut},
    {"FIREBALL", 0x02, 0x0001, 400, &stg44::ObjectFireMine},
    {"DMK", 0x06, 0x0001, 800, &stg44::ObjectDmark},
    {"ORE", 0x02, 0x0001, 800, &stg44::ObjectOre},
    {"SL", 0x02, 0x0001, 800, &stg44::ObjectSignalLight},
    {"ASHIBA", 0x06, 0x0001, 800, &stg44::ObjectScaffold},
    {"STAGE", 0x06, 0x0001, 800, &stg44::ObjectStage44},
    {"PIC", 0x03, 0x0001, 800, &stg44::ObjectPickable44},
    {"FB2", 0x02, 0x0001, 800, &stg44::ObjectFireOrbit},
    {"LIGHT SW", 0x02, 0, 0, nullptr},
    {"POLE", 0x02, 0x0001, 800, &stg44::ObjectPole},
    {"PLANTER", 0x06, 0x0001, 1800, &stg44::ObjectPlanter},
    {"LIGHT SW F", 0x02, 0x0001, 900, nullptr},
    {"O HAZ BOMB", 0x02, 0, 0, nullptr},
    {"LINE", 0x02, 0x0001, 1800, &stg44::ObjectRisingLine},
    {"MDCONTWOOD", 0x02, 0, 0, nullptr},
    {"FENCE", 0x02, 0, 0, &stg44::ObjectFence},
    {"E GLOMM", 0x02, 0x0004, 0, nullptr},
    {"E PELA", 0x02, 0x0004, 0, nullptr},
    // An enemy kind without a name of its own.
    {"E STG44 A", 0x02, 0x0004, 0, nullptr},
    {"STAGE_F", 0x06, 0x0001, 1800, &stg44::ObjectStage44},
};
static_assert(std::size(kSpaceHuntCommonRows) + std::size(kSpaceHuntOwnRows) == kStg44ObjectRows);

ObjectListRow gStg44ListRows[kStg44ObjectRows] = {};
ObjectList gStg44List = {0, nullptr};

}  // namespace

void BuildSpaceHuntRows(ObjectListRow* rows, int32_t stage) {
    int i = 0;
    for (const StageRowSpec& r : kSpaceHuntCommonRows) {
        rows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, FindObjectLoadFunction(r.loads), r.name};
        ++i;
    }
    // Stage 50's mole: flags 4, range squared 1,000,000.
    if (stage == 50) {
        rows[kSpaceHuntMoleRow].flags = 0x0004;
        rows[kSpaceHuntMoleRow].rangeSquared = 1000000.0f;
    }
    for (const SpaceHuntOwnRow& r : kSpaceHuntOwnRows) {
        const TaskCallback load = r.load != nullptr ? r.load : FindObjectLoadFunction(r.name);
        rows[i] = {r.workFlags, 2, r.flags, Sq(r.range), load, r.name};
        ++i;
    }
}

const ObjectList* Stg44ObjectList() {
    // Built at the first use, when every stage module's objects are listed.
    if (gStg44List.rows == nullptr) {
        BuildSpaceHuntRows(gStg44ListRows, 44);
        gStg44List = {kStg44ObjectRows, gStg44ListRows};
    }
    return &gStg44List;
}
