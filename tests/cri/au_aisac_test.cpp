// AISAC curves as the cue sheet hands them on, controls with their random
// spread, and groups applying curves to parameter blocks; the synth tree's groups
// behind its interface.
#include "cri/audio/au_aisac.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

struct GraphSpec {
    uint32_t type;
    std::vector<CriAuAisacPoint> points;
};

// A pattern as a cue sheet hands it on, with the storage behind it.
struct PatternStore {
    std::vector<std::vector<CriAuAisacPoint>> points;
    std::vector<CriAuAisacGraphData> graphs;
    CriAuAisacPatternData data{};
};

// A flat graph of value y over [0, 1].
GraphSpec Flat(uint32_t type, float y) { return {type, {{0.0f, y}, {1.0f, y}}}; }

struct AuAisacPlayer : CriAuPlayerLoc {
    CriAuVoiceManager* GetVoiceManager() override { return nullptr; }
    uint32_t GetPlayerId() override { return 1; }
    uint32_t GetCueId() override { return 1; }
    uint32_t GetPlaybackId() override { return 1; }
    int32_t StartCondition() override { return 1; }
    CriAuAisacControl* FindAisacControl(const char* name) override {
        auto it = controls.find(name);
        return it != controls.end() ? it->second : nullptr;
    }
    std::map<std::string, CriAuAisacControl*> controls;
};

int32_t g_scripted = 0;
int32_t AuAisacScripted() { return g_scripted; }

struct AuAisacReport {
    std::string message;
    uintptr_t a, b;
};
std::vector<AuAisacReport> g_auAisacReports;

struct AuAisacTest : SrGraphTest {
    void SetUp() override {
        SrGraphTest::SetUp();
        g_auAisacReports.clear();
        criErr_SetCallback([](const char* m, uintptr_t a, uintptr_t b, uintptr_t) {
            g_auAisacReports.push_back({m, a, b});
        });
    }
    void TearDown() override {
        criErr_SetCallback(nullptr);
        for (auto& c : player.controls) c.second->Destroy();
        for (auto* g : groups) g->Destroy();
        criAuRandom_SetFunction(nullptr, 0);
        criAuAisacGroup_SetFactory(nullptr);
        SrGraphTest::TearDown();
    }
    const CriAuAisacPatternData* Pattern(const std::vector<GraphSpec>& graphs, const char* control = "ctl",
                                         float range = 0.0f) {
        PatternStore& p = stores.emplace_back();
        for (const GraphSpec& g : graphs) p.points.push_back(g.points);
        for (size_t i = 0; i < graphs.size(); ++i)
            p.graphs.push_back({graphs[i].type, static_cast<uint32_t>(p.points[i].size()), p.points[i].data()});
        p.data = {control, "aisac", range, static_cast<uint32_t>(p.graphs.size()),
                  p.graphs.empty() ? nullptr : p.graphs.data()};
        return &p.data;
    }
    CriAuAisacGroupLoc* Group() {
        auto* g = CriAuAisacGroupLoc::Create(heap, 1, 8);
        groups.push_back(g);
        return g;
    }
    CriAuAisacControl* Control(const char* name, float value) {
        CriAuAisacControl* c = CriAuAisacControl::Create(heap);
        c->SetName(name);
        c->SetValue(value);
        player.controls[name] = c;
        return c;
    }
    CriAuParameterBlock Block(bool start) {
        CriAuParameterBlock b;
        criAuParameterBlock_SetDefaults(&b);
        b.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(&player);
        b.Bytes()[kCriAuPbIsStartByte] = start ? 1 : 0;
        return b;
    }
    AuAisacPlayer player;
    std::deque<PatternStore> stores;
    std::vector<CriAuAisacGroupLoc*> groups;
};

