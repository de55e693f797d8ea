// Stage 15's object list (src/stg12/stg15.h).
#include "src/stg12/stg15.h"

#include "src/stagecommon/common_stage_rows.h"

// The placement manager's rows: the common objects and the enemies as stage
// 12 gives them, stage 12's own rows with stage 15's work flags and ranges
// (the target figures' 0x02), the balloon item boxes' generator last.
const StageRowSpec kStg15Rows[kStg15ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0004, 0},
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"FIG_QY", "FIG_QY", 0x02, 0x0001, 250000},
    {"FIG_ENE", "FIG_ENE", 0x02, 0x0001, 2250000},
    {"SHUT", "SHUT", 0x02, 0x0001, 1000000},
    {"STOPPER", "STOPPER", 0x06, 0x0001, 640000},
    {"SIGNAL", "SIGNAL", 0x02, 0x0001, 640000},
    {"RADER", "RADER", 0x02, 0x0001, 4000000},
    {"SHUTS", "SHUTS", 0x02, 0x0001, 1000000},
    {"CONTA", "CONTA", 0x06, 0x0001, 640000},
    {"CONTB", "CONTB", 0x06, 0x0001, 640000},
    {"CONTC", "CONTC", 0x06, 0x0001, 640000},
    {"TRUCK", "TRUCK", 0x06, 0x0001, 640000},
    {"WALL", "WALL", 0x02, 0x0001, 2560000},
    {"LIGHT", "LIGHT", 0x02, 0, 0},
    {"DUMMY", "DUMMY", 0x02, 0x0001, 9000000},
    {"SIGN", "SIGN", 0x02, 0, 0},
    {"RADERS", "RADERS", 0x02, 0x0001, 1000000},
    {"SIGNL", "SIGNL", 0x02, 0x0001, 640000},
    {"LIGHTW", "LIGHTW", 0x02, 0, 0},
    {"E PELA", "E PELA", 2, 0x0004, 0},
    {"ITEMBOXBAL GEN", "ITEMBOXBAL GEN", 2, 0, 0},
};
