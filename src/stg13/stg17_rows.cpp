// Stage 17's object list: the common objects, the enemies and the stage's own
// rows with their work flags, flags and ranges. A row whose object the
// program does not have loads "RANGE ONLY" (a name no object has): it only
// keeps to its range, and the set files' row numbers keep their meaning.
#include "src/stagecommon/common_stage_rows.h"
#include "src/stg13/stg17.h"

const StageRowSpec kStg17Rows[kStg17ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E STG17 A", "RANGE ONLY", 2, 0x0004, 0},
    {"HAMMER", "HAMMER", 0x0e, 1, 1000000},
    {"HAMMER3", "HAMMER3", 0x0f, 1, 1000000},
    {"E STG17 B", "RANGE ONLY", 2, 0x0004, 0},
    {"E STG17 C", "RANGE ONLY", 2, 0x0004, 0},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E STG17 D", "RANGE ONLY", 2, 0x0004, 0},
    {"CARKAZ", "CARKAZ", 0x02, 1, 1000000},
    {"SCOL", "SCOL", 0x02, 2, 0},
    {"SLANE", "SLANE", 0x06, 1, 1000000},
    {"BUFFER", "BUFFER", 0x02, 1, 640000},
    {"ROBJ", "ROBJ", 0x02, 1, 640000},
    {"RLIGHT", "RLIGHT", 0x02, 1, 640000},
    {"FUN", "FUN", 0x02, 1, 640000},
    {"GLIGHT", "GLIGHT", 0x02, 1, 640000},
    {"PANEL", "PANEL", 0x02, 1, 640000},
    {"SB_S", "SB_S", 0x02, 1, 640000},
    {"SB_L", "SB_L", 0x02, 1, 640000},
    {"E STG17 E", "RANGE ONLY", 2, 0x0004, 0},
    {"POLEOBJ", "POLEOBJ", 0x02, 1, 810000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"TREEST", "TREEST", 0x02, 1, 810000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"GLIGHT2", "GLIGHT2", 0x02, 1, 810000},
    {"STOPLOCKON", "STOPLOCKON", 2, 1, 640000},
    {"SLANE2", "SLANE2", 0x06, 1, 1000000},
    {"SE_KAZE", "SE_KAZE", 0x02, 0, 0},
    {"SE_TOPPU", "SE_TOPPU", 0x02, 0, 0},
};
