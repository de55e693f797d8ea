// Voices and the voice manager over the real renderer: primitive synths over a
// fake cue sheet start voices for fake players; what the renderer hands out is
// compared sample by sample with the waveform. Start delays in renderer time, the
// 3-D pan, voice limit groups, stops and synchronous destruction.
#include "cri/audio/au_voice_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cri/audio/au_aisac.h"
#include "cri/audio/au_sheet_types.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/utf_writer.h"

namespace {

constexpr int32_t kAuVoiceArena = 16 << 20;
constexpr uint32_t kAuVoiceFrames = 2000;

std::vector<int16_t> Wave() {
    std::vector<int16_t> pcm(kAuVoiceFrames);
    for (uint32_t i = 0; i < kAuVoiceFrames; ++i) pcm[i] = static_cast<int16_t>((i * 37) % 20000 - 10000 + (i % 7) * 3);
    return pcm;
}

// A one-block table over 16-bit PCM.
std::vector<uint8_t> AuVoiceBlockTable(const std::vector<uint8_t>& block) {
    fixture::UtfTableBuilder b("Waveform");
    b.AddColumn("data", fixture::UtfType::kVLData, {}, {fixture::UtfData(block)});
    return b.Build(1);
}

struct AuVoiceSheet : CriAuCueSheet {
    void* FindAisac(const char*) override { return nullptr; }
    int32_t FindSoundElement(const char* name, CriAuSoundElementInfo* out) override {
        // "long" claims 96,000 samples (its synth's answer); the data is the same.
        *out = {data, size, 5, 48000, 1, 0, std::string(name) == "long" ? 96000u : kAuVoiceFrames};
        return 1;
    }
    int32_t FindSynth(const char* name, CriAuSynthRow* out) override {
        auto it = rows.find(name);
        if (it == rows.end()) return 0;
        *out = it->second;
        return 1;
    }
    void* FindVoiceLimitGroup(const char* name) override {
        auto it = groups.find(name);
        return it != groups.end() ? &it->second : nullptr;
    }
    const void* data = nullptr;
    uint32_t size = 0;
    std::map<std::string, CriAuVoiceLimitGroupData> groups;
    std::map<std::string, CriAuSynthRow> rows;
};

uint32_t g_nextPlayer = 100;

struct AuVoicePlayer : CriAuPlayerLoc {
    CriAuVoiceManager* GetVoiceManager() override { return manager; }
    uint32_t GetPlayerId() override { return id; }
    uint32_t GetCueId() override { return 7; }
    uint32_t GetPlaybackId() override { return start; }
    int32_t StartCondition() override { return 1; }
    void VoiceStateChanged(uint32_t, uint32_t to) override { states.push_back(to); }
    CriAuVoiceManager* manager = nullptr;
    uint32_t id = ++g_nextPlayer;
    uint32_t start = 1;
    std::vector<uint32_t> states;
};

struct LimitCall {
    uint32_t kind;
    const CriAuSynth* newSynth;
    const CriAuSynth* loserSynth;
};
std::vector<LimitCall> g_limitCalls;

struct AuVoiceTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        arena.resize(kAuVoiceArena);
        heap = criHeap_Create(arena.data(), kAuVoiceArena);
        ASSERT_NE(heap, nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        timers = criAuTimerManager_Create(heap);
        owner = {heap, renderer->GetObjMaster(), timers};
        manager = CriAuVoiceManagerLoc::Create(&owner);
        ASSERT_NE(manager, nullptr);
        pcm = Wave();
        table = AuVoiceBlockTable(fixture::WriteLpcmElement(1, 48000, 2, pcm));
        sheet.data = table.data();
        sheet.size = static_cast<uint32_t>(table.size());
        g_limitCalls.clear();
    }
    void TearDown() override {
        criAuVoiceManager_SetVoiceLimitCallback(nullptr, nullptr);
        criAuVoiceManager_SetWaitBound(2000);
        if (manager != nullptr) manager->Destroy();
        for (CriAuSynth* s : synths) s->Destroy();
        if (renderer != nullptr) renderer->Destroy(nullptr);
        criAuTimerManager_Destroy(heap, timers);
        criHeap_Finalize();
    }
    // A primitive over the sheet's waveform: volume 1, sustain 1, band-pass open,
    // with a voice limit group name, rule and priority.
    CriAuSynth* Synth(const char* group = nullptr, uint32_t rule = 0, int32_t priority = 0) {
        CriAuSynthRow r = Row(group, rule, priority);
        CriAuSynth* s = criAuSynth_Create({heap, &sheet, &r, nullptr});
        if (s != nullptr) synths.push_back(s);
        return s;
    }
    CriAuSynthRow Row(const char* group = nullptr, uint32_t rule = 0, int32_t priority = 0) {
        CriAuSynthRow r;
        criAuSynthRow_Clear(&r);
        r.w[0].u = static_cast<uint32_t>(synths.size() + 1);
        r.w[3].s = "wave";
        r.w[5].f = 1.0f;
        r.w[13].f = 1.0f;
        r.w[25].f = 1.0f;
        r.w[30].u = rule;
        r.w[31].s = group;
        r.w[32].i = priority;
        r.probability = 100;
        return r;
    }
    AuVoicePlayer* NewPlayer(int32_t playerPriority = 0) {
        players.push_back(std::make_unique<AuVoicePlayer>());
        players.back()->manager = manager;
        priorities[players.back().get()] = playerPriority;
        return players.back().get();
    }
    CriAuParameterBlock Block(AuVoicePlayer* p) {
        CriAuParameterBlock b;
        criAuParameterBlock_SetDefaults(&b);
        b.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(p);
        b.w[kCriAuPbPlayerPriority].i = priorities[p];
        b.Bytes()[kCriAuPbIsStartByte] = 1;
        return b;
    }
    // The library object's update: the renderer's clock into the timers, then the
    // voice step under both locks.
    void Tick() {
        timers->SetTime(renderer->GetTimerManager()->Read());
        CriSrObjMaster* m = renderer->GetObjMaster();
        m->LockGraph();
        m->LockVoices();
        manager->Step();
        m->UnlockVoices();
        m->UnlockGraph();
    }
    void Render(int32_t samples) {
        std::vector<std::vector<float>> planes(6, std::vector<float>(samples, 99.0f));
        float* buffers[6];
        for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
        renderer->Execute(6, samples, buffers, nullptr);
        for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), planes[c].begin(), planes[c].end());
    }
    // Renders in blocks with a step before each, as the game does.
    void Play(int32_t samples) {
        for (int32_t done = 0; done < samples; done += 128) {
            Tick();
            Render(std::min<int32_t>(128, samples - done));
        }
    }
    // The first sample at or after `from` where any channel sounds (above the
    // renderer's denormal guard); -1 if none.
    int64_t FirstSound(size_t from) const {
        for (size_t i = from; i < out[0].size(); ++i) {
            for (int c = 0; c < 6; ++c) {
                if (std::fabs(out[c][i]) > 1e-6f) return static_cast<int64_t>(i);
            }
        }
        return -1;
    }
    // From `at` on, channel c holds level[c] x the waveform for `count` samples.
    void ExpectWave(size_t at, const float level[6], int count) const {
        ASSERT_GE(out[0].size(), at + count);
        for (int i = 0; i < count; ++i) {
            const float s = pcm[i] / 32768.0f;
            for (int c = 0; c < 6; ++c) ASSERT_NEAR(out[c][at + i], level[c] * s, 1e-5f) << c << " at " << i;
        }
    }
    CriAuVoiceLoc* VoiceOf(AuVoicePlayer* p) { return manager->FindFirstVoice(p->id, 0xFFFFFFFFu, 0xFFFFFFFFu); }
    size_t ActiveCount() const { return const_cast<AuVoiceTest*>(this)->manager->ActiveVoices()->count; }

    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriAuTimerManager* timers = nullptr;
    CriAuVoiceOwner owner{};
    CriAuVoiceManagerLoc* manager = nullptr;
    std::vector<int16_t> pcm;
    std::vector<uint8_t> table;
    AuVoiceSheet sheet;
    std::vector<CriAuSynth*> synths;
    std::vector<std::unique_ptr<AuVoicePlayer>> players;
    std::map<AuVoicePlayer*, int32_t> priorities;
    std::vector<float> out[6];
};

