// Synth trees over a fake cue sheet, voice manager and player, with a scripted
// random source: which children sound, and what their voices start with.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cri/audio/au_synth.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

struct FakeSheet : CriAuCueSheet {
    void* FindAisac(const char* name) override { return std::string(name).rfind("aisac", 0) == 0 ? this : nullptr; }
    int32_t FindSoundElement(const char* name, CriAuSoundElementInfo* out) override {
        auto it = elements.find(name);
        if (it == elements.end()) return 0;
        *out = it->second;
        return 1;
    }
    int32_t FindSynth(const char* name, CriAuSynthRow* out) override {
        auto it = rows.find(name);
        if (it == rows.end()) return 0;
        *out = it->second;
        return 1;
    }
    void* FindVoiceLimitGroup(const char*) override { return nullptr; }
    std::map<std::string, CriAuSynthRow> rows;
    std::map<std::string, CriAuSoundElementInfo> elements;
};

struct Started {
    uint32_t key;
    float volume, pitch;
    int32_t codec;
    float low, high;
    float preDelay, startDelay;
};

struct FakeManager : CriAuVoiceManager {
    void Lock() override {}
    void Unlock() override {}
    void* BeginSync() override {
        ++syncs;
        return this;
    }
    int32_t EndSync(void*) override {
        ++syncsEnded;
        return 1;
    }
    bool IsVoiceActive(const CriAuParameterBlock*, uint32_t) override { return active; }
    int32_t StartVoice(CriAuParameterBlock* b, uint32_t) override {
        auto* synth = static_cast<CriAuSynth*>(b->w[kCriAuPbSynth].p);
        started.push_back({synth->RowKey(), b->w[kCriAuPbVolume].f, b->w[kCriAuPbPitch].f, b->w[kCriAuPbCodec].i,
                           b->w[kCriAuPbBandPassLow].f, b->w[kCriAuPbBandPassHigh].f, b->w[kCriAuPbPreDelay].f,
                           b->w[kCriAuPbStartDelay].f});
        return 1;
    }
    void StopPlaybackVoices(int32_t, uint32_t id) override { stoppedPlaybacks.push_back(id); }
    void StopVoice(CriAuParameterBlock*, uint32_t) override { ++stops; }
    void StopSynthVoice(CriAuParameterBlock*, uint32_t) override { ++stops; }
    void UpdateVoice(CriAuParameterBlock*, uint32_t) override { ++updates; }
    int syncs = 0, syncsEnded = 0, stops = 0, updates = 0;
    bool active = false;
    std::vector<Started> started;
    std::vector<uint32_t> stoppedPlaybacks;
};

struct FakePlayer : CriAuPlayerLoc {
    CriAuVoiceManager* GetVoiceManager() override { return manager; }
    uint32_t GetPlayerId() override { return 1; }
    uint32_t GetCueId() override { return 1; }
    uint32_t GetPlaybackId() override { return playback; }
    int32_t StartCondition() override { return 1; }
    CriAuVoiceManager* manager = nullptr;
    uint32_t playback = 1;
};

struct FakeCue : CriAuVoiceCounter {
    void VoiceStarted(uint32_t, uint32_t, uint32_t) override { ++started; }
    void VoiceEnded(uint32_t, uint32_t, uint32_t) override { ++ended; }
    int started = 0, ended = 0;
};

// The scripted random source.
std::vector<int32_t> g_script;
size_t g_next = 0;
int g_auSynthCalls = 0;
int32_t AuSynthScripted() {
    ++g_auSynthCalls;
    const int32_t v = g_script.empty() ? 0 : g_script[g_next % g_script.size()];
    ++g_next;
    return v;
}

