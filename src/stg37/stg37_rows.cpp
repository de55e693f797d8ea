// Stage 37's object list: the sections' 56 opening rows (stage 34's with the
// ring in row 15 and the first list's other changes) with the flooded hall's own
// changes (row 18's dynamite at the default range, row 37's stand at 800),
// then the hall's enemies and the last stage's kit, found by their names.
#include "src/stg37/stg37.h"

#include <iterator>

#include "src/object/set.h"
#include "src/stagecommon/section_rows.h"

namespace {

// The hall's changes to the opening rows: the dynamite at the default range,
// the break stand at 800.
const SectionRowChange kStg37Changes[] = {
    {18, {"DYNAMITE", 0x02, 0, 0}},
    {37, {"BRAKDAI", 0x06, 0x0001, 800.0f * 800.0f}},
};

// The hall's own rows, after the opening ones.
const SectionRowSpec kStg37OwnRows[] = {
    {"E GLOMM", 0x02, 0x0004, 0},
    {"E PATHGLOMM", 0x02, 0x0004, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"STEP", 0x06, 0x0001, 1000.0f * 1000.0f},
    {"DMYOBJ", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"LAZER", 0x06, 0, 0},
    {"STEPB", 0x06, 0x0001, 1000.0f * 1000.0f},
    {"CC SWITCH", 0x02, 0, 0},
    {"BLOCK", 0x0e, 0x0001, 600.0f * 600.0f},
    {"BLOCK2", 0x0e, 0x0001, 600.0f * 600.0f},
    {"G LIGHT SW", 0x02, 0x0001, 1000.0f * 1000.0f},
    {"LIGHT SW", 0x02, 0, 0},
    {"CLEAR SW", 0x06, 0, 0},
    {"E GOLD", 0x02, 0x0004, 0},
    {"BOLL THE MOLE", 0x02, 0x0004, 0},
    {"E PELA", 0x02, 0x0004, 0},
    {"E UX", 0x02, 0x0005, 2500.0f * 2500.0f},
    {"DMYOBJ", 0x02, 0, 0},
    {"GOAL DOOR", 0x02, 0x0001, 600.0f * 600.0f},
    {"SG_ITEMBOX", 0x02, 0x0031, 300.0f * 300.0f},
    {"SG_RING", 0x02, 0x0011, 300.0f * 300.0f},
    {"NOINPCOL", 0x02, 0x0001, 1000.0f * 1000.0f},
};

static_assert(kSectionOpeningRows + std::size(kStg37OwnRows) == kStg37ObjectRows);

ObjectListRow gStg37Rows[kStg37ObjectRows] = {};
ObjectList gStg37List = {0, nullptr};

}  // namespace

const ObjectList* Stg37ObjectList() {
    if (gStg37List.rows == nullptr) {
        BuildSectionObjectRows(gStg37Rows, kStg37Changes, kSectionNoRowLeftOut, kStg37OwnRows);
        gStg37List = {kStg37ObjectRows, gStg37Rows};
    }
    return &gStg37List;
}
