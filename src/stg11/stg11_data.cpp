#include "src/stg11/stg11_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg11", in the order of Stg11Data.
constexpr const char* kStg11ItemNames[] = {
    "VisibilityPicture",
    // The explosion light flashes.
    // The rocket launchers, blast shutters, lock shutters and the shutter manager.
    "ShutterFrame",
    "ShutterFrameTexlist",
    "BlastDoorV",
    "BlastDoorVTexlist",
    "BlastDoorH",
    "BlastDoorHTexlist",
    "LockDoorV",
    "LockDoorH",
    "LockDoorTexlist",
    "LockDoorPart",
    "LockDebrisV",
    "LockDebrisH",
    "LockNodesV",
    "LockNodesH",
    "LockTexlist",
    "LauncherBase",
    "LauncherTexlist",
    "WarningLamp",
    "WarningLampTexlist",
    "Rotor",
    "Rocket",
    "ShutterShotPoints",
    // The elevators, bridges and lifts; the tanks, bombs and cameras.
    "ElevatorCage",
    "ElevatorGate1",
    "ElevatorGate2",
    "ElevatorLand",
    "BridgeModel",
    "BridgeLand",
    "LiftModel",
    "LiftTop",
    "LiftLand",
    "PlatformTexlist",
    "TankBase",
    "TankBody",
    "TankPieces",
    "BombeModel",
    "BombePieces",
    "CameraBase",
    "CameraHead",
    "CameraMaxTurn",
    "BreakableTexlist",
    // The lamps, sirens, signs, fixed scenery and the laser gates.
    "FluoTexlist",
    "FluoTube",
    "FluoGlow",
    "SirenTexlist",
    "SirenBase",
    "SirenLamp",
    "SignaTexlist",
    "SignaBody",
    "SignaLamp",
    "MechaTexlist",
    "MechaBody",
    "MechaLampTexlist",
    "MechaLamp",
    "SGoal",
    "SGoalTexlist",
    "FenceS",
    "FenceSTexlist",
    "FenceL",
    "FenceLTexlist",
    "LaserTexlist",
    "LaserPostA",
    "LaserPostB",
    "LaserBeam",
};
static_assert(std::size(kStg11ItemNames) == kStg11DataCount, "every item has its name");

}  // namespace

const void* Stg11DataOverride[kStg11DataCount] = {};

StageItemFinds<Stg11Data>& Stg11Finds() {
    static StageItemFinds<Stg11Data> finds("korvaleStg11", "stage 11", kStg11ItemNames, kStg11DataCount,
                                           Stg11DataOverride);
    return finds;
}
