#include "src/stage_data.h"

#include <set>
#include <string>

#include "port/qtx_datadll.h"
#include "port/qtx_log.h"

namespace {

const StageDataNames kStageData[] = {
    {39, {"objBackground0039", "objBackground0039"}, {"texlist_bg39", "texlist_obj39"}, {"bg39", "obj39"}},
    {51, {"objBackground0051", "objBackground0051"}, {"texlist_bg51", "texlist_obj51"}, {"bg51", "obj51"}},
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
        if (said.insert(name).second) QTX_DebugPrint("stage data %s is not in the data module\n", name);
    }
    return symbol;
}
