// Stage 38's object list: the sections' opening rows (stage 34's with the ring
// in row 15 and the first list's other changes) with the shaft's own changes
// (row 18's dynamite at the default range, row 37's stand at 1000), stage
// 34's "EFLENSF0" left out, then the shaft's enemies, currents and the last
// stage's kit, found by their names.
#include <iterator>
#include <string>

#include "src/object/set.h"
#include "src/stagecommon/section_rows.h"
#include "src/stagecommon/water_debris.h"
#include "src/stg38/stg38.h"

namespace {

// The shaft's changes to the opening rows: the dynamite at the default range,
// the break stand at 1000; row 53 ("EFLENSF0") is left out.
const SectionRowChange kStg38Changes[] = {
    {18, {"DYNAMITE", 0x02, 0, 0}},
    {37, {"BRAKDAI", 0x06, 0x0001, 1000.0f * 1000.0f}},
};
constexpr int kStg38LeftOutRow = 53;

// The shaft's own rows, after the opening ones.
const SectionRowSpec kStg38OwnRows[] = {
    {"E TARVO", 0x02, 0x0004, 0},
    {"E VRIM", 0x02, 0x0004, 0},
    {"E OSK", 0x02, 0x0004, 0},
    {"G LIGHT SW", 0x02, 0x0001, 1000.0f * 1000.0f},
    {"E GOLD", 0x02, 0x0004, 0},
    {"GOAL DOOR", 0x02, 0x0005, 600.0f * 600.0f},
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
    {"LIGHT SW", 0x02, 0, 0},
    {"E UX", 0x02, 0x0004, 0},
    {"E PELA", 0x02, 0x0004, 0},
    {"E GLOMM", 0x02, 0x0004, 0},
    {"E PATHGLOMM", 0x02, 0x0004, 0},
    {"STREAM", 0x02, 0, 0},
    {"BUBBLE", 0x02, 0, 0},
    {"BUBBLES", 0x02, 0, 0},
    {"CLEAR SW", 0x06, 0, 0},
    {"BOLL THE MOLE", 0x02, 0x0004, 0},
    {"UPSTREAM", 0x02, 0, 0},
    {"SG_ITEMBOX", 0x02, 0x0031, 300.0f * 300.0f},
    {"SG_RING", 0x02, 0x0011, 300.0f * 300.0f},
};

static_assert(kSectionOpeningRows - 1 + std::size(kStg38OwnRows) == kStg38ObjectRows);

ObjectListRow gStg38Rows[kStg38ObjectRows] = {};
ObjectList gStg38List = {0, nullptr};

TaskCallback Stg38LoadOf(const std::string& name) {
    // The currents are the shaft's own; the other names are found as usual.
    if (name == "STREAM") return &ObjectStream;
    if (name == "UPSTREAM") return &ObjectUpstream;
    return nullptr;
}

}  // namespace

const ObjectList* Stg38ObjectList() {
    if (gStg38List.rows == nullptr) {
        BuildSectionObjectRows(gStg38Rows, kStg38Changes, kStg38LeftOutRow, kStg38OwnRows, &Stg38LoadOf);
        gStg38List = {kStg38ObjectRows, gStg38Rows};
    }
    return &gStg38List;
}