TEST_F(AuAisacTest, GraphInterpolatesBetweenPointsAndHoldsItsEnds) {
    const CriAuAisacPatternData* diagonal = Pattern({{0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}});
    const CriAuAisacPatternData* bent = Pattern({{1, {{0.0f, -1.0f}, {1.0f, 1.0f}, {2.0f, 0.0f}}}});
    const CriAuAisacPatternData* none = Pattern({});
    struct Case {
        const CriAuAisacPatternData* pattern;
        uint32_t type;
        float x, y;
    } cases[] = {
        {diagonal, 0, 0.25f, 0.25f},
        {diagonal, 0, -0.5f, 0.0f},
        {diagonal, 0, 0.0f, 0.0f},
        {diagonal, 0, 1.0f, 1.0f},
        {diagonal, 0, 1.5f, 1.0f},
        {diagonal, 0, 0.75f, 0.75f},
        {bent, 1, 0.5f, 0.0f},
        {bent, 1, 1.5f, 0.5f},
        {bent, 1, 3.0f, 0.0f},
        {bent, 1, -1.0f, -1.0f},
        // No graph of the type: volume 1.0, anything else 0.0.
        {bent, 0, 0.5f, 1.0f},
        {diagonal, 2, 0.5f, 0.0f},
        {none, 0, 0.5f, 1.0f},
        {none, 23, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.x);
        EXPECT_NEAR(criAuAisacPattern_GetGraphValue(c.pattern, c.x, c.type), c.y, 1e-6f);
    }
    // A pattern without graphs leaves the block as it was.
    CriAuParameterBlock a = Block(true), b = Block(true);
    criAuAisacPattern_Apply(none, &b, 0.5f, 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(AuAisacTest, RandomSpreadStaysInsideTheClampedRange) {
    struct Case {
        float value, lo, hi;
    } cases[] = {{0.5f, 0.3f, 0.7f}, {0.9f, 0.7f, 1.0f}, {0.1f, 0.0f, 0.3f}};
    CriAuAisacControl* c = CriAuAisacControl::Create(heap);
    ASSERT_NE(c, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        c->SetValue(k.value);
        // The random source's two ends give the range's two ends.
        criAuRandom_SetFunction(&AuAisacScripted, 32767);
        g_scripted = 0;
        EXPECT_NEAR(c->GetEffectiveValue(0.2f, 1), k.lo, 1e-6f);
        g_scripted = 32767;
        EXPECT_NEAR(c->GetEffectiveValue(0.2f, 1), k.hi, 1e-6f);
        // The game's generator: every draw inside, and the draws spread.
        criAuRandom_SetFunction(nullptr, 0);
        float low = 2.0f, high = -1.0f;
        for (int i = 0; i < 300; ++i) {
            const float v = c->GetEffectiveValue(0.2f, 1);
            ASSERT_GE(v, k.lo - 1e-6f);
            ASSERT_LE(v, k.hi + 1e-6f);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_LT(low, k.lo + 0.05f);
        EXPECT_GT(high, k.hi - 0.05f);
    }
    // Neither forced nor changed: the last draw stays; no spread: the value itself.
    c->SetValue(0.5f);
    c->SetChanged(0);
    criAuRandom_SetFunction(&AuAisacScripted, 32767);
    g_scripted = 0;
    c->GetEffectiveValue(0.2f, 1);
    g_scripted = 32767;
    EXPECT_NEAR(c->GetEffectiveValue(0.2f, 0), 0.3f, 1e-6f);
    EXPECT_EQ(c->GetEffectiveValue(0.0f, 1), 0.5f);
    c->Destroy();
}

TEST_F(AuAisacTest, GroupAppliesEachGraphTypeToTheBlock) {
    // Every graph a flat line: g = 0.5 (the priority graph 2.6) whatever the value.
    const CriAuAisacPatternData* p =
        Pattern({Flat(0, 0.5f), Flat(1, 0.5f), Flat(2, 0.5f), Flat(3, 0.5f), Flat(4, 0.5f), Flat(6, 0.5f),
                 Flat(14, 0.5f), Flat(21, 0.5f), Flat(22, 0.5f), Flat(24, 2.6f), Flat(30, 0.5f)});
    ASSERT_NE(p, nullptr);
    CriAuAisacGroupLoc* g = Group();
    ASSERT_EQ(g->AttachPattern(p, 0, nullptr), 1);
    CriAuParameterBlock b = Block(true);
    b.w[kCriAuPbPitchScale].f = 2.0f;
    b.w[kCriAuPbBandPassHigh + 1].f = 0.5f;  // high-cut scale
    b.w[kCriAuPbOutputLevelScales + 1].f = 4.0f;
    g->Apply(&b);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbVolumeScale].f, 0.5f);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbVolume].f, 0.0f);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbPitch].f, 1.0f);  // 0.5 x scale 2
    EXPECT_FLOAT_EQ(b.w[kCriAuPbPreDelay].f, 0.5f);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbBandPassLow].f, 0.5f);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbBandPassHigh].f, 0.75f);  // 1 - ((1 - 0.5) x 0.5 + (1 - 1))
    for (uint32_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(b.w[kCriAuPbOutputLevels + k].f, k == 1 ? 2.0f : 0.0f) << k;
    for (uint32_t k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(b.w[kCriAuPbBusSends + k].f, k == 1 ? 0.5f : 0.0f) << k;
    EXPECT_FLOAT_EQ(b.w[kCriAuPbPan3dAngle].f, 0.5f);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbPan3dSpread].f, 0.5f);
    EXPECT_EQ(b.w[kCriAuPbPriority].i, 3);
}

