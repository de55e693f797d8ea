#include "src/stg26/stg26_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg26", in the order of Stg26Data.
constexpr const char* kStg26ItemNames[] = {
    // The module: the death zone, room lights, moving pieces, pool surface, the floating dirt, piece models, hint
    // table, candidate sets.
    "DeathZone",
    "RoomLightA",
    "RoomLightB",
    "MovingPiece1",
    "MovingPiece2",
    "MovingPiece3",
    "MovingPiece4",
    "MovingPieceTexlist1",
    "MovingPieceTexlist2",
    "MovingPieceTexlist3",
    "MovingPieceTexlist4",
    "PoolSurface",
    "DirtTexlist",
    // Hiding volumes, the patrol robots and their eyes, the fog radar.
    "RobotLoop",
    "RobotTree",
    "RobotTexlist",
    "RobotCone",
    "RobotLamp",
    "RobotGlowTexlist",
    "RobotPuffTexlist",
    "EyeModel",
    "BeamModel",
    "EyeTexlist",
    // Propellers and the small kinds (NOREN, ARROW, VASE, WARPCOLI, NOCOLSKULL).
    "PropellerModels",
    "Propeller2Models",
    "ArrowBases",
    "ArrowGlows",
    "VaseModel",
    "VaseTexlist",
    "NorenModel",
    "NorenTexlist",
};
static_assert(std::size(kStg26ItemNames) == kStg26DataCount, "every item has its name");

}  // namespace

const void* Stg26DataOverride[kStg26DataCount] = {};

StageItemFinds<Stg26Data>& Stg26Finds() {
    static StageItemFinds<Stg26Data> finds("korvaleStg26", "stage 26", kStg26ItemNames, kStg26DataCount,
                                           Stg26DataOverride);
    return finds;
}
