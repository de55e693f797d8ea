#include "src/stg24/stg24_data.h"

const char* Stg24DataName(Stg24Data data) {
    switch (data) {
        case Stg24Data::SkyPartA: return "korvaleStg24SkyA";
        case Stg24Data::SkyPartB: return "korvaleStg24SkyB";
    }
    return nullptr;
}

// ---- The reactor, its energy balls and the unmanned gun

#include <iterator>

namespace {
constexpr const char* kStg24MachineNames[] = {
    "ReactorBodySolid", "ReactorCoreSolid", "ReactorTexlistA",     "ReactorTexlistB",     "ReactorScroll",
    "ReactorBody",      "ReactorPistonA",   "ReactorPistonB",      "ReactorFixedA",       "ReactorFixedB",
    "ReactorCore",      "ReactorBall",      "ReactorBallTexlistA", "ReactorBallTexlistB", "ReactorLauncherA",
    "ReactorLauncherB", "ReactorPieces",    "EnergyBallCore",      "EnergyBallShell0",    "EnergyBallShell1",
    "EnergyBallShell2", "EnergyBallShell3", "EnergyBallTexlistA",  "EnergyBallTexlistB",  "Gun",
    "GunTexlist",
};
static_assert(std::size(kStg24MachineNames) == kStg24MachineDataCount, "every item has its name");
}  // namespace

const void* Stg24MachineDataOverride[kStg24MachineDataCount] = {};

StageItemFinds<Stg24MachineData>& Stg24MachineFinds() {
    static StageItemFinds<Stg24MachineData> finds("korvaleStg24", "stage 24's reactor", kStg24MachineNames,
                                                  kStg24MachineDataCount, Stg24MachineDataOverride);
    return finds;
}

// ---- The tank with valves

namespace {
constexpr const char* kStg24TankNames[] = {"TankBase", "TankBody", "TankTexlist", "TankPieces"};
static_assert(std::size(kStg24TankNames) == kStg24TankDataCount, "every tank item has its name");
}  // namespace

const void* Stg24TankDataOverride[kStg24TankDataCount] = {};

StageItemFinds<Stg24TankData>& Stg24TankFinds() {
    static StageItemFinds<Stg24TankData> finds("korvaleStg24", "stage 24's tank", kStg24TankNames, kStg24TankDataCount,
                                               Stg24TankDataOverride);
    return finds;
}