TEST_F(AuAisacTest, AVolumeCurveWithoutAControlIsTakenAtZero) {
    // Volume 0.2 at x = 0 rising to 1.0 at x = 1.
    const CriAuAisacPatternData* p = Pattern({{0, {{0.0f, 0.2f}, {1.0f, 1.0f}}}});
    CriAuAisacGroupLoc* g = Group();
    ASSERT_EQ(g->AttachPattern(p, 3, nullptr), 1);
    CriAuParameterBlock b = Block(true);
    g->Apply(&b);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbVolumeScale].f, 0.2f);
    // A control of another name changes nothing; one of this name is followed.
    Control("other", 1.0f);
    b = Block(true);
    g->Apply(&b);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbVolumeScale].f, 0.2f);
    Control("ctl", 0.5f);
    b = Block(true);
    g->Apply(&b);
    EXPECT_FLOAT_EQ(b.w[kCriAuPbVolumeScale].f, 0.6f);
}

TEST_F(AuAisacTest, StartOffsetMovesInStartSnapshotsAndOnChangeOnly) {
    // Start offset 0 .. 1,000 over the control's range; the control at 0.5: 500.
    const CriAuAisacPatternData* p = Pattern({{23, {{0.0f, 0.0f}, {1.0f, 1000.0f}}}});
    CriAuAisacGroupLoc* g = Group();
    ASSERT_EQ(g->AttachPattern(p, 0, nullptr), 1);
    CriAuAisacControl* c = Control("ctl", 0.5f);
    struct Case {
        bool start;
        int32_t changed;
        float offset;
    } cases[] = {{true, 0, 500.0f}, {true, 1, 500.0f}, {false, 1, 500.0f}, {false, 0, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.start << k.changed);
        c->SetChanged(k.changed);
        CriAuParameterBlock b = Block(k.start);
        b.w[kCriAuPbStartOffset].f = 0.0f;
        g->Apply(&b);
        EXPECT_FLOAT_EQ(b.w[kCriAuPbStartOffset].f, k.offset);
        const bool moved = k.offset != 0.0f;
        EXPECT_EQ(b.w[kCriAuPbStartOffsetSet].i, moved ? 1 : 0);
        EXPECT_EQ((b.w[kCriAuPbFlags].u >> 2) & 1u, moved ? 1u : 0u);
    }
}

TEST_F(AuAisacTest, GroupSlotsRefuseBadIndexesAndOccupiedSlots) {
    const CriAuAisacPatternData* p = Pattern({Flat(0, 0.5f)});
    CriAuAisacGroupLoc* g = Group();
    EXPECT_EQ(g->AttachPattern(p, 8, nullptr), 0);
    ASSERT_EQ(g_auAisacReports.size(), 1u);
    EXPECT_EQ(g_auAisacReports[0].message, "E06092601:Specified index(%d) exceeds the maximum number of AISACs(%d)");
    EXPECT_EQ(g_auAisacReports[0].a, 8u);
    EXPECT_EQ(g_auAisacReports[0].b, 8u);
    EXPECT_EQ(g->AttachPattern(p, 7, nullptr), 1);
    EXPECT_EQ(g->AttachPattern(p, 7, nullptr), 0);
    EXPECT_EQ(g_auAisacReports.back().message, "E06092602:An AISAC already exist in specified index(%d)");
    g->Detach(9);
    EXPECT_EQ(g_auAisacReports.back().message,
              "E06092604:Specified index(%d) exceeds the maximum number of AISACs(%d)");
    EXPECT_STREQ(g->GetControlName(7), "ctl");
    g->Detach(7);
    EXPECT_EQ(g->GetControlName(7), nullptr);
    EXPECT_EQ(g->AttachPattern(p, 7, nullptr), 1);
}

