// Stage 36's names of its own stage data, looked up in the data module under
// the prefix "korvaleStg36" (through src/stagecommon/stage_data_finds.h: a
// record is taken only when it lies whole in the data module; each miss is
// said once and the piece is left out or drawn as a plain shape). The
// stage's music uses the common name of StageModuleData::Music; the door's
// models are src/stg34/break_door_data.h's under the same prefix.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stagecommon/stage_data_finds.h"

enum class Stg36Data : uint16_t {
    // The scenery: the panel pieces (a tree whose 46 child nodes are the
    // pieces in the stage's order) with their key animations (46 references),
    // the two rail models with their pulse animations (SectionAnimModel), the
    // places of the rail tracks and the fixed pulse groups (Stg36Places), the
    // mirrored chase's lamp groups and its places, the light-blade fan's
    // blade, glow and halo, the fans' places and the hue ramp (91 entries).
    Panels,
    PanelAnimations,
    PanelTexlist,
    RailA,
    RailB,
    RailTexlist,
    RailPlaces,
    ChaseGroups,
    ChasePlaces,
    ChaseTexlist,
    FanBlade,
    FanGlow,
    FanHalo,
    FanPlaces,
    BeamTexlist,
    HueRamp,
    FloorGlowTexlist,
    // The floor piece's land node template (a node of a collision model).
    FloorTemplate,
    Count,
};
constexpr int kStg36DataCount = int(Stg36Data::Count);

// A record of places: a count word, then that many places (position and a
// Y angle, 65,536 a turn).
struct Stg36Place {
    VxVector at;
    int32_t angleY;
};
static_assert(sizeof(Stg36Place) == 16, "Stg36Place is 16 bytes");

StageItemFinds<Stg36Data>& Stg36Finds();
extern const void* Stg36DataOverride[kStg36DataCount];
