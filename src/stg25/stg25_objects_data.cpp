#include "src/stg25/stg25_objects_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg25Obj", in the order of Stg25ObjData.
constexpr const char* kStg25ObjItemNames[] = {
    // The sandglass: frame and glass models, the sand's shape motions, the stream, the shade decal.
    "SandglassFrame", "SandglassGlass", "SandglassTexlist", "SandglassSurface", "SandglassSurfaceMotion",
    "SandglassPiles", "SandglassPilesMotion", "SandglassTumble", "SandglassTumbleMotion", "SandglassStream",
    "SandglassShade",
    // The timed doors and the door lights.
    "DoorModels", "DoorSolids", "DoorLights",
    // The warp pads.
    "WarpPadMesh", "WarpPadTexlist", "WarpFlatPad", "WarpFlatTexlist",
    // The bat flocks.
    "BatFrame0", "BatFrame1", "BatFrame2", "BatFrame3", "BatFrame4", "BatFrame5", "BatTexlist",
    // The machines and furnishings, the decorations, the wall map, the shrine and the lion head.
    "SpinnerTree", "SpinnerMotion", "SpinnerTexlist", "ShaftTree", "ShaftMotion", "ShaftTexlist", "FanModel",
    "FanTexlist", "MechaModels", "PaintingModels", "StoreModels", "StoreSolid", "ScorpionModels", "InsectModels",
    "ShadeModels", "SparkFrames", "MapBoards", "MapPictures", "MapOverlays", "MapMarker", "MapMarkerTexlist",
    "ShrineModels", "ShrinePieces", "LionHead", "LionHeadTexlist"};
static_assert(std::size(kStg25ObjItemNames) == kStg25ObjDataCount, "every item has its name");

}  // namespace

const void* Stg25ObjDataOverride[kStg25ObjDataCount] = {};

StageItemFinds<Stg25ObjData>& Stg25ObjFinds() {
    static StageItemFinds<Stg25ObjData> finds("korvaleStg25Obj", "stage 25's chambers", kStg25ObjItemNames,
                                              kStg25ObjDataCount, Stg25ObjDataOverride);
    return finds;
}
