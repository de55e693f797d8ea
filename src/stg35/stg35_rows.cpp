// Stage 35's object list: rows 0 to 55 are the sections' opening rows (stage
// 34's with four changes: row 15 a second ring row, 18 the dynamite kept to
// its range of 2,100, 28 the dummy without flags, 37 the break stand's range
// 1,200), here with row 15's name written without blanks, then the section's
// enemies and the kit's objects. Load functions are found by name.
#include <iterator>

#include "src/object/set.h"
#include "src/stagecommon/section_rows.h"
#include "src/stg35/stg35.h"

namespace {

// Row 15's ring is written without its blanks.
const SectionRowChange kStg35Changes[] = {{15, {"RING", 0x02, 0x0010, 0}}};

constexpr float Sq(float r) { return r * r; }

// The section's own rows, after the opening ones.
const SectionRowSpec kStg35OwnRows[] = {
    {"E VRIM", 0x02, 0x0004, 0},
    {"E OSK", 0x02, 0x0004, 0},
    {"E GOLD", 0x02, 0x0004, 0},
    {"E TARVO", 0x02, 0x0004, 0},
    {"E SHOUKO", 0x02, 0x0005, Sq(2000.0f)},
    {"E SW SHOUKO", 0x02, 0, 0},
    {"G LIGHT SW", 0x02, 0x0001, Sq(1000.0f)},
    {"E PATH", 0x02, 0x0004, 0},
    {"STOPLOCKON", 0x02, 0x0001, Sq(800.0f)},
    {"SHUTTER", 0x02, 0x0001, Sq(1000.0f)},
    {"STEP", 0x06, 0x0001, Sq(1000.0f)},
    {"DMYOBJ", 0x02, 0, 0},
    {"LASTSTEP", 0x06, 0x0001, Sq(1000.0f)},
    {"CAPSULEBOMB", 0x02, 0x0001, Sq(1200.0f)},
    {"LAZER", 0x06, 0, 0},
    {"STEPB", 0x06, 0x0001, Sq(1000.0f)},
    {"CC SWITCH", 0x02, 0, 0},
    {"BLOCK", 0x0e, 0x0001, Sq(600.0f)},
    {"BLOCK2", 0x0e, 0x0001, Sq(600.0f)},
    {"LIGHT SW", 0x02, 0, 0},
    {"E UX", 0x02, 0x0004, 0},
    {"E PELA", 0x02, 0x0004, 0},
    {"E GLOMM", 0x02, 0x0004, 0},
    {"E PATHGLOMM", 0x02, 0x0004, 0},
    {"GOALDOOR", 0x02, 0, 0},
    {"BOLL THE MOLE", 0x02, 0x0004, 0},
};

static_assert(kSectionOpeningRows + std::size(kStg35OwnRows) == kStg35ObjectRows);

ObjectListRow gStg35ListRows[kStg35ObjectRows] = {};
ObjectList gStg35List = {0, nullptr};

}  // namespace

const ObjectList* Stg35ObjectList() {
    // Built at the first use, when every stage module's objects are listed.
    if (gStg35List.rows == nullptr) {
        BuildSectionObjectRows(gStg35ListRows, kStg35Changes, kSectionNoRowLeftOut, kStg35OwnRows);
        gStg35List = {kStg35ObjectRows, gStg35ListRows};
    }
    return &gStg35List;
}