struct AuSynthTest : SrGraphTest {
    void SetUp() override {
        SrGraphTest::SetUp();
        player.manager = &manager;
        g_script.clear();
        g_next = 0;
        g_auSynthCalls = 0;
        criAuRandom_SetFunction(&AuSynthScripted, 32767);
    }
    void TearDown() override {
        for (CriAuSynth* s : made) s->Destroy();
        criAuRandom_SetFunction(nullptr, 0);
        SrGraphTest::TearDown();
    }
    // A primitive row over element `element` (ADX unless format is given).
    void Primitive(const std::string& name, uint32_t key, float volume = 1.0f, float pitch = 0.0f,
                   uint8_t probability = 100, uint32_t format = 0) {
        CriAuSynthRow r;
        criAuSynthRow_Clear(&r);
        r.w[0].u = key;
        r.w[1].u = 0;
        names.push_back(name + "_wave");
        r.w[3].s = names.back().c_str();
        r.w[5].f = volume;
        r.w[6].f = pitch;
        r.w[13].f = 1.0f;  // sustain
        r.w[25].f = 1.0f;
        r.probability = probability;
        sheet.rows[name] = r;
        sheet.elements[names.back()] = {nullptr, 100, format, 48000, 1, 0, 1000};
    }
    CriAuSynthRow ComplexRow(uint32_t key, uint32_t type, const char* children, float volume = 1.0f,
                             float pitch = 0.0f) {
        CriAuSynthRow r;
        criAuSynthRow_Clear(&r);
        r.w[0].u = key;
        r.w[1].u = 1;
        r.w[2].u = type;
        r.w[3].s = children;
        r.w[5].f = volume;
        r.w[6].f = pitch;
        r.probability = 100;
        return r;
    }
    CriAuSynth* Make(const CriAuSynthRow& row) {
        CriAuSynthCreateInfo info{heap, &sheet, &row, &cue};
        CriAuSynth* s = criAuSynth_Create(info);
        if (s != nullptr) made.push_back(s);
        return s;
    }
    // Starts the synth `n` times; the row keys of the voices started.
    std::vector<uint32_t> Play(CriAuSynth* s, int n) {
        CriAuParameterBlock root;
        criAuParameterBlock_SetDefaults(&root);
        root.w[kCriAuPbPlayer].p = &player;
        std::vector<uint32_t> keys;
        for (int i = 0; i < n; ++i) {
            const size_t before = manager.started.size();
            s->Start(&root);
            keys.push_back(manager.started.size() > before ? manager.started.back().key : 0xFFFFFFFFu);
        }
        return keys;
    }
    FakeSheet sheet;
    FakeManager manager;
    FakePlayer player;
    FakeCue cue;
    std::vector<CriAuSynth*> made;
    std::deque<std::string> names;  // stable addresses for the rows' texts
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

TEST_F(AuSynthTest, OnlyNamesEndedByANewlineAreChildren) {
    Primitive("a", 10);
    Primitive("b", 11);
    CriAuSynth* s = Make(ComplexRow(1, 0, "a\nb"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<CriAuSynthComplex*>(s)->ChildCount(), 1u);
    EXPECT_EQ(Play(s, 1), std::vector<uint32_t>{10});
    EXPECT_EQ(manager.started.size(), 1u);
}

TEST_F(AuSynthTest, SelectionRules) {
    for (uint32_t k = 0; k < 3; ++k) Primitive("c" + std::to_string(k), k);
    struct Case {
        const char* what;
        uint32_t type;
        const char* children;
        std::vector<int32_t> script;
        std::vector<uint32_t> plays;
    } cases[] = {
        {"sequential", 2, "c0\nc1\nc2\n", {}, {0, 1, 2, 0}},
        {"no repeat of two, source 0", 3, "c0\nc1\n", {0}, {0, 1, 0, 1}},
        {"no repeat of two, source 7", 3, "c0\nc1\n", {7, 32767}, {0, 1, 0, 1}},
        {"no repeat of three", 3, "c0\nc1\nc2\n", {1, 0, 1}, {1, 2, 1}},
        {"random", 1, "c0\nc1\nc2\n", {5, 3, 32767}, {2, 0, 1}},
        // Shuffle: 3 picks among 3, 2, 1 left: 1 % 3 = 1, 7 % 2 = 1, then c0; each once, then nothing.
        {"shuffle", 5, "c0\nc1\nc2\n", {1, 7, 0}, {1, 2, 0, kNone, kNone}},
    };
    for (const Case& c : cases) {
        g_script = c.script;
        g_next = 0;
        CriAuSynth* s = Make(ComplexRow(100, c.type, c.children));
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(Play(s, static_cast<int>(c.plays.size())), c.plays) << c.what;
    }
}

TEST_F(AuSynthTest, ResetSelectionStartsTheSequenceAgain) {
    for (uint32_t k = 0; k < 3; ++k) Primitive("c" + std::to_string(k), k);
    CriAuSynth* s = Make(ComplexRow(100, 2, "c0\nc1\nc2\n"));
    EXPECT_EQ(Play(s, 2), (std::vector<uint32_t>{0, 1}));
    s->ResetSelection();
    EXPECT_EQ(Play(s, 1), std::vector<uint32_t>{0});
}

TEST_F(AuSynthTest, ProbabilitySkipsAndOnlyBelow100DrawsFromTheSource) {
    Primitive("never", 1, 1.0f, 0.0f, 0);
    Primitive("always", 2, 1.0f, 0.0f, 100);
    g_script = {0, 99, 32767};
    CriAuSynth* never = Make(sheet.rows["never"]);
    EXPECT_EQ(Play(never, 3), (std::vector<uint32_t>{kNone, kNone, kNone}));
    EXPECT_EQ(never->PlayResult(), 2u);
    g_auSynthCalls = 0;
    CriAuSynth* always = Make(sheet.rows["always"]);
    EXPECT_EQ(Play(always, 3), (std::vector<uint32_t>{2, 2, 2}));
    EXPECT_EQ(g_auSynthCalls, 0);
    EXPECT_EQ(cue.started, 3);  // the counts reach the cue
    EXPECT_EQ(cue.ended, 3);    // one for each skipped start
}

TEST_F(AuSynthTest, SoundElementFormatsChooseTheCodec) {
    struct Case {
        uint32_t format;
        int32_t codec;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 2}};
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(c.format);
        Primitive(name, c.format, 1.0f, 0.0f, 100, c.format);
        Play(Make(sheet.rows[name]), 1);
        EXPECT_EQ(manager.started.back().codec, c.codec) << c.format;
    }
    CriReportCapture capture;
    Primitive("f6", 6, 1.0f, 0.0f, 100, 6);
    EXPECT_EQ(Make(sheet.rows["f6"]), nullptr);
    EXPECT_TRUE(capture.Has("E2007121101:Audio format written in cue sheet is unacceptable."));
}

