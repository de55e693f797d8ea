// Stage 43's object list (77 rows) and stage 53's (78): rows 0 to 63 are the
// common rows, found by name; rows 64 to 76 are stage 43's own kinds, bound
// to their load functions here. Stage 53's list is the same but for "MINIMAL"
// (31), "E GLOMM" (56) and "E PATH" (57), which only keep to their range, and
// a row 77 "ITEMBOXBAL GEN".
#include <iterator>
#include <string>

#include "src/object/set.h"
#include "src/stagecommon/object_list.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/stg43.h"
#include "src/stg43/targets43.h"
#include "src/stg43/turrets43.h"

namespace {

// The stage's own kinds (rows 64 on).
enum class Stage43Kind : uint8_t {
    Common,
    Arrow,
    Stage,
    DrillCol,
    SignEnd,
    Gate,
    Indicator,
    Vulcan,
    LockOn,
    Lazer,
    Meteor,
    Meteor2,
};

struct Stage43RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    Stage43Kind kind;
};

constexpr Stage43RowSpec kStage43Rows[kStage43ObjectRows] = {
    {"RING", 0x02, 0x0010, 0, Stage43Kind::Common},
    {"RING_LINEAR", 0x02, 0x0020, 0, Stage43Kind::Common},
    {"RING_CIRCLE", 0x02, 0x0020, 0, Stage43Kind::Common},
    {"SPRA", 0x02, 0, 0, Stage43Kind::Common},
    {"SPRB", 0x02, 0, 0, Stage43Kind::Common},
    {"3SPRING", 0x02, 0, 0, Stage43Kind::Common},
    {"BIGJUMP", 0x06, 0, 0, Stage43Kind::Common},
    {"KASOKU", 0x02, 0, 0, Stage43Kind::Common},
    {"SAVEPOINT", 0x0e, 0, 0, Stage43Kind::Common},
    {"SWITCH", 0x02, 0, 0, Stage43Kind::Common},
    {"ITEMBOX", 0x02, 0x0030, 0, Stage43Kind::Common},
    {"ITEMBOXAIR", 0x02, 0x0030, 0, Stage43Kind::Common},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0, Stage43Kind::Common},
    {"LEVUPDAI", 0x02, 0, 0, Stage43Kind::Common},
    {"GOALRING", 0x02, 0x0001, 1210000, Stage43Kind::Common},
    {"GEMSTONE", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"UDREEL", 0x02, 0, 0, Stage43Kind::Common},
    {"ORI", 0x02, 0x0001, 1000000, Stage43Kind::Common},
    {"DYNAMITE", 0x02, 0x0005, 160000, Stage43Kind::Common},
    {"CONTWOOD", 0x02, 0x0001, 640000, Stage43Kind::Common},
    {"CONTIRON", 0x02, 0x0001, 640000, Stage43Kind::Common},
    {"ROCKET", 0x06, 0, 0, Stage43Kind::Common},
    {"ROCKETMISSSILE", 0x06, 0, 0, Stage43Kind::Common},
    {"SCHBOX", 0x02, 0, 0, Stage43Kind::Common},
    {"HINTBOX", 0x02, 0, 0, Stage43Kind::Common},
    {"MSGER", 0x03, 0, 0, Stage43Kind::Common},
    {"SOLIDBOX", 0x02, 0, 0, Stage43Kind::Common},
    {"DMYOBJ", 0x02, 0, 0, Stage43Kind::Common},
    {"SKULL", 0x02, 0, 0, Stage43Kind::Common},
    {"PSKULL", 0x03, 0, 0, Stage43Kind::Common},
    {"POMUPIPE", 0x02, 0, 0, Stage43Kind::Common},
    {"MINIMAL", 0x02, 0, 0, Stage43Kind::Common},
    {"WSMMLS", 0x02, 0, 0, Stage43Kind::Common},
    {"CONTPOMU", 0x02, 0, 0, Stage43Kind::Common},
    {"STOPLSD", 0x02, 0, 0, Stage43Kind::Common},
    {"BRAKDAI", 0x06, 0, 0, Stage43Kind::Common},
    {"VAZEDID", 0x06, 0, 0, Stage43Kind::Common},
    {"KDWARPHOLE", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"KDDOOR", 0x06, 0, 0, Stage43Kind::Common},
    {"KDITEMBOX", 0x02, 0x0030, 0, Stage43Kind::Common},
    {"KDDRNGL", 0x02, 0x0020, 0, Stage43Kind::Common},
    {"KDDRNGC", 0x02, 0x0020, 0, Stage43Kind::Common},
    {"KDSPRING", 0x02, 0, 0, Stage43Kind::Common},
    {"KDSPRINGB", 0x02, 0, 0, Stage43Kind::Common},
    {"SPHERE", 0x02, 0, 0, Stage43Kind::Common},
    {"CCYL", 0x02, 0, 0, Stage43Kind::Common},
    {"CCUBE", 0x02, 0, 0, Stage43Kind::Common},
    {"CWALL", 0x02, 0, 0, Stage43Kind::Common},
    {"CCIRCLE", 0x02, 0, 0, Stage43Kind::Common},
    {"MODMOD", 0x02, 0, 0, Stage43Kind::Common},
    {"EFFOBJ0", 0x02, 0, 0, Stage43Kind::Common},
    {"EFLENSF0", 0x02, 0x0002, 0, Stage43Kind::Common},
    {"BUNCHIN", 0x06, 0, 0, Stage43Kind::Common},
    {"IRONBALL2", 0x02, 0, 0, Stage43Kind::Common},
    {"E VRIM", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"E GOLD", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"E GLOMM", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"E PATH", 0x02, 0x0005, 490000, Stage43Kind::Common},
    {"E PELA", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"LINKLINK", 0x02, 0, 0, Stage43Kind::Common},
    {"LIGHT SW", 0x02, 0, 0, Stage43Kind::Common},
    {"STOPLOCKON", 0x02, 0x0001, 640000, Stage43Kind::Common},
    {"BOLL THE MOLE", 0x02, 0x0005, 640000, Stage43Kind::Common},
    {"E PATHGLOMM", 0x02, 0x0004, 0, Stage43Kind::Common},
    {"ARROW", 0x02, 0, 0, Stage43Kind::Arrow},
    {"STAGE", 0x06, 0x0001, 640000, Stage43Kind::Stage},
    {"DRILLCOL", 0x02, 0, 0, Stage43Kind::DrillCol},
    {"SIGNEND", 0x02, 0, 0, Stage43Kind::SignEnd},
    {"GATE", 0x06, 0, 0, Stage43Kind::Gate},
    {"INDCTR", 0x02, 0, 0, Stage43Kind::Indicator},
    {"VULCAN", 0x06, 0, 0, Stage43Kind::Vulcan},
    {"LOCKON", 0x02, 0, 0, Stage43Kind::LockOn},
    {"LAZER", 0x02, 0, 0, Stage43Kind::Lazer},
    {"STOPLOCKON", 0x02, 0x0001, 640000, Stage43Kind::Common},
    {"METEOBULLET", 0x02, 0x0001, 640000, Stage43Kind::Meteor},
    {"METEOBULLET2", 0x02, 0x0001, 640000, Stage43Kind::Meteor2},
    {"LOCKON_FAR", 0x02, 0x0001, 640000, Stage43Kind::LockOn},
};

