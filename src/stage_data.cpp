#include "src/stage_data.h"

#include <cstdio>
#include <set>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"

namespace {

const StageDataNames kStageData[] = {
    {39, {"objBackground0039", "objBackground0039"}, {"texlist_bg39", "texlist_obj39"}, {"bg39", "obj39"}},
    {51, {"objBackground0051", "objBackground0051"}, {"texlist_bg51", "texlist_obj51"}, {"bg51", "obj51"}},
};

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

const StageDataNames* FindStageDataNames(int32_t stage) {
    for (const StageDataNames& names : kStageData)
        if (names.stage == stage) return &names;
    return nullptr;
}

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
