// The names stage 24 looks its own stage data up by in the data module.
#pragma once

// ---- Stage 24's stage data
//
// The two parts of the space sky (VxObject trees of chunk models, drawn around
// the camera). Stage 24's death zones, motion, music, bank code and visibility
// picture go by the stage-wide names of src/kernel/stage_data.h.
enum class Stg24Data { SkyPartA, SkyPartB };
const char* Stg24DataName(Stg24Data data);

// ---- The reactor, its energy balls and the unmanned gun
//
// Found through Stg24MachineFinds under the prefix "korvaleStg24" (checked:
// a record is taken only when it lies whole in the data module; a miss is
// said once and the part drawn as a plain shape or left out).
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg24MachineData : uint16_t {
    ReactorBodySolid,  // land template (LandTemplate) of the body: its node the body's solid
    ReactorCoreSolid,  // land template of the core
    ReactorTexlistA,   // the scrolling part's textures
    ReactorTexlistB,   // the body's, pistons', core's and launchers' textures
    ReactorScroll,     // mesh nodes: the scrolling part, the body, the pistons, two fixed parts, the core
    ReactorBody,
    ReactorPistonA,
    ReactorPistonB,
    ReactorFixedA,
    ReactorFixedB,
    ReactorCore,
    ReactorBall,  // a face ball (mesh node), blinking between lists A and B
    ReactorBallTexlistA,
    ReactorBallTexlistB,
    ReactorLauncherA,  // launcher 0's and launcher 1's mesh nodes
    ReactorLauncherB,
    ReactorPieces,   // 8 CrashPiece rows of the break-apart (mesh models)
    EnergyBallCore,  // mesh nodes: the core and four shells
    EnergyBallShell0,
    EnergyBallShell1,
    EnergyBallShell2,
    EnergyBallShell3,
    EnergyBallTexlistA,
    EnergyBallTexlistB,
    Gun,  // the unmanned gun's mesh node and its textures
    GunTexlist,
    Count,
};
constexpr int kStg24MachineDataCount = int(Stg24MachineData::Count);
StageItemFinds<Stg24MachineData>& Stg24MachineFinds();
// Records the program supplies in place of the data module's (tests).
extern const void* Stg24MachineDataOverride[kStg24MachineDataCount];

// ---- The tank with valves
//
// Found through Stg24TankFinds under the prefix "korvaleStg24" (checked as
// above; a missing model draws as a plain box, a missing piece table lets no
// pieces fly).
enum class Stg24TankData : uint16_t {
    TankBase,  // mesh nodes: the base and the body (drawn tinted)
    TankBody,
    TankTexlist,  // their textures
    TankPieces,   // the burst's 15 CrashPiece rows (a counted table)
    Count,
};
constexpr int kStg24TankDataCount = int(Stg24TankData::Count);
StageItemFinds<Stg24TankData>& Stg24TankFinds();
extern const void* Stg24TankDataOverride[kStg24TankDataCount];
