// Stage 35's scenery pass: the shared machine-hall mechanisms
// (src/stagecommon/section_backdrop.h) with the stage's arrangement and area
// masks, its models from the stage data (stg35_data.h).
#include <cstdint>
#include <iterator>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg35/stg35.h"
#include "src/stg35/stg35_data.h"

namespace {

// The panels' area masks, in the order of the panel tree's nodes.
constexpr uint32_t kStg35PanelMasks[] = {
    0x8,     0x1c,    0x8,     0x1e,    0x18,    0x30,   0x60,   0xc0,   0x1c0,   0xc0,    0xc0,    0x1c0,   0x1e,
    0x70,    0x70,    0x3c0,   0x6,     0x6,     0xe,    0xe,    0xe,    0xe,     0x380,   0x380,   0xf00,   0xf00,
    0x10000, 0x10000, 0xe0000, 0xe0000, 0x10000, 0xe,    0xe,    0x70,   0x70,    0x1c000, 0x1c000, 0xc,     0x70,
    0x8000,  0x6,     0xe,     0x70,    0x70,    0x380,  0xe00,  0x7000, 0x1c000, 0x1c000, 0x18000, 0x10000, 0xc0000,
    0x60000, 0x80000, 0xc0000, 0x78000, 0x1e00,  0x1c00, 0x3c00, 0x3800, 0x1c00,
};
constexpr int32_t kStg35Panels = int32_t(std::size(kStg35PanelMasks));
static_assert(kStg35Panels == 61, "61 panels");
constexpr uint32_t kStg35PoolMasks[] = {0x3e00, 0x3800, 0x60000, 0xc0000};
constexpr int32_t kStg35Pools = int32_t(std::size(kStg35PoolMasks));

// The fan list: rates about Y per frame and their masks, node by node.
struct Stg35FanGroup {
    int32_t count;
    int32_t rate;
    uint32_t mask;
};
constexpr Stg35FanGroup kStg35FanGroups[] = {
    {2, 128, 0x78000}, {2, 96, 0x70000}, {2, 64, 0x70000}, {3, -112, 0x70000}, {2, -80, 0x70000}};
constexpr int32_t kStg35FanNodes = 11;

// The rail pulses: three a rail, a third of a cycle apart, at the rail
// positions of the two pulse models.
constexpr float kStg35PulseOffsets[3] = {0.0f, 53.33f, 106.67f};
struct Stg35RailSpot {
    bool railX;  // x is the rail's own offset (else the spot's x)
    float x, y, z;
    int32_t angleY;
    uint32_t mask;
};
constexpr Stg35RailSpot kStg35RailSpotsA[] = {
    {true, 0.0f, 0.0f, 0.0f, 0, 0x6},
    {true, 0.0f, 0.0f, -200.0f, 0, 0x6},
    {true, 0.0f, 0.0f, -400.0f, 0, 0xe},
    {true, 0.0f, 0.0f, -1100.0f, 0, 0x380},
    {false, -29.8f, 0.0f, -1569.5f, -0x4000, 0xe00},
    {true, 0.0f, 150.0f, -2595.2f, 0, 0xe0000},
    {true, 0.0f, -2680.0f, -2845.2f, 0, 0xe0000},
};
constexpr Stg35RailSpot kStg35RailSpotsB[] = {
    {true, 0.0f, 0.0f, -100.2f, 0, 0x6},
    {true, 0.0f, 0.0f, -300.2f, 0, 0x6},
    {true, 0.0f, 0.0f, -500.2f, 0, 0xe},
    {true, 0.0f, 0.0f, -1200.2f, 0, 0x380},
    {false, -129.8f, 0.0f, -1569.5f, -0x4000, 0xe00},
    {true, 0.0f, 150.0f, -2695.2f, 0, 0xe0000},
    {true, 0.0f, -2680.0f, -2945.2f, 0, 0xe0000},
};

bool Meets(uint32_t mask) { return (LandVisibilityMask[0] & mask) != 0; }

void Stg35UseList(Stg35Data item) {
    if (VxTexlist* list = Stg35Finds().Texlist(item)) vxSetTexlist(list);
}

const Stg35Heights& Stg35HeightsOf() {
    static const Stg35Heights kNone = {1.0f, 0.0f, 0.0f};
    const auto* h = static_cast<const Stg35Heights*>(Stg35Finds().Record(Stg35Data::Heights, sizeof(Stg35Heights)));
    return h != nullptr ? *h : kNone;
}

const SectionAnimModel* Stg35AnimModel(Stg35Data item) {
    return static_cast<const SectionAnimModel*>(Stg35Finds().Record(item, sizeof(SectionAnimModel)));
}

void Stg35RailPulses(const SectionAnimModel* pulse, const Stg35RailSpot* spots, int32_t spotCount, uint32_t t) {
    if (pulse == nullptr) return;
    const float cycle = RailPulseCycle(pulse->frames);
    for (int32_t rail = 0; rail < 2; ++rail) {
        const float railX = 62.0f * float(rail) - 31.0f;
        for (const float offset : kStg35PulseOffsets) {
            const float frame = RailPulseFrame(t, offset, rail, cycle);
            for (int32_t i = 0; i < spotCount; ++i) {
                const Stg35RailSpot& s = spots[i];
                const VxVector at = {s.railX ? railX : s.x, s.y, s.z};
                DrawRailPulse(s.mask, *pulse, frame, at, s.angleY);
            }
        }
    }
}

void Stg35BeamFan(const SectionBeamFan& fan, const uint16_t* ramp, int32_t spread, uint32_t mask, const VxVector& at,
                  uint32_t t) {
    if (!Meets(mask) || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxRotateY(vxCurrentMatrix(), -0x4000);
    DrawBeamFan(fan, ramp, spread, mask, t);
    vxPopMatrix();
}

}  // namespace

void Stage35BgDisplay(Task* task) {
    const uint32_t t = StageFrameCounter;
    StageItemFinds<Stg35Data>& finds = Stg35Finds();
    const Stg35Heights& heights = Stg35HeightsOf();
    const auto* ramp = static_cast<const uint16_t*>(finds.Record(Stg35Data::HueRamp, kHueRampEntries * 2));

    // 1-2. Panels and pools.
    SectionBackdrop b{};
    b.panels = finds.Node(Stg35Data::Panels);
    b.panelAnimations = static_cast<const Ref32<const KeyAnimation>*>(
        finds.Record(Stg35Data::PanelAnimations, kStg35Panels * sizeof(Ref32<const KeyAnimation>)));
    b.panelMasks = kStg35PanelMasks;
    b.panelCount = kStg35Panels;
    b.panelTexlist = Stage35MachineList();
    b.pools = finds.Node(Stg35Data::Pools);
    b.poolMasks = kStg35PoolMasks;
    b.poolCount = kStg35Pools;
    // The pools take the stage's poison list (the object table's "cc_poison").
    b.poolTexlist = Stage35PoisonList();
    b.hueRamp = ramp;
    b.warmLight = heights.warmLight;
    DrawSectionPanels(b, t);
    DrawSectionPools(b, t);

    // 3. Fans and wheels.
    if (VxObject* fans = finds.Node(Stg35Data::Fans)) {
        VxObject* nodes[kStg35FanNodes];
        const int32_t count = CollectSectionNodes(fans, nodes, kStg35FanNodes);
        Stg35UseList(Stg35Data::FanTexlist);
        int32_t first = 0;
        for (const Stg35FanGroup& g : kStg35FanGroups) {
            const int32_t n = first + g.count <= count ? g.count : (count > first ? count - first : 0);
            DrawTurningNodes(g.mask, nodes + first, n, g.rate, t);
            first += g.count;
        }
    }

    // 4. Rail lights.
    Stg35UseList(Stg35Data::RailTexlist);
    Stg35RailPulses(Stg35AnimModel(Stg35Data::RailPulseA), kStg35RailSpotsA, int32_t(std::size(kStg35RailSpotsA)), t);
    Stg35RailPulses(Stg35AnimModel(Stg35Data::RailPulseB), kStg35RailSpotsB, int32_t(std::size(kStg35RailSpotsB)), t);

    // 5. Beam fans.
    if (const SectionAnimModel* blade = Stg35AnimModel(Stg35Data::BeamBlade)) {
        SectionBeamFan fan{*blade, finds.Node(Stg35Data::BeamGlow), finds.Node(Stg35Data::BeamHalo)};
        Stg35UseList(Stg35Data::BeamTexlist);
        Stg35BeamFan(fan, ramp, 180, 0x780, {-230.0f, heights.fanY, -1300.0f}, t);
        Stg35BeamFan(fan, ramp, -180, 0xf000, {720.0f, heights.fanY, -1839.5f}, t);
    }

    // 6. The pool of light under player 0.
    if (Meets(0xc0702u) && task != nullptr && task->objectWork != nullptr && PlayerObjectWorks[0] != nullptr) {
        if (const FloorGlowRecord* record = FloorGlowOf(task))
            DrawFloorGlow(*record, task->objectWork->scale.x, finds.Texlist(Stg35Data::GlowTexlist));
    }

    // 7. Chase lights.
    Stg35UseList(Stg35Data::ChaseTexlist);
    if (VxObject* groups = finds.Node(Stg35Data::ChaseGroups)) {
        DrawMirroredChase(groups, {0.0f, heights.chaseY, -700.0f}, t);
        DrawMirroredChase(groups, {-500.0f, 654.0f, -700.0f}, t);
        if (Meets(0x1c000u)) DrawMirroredChase(groups, {570.0f, 196.0f, -2110.0f}, t);
    }
    if (Meets(0x1c00u)) {
        constexpr Stg35Data kRuns[6] = {Stg35Data::ChaseRun0, Stg35Data::ChaseRun1, Stg35Data::ChaseRun2,
                                        Stg35Data::ChaseRun3, Stg35Data::ChaseRun4, Stg35Data::ChaseRun5};
        for (int32_t i = 0; i < 6; ++i) {
            const VxVector at = i < 4 ? VxVector{669.7f, 40.0f, -1569.5f} : VxVector{669.9f, 36.75f, -1569.5f};
            DrawChaseLights({finds.Node(kRuns[i]), at}, heights.warmLight, t);
        }
    }
}
