// Stage data that the stage modules look up in the data module under names of
// our own, gathered here in one table: the program-named models and texture
// lists the stage code asks for, the start, two-player start, mission-end, end
// and joint-end position tables and the result-pose camera motions. Where a tree
// lacks one, the stage runs without it and says so once in the debug output.
// Position rows are little-endian, in the layouts below; each table is ended by
// a row whose stage is 91.
#pragma once
#include <cstdint>

struct StageDataNames {
    int16_t stage;
    // The background object of viewport 0 and of viewport 1 (a VxObject tree
    // of chunk models), or null.
    const char* background[2];
    // The stage's two texture lists besides the land's: data-module symbol and
    // texture pack of each.
    const char* texlists[2];
    const char* texlistPacks[2];
};

// The names of a stage, or null for a stage without any.
const StageDataNames* FindStageDataNames(int32_t stage);

struct StartPositionRow {  // also the end-position rows
    int16_t stage;
    uint16_t yaw[3];
    float position[3][3];
};
static_assert(sizeof(StartPositionRow) == 44, "StartPositionRow is 44 bytes");

struct TwoPlayerStartRow {  // also the mission-end rows
    int16_t stage;
    uint16_t yaw[2];
    uint16_t pad;
    float position[2][3];
};
static_assert(sizeof(TwoPlayerStartRow) == 32, "TwoPlayerStartRow is 32 bytes");

struct JointEndRow {
    int16_t stage;
    int16_t yaw;
    float position[3];
};
static_assert(sizeof(JointEndRow) == 16, "JointEndRow is 16 bytes");

constexpr int16_t kStageTableEnd = 91;

enum class StageTable {
    StartPositions,   // per character kind
    TwoPlayerStarts,  // per character kind
    MissionEnds,      // per character kind
    EndPositions,     // per character kind
    JointEnds,        // one table (kind ignored)
    ResultMotions,    // per character kind: the result pose's camera motion
};

// The exported name of a table for a character kind ("" when the table has no
// per-kind name).
const char* StageTableName(StageTable table, int32_t kind);
// The data-module symbol `name` of stage data, or null when the module lacks it;
// the first miss of each name is said in the debug output.
void* FindStageData(const char* name);
// The table from the data module (through FindStageData), or null.
const void* FindStageTable(StageTable table, int32_t kind);
