#include "src/stage_data.h"

#include <cstdio>
#include <set>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"

namespace {

// Every stage-data name the program looks up in the data module. "%d" is the
// character kind.
struct StageTableEntry {
    StageTable table;
    const char* format;
};
constexpr StageTableEntry kStageTables[] = {
    {StageTable::StartPositions, "korvaleStartPositions%d"},
    {StageTable::TwoPlayerStarts, "korvaleTwoPlayerStarts%d"},
    {StageTable::MissionEnds, "korvaleMissionEnds%d"},
    {StageTable::EndPositions, "korvaleEndPositions%d"},
    {StageTable::JointEnds, "korvaleJointEnds"},
    {StageTable::ResultMotions, "korvaleResultMotion%d"},
};

std::set<std::string> g_reported;

}  // namespace

const char* StageTableName(StageTable table, int32_t kind) {
    static char name[48];
    for (const StageTableEntry& e : kStageTables) {
        if (e.table != table) continue;
        std::snprintf(name, sizeof name, e.format, static_cast<int>(kind));
        return name;
    }
    return "";
}

const void* FindStageTable(StageTable table, int32_t kind) {
    const std::string name = StageTableName(table, kind);
    const void* found = QTX_GetDataDllSymbol(name.c_str());
    if (found == nullptr && g_reported.insert(name).second) {
        const std::string line = "Stage data missing: " + name + "\n";
        win::OutputDebugString(line.c_str());
    }
    return found;
}

void ResetStageTableReports() { g_reported.clear(); }