TEST_F(AuSynthTest, NineAisacsAreRefused) {
    std::vector<std::string> formatted;
    static std::vector<std::string>* sink;
    sink = &formatted;
    criErr_SetCallback([](const char* message, uintptr_t a, uintptr_t b, uintptr_t) {
        char text[256];
        std::snprintf(text, sizeof text, message, static_cast<int>(a), static_cast<int>(b));
        sink->push_back(text);
    });
    Primitive("p", 1);
    CriAuSynthRow row = sheet.rows["p"];
    row.w[4].s = "aisac1\naisac2\naisac3\naisac4\naisac5\naisac6\naisac7\naisac8\naisac9";
    EXPECT_EQ(Make(row), nullptr);
    row.w[4].s = "aisac1\naisac2\naisac3\naisac4\naisac5\naisac6\naisac7\naisac8\n";
    EXPECT_NE(Make(row), nullptr);
    criErr_SetCallback(nullptr);
    EXPECT_EQ(formatted, std::vector<std::string>{"E06092608:Synth has 9 AISACs, but 8 AISACs are allowed."});
}

TEST_F(AuSynthTest, VolumesMultiplyAndPitchesAddDownTheTree) {
    Primitive("leaf", 5, 0.8f, 200.0f);
    CriAuSynth* s = Make(ComplexRow(1, 0, "leaf\n", 0.5f, 100.0f));
    ASSERT_NE(s, nullptr);
    Play(s, 1);
    ASSERT_EQ(manager.started.size(), 1u);
    EXPECT_FLOAT_EQ(manager.started[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(manager.started[0].pitch, 300.0f);
    EXPECT_EQ(manager.started[0].low, 0.0f);  // no cut-offs: the band-pass stays off
    EXPECT_EQ(manager.started[0].high, 1.0f);
}

TEST_F(AuSynthTest, CutoffsAccumulateFromBothEnds) {
    Primitive("leaf", 5);
    sheet.rows["leaf"].w[23].f = 0.25f;
    sheet.rows["leaf"].w[25].f = 0.5f;
    Play(Make(sheet.rows["leaf"]), 1);
    ASSERT_EQ(manager.started.size(), 1u);
    EXPECT_FLOAT_EQ(manager.started[0].low, 0.25f);
    EXPECT_FLOAT_EQ(manager.started[0].high, 0.5f);
}

TEST_F(AuSynthTest, PolyphonicSynthsStartEveryChildTogether) {
    Primitive("a", 1);
    Primitive("b", 2);
    sheet.rows["a"].w[7].f = 30.0f;  // pre-delay
    sheet.rows["b"].w[7].f = 50.0f;
    CriAuSynthRow row = ComplexRow(9, 0, "a\nb\n");
    row.w[7].f = 10.0f;
    Play(Make(row), 1);
    ASSERT_EQ(manager.started.size(), 2u);
    EXPECT_EQ(manager.syncs, 1);
    EXPECT_EQ(manager.syncsEnded, 1);
    EXPECT_EQ(manager.started[0].key, 1u);
    EXPECT_EQ(manager.started[1].key, 2u);
    EXPECT_FLOAT_EQ(manager.started[0].preDelay, 40.0f);
    EXPECT_FLOAT_EQ(manager.started[1].preDelay, 60.0f);
    // The polyphonic variant adds its children's pre-delays to the start delay instead.
    row.w[2].u = 4;
    manager.started.clear();
    Play(Make(row), 1);
    ASSERT_EQ(manager.started.size(), 2u);
    EXPECT_FLOAT_EQ(manager.started[0].preDelay, 10.0f);
    EXPECT_FLOAT_EQ(manager.started[0].startDelay, 30.0f);
    EXPECT_FLOAT_EQ(manager.started[1].startDelay, 50.0f);
}

TEST_F(AuSynthTest, TheStartConditionGatesStartsAndUpdates) {
    Primitive("p", 1);
    CriAuSynth* s = Make(sheet.rows["p"]);
    CriAuParameterBlock root;
    criAuParameterBlock_SetDefaults(&root);
    root.w[kCriAuPbPlayer].p = &player;
    root.w[kCriAuPbStartConditionFlag].u = 1;  // set by the cue, so no synth clears it
    root.w[kCriAuPbFirstSetFlags].u |= kCriAuFirstStartCondition;
    root.w[kCriAuPbStartConditionLevel].f = 0.0f;
    s->Start(&root);
    EXPECT_EQ(s->PlayResult(), 0u);
    EXPECT_TRUE(manager.started.empty());
    // Level 0 on update: the voice is updated, then stopped.
    EXPECT_EQ(s->Update(&root), 2);
    EXPECT_EQ(manager.updates, 1);
    EXPECT_EQ(manager.stops, 1);
    // The player reports the condition and the level is set: a silent voice starts.
    root.w[kCriAuPbStartConditionLevel].f = 1.0f;
    EXPECT_EQ(s->Update(&root), 1);
    EXPECT_EQ(manager.started.size(), 1u);
    manager.active = true;
    EXPECT_EQ(s->Update(&root), 1);
    EXPECT_EQ(manager.started.size(), 1u);
    EXPECT_EQ(manager.updates, 2);
    // Without the flag the voice is only updated.
    root.w[kCriAuPbStartConditionFlag].u = 0;
    EXPECT_EQ(s->Update(&root), 0);
    EXPECT_EQ(manager.updates, 3);
    EXPECT_EQ(manager.stops, 1);
}

TEST_F(AuSynthTest, ASelectionLimitStopsTheOldestPlayback) {
    Primitive("c0", 0);
    CriAuSynthRow row = ComplexRow(1, 2, "c0\n");
    row.selectionLimit = 2;
    CriAuSynth* s = Make(row);
    for (uint32_t p = 1; p <= 3; ++p) {
        player.playback = p;
        Play(s, 1);
    }
    EXPECT_EQ(manager.stoppedPlaybacks, std::vector<uint32_t>{1});
}

TEST_F(AuSynthTest, NameLists) {
    EXPECT_EQ(criAuNameList_Count("a\nb"), 2);
    EXPECT_EQ(criAuNameList_Count("a\nb\n"), 2);
    EXPECT_EQ(criAuNameList_Count(""), 0);
    char name[8];
    EXPECT_TRUE(criAuNameList_Get("one\ntwo", 1, name, sizeof name));
    EXPECT_STREQ(name, "two");
    EXPECT_FALSE(criAuNameList_Get("one\ntwo\n", 2, name, sizeof name));
    EXPECT_TRUE(criAuNameList_Get("a-very-long-name", 0, name, sizeof name));
    EXPECT_STREQ(name, "a-very-");
    char first[16], rest[16];
    criAuName_Split("sheet::cue:x", first, sizeof first, rest, sizeof rest);
    EXPECT_STREQ(first, "sheet");
    EXPECT_STREQ(rest, "cue:x");
}

}  // namespace
