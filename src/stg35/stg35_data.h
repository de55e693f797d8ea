// Stage 35's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg35";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and death zones use the common names of StageModuleData
// and the stage's data row.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the scenery group then is left out.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg35Data : uint16_t {
    // Trees whose child nodes are the pieces, in the stage's order.
    Panels,           // the 61 animated panels (textured from the "stg35_machine" archive)
    PanelAnimations,  // record: 61 references to key animations (null entries: none)
    Pools,            // the four pool surfaces
    Fans,             // the eleven turning fan and wheel nodes
    RailPulseA,       // record: SectionAnimModel (the first rail's pulse)
    RailPulseB,       // record: SectionAnimModel (the other rail model)
    BeamBlade,        // record: SectionAnimModel (the light blade and its frames)
    BeamGlow,         // node: the blade's base glow
    BeamHalo,         // node: the blade's halo
    ChaseRun0,        // trees of lights: the runs of 15, 12, 12 and 15, then two of 6
    ChaseRun1,
    ChaseRun2,
    ChaseRun3,
    ChaseRun4,
    ChaseRun5,
    ChaseGroups,  // tree of six lamp groups, each a tree of six lamps
    HueRamp,      // record: 91 16-bit colours
    Heights,      // record: Stg35Heights
    FanTexlist,
    RailTexlist,
    BeamTexlist,
    ChaseTexlist,
    GlowTexlist,
    Count,
};
constexpr int kStg35DataCount = int(Stg35Data::Count);

// The stage's warm-light factor and the heights the layout leaves to it.
struct Stg35Heights {
    float warmLight;  // k of the chase lights' colour
    float fanY;       // the beam fans' height
    float chaseY;     // the first mirrored chase's height
};
static_assert(sizeof(Stg35Heights) == 12, "Stg35Heights is three floats");

StageItemFinds<Stg35Data>& Stg35Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg35DataOverride[kStg35DataCount];
