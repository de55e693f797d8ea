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

}  // namespace

void* FindStageData(const char* name) {
    if (name == nullptr) return nullptr;
    void* symbol = QTX_GetDataDllSymbol(name);
    if (symbol == nullptr) {
        static std::set<std::string> said;
        if (said.insert(name).second) {
            const std::string line = std::string("stage data ") + name + " is not in the data module\n";
            win::OutputDebugString(line.c_str());
        }
    }
    return symbol;
}

const char* StageTableName(StageTable table, int32_t kind) {
    static char name[48];
    for (const StageTableEntry& e : kStageTables) {
        if (e.table != table) continue;
        std::snprintf(name, sizeof name, e.format, static_cast<int>(kind));
        return name;
    }
    return "";
}

const void* FindStageTable(StageTable table, int32_t kind) { return FindStageData(StageTableName(table, kind)); }