constexpr int kStage53MinimalRow = 31, kStage53GlommRow = 56, kStage53EPathRow = 57;

TaskCallback Stage43KindLoad(const Stage43RowSpec& r) {
    using namespace stg43;
    switch (r.kind) {
        case Stage43Kind::Common: return FindObjectLoadFunction(r.name);
        case Stage43Kind::Arrow: return &ObjectArrow43;
        case Stage43Kind::Stage: return &ObjectStage43;
        case Stage43Kind::DrillCol: return &ObjectDrillCol;
        case Stage43Kind::SignEnd: return &ObjectSignEnd;
        case Stage43Kind::Gate: return &ObjectGate43;
        case Stage43Kind::Indicator: return &ObjectIndicator;
        case Stage43Kind::Vulcan: return &ObjectVulcan;
        case Stage43Kind::LockOn: return &ObjectLockOn;
        case Stage43Kind::Lazer: return &ObjectLaserTurret;
        case Stage43Kind::Meteor: return &ObjectMeteor;
        case Stage43Kind::Meteor2: return &ObjectMeteor2;
    }
    return &PlaceholderObjectExec;
}

ObjectListRow gStage43Rows[kStage43ObjectRows] = {};
ObjectList gStage43List = {0, nullptr};
ObjectListRow gStage53Rows[kStage53ObjectRows] = {};
ObjectList gStage53List = {0, nullptr};

}  // namespace

const ObjectList* Stage43ObjectList() {
    // Built at the first use, when every stage module's objects are listed.
    if (gStage43List.rows == nullptr) {
        for (int i = 0; i < kStage43ObjectRows; ++i) {
            const Stage43RowSpec& r = kStage43Rows[i];
            gStage43Rows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, Stage43KindLoad(r), r.name};
        }
        gStage43List = {kStage43ObjectRows, gStage43Rows};
    }
    return &gStage43List;
}

const ObjectList* Stage53ObjectList() {
    if (gStage53List.rows == nullptr) {
        const ObjectList* shared = Stage43ObjectList();
        for (int i = 0; i < kStage43ObjectRows; ++i) gStage53Rows[i] = shared->rows[i];
        // Inert in two-player play: these placements only keep to their range.
        for (int row : {kStage53MinimalRow, kStage53GlommRow, kStage53EPathRow})
            gStage53Rows[row].load = &PlaceholderObjectExec;
        gStage53Rows[kStage43ObjectRows] = {
            0x02, 2, 0, 0.0f, FindObjectLoadFunction("ITEMBOXBAL GEN"), "ITEMBOXBAL GEN"};
        gStage53List = {kStage53ObjectRows, gStage53Rows};
    }
    return &gStage53List;
}
