// Stage 36's object list: rows 0 to 55 are the sections' opening rows as they
// stand (stage 34's with a ring in row 15, the dynamite's and the slope's
// ranges and a plain dummy in row 28), rows 56 to 83 the section's own. The rows
// find their load functions by name (FindObjectLoadFunction), the kit's
// objects among them; trailing blanks belong to the names.
#include <iterator>

#include "src/object/set.h"
#include "src/stagecommon/section_rows.h"
#include "src/stg36/stg36.h"

namespace {

// The section's own rows, after the opening ones unchanged.
const SectionRowSpec kStg36OwnRows[] = {
    {"E VRIM", 0x02, 0x0004, 0},
    {"E UNI", 0x02, 0x0004, 0},
    {"E SARU", 0x02, 0x0004, 0},
    {"E 1000", 0x02, 0x0004, 0},
    {"E SHOUKO", 0x02, 0x0005, 4000000},
    {"E SW SHOUKO", 0x02, 0, 0},
    {"G LIGHT SW", 0x02, 0x0001, 1000000},
    {"E GOLD", 0x02, 0x0004, 0},
    {"STOPLOCKON", 0x02, 0x0001, 640000},
    {"SHUTTER", 0x02, 0x0001, 1000000},
    {"STEP", 0x06, 0x0001, 1000000},
    {"MUJINGUN", 0x02, 0x0001, 360000},
    {"LASTSTEP", 0x06, 0x0001, 1000000},
    {"CAPSULEBOMB", 0x02, 0x0001, 1440000},
    {"LAZER", 0x06, 0, 0},
    {"STEPB", 0x06, 0x0001, 1000000},
    {"CC SWITCH", 0x02, 0, 0},
    {"BLOCK", 0x0e, 0x0001, 360000},
    {"BLOCK2", 0x0e, 0x0001, 360000},
    {"LIGHT SW", 0x02, 0, 0},
    {"E UX", 0x02, 0x0004, 0},
    {"E PELA", 0x02, 0x0004, 0},
    {"E GLOMM", 0x02, 0x0004, 0},
    {"E PATHGLOMM", 0x02, 0x0004, 0},
    {"GOALDOOR", 0x02, 0, 0},
    {"BOLL THE MOLE", 0x02, 0x0004, 0},
    {"SG_ITEMBOX", 0x02, 0x0031, 90000},
    {"SG_RING", 0x02, 0x0011, 90000},
};

static_assert(kSectionOpeningRows + std::size(kStg36OwnRows) == kStg36ObjectRows);

ObjectListRow gStg36Rows[kStg36ObjectRows] = {};
ObjectList gStg36List = {0, nullptr};

}  // namespace

const ObjectList* Stg36ObjectList() {
    if (gStg36List.rows != nullptr) return &gStg36List;
    BuildSectionObjectRows(gStg36Rows, {}, kSectionNoRowLeftOut, kStg36OwnRows);
    gStg36List = {kStg36ObjectRows, gStg36Rows};
    return &gStg36List;
}
