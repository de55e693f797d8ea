#include "src/stg06/stage_say.h"

#include <map>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"

bool SayOncePerDataModule(const std::string& line) {
    // Each line with the module generation it was last said for.
    static std::map<std::string, uint32_t> said;
    const uint32_t generation = DataModuleGeneration();
    const auto found = said.find(line);
    if (found != said.end() && found->second == generation) return false;
    said[line] = generation;
    win::OutputDebugString(line.c_str());
    return true;
}