TEST_F(AuAisacTest, GroupValueMultipliesVolumeAndSumsTheOthersStartOffsetToo) {
    const CriAuAisacPatternData* a = Pattern({Flat(0, 0.5f), Flat(23, 100.0f), Flat(1, 3.0f)});
    const CriAuAisacPatternData* b = Pattern({Flat(0, 0.4f), Flat(23, 20.0f), Flat(1, 4.0f)});
    const CriAuAisacPatternData* other = Pattern({Flat(0, 0.1f), Flat(23, 7.0f)}, "other");
    CriAuAisacGroupLoc* g = Group();
    ASSERT_EQ(g->AttachPattern(a, 0, nullptr), 1);
    ASSERT_EQ(g->AttachPattern(b, 5, nullptr), 1);
    ASSERT_EQ(g->AttachPattern(other, 6, nullptr), 1);
    CriAuAisacControl* c = Control("ctl", 0.3f);
    struct Case {
        uint32_t type;
        float value;
    } cases[] = {{0, 0.2f}, {23, 120.0f}, {1, 7.0f}, {2, 0.0f}};
    for (const Case& k : cases) {
        int32_t found = 0;
        EXPECT_FLOAT_EQ(g->GetValue("ctl", k.type, c, &found), k.value) << k.type;
        EXPECT_EQ(found, 1);
    }
    int32_t found = 1;
    EXPECT_FLOAT_EQ(g->GetValue("none", 0, nullptr, &found), 1.0f);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(g->CountControl("ctl"), 2);
    EXPECT_TRUE(g->HasControl("other"));
    EXPECT_FALSE(g->HasControl("ct"));
}

// The synth tree's groups are ours once installed: a synth's AISAC scales the
// volume its primitive hands to the voice manager.
struct AuAisacSheet : CriAuCueSheet {
    // The list's line is "control:AISAC name"; the sheet resolves the AISAC part.
    void* FindAisac(const char* name) override {
        const std::string n(name);
        return n.size() >= 5 && n.compare(n.size() - 5, 5, "aisac") == 0 ? pattern : nullptr;
    }
    int32_t FindSoundElement(const char*, CriAuSoundElementInfo* out) override {
        *out = {nullptr, 100, 0, 48000, 1, 0, 1000};
        return 1;
    }
    int32_t FindSynth(const char*, CriAuSynthRow*) override { return 0; }
    void* FindVoiceLimitGroup(const char*) override { return nullptr; }
    CriAuAisacPatternData* pattern = nullptr;
};
struct Manager : CriAuVoiceManager {
    void Lock() override {}
    void Unlock() override {}
    void* BeginSync() override { return nullptr; }
    int32_t EndSync(void*) override { return 0; }
    bool IsVoiceActive(const CriAuParameterBlock*, uint32_t) override { return false; }
    int32_t StartVoice(CriAuParameterBlock* b, uint32_t) override {
        volumes.push_back(b->w[kCriAuPbVolume].f);
        return 1;
    }
    void StopPlaybackVoices(int32_t, uint32_t) override {}
    void StopVoice(CriAuParameterBlock*, uint32_t) override {}
    void StopSynthVoice(CriAuParameterBlock*, uint32_t) override {}
    void UpdateVoice(CriAuParameterBlock*, uint32_t) override {}
    std::vector<float> volumes;
};
struct ManagedPlayer : AuAisacPlayer {
    CriAuVoiceManager* GetVoiceManager() override { return manager; }
    CriAuVoiceManager* manager = nullptr;
};

TEST_F(AuAisacTest, SynthGroupsFollowThePlayersControls) {
    criAuAisac_InstallGroups();
    AuAisacSheet sheet;
    sheet.pattern = const_cast<CriAuAisacPatternData*>(Pattern({{0, {{0.0f, 0.0f}, {1.0f, 1.0f}}}}));
    CriAuSynthRow row;
    criAuSynthRow_Clear(&row);
    row.w[3].s = "wave";
    row.w[4].s = "ctl:aisac\n";
    row.w[5].f = 1.0f;
    row.probability = 100;
    CriAuSynth* synth = criAuSynth_Create({heap, &sheet, &row, nullptr});
    ASSERT_NE(synth, nullptr);
    Manager manager;
    ManagedPlayer p;
    p.manager = &manager;
    CriAuAisacControl* c = CriAuAisacControl::Create(heap);
    c->SetName("ctl");
    c->SetValue(0.25f);
    p.controls["ctl"] = c;
    CriAuParameterBlock b;
    criAuParameterBlock_SetDefaults(&b);
    b.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(&p);
    b.Bytes()[kCriAuPbIsStartByte] = 1;
    synth->Start(&b);
    ASSERT_EQ(manager.volumes.size(), 1u);
    EXPECT_FLOAT_EQ(manager.volumes[0], 0.25f);  // the row's 1.0 under the curve's 0.25
    synth->Destroy();
    c->Destroy();
}

}  // namespace
