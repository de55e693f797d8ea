// Stage 14's object list: the common objects, the enemies and the stage's own
// rows with their work flags, flags and ranges. A row whose object the
// program does not have loads "RANGE ONLY" (a name no object has): it only
// keeps to its range, and the set files' row numbers keep their meaning.
#include "src/stagecommon/common_stage_rows.h"
#include "src/stg13/stg14.h"

const StageRowSpec kStg14Rows[kStg14ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E STG14 A", "RANGE ONLY", 2, 0x0004, 0},
    {"E STG14 B", "RANGE ONLY", 2, 0x0004, 0},
    {"TJUMPDAI", "TJUMPDAI", 0x06, 1, 1000000},
    {"WIND", "WIND", 0x02, 1, 250000},
    {"HAMMER", "HAMMER", 0x06, 1, 1000000},
    {"HAMMER2", "HAMMER2", 0x06, 1, 1000000},
    {"E STG14 C", "RANGE ONLY", 2, 0x0004, 0},
    {"E STG14 D", "RANGE ONLY", 2, 0x0004, 0},
    {"WIND2", "WIND2", 0x02, 1, 250000},
    {"IRONBAR", "IRONBAR", 0x02, 0, 0},
    {"POLE", "POLE", 0x02, 1, 1000000},
    {"TOLLGATE", "TOLLGATE", 0x06, 1, 2250000},
    {"FORKED", "FORKED", 0x02, 1, 1000000},
    {"RBLK", "RBLK", 0x02, 1, 640000},
    {"ROBJ", "ROBJ", 0x02, 1, 1440000},
    {"GLIGHT", "GLIGHT", 0x02, 1, 1000000},
    {"AIRSHIP", "AIRSHIP", 0x02, 1, 4000000},
    {"LAMPSIGN", "LAMPSIGN", 0x02, 1, 6250000},
    {"RLIGHT", "RLIGHT", 0x02, 1, 1000000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"PANEL", "PANEL", 0x02, 1, 490000},
    {"FUN", "FUN", 0x02, 1, 640000},
    {"ARROW", "ARROW", 0x02, 1, 640000},
    {"POSTER", "POSTER", 0x02, 1, 640000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"E STG14 E", "RANGE ONLY", 2, 0x0004, 0},
    {"ARROWH3", "ARROWH3", 0x02, 1, 640000},
    {"ROBJ_S", "ROBJ_S", 0x02, 0, 0},
    {"ROBJ_M", "ROBJ_M", 0x02, 1, 640000},
    {"SCOL", "SCOL", 0x02, 0, 0},
    {"SLANE", "SLANE", 0x06, 1, 1000000},
    {"RBR", "RBR", 0x02, 1, 640000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"SE_TOPPU", "SE_TOPPU", 0x02, 1, 7840000},
    {"PIC", "PIC", 0x03, 1, 160000},
    {"NOINPCOL", "NOINPCOL", 0x02, 1, 1000000},
};