TEST(AuVoicePan, SpeakerLevelsForAngleAndSpread) {
    // Output channels: -30, 30, -120, 120.
    const float r = std::sqrt(0.5f);
    struct Case {
        float angle, spread;
        float levels[4];
    } cases[] = {
        {0.0f, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {77.0f, 0.0f, {0.5f, 0.5f, 0.5f, 0.5f}},
        {30.0f, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {-30.0f, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
        {390.0f, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {0.0f, 1.0f, {r, r, 0.0f, 0.0f}},
        {180.0f, 1.0f, {0.0f, 0.0f, r, r}},
        {-180.0f, 1.0f, {0.0f, 0.0f, r, r}},
        // A negative spread turns the angle round: 30 becomes -150, 30 degrees
        // from -120 and 90 from 120 (cos and sin of 67.5 degrees).
        {30.0f, -1.0f, {0.0f, 0.0f, 0.9238795f, 0.3826834f}},
        // Half spread: half the even share plus half the direction.
        {30.0f, 0.5f, {0.25f, 0.75f, 0.25f, 0.25f}},
        {30.0f, 4.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " / " << c.spread);
        float levels[8];
        criAuVoice_PanLevels(c.angle, c.spread, levels);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(levels[i], c.levels[i], 1e-5f) << i;
        for (int i = 4; i < 8; ++i) EXPECT_EQ(levels[i], 0.0f) << i;
    }
}

TEST_F(AuVoiceTest, PannedVoicesComeOutOnTheirSpeakers) {
    const float r = std::sqrt(0.5f);
    struct Case {
        float angle, spread, volume;
        float level[6];
    } cases[] = {
        {0.0f, 0.0f, 1.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}},
        {30.0f, 1.0f, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {180.0f, 1.0f, 0.5f, {0.0f, 0.0f, 0.5f * r, 0.5f * r, 0.0f, 0.0f}},
    };
    CriAuSynth* synth = Synth();
    ASSERT_NE(synth, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.angle << " / " << k.spread);
        AuVoicePlayer* p = NewPlayer();
        CriAuParameterBlock b = Block(p);
        b.w[kCriAuPbPan3dVolume].f = k.volume;
        b.w[kCriAuPbPan3dAngle].f = k.angle;
        b.w[kCriAuPbPan3dSpread].f = k.spread;
        const size_t from = out[0].size();
        synth->Start(&b);
        ASSERT_EQ(ActiveCount(), 1u);
        Play(kAuVoiceFrames + 512);
        const int64_t at = FirstSound(from);
        ASSERT_GE(at, static_cast<int64_t>(from));
        EXPECT_LT(at, static_cast<int64_t>(from + 128));
        ExpectWave(static_cast<size_t>(at), k.level, kAuVoiceFrames);
        // Played out: ended, then gone at the next step.
        Play(256);
        EXPECT_EQ(ActiveCount(), 0u);
        ASSERT_GE(p->states.size(), 3u);
        EXPECT_EQ(p->states[0], CriAuVoiceLoc::kPrep);
        EXPECT_EQ(p->states[1], CriAuVoiceLoc::kPlaying);
        EXPECT_EQ(p->states.back(), CriAuVoiceLoc::kEnded);
    }
}

TEST_F(AuVoiceTest, AStartDelayWaitsItsSamplesOfRendererTime) {
    CriAuSynth* synth = Synth();
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    b.w[kCriAuPbPan3dVolume].f = 1.0f;
    b.w[kCriAuPbPan3dAngle].f = 30.0f;
    b.w[kCriAuPbPan3dSpread].f = 1.0f;
    b.w[kCriAuPbStartDelay].f = 100.0f;  // 4,800 samples
    Tick();
    synth->Start(&b);
    EXPECT_EQ(ActiveCount(), 0u);
    ASSERT_EQ(manager->VirtualVoices()->count, 1u);
    CriAuVoiceLoc* v = static_cast<CriAuVoiceLoc*>(manager->VirtualVoices()->first);
    EXPECT_EQ(v->State(), CriAuVoiceLoc::kVirtual);
    EXPECT_EQ(v->Source(), nullptr);
    EXPECT_TRUE(manager->HasLiveVoice(&b, synth->SynthId()));
    // 4,800 samples on: not yet.
    Render(4736);
    Tick();
    Render(64);
    Tick();
    EXPECT_EQ(renderer->GetTimerManager()->Read(), 4800u);
    EXPECT_EQ(ActiveCount(), 0u);
    EXPECT_EQ(v->Source(), nullptr);
    // One more: the source exists and the voice is started.
    Render(1);
    Tick();
    ASSERT_EQ(ActiveCount(), 1u);
    EXPECT_EQ(manager->VirtualVoices()->count, 0u);
    EXPECT_NE(v->Source(), nullptr);
    EXPECT_EQ(v->State(), CriAuVoiceLoc::kPrep);
    EXPECT_EQ(p->states,
              (std::vector<uint32_t>{CriAuVoiceLoc::kVirtual, CriAuVoiceLoc::kRealised, CriAuVoiceLoc::kPrep}));
    // Silence before, the waveform after, from the next block on.
    Play(kAuVoiceFrames + 256);
    const int64_t at = FirstSound(0);
    ASSERT_GE(at, 4801);
    EXPECT_LT(at, 4801 + 128);
    const float level[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ExpectWave(static_cast<size_t>(at), level, kAuVoiceFrames);
}

TEST_F(AuVoiceTest, VoiceLimitStealsByPriorityAndRule) {
    sheet.groups["g"] = {"g", 2};
    criAuVoiceManager_SetVoiceLimitCallback(
        [](const CriAuVoiceLimitInfo* info, void*) {
            g_limitCalls.push_back({info->kind, info->newSynth, info->loserSynth});
        },
        nullptr);
    struct Case {
        int32_t first, second, third;
        uint32_t rule;
        bool created;
        int stolen;  // which of the two sounding voices stops; -1 none
    } cases[] = {
        {0, 0, 0, 0, true, 0},     // equal, rule 0: the older goes
        {0, 0, 0, 1, false, -1},   // equal, rule 1: refused
        {10, 5, 7, 1, true, 1},    // higher: the lowest goes, though newer
        {10, 5, 3, 0, false, -1},  // lower: refused
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.first << " " << k.second << " " << k.third << " rule " << k.rule);
        g_limitCalls.clear();
        CriAuSynth* s[3] = {Synth("g"), Synth("g"), Synth("g", k.rule)};
        AuVoicePlayer* p[3] = {NewPlayer(k.first), NewPlayer(k.second), NewPlayer(k.third)};
        for (int i = 0; i < 2; ++i) {
            CriAuParameterBlock b = Block(p[i]);
            s[i]->Start(&b);
        }
        Play(256);
        CriAuVoiceLoc* v[2] = {VoiceOf(p[0]), VoiceOf(p[1])};
        ASSERT_NE(v[0], nullptr);
        ASSERT_NE(v[1], nullptr);
        CriAuParameterBlock b = Block(p[2]);
        s[2]->Start(&b);
        EXPECT_EQ(VoiceOf(p[2]) != nullptr, k.created);
        for (int i = 0; i < 2; ++i) {
            if (i == k.stolen) {
                EXPECT_EQ(v[i]->State(), CriAuVoiceLoc::kStoppingNow) << i;
            } else {
                EXPECT_EQ(v[i]->State(), CriAuVoiceLoc::kPlaying) << i;
            }
        }
        ASSERT_EQ(g_limitCalls.size(), 1u);
        EXPECT_EQ(g_limitCalls[0].kind, 0u);
        EXPECT_EQ(g_limitCalls[0].newSynth, s[2]);
        EXPECT_EQ(g_limitCalls[0].loserSynth, k.created ? s[k.stolen] : s[2]);
        // Everything stops before the next case.
        for (AuVoicePlayer* q : p) manager->StopPlayerVoicesImmediately(0, q->id);
        for (int i = 0; i < 8 && ActiveCount() != 0; ++i) Play(128);
        ASSERT_EQ(ActiveCount(), 0u);
    }
}

TEST_F(AuVoiceTest, StoppingVoicesAndEmptyNamesDoNotLimit) {
    sheet.groups["g"] = {"g", 1};
    sheet.groups[""] = {"", 1};
    // A voice stopping at once no longer counts against the group.
    CriAuSynth* a = Synth("g", 1);
    AuVoicePlayer* p1 = NewPlayer();
    AuVoicePlayer* p2 = NewPlayer();
    CriAuParameterBlock b1 = Block(p1);
    a->Start(&b1);
    Play(128);
    manager->StopPlayerVoicesImmediately(0, p1->id);
    CriAuVoiceLoc* stopping = VoiceOf(p1);
    ASSERT_NE(stopping, nullptr);
    EXPECT_EQ(stopping->State(), CriAuVoiceLoc::kStoppingNow);
    CriAuParameterBlock b2 = Block(p2);
    a->Start(&b2);
    EXPECT_NE(VoiceOf(p2), nullptr);
    // Still counting: a third voice of the same rule is refused.
    AuVoicePlayer* p3 = NewPlayer();
    CriAuParameterBlock b3 = Block(p3);
    a->Start(&b3);
    EXPECT_EQ(VoiceOf(p3), nullptr);
    // An empty group name limits nothing, even with a group of that name.
    CriAuSynth* e = Synth("", 1);
    for (int i = 0; i < 3; ++i) {
        AuVoicePlayer* q = NewPlayer();
        CriAuParameterBlock b = Block(q);
        e->Start(&b);
        EXPECT_NE(VoiceOf(q), nullptr) << i;
    }
}

TEST_F(AuVoiceTest, ATooLongGroupNameIsReportedAndThenLimitsNothing) {
    const std::string name(200, 'n');
    sheet.groups[name] = {"long", 1};
    CriAuSynth* s = Synth(name.c_str(), 1);
    CriReportCapture capture;
    for (int i = 0; i < 2; ++i) {
        AuVoicePlayer* p = NewPlayer();
        CriAuParameterBlock b = Block(p);
        s->Start(&b);
        EXPECT_NE(VoiceOf(p), nullptr) << i;
    }
    EXPECT_TRUE(capture.Has("E07032300:VoiceLimitGroupName is too long(%s)."));
}

TEST_F(AuVoiceTest, UpdatesReachSoundingVoicesAndStopsEndThem) {
    CriAuSynth* s = Synth();
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    b.w[kCriAuPbPan3dVolume].f = 1.0f;
    b.w[kCriAuPbPan3dAngle].f = -30.0f;
    b.w[kCriAuPbPan3dSpread].f = 1.0f;
    s->Start(&b);
    Play(512);
    const int64_t at = FirstSound(0);
    ASSERT_GE(at, 0);
    // Half the volume from the next step on.
    b.Bytes()[kCriAuPbIsStartByte] = 0;
    b.w[kCriAuPbVolume].f = -0.5f;  // the row adds its 1.0
    s->Update(&b);
    const size_t from = out[0].size();
    Play(512);
    int halved = 0;
    for (size_t i = from; i < out[0].size(); ++i) {
        const float wave = pcm[i - at] / 32768.0f;
        if (std::fabs(out[0][i] - 0.5f * wave) < 1e-5f) ++halved;
    }
    EXPECT_GE(halved, 384);  // after at most one block of ramp
    // A normal stop releases; the voice goes once its source has stopped.
    manager->StopPlayerVoices(p->id);
    EXPECT_EQ(VoiceOf(p)->State(), CriAuVoiceLoc::kStopping);
    for (int i = 0; i < 40 && ActiveCount() != 0; ++i) Play(128);
    EXPECT_EQ(ActiveCount(), 0u);
    const size_t tail = out[0].size();
    Play(256);
    for (size_t i = tail; i < out[0].size(); ++i) ASSERT_NEAR(out[0][i], 0.0f, 1e-6f) << i;
}

TEST_F(AuVoiceTest, SynchronousDestructionWaitsForRendersAndIsBounded) {
    CriAuSynth* s = Synth();
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    s->Start(&b);
    Play(256);
    ASSERT_NE(VoiceOf(p), nullptr);
    // Rendered on this thread while it waits.
    manager->DestroyPlayerVoices(p->id);
    EXPECT_EQ(VoiceOf(p), nullptr);
    EXPECT_EQ(ActiveCount(), 0u);
    // An output that never renders: the wait ends after its bound, reported.
    AuVoicePlayer* q = NewPlayer();
    CriAuParameterBlock c = Block(q);
    c.w[kCriAuPbCueSheet].p = &sheet;
    s->Start(&c);
    Play(256);
    ASSERT_NE(VoiceOf(q), nullptr);
    static_cast<CriSoundRendererBasicLoc*>(renderer)->SetOutputStep([](void*) {}, nullptr);
    criAuVoiceManager_SetWaitBound(50);
    CriReportCapture capture;
    manager->DestroySheetVoices(&sheet);
    EXPECT_EQ(VoiceOf(q), nullptr);
    EXPECT_TRUE(capture.Has("E2010122005:Voice did not end in time; destroyed."));
    static_cast<CriSoundRendererBasicLoc*>(renderer)->SetOutputStep(nullptr, nullptr);
}

TEST_F(AuVoiceTest, VirtualVoicesStopAtOnceAndTakePausesInTheirPacket) {
    CriAuSynth* s = Synth();
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    b.w[kCriAuPbStartDelay].f = 50.0f;
    s->Start(&b);
    ASSERT_EQ(manager->VirtualVoices()->count, 1u);
    auto* v = static_cast<CriAuVoiceLoc*>(manager->VirtualVoices()->first);
    manager->PauseVoices(p->id, 0xFFFFFFFFu, 0xFFFFFFFFu, 1);
    EXPECT_EQ(v->VirtualPacket()->Bytes()[kCriAuPbPauseByte], 1);
    manager->StopPlayerVoices(p->id);
    EXPECT_EQ(manager->VirtualVoices()->count, 0u);
    EXPECT_FALSE(manager->HasLiveVoice(&b, s->SynthId()));
    EXPECT_EQ(p->states, (std::vector<uint32_t>{CriAuVoiceLoc::kVirtual, CriAuVoiceLoc::kNone}));
    Play(3000);
    EXPECT_EQ(FirstSound(0), -1);
}

TEST_F(AuVoiceTest, APolyphonicSynthStartsItsVoicesOnTheSameSample) {
    // Two children panned fully to -30 and 30 degrees (row words 79-84: the pan's
    // volume, angle and spread, each with its scale).
    for (const auto& [name, angle] : {std::pair<const char*, float>{"left", -30.0f}, {"right", 30.0f}}) {
        CriAuSynthRow r = Row();
        r.w[79].f = 1.0f;
        r.w[80].f = 1.0f;
        r.w[81].f = angle;
        r.w[82].f = 1.0f;
        r.w[83].f = 1.0f;
        r.w[84].f = 1.0f;
        sheet.rows[name] = r;
    }
    CriAuSynthRow poly = Row();
    poly.w[1].u = 1;  // complex
    poly.w[2].u = 0;  // every child at once
    poly.w[3].s = "left\nright\n";
    for (int k = 80; k <= 84; k += 2) poly.w[k].f = 1.0f;  // the pan scales passed on
    CriAuSynth* s = criAuSynth_Create({heap, &sheet, &poly, nullptr});
    ASSERT_NE(s, nullptr);
    synths.push_back(s);
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    Play(256);  // not at renderer time 0
    const size_t from = out[0].size();
    s->Start(&b);
    EXPECT_EQ(ActiveCount(), 2u);
    Play(kAuVoiceFrames + 256);
    size_t first[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        first[c] = from;
        while (first[c] < out[c].size() && std::fabs(out[c][first[c]]) <= 1e-6f) ++first[c];
        ASSERT_LT(first[c], out[c].size()) << c;
    }
    EXPECT_EQ(first[0], first[1]);
    const float level[6] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    ExpectWave(first[0], level, kAuVoiceFrames);
}

TEST_F(AuVoiceTest, APriorityShiftRaisesTheSourceAfterItsTime) {
    CriAuSynthRow r = Row();
    r.w[33].f = 10.0f;  // ms: 480 samples
    r.w[34].u = 5;
    CriAuSynth* s = criAuSynth_Create({heap, &sheet, &r, nullptr});
    ASSERT_NE(s, nullptr);
    synths.push_back(s);
    AuVoicePlayer* p = NewPlayer(20);
    CriAuParameterBlock b = Block(p);
    Tick();
    s->Start(&b);
    CriAuVoiceLoc* v = VoiceOf(p);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Source()->GetPriority(), 20u);
    Play(384);  // steps seen at 0 .. 256
    Tick();     // 384
    EXPECT_EQ(v->Source()->GetPriority(), 20u);
    Render(128);
    Tick();  // 512: past 480
    EXPECT_EQ(v->Source()->GetPriority(), 25u);
    Play(1024);
    EXPECT_EQ(v->Source()->GetPriority(), 25u);  // once only
}

TEST_F(AuVoiceTest, LongestVoiceAndAGroupNameNoGroupHas) {
    CriAuSynthRow longRow = Row();
    longRow.w[3].s = "long";
    CriAuSynth* shortSynth = Synth();
    CriAuSynth* longSynth = criAuSynth_Create({heap, &sheet, &longRow, nullptr});
    ASSERT_NE(longSynth, nullptr);
    synths.push_back(longSynth);
    AuVoicePlayer* p = NewPlayer();
    CriAuParameterBlock b = Block(p);
    shortSynth->Start(&b);
    longSynth->Start(&b);
    uint32_t samples = 9, rate = 9;
    manager->GetLongestVoice(p->id, 7, &samples, &rate);
    EXPECT_EQ(samples, 96000u);
    EXPECT_EQ(rate, 48000u);
    manager->GetLongestVoice(p->id, 8, &samples, &rate);
    EXPECT_EQ(samples, 0u);
    EXPECT_EQ(rate, 1u);
    // A group name that the sheet has no group for limits to 0: a second voice of
    // rule 1 at equal priority is refused.
    CriAuSynth* unknown = Synth("nogroup", 1);
    AuVoicePlayer* q1 = NewPlayer();
    AuVoicePlayer* q2 = NewPlayer();
    CriAuParameterBlock c1 = Block(q1), c2 = Block(q2);
    unknown->Start(&c1);
    unknown->Start(&c2);
    EXPECT_NE(VoiceOf(q1), nullptr);
    EXPECT_EQ(VoiceOf(q2), nullptr);
}

}  // namespace
