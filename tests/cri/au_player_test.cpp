// Cue players over a cue sheet written by our fixture builder: cues set by name,
// id and number, Start, Update, Stop and Pause through the parameter packet into
// the voices, checked by the renderer's samples, and the status the voices give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cri/audio/au_player.h"
#include "cri/audio/sr_renderer.h"
#include "tools/fixture/csb_writer.h"

namespace {

constexpr int32_t kArena = 16 << 20;
constexpr uint32_t kFrames = 2400;

std::vector<std::string> g_messages;

struct AuPlayerTest : ::testing::Test {
    void SetUp() override {
        g_messages.clear();
        criErr_SetCallback([](const char* m, uintptr_t, uintptr_t, uintptr_t) { g_messages.push_back(m); });
        criHeap_Initialize();
        arena.resize(kArena);
        heap = criHeap_Create(arena.data(), kArena);
        ASSERT_NE(heap, nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        timers = criAuTimerManager_Create(heap);
        owner = {heap, renderer->GetObjMaster(), timers};
        manager = CriAuVoiceManagerLoc::Create(&owner);
        criAuAisac_InstallGroups();
        host.heap = heap;
        host.master = renderer->GetObjMaster();
        host.voiceManager = manager;
        host.cueSheets = sheets;
        for (uint32_t i = 0; i < kFrames; ++i) pcm.push_back(static_cast<int16_t>((i * 53) % 16000 - 8000 + 1));

        fixture::CsbSheet s;
        // Rows in name order: numbers 0 curve, 1 late, 2 other, 3 tone.
        s.cues.push_back({"curve", 6, "curve_syn"});
        s.cues.push_back({"late", 8, "late_syn"});
        s.cues.push_back({"other", 9, "tone_syn"});
        s.cues.push_back({"tone", 7, "tone_syn"});
        // Columns 80-83: the band-pass open.
        s.synths.push_back(fixture::CsbPrimitive("tone_syn", "tone_wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
        // A synth that only delays (play mode 4): its child's pre-delay (column 7,
        // 100 ms) becomes the voice's start delay.
        s.synths.push_back(fixture::CsbComplex("late_syn", 4, {"late_child"}));
        s.synths.push_back(
            fixture::CsbPrimitive("late_child", "tone_wave").Set(7, 100).Set(81, 1000).Set(82, 1000).Set(83, 1000));
        s.elements.push_back({"tone_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kFrames});
        // Column 4 the AISAC list: volume 0.2 at control 0 rising to 1.0 at 1.
        s.synths.push_back(fixture::CsbPrimitive("curve_syn", "tone_wave")
                               .SetText(4, "ctl:vol\n")
                               .Set(81, 1000)
                               .Set(82, 1000)
                               .Set(83, 1000));
        s.aisacs.push_back({"ctl", "vol", 0, {{0, 1.0f, 0.0f, 1.0f, 0.0f, {{0, 2000}, {10000, 10000}}}}, 0});
        s.groups.push_back({"g", 4});
        csb = fixture::BuildCsb(s);
        sheet = criAuCueSheet_Create(heap, &err);
        ASSERT_NE(sheet, nullptr);
        sheet->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
        ASSERT_EQ(err, 0);
        sheets[0] = sheet;
        host.numCueSheets = 1;
    }
    void TearDown() override {
        int32_t err = 0;
        while (host.players.first != nullptr) CriAuCuePlayerLoc::FromItem(host.players.first)->Destroy(&err);
        if (sheet != nullptr) sheet->Destroy(&err);
        criAuAisacGroup_SetFactory(nullptr);
        if (manager != nullptr) manager->Destroy();
        if (renderer != nullptr) renderer->Destroy(nullptr);
        criAuTimerManager_Destroy(heap, timers);
        criHeap_Finalize();
        criErr_SetCallback(nullptr);
    }
    CriAuCuePlayerLoc* NewPlayer() {
        int32_t err = 1;
        CriAuCuePlayerLoc* p = criAuPlayer_Create(&host, &err);
        EXPECT_EQ(err, 0);
        return p;
    }
    // One library update (voice step, clock) and one rendered block of 128 samples.
    void Block() {
        CriSrObjMaster* m = renderer->GetObjMaster();
        m->LockGraph();
        m->LockVoices();
        manager->Step();
        m->UnlockVoices();
        m->UnlockGraph();
        timers->SetTime(renderer->GetTimerManager()->Read());
        std::vector<std::vector<float>> planes(6, std::vector<float>(128));
        float* buffers[6];
        for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
        renderer->Execute(6, 128, buffers, nullptr);
        for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), planes[c].begin(), planes[c].end());
    }
    void Play(uint32_t samples) {
        for (uint32_t done = 0; done < samples; done += 128) Block();
    }
    // The first sample of channel c at or after `from` that is not silent.
    size_t FirstSound(int c, size_t from) const {
        while (from < out[c].size() && std::fabs(out[c][from]) <= 1e-6f) ++from;
        return from;
    }
    bool Reported(const std::string& text) const {
        for (const std::string& m : g_messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }
    // Starts at angle 30, spread 1: the whole voice on the +30 speaker (channel 1).
    void Aim(CriAuCuePlayerLoc* p) {
        int32_t err = 0;
        p->SetPan3dVolume(1.0f, 1.0f, &err);
        p->SetPan3dAngle(30.0f, 1.0f, &err);
        p->SetPan3dSpread(1.0f, 1.0f, &err);
    }

    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriAuTimerManager* timers = nullptr;
    CriAuVoiceOwner owner{};
    CriAuVoiceManagerLoc* manager = nullptr;
    CriAuCueSheetLoc* sheets[16] = {};
    CriAuPlayerHost host{};
    CriAuCueSheetLoc* sheet = nullptr;
    std::vector<uint8_t> csb;
    std::vector<int16_t> pcm;
    std::vector<float> out[6];
};

TEST_F(AuPlayerTest, StartWithoutACueFailsAndKeepsTheStatus) {
    CriAuCuePlayerLoc* p = NewPlayer();
    ASSERT_NE(p, nullptr);
    int32_t err = 0;
    p->Start(&err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06060803:Cue is not set."));
    EXPECT_EQ(p->GetStatus(&err), 0);
    // Stop on a stopped player keeps STOP and marks the stop; Start clears it.
    p->Stop(&err);
    EXPECT_EQ(p->GetStatus(&err), 0);
    EXPECT_EQ(p->StopRequested(), 1);
    p->SetCueByName("tone", sheet, &err);
    ASSERT_EQ(err, 0);
    p->Start(&err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(p->StopRequested(), 0);
}

TEST_F(AuPlayerTest, SettingCuesReportsMissingSheetsAndCues) {
    CriAuCuePlayerLoc* p = NewPlayer();
    struct Case {
        const char* how;
        bool nullSheet;
        uint32_t key;
        int32_t err;
        const char* message;
    } cases[] = {
        {"name", true, 0, -2, "E06072600:"},   {"id", true, 0, -2, "E06072601:"},
        {"number", true, 0, -2, "E06072602:"}, {"name", false, 0, -1, "E06051103:Not exist cue '%s'"},
        {"id", false, 99, -1, "E06051105:"},   {"number", false, 4, -1, "E06060802:"},
        {"id", false, 7, 0, nullptr},          {"number", false, 2, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.how) + " " + std::to_string(k.key));
        g_messages.clear();
        int32_t err = 5;
        CriAuCueSheetLoc* s = k.nullSheet ? nullptr : sheet;
        if (std::string(k.how) == "name") p->SetCueByName("nothing", s, &err);
        if (std::string(k.how) == "id") p->SetCueById(k.key, s, &err);
        if (std::string(k.how) == "number") p->SetCueByNumber(k.key, s, &err);
        EXPECT_EQ(err, k.err);
        if (k.message != nullptr) {
            EXPECT_TRUE(Reported(k.message));
        }
    }
    int32_t err = 0;
    // Number 2 ("other") plays the synth of the cue already bound from the same
    // sheet: the binding keeps that cue.
    EXPECT_STREQ(p->GetCueName(&err), "tone");
    p->ReleaseCue(&err);
    p->SetCueByNumber(2, sheet, &err);
    EXPECT_STREQ(p->GetCueName(&err), "other");
    EXPECT_EQ(p->GetCueId(&err), 9u);
    p->SetCueById(8, sheet, &err);
    p->SetCueById(7, sheet, &err);
    EXPECT_STREQ(p->GetCueName(&err), "tone");
    EXPECT_EQ(p->GetCueId(&err), 7u);
    // The same cue again keeps the cue object and its serial.
    CriAuCueLoc* cue = p->Cue();
    const uint32_t serial = p->GetCueId();
    p->SetCueByName("tone", sheet, &err);
    EXPECT_EQ(p->Cue(), cue);
    EXPECT_EQ(p->GetCueId(), serial);
    // Releasing drops the cue and the sheet's use.
    p->ReleaseCue(&err);
    EXPECT_EQ(p->Cue(), nullptr);
    EXPECT_EQ(sheet->UseCount(), 0);
    p->GetCueName(&err);
    EXPECT_EQ(err, -1);
}

TEST_F(AuPlayerTest, AStartedCueGoesPrepPlayingPlayEndAtItsVolume) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueById(7, sheet, &err);
    ASSERT_EQ(err, 0);
    Aim(p);
    p->SetVolume(0.5f, &err);
    const size_t from = out[1].size();
    p->Start(&err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(p->GetStatus(&err), 1);
    Play(256);  // the render side starts it; the next step sees it sounding
    EXPECT_EQ(p->GetStatus(&err), 2);
    Play(kFrames + 512);
    EXPECT_EQ(p->GetStatus(&err), 3);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    for (uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_NEAR(out[1][at + i], 0.5f * pcm[i] / 32768.0f, 1e-5f) << i;
        ASSERT_NEAR(out[0][at + i], 0.0f, 1e-6f) << i;
    }
    // PLAYEND -> Stop -> STOP.
    p->Stop(&err);
    EXPECT_EQ(p->GetStatus(&err), 0);
}

TEST_F(AuPlayerTest, UpdateCarriesVolumeAndPanIntoTheRunningVoice) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    const size_t from = out[1].size();
    p->Start(&err);
    Play(640);
    // Louder and turned to the -30 speaker (channel 0) from the next block on.
    p->SetVolume(0.25f, &err);
    p->SetPan3dAngle(-30.0f, 1.0f, &err);
    p->Update(&err);
    ASSERT_EQ(err, 0);
    Play(kFrames);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    const size_t moved = FirstSound(0, from);
    ASSERT_LT(moved, out[0].size());
    ASSERT_GT(moved, at + 256);
    for (size_t i = at; i < moved; ++i) ASSERT_NEAR(out[1][i], pcm[i - at] / 32768.0f, 1e-5f) << i;
    // Once the change has taken (after any ramp of one block), the -30 speaker
    // carries a quarter of the waveform and the +30 one nothing.
    for (size_t i = moved + 256; i < at + kFrames; ++i) {
        ASSERT_NEAR(out[0][i], 0.25f * pcm[i - at] / 32768.0f, 1e-5f) << i;
        ASSERT_NEAR(out[1][i], 0.0f, 1e-6f) << i;
    }
    // Without a cue Update only warns.
    p->ReleaseCue(&err);
    p->Update(&err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("W06060804:Cue is not set."));
}

TEST_F(AuPlayerTest, PitchAnOctaveUpPlaysTheWaveformInHalfTheTime) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    p->SetPitch(1200.0f, &err);
    const size_t from = out[1].size();
    p->Start(&err);
    Play(kFrames + 512);
    const size_t at = FirstSound(1, from);
    size_t last = out[1].size();
    while (last > at && std::fabs(out[1][last - 1]) <= 1e-6f) --last;
    EXPECT_NEAR(static_cast<double>(last - at), kFrames / 2.0, 8.0);
    EXPECT_EQ(p->GetStatus(&err), 3);
}

TEST_F(AuPlayerTest, StopEndsTheVoicesAndTheStatusReturnsToStop) {
    struct Case {
        int32_t mode;
    } cases[] = {{0}, {1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("tone", sheet, &err);
        Aim(p);
        p->Start(&err);
        Play(512);
        EXPECT_EQ(p->GetStatus(&err), 2);
        p->StopWithMode(k.mode, &err);
        Play(1024);
        EXPECT_EQ(p->GetStatus(&err), 0);  // not PLAYEND: the end followed a Stop
        EXPECT_EQ(manager->ActiveVoices()->count, 0u);
        // Long before the waveform's end the output is silent.
        for (size_t i = out[1].size() - 256; i < out[1].size(); ++i) ASSERT_EQ(out[1][i], 0.0f) << i;
        p->Destroy(&err);
    }
}

TEST_F(AuPlayerTest, PauseHoldsTheVoiceAndResumeContinuesTheWaveform) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    const size_t from = out[1].size();
    p->Start(&err);
    Play(512);
    p->Pause(1, &err);
    EXPECT_EQ(p->IsPaused(&err), 1);
    Play(256);  // the pause takes within a block
    const size_t still = out[1].size();
    Play(1024);
    for (size_t i = still; i < out[1].size(); ++i) ASSERT_EQ(out[1][i], 0.0f) << i;
    EXPECT_EQ(p->GetStatus(&err), 2);
    p->Pause(0, &err);
    EXPECT_EQ(p->IsPaused(&err), 0);
    Play(kFrames + 512);
    EXPECT_EQ(p->GetStatus(&err), 3);
    // Every sample of the waveform came out, once, around the pause.
    const size_t at = FirstSound(1, from);
    std::vector<float> sound;
    for (size_t i = at; i < out[1].size(); ++i)
        if (std::fabs(out[1][i]) > 1e-6f) sound.push_back(out[1][i]);
    size_t nonZero = 0;
    for (int16_t s : pcm) nonZero += s != 0 ? 1 : 0;
    EXPECT_EQ(sound.size(), nonZero);
}

TEST_F(AuPlayerTest, APlayerWithOnlyDelayedVoicesStaysInPrep) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("late", sheet, &err);
    ASSERT_EQ(err, 0);
    Aim(p);
    const size_t from = out[1].size();
    p->Start(&err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(manager->VirtualVoices()->count, 1u);
    // 100 ms is 4,800 samples of renderer time.
    Play(4480);
    EXPECT_EQ(p->GetStatus(&err), 1);
    EXPECT_EQ(FirstSound(1, from), out[1].size());
    Play(1024);
    EXPECT_EQ(p->GetStatus(&err), 2);
    const size_t at = FirstSound(1, from);
    EXPECT_GE(at, from + 4800);
    EXPECT_LT(at, from + 4800 + 512);
}

TEST_F(AuPlayerTest, ByNameAllTakesTheMostRecentlyAttachedSheet) {
    // A second sheet with a "tone" of its own, silent on its waveform's first half.
    fixture::CsbSheet s;
    s.cues.push_back({"tone", 70, "b_syn"});
    s.synths.push_back(fixture::CsbPrimitive("b_syn", "b_wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.elements.push_back({"b_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kFrames});
    s.groups.push_back({"g", 4});
    const std::vector<uint8_t> data = fixture::BuildCsb(s);
    int32_t err = 0;
    CriAuCueSheetLoc* b = criAuCueSheet_Create(heap, &err);
    b->LoadFromMemory(data.data(), static_cast<uint32_t>(data.size()), &err);
    ASSERT_EQ(err, 0);
    sheets[1] = sheets[0];
    sheets[0] = b;
    host.numCueSheets = 2;
    CriAuCuePlayerLoc* p = NewPlayer();
    p->SetCueByNameAll("tone", &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(p->GetCueId(&err), 70u);
    p->SetCueByIdAll(7, &err);
    EXPECT_EQ(p->GetCueId(&err), 7u);
    p->SetCueByNameAll("nothing", &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06012701:Not exist cue '%s'"));
    p->SetCueByIdAll(12345, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06051102:"));
    p->ReleaseCue(&err);
    b->Destroy(&err);
    sheets[0] = sheets[1];
    host.numCueSheets = 1;
}

TEST_F(AuPlayerTest, RebindingWhileSoundingEndsTheOldCuesVoicesFirst) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    p->Start(&err);
    Play(512);
    ASSERT_EQ(manager->ActiveVoices()->count, 1u);
    // Another synth's cue: the old cue (and its synth tree) goes.
    p->SetCueByName("late", sheet, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(manager->ActiveVoices()->count, 0u);
    EXPECT_EQ(sheet->UseCount(), 1);
    p->Start(&err);
    Play(6400);
    EXPECT_EQ(p->GetStatus(&err), 2);
}

TEST_F(AuPlayerTest, BandpassZeroZeroIsFullyOpen) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetBandpassFilter(0.0f, 0.0f, &err);
    EXPECT_EQ(p->Params().w[kCriAuPbBandPassLow].f, 0.0f);
    EXPECT_EQ(p->Params().w[kCriAuPbBandPassHigh].f, 1.0f);
    EXPECT_EQ(p->Params().w[kCriAuPbBandPassLow + 1].f, 0.0f);
    // 24 * sqrt(1000) Hz is half way on the logarithmic scale.
    p->SetBandpassFilter(24.0f * std::sqrt(1000.0f), 24000.0f, &err);
    EXPECT_NEAR(p->Params().w[kCriAuPbBandPassLow].f, 0.5f, 1e-4f);
    // Past the eight sends a pair is refused.
    p->SetBusSendPair(8, 0.3f, 1.0f, &err);
    EXPECT_EQ(err, -1);
}

TEST_F(AuPlayerTest, ABusSendLeavesSoundAfterTheDryWaveformHasEnded) {
    struct Case {
        float send;
        bool tail;
    } cases[] = {{0.0f, false}, {1.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.send);
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("tone", sheet, &err);
        Aim(p);
        p->SetBusSendPair(0, k.send, 1.0f, &err);
        const size_t from = out[1].size();
        p->Start(&err);
        Play(kFrames + 4096);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        float peak = 0.0f;
        for (int c = 0; c < 6; ++c)
            for (size_t i = at + kFrames + 128; i < out[c].size(); ++i) peak = std::max(peak, std::fabs(out[c][i]));
        EXPECT_EQ(peak > 1e-4f, k.tail) << peak;
        p->Destroy(&err);
        Play(48000);  // let any tail die away
    }
}

TEST_F(AuPlayerTest, AnAisacControlSetOnThePlayerMovesItsCurvesVolume) {
    struct Case {
        float control;  // none below 0
        float volume;
    } cases[] = {{0.5f, 0.6f}, {-1.0f, 0.2f}, {1.0f, 1.0f}, {0.25f, 0.4f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control);
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("curve", sheet, &err);
        ASSERT_EQ(err, 0);
        Aim(p);
        if (k.control >= 0.0f) {
            p->SetAisac("ctl", k.control, &err);
            ASSERT_EQ(err, 0);
            EXPECT_EQ(p->GetNumAisacControls(&err), 1);
        }
        const size_t from = out[1].size();
        p->Start(&err);
        Play(kFrames + 512);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        for (uint32_t i = 0; i < kFrames; ++i) ASSERT_NEAR(out[1][at + i], k.volume * pcm[i] / 32768.0f, 1e-5f) << i;
        p->Destroy(&err);
    }
    // A control name that neither the player's group nor the cue's synths use.
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("curve", sheet, &err);
    p->SetAisac("nothing", 0.5f, &err);
    EXPECT_TRUE(Reported("W06030303A:"));
    EXPECT_EQ(p->GetNumAisacControls(&err), 0);
    // Released with the cue: no group AISAC keeps the control.
    p->SetAisac("ctl", 0.5f, &err);
    EXPECT_EQ(p->GetNumAisacControls(&err), 1);
    p->ReleaseCue(&err);
    EXPECT_EQ(p->GetNumAisacControls(&err), 0);
}

TEST_F(AuPlayerTest, DestroyWaitsAtMostItsBoundWhenTheOutputStalls) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    p->Start(&err);
    Play(512);
    ASSERT_EQ(p->GetStatus(&err), 2);
    renderer->GetObjMaster()->renderer->SetOutputStep([](void*) {}, nullptr);
    criAuPlayer_SetWaitBound(50);
    criAuVoiceManager_SetWaitBound(50);
    p->Destroy(&err);
    renderer->GetObjMaster()->renderer->SetOutputStep(nullptr, nullptr);
    criAuPlayer_SetWaitBound(2000);
    criAuVoiceManager_SetWaitBound(2000);
    EXPECT_TRUE(Reported("E2010122006:"));
    EXPECT_EQ(manager->ActiveVoices()->count, 0u);
    EXPECT_EQ(sheet->UseCount(), 0);
}

}  // namespace
