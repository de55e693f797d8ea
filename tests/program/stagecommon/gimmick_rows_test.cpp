// The common object list's rows of the pedestal gimmicks, ring groups,
// launchers, hazards and ambience: each name the stage lists use finds its
// object's load function (none falls to the range-only placeholder), and the
// names differing only by a trailing space or case stay unknown.
#include <gtest/gtest.h>

#include "src/object/o_air_bubbles.h"
#include "src/object/o_bunchin.h"
#include "src/object/o_effect_source.h"
#include "src/object/o_ironball.h"
#include "src/object/o_lens_flare.h"
#include "src/object/o_missile.h"
#include "src/object/o_pedestal_gimmicks.h"
#include "src/object/o_ring_groups.h"
#include "src/object/o_rocket.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_services.h"

namespace {

TEST(GimmickRowsTest, EveryNameFindsItsObject) {
    struct Case {
        const char* name;
        TaskCallback load;
    } const cases[] = {
        {"PDWARPHOLE", &PedestalWarpHole},    {"PDDOOR", &PedestalDoor},
        {"DOORT", &PedestalDoorFlat},         {"PDASIBA", &PedestalScaffold},
        {"PDITEMBOX", &PedestalItemBox},      {"PDSPRING", &PedestalSpring},
        {"PDSPRINGB", &PedestalSpringB},      {"PDDRNGL", &PedestalRingLine},
        {"PDDRNGC", &PedestalRingCircle},     {"SWDRNGL", &SwitchRingLine},
        {"SWDRNGC", &SwitchRingCircle},       {"ROCKETMISSSILE", &ObjectMissileLauncher},
        {"MISSSILE", &ObjectMissileLauncher}, {"ROCKET", &ObjectRocketLauncher},
        {"ROCKETK", &ObjectRocketLauncher},   {"IRONBALL2", &ObjectIronBall2},
        {"BUNCHIN", &ObjectBunchin},          {"EFLENSF0", &InitLensFlareObject},
        {"EFFOBJ0", &ObjectEffObj0},          {"BUBBLE", &ObjectBubble},
        {"BUBBLES", &ObjectBubbles},          {"MODMOD", &ObjectModMod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(FindObjectLoadFunction(c.name), &PlaceholderObjectExec);
        EXPECT_EQ(FindObjectLoadFunction(c.name), c.load);
    }
    for (const char* near : {"ROCKETMISSILE", "bunchin", "BUBBLES ", "PDWARP"})
        EXPECT_EQ(FindObjectLoadFunction(near), &PlaceholderObjectExec) << near;
}

}  // namespace
