// Cue players over a cue sheet written by our fixture builder: cues set by name,
// id and number, Start, Update, Stop and Pause through the parameter packet into
// the voices, checked by the renderer's samples, and the status the voices give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cri/audio/au_player.h"
#include "cri/audio/sr_renderer.h"
#include "tools/fixture/csb_writer.h"

namespace {

constexpr int32_t kAuPlayerArena = 16 << 20;
constexpr uint32_t kAuPlayerFrames = 2400;

std::vector<std::string> g_auPlayerMessages;

struct AuPlayerTest : ::testing::Test {
    void SetUp() override {
        g_auPlayerMessages.clear();
        criErr_SetCallback([](const char* m, uintptr_t, uintptr_t, uintptr_t) { g_auPlayerMessages.push_back(m); });
        criHeap_Initialize();
        arena.resize(kAuPlayerArena);
        heap = criHeap_Create(arena.data(), kAuPlayerArena);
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
        for (uint32_t i = 0; i < kAuPlayerFrames; ++i) pcm.push_back(static_cast<int16_t>((i * 53) % 16000 - 8000 + 1));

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
        s.elements.push_back(
            {"tone_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kAuPlayerFrames});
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
        for (CriAuCueSheetLoc* x : extra) x->Destroy(&err);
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
        for (const std::string& m : g_auPlayerMessages)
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
    // Sheets loaded by a test (destroyed after the players) and their images.
    std::vector<CriAuCueSheetLoc*> extra;
    std::vector<std::vector<uint8_t>> extraData;

    // A second sheet, attached in front of the first (index 0):
    // - AISACs "a0" to "a8" on controls "k0" to "k8", "gainv" on control "gain"
    //   (volume 0.2 at 0 rising to 1.0 at 1) and "bend" on control "ctl" (pitch 0
    //   to 1,200 cents);
    // - cue "seq" (user text "hello"): a sequence synth of "pos_syn" (the test
    //   waveform) and "neg_syn" (the waveform negated);
    // - cue "stereo": left the test waveform, right half of it negated.
    CriAuCueSheetLoc* SecondSheet() {
        fixture::CsbSheet s;
        const auto open = [](fixture::CsbSynth syn) { return syn.Set(81, 1000).Set(82, 1000).Set(83, 1000); };
        s.cues.push_back({"seq", 20, "seq_syn", std::string("hello")});
        s.cues.push_back({"stereo", 21, "st_syn"});
        s.synths.push_back(fixture::CsbComplex("seq_syn", 2, {"pos_syn", "neg_syn"}));
        s.synths.push_back(open(fixture::CsbPrimitive("pos_syn", "p_wave")));
        s.synths.push_back(open(fixture::CsbPrimitive("neg_syn", "n_wave")));
        s.synths.push_back(open(fixture::CsbPrimitive("st_syn", "st_wave")));
        std::vector<int16_t> neg, stereo;
        for (int16_t v : pcm) {
            neg.push_back(static_cast<int16_t>(-v));
            stereo.push_back(v);
            stereo.push_back(static_cast<int16_t>(-v / 2));
        }
        s.elements.push_back(
            {"p_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kAuPlayerFrames});
        s.elements.push_back(
            {"n_wave", fixture::CsbPcmBlockTable(1, 48000, neg, false), 5, 1, 0, 48000, kAuPlayerFrames});
        s.elements.push_back(
            {"st_wave", fixture::CsbPcmBlockTable(2, 48000, stereo, false), 5, 2, 0, 48000, kAuPlayerFrames});
        for (int i = 0; i < 9; ++i) {
            s.aisacs.push_back({"k" + std::to_string(i),
                                "a" + std::to_string(i),
                                0,
                                {{0, 1.0f, 0.0f, 1.0f, 0.0f, {{0, 2000}, {10000, 10000}}}},
                                0});
        }
        s.aisacs.push_back({"gain", "gainv", 0, {{0, 1.0f, 0.0f, 1.0f, 0.0f, {{0, 2000}, {10000, 10000}}}}, 0});
        s.aisacs.push_back({"ctl", "bend", 0, {{1, 1.0f, 0.0f, 1200.0f, 0.0f, {{0, 0}, {10000, 10000}}}}, 0});
        s.groups.push_back({"g", 4});
        extraData.push_back(fixture::BuildCsb(s));
        int32_t err = 0;
        CriAuCueSheetLoc* b = criAuCueSheet_Create(heap, &err);
        b->LoadFromMemory(extraData.back().data(), static_cast<uint32_t>(extraData.back().size()), &err);
        EXPECT_EQ(err, 0);
        extra.push_back(b);
        for (uint32_t i = host.numCueSheets; i > 0; --i) sheets[i] = sheets[i - 1];
        sheets[0] = b;
        ++host.numCueSheets;
        return b;
    }
    // The test waveform at `gain` on channel c from `at` on, for `length` samples.
    void ExpectWaveform(int c, size_t at, float gain, uint32_t length, uint32_t offset = 0) const {
        ASSERT_LE(at + length, out[c].size());
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_NEAR(out[c][at + i], gain * pcm[(offset + i) % kAuPlayerFrames] / 32768.0f, 1e-5f) << c << " " << i;
    }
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
        g_auPlayerMessages.clear();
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
    Play(kAuPlayerFrames + 512);
    EXPECT_EQ(p->GetStatus(&err), 3);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    for (uint32_t i = 0; i < kAuPlayerFrames; ++i) {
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
    Play(kAuPlayerFrames);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    const size_t moved = FirstSound(0, from);
    ASSERT_LT(moved, out[0].size());
    ASSERT_GT(moved, at + 256);
    for (size_t i = at; i < moved; ++i) ASSERT_NEAR(out[1][i], pcm[i - at] / 32768.0f, 1e-5f) << i;
    // Once the change has taken (after any ramp of one block), the -30 speaker
    // carries a quarter of the waveform and the +30 one nothing.
    for (size_t i = moved + 256; i < at + kAuPlayerFrames; ++i) {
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
    Play(kAuPlayerFrames + 512);
    const size_t at = FirstSound(1, from);
    size_t last = out[1].size();
    while (last > at && std::fabs(out[1][last - 1]) <= 1e-6f) --last;
    EXPECT_NEAR(static_cast<double>(last - at), kAuPlayerFrames / 2.0, 8.0);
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
    Play(kAuPlayerFrames + 512);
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
    s.elements.push_back({"b_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kAuPlayerFrames});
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
        Play(kAuPlayerFrames + 4096);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        float peak = 0.0f;
        for (int c = 0; c < 6; ++c)
            for (size_t i = at + kAuPlayerFrames + 128; i < out[c].size(); ++i)
                peak = std::max(peak, std::fabs(out[c][i]));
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
        Play(kAuPlayerFrames + 512);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        for (uint32_t i = 0; i < kAuPlayerFrames; ++i)
            ASSERT_NEAR(out[1][at + i], k.volume * pcm[i] / 32768.0f, 1e-5f) << i;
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

TEST_F(AuPlayerTest, AttachingAisacsToThePlayersGroupHasItsBoundsAndMessages) {
    CriAuCueSheetLoc* second = SecondSheet();
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    ASSERT_EQ(err, 0);
    // Eight AISACs fill the group: each brings the control of its name.
    for (uint32_t i = 0; i < 8; ++i) {
        p->AttachAisac(("a" + std::to_string(i)).c_str(), i, &err);
        ASSERT_EQ(err, 0) << i;
    }
    EXPECT_EQ(second->AisacUseCount(), 8);
    ASSERT_EQ(p->GetNumAisacControls(&err), 8);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 8; ++i) names.push_back(p->GetAisacControlName(i, &err));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7"}));
    EXPECT_EQ(p->GetAisacControlName(8, &err), nullptr);

    struct Case {
        const char* what;
        bool fromSheet;
        bool nullSheet;
        const char* aisac;
        uint32_t slot;
        std::vector<const char*> messages;
    } cases[] = {
        {"ninth",
         false,
         false,
         "a8",
         8,
         {"E06092601:Specified index(%d) exceeds the maximum number of AISACs(%d)",
          "E06092501:Failed to attach AISAC '%s'"}},
        {"past the bound", false, false, "a8", 9, {"E06092500:Specified slot_no is too big."}},
        {"occupied",
         false,
         false,
         "a8",
         0,
         {"E06092602:An AISAC already exist in specified index(%d)", "E06092501:Failed to attach AISAC '%s'"}},
        {"missing", false, false, "nothing", 0, {"E06092502:Not exist AISC '%s'"}},
        {"ninth from the sheet",
         true,
         false,
         "a8",
         8,
         {"E06092601:Specified index(%d) exceeds the maximum number of AISACs(%d)",
          "E2008032403A:Failed to attach AISAC '%s'"}},
        {"past the bound from the sheet", true, false, "a8", 9, {"E2008032401A:Specified slot_no is too big."}},
        {"no sheet", true, true, "a8", 3, {"E2008032402A:Specified cue_sheet is NULL."}},
        {"missing from the sheet", true, false, "nothing", 3, {"E2008032404A:Not exist AISC '%s'"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_auPlayerMessages.clear();
        err = 0;
        if (k.fromSheet) {
            p->AttachAisacFromSheet(k.aisac, k.slot, k.nullSheet ? nullptr : second, &err);
        } else {
            p->AttachAisac(k.aisac, k.slot, &err);
        }
        EXPECT_EQ(err, -1);
        ASSERT_EQ(g_auPlayerMessages.size(), k.messages.size());
        for (size_t i = 0; i < k.messages.size(); ++i) EXPECT_EQ(g_auPlayerMessages[i], k.messages[i]);
        // Nothing changed.
        EXPECT_EQ(second->AisacUseCount(), 8);
        EXPECT_EQ(p->GetNumAisacControls(&err), 8);
    }
    g_auPlayerMessages.clear();
    p->DetachAisac(9, &err);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06092800:Specified slot_no is too big."));
    // Slot 8 is within the bound but never occupied: nothing happens.
    p->DetachAisac(8, &err);
    EXPECT_EQ(err, 0);
    // A detached slot takes its control with it (no synth drives "k3").
    p->DetachAisac(3, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(second->AisacUseCount(), 7);
    EXPECT_EQ(p->GetNumAisacControls(&err), 7);
    p->AttachAisacFromSheet("a8", 3, second, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(second->AisacUseCount(), 8);
    // Destroying the player detaches every occupied slot.
    p->Destroy(&err);
    EXPECT_EQ(second->AisacUseCount(), 0);
}

TEST_F(AuPlayerTest, AGroupAisacMovesTheVoiceUntilItIsDetached) {
    CriAuCueSheetLoc* second = SecondSheet();
    // The "tone" cue's synth has no AISAC: only the player's group moves it.
    // gainv: volume 0.2 + 0.8 x control.
    struct Case {
        const char* what;
        bool attached;
        float control;
        float volume;
    } cases[] = {
        {"attached at 0.5", true, 0.5f, 0.6f},
        {"attached at 0.25", true, 0.25f, 0.4f},
        {"attached, no value set", true, -1.0f, 0.2f},
        {"detached again", false, 0.5f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_auPlayerMessages.clear();
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("tone", sheet, &err);
        Aim(p);
        p->AttachAisacFromSheet("gainv", 2, second, &err);
        ASSERT_EQ(err, 0);
        if (!k.attached) {
            p->SetAisac("gain", 0.75f, &err);
            p->DetachAisac(2, &err);
            ASSERT_EQ(err, 0);
            EXPECT_EQ(p->GetNumAisacControls(&err), 0);
        }
        if (k.control >= 0.0f) p->SetAisac("gain", k.control, &err);
        // Once detached the control name is unknown to the player.
        EXPECT_EQ(Reported("W06030303A:"), !k.attached);
        const size_t from = out[1].size();
        p->Start(&err);
        Play(kAuPlayerFrames + 512);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        ExpectWaveform(1, at, k.volume, kAuPlayerFrames);
        p->Destroy(&err);
    }
    EXPECT_EQ(second->AisacUseCount(), 0);
}

TEST_F(AuPlayerTest, AisacValuesCombineTheGroupsAndTheSynthsCurves) {
    SecondSheet();
    struct Case {
        const char* what;
        bool cue;
        const char* attach;  // into the group, or none
        const char* control;
        uint32_t graphType;
        float expected;
        const char* warning;
    } cases[] = {
        // The "curve" cue's synth has vol (control "ctl", volume 0.2 + 0.8 x).
        {"synth only, volume", true, nullptr, "ctl", 0, 0.6f, nullptr},
        {"synth and group, volumes multiply", true, "vol", "ctl", 0, 0.36f, nullptr},
        {"pitch adds from the group's bend", true, "bend", "ctl", 1, 600.0f, nullptr},
        {"no pitch curve: 0", true, nullptr, "ctl", 1, 0.0f, nullptr},
        {"unknown control", true, "vol", "nothing", 0, 0.0f, "W08042201:Not have '%s' AISAC Control\n"},
        {"no cue", false, "vol", "ctl", 0, 0.0f, "W08042200:Cue is not set by a player."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_auPlayerMessages.clear();
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        if (k.cue) p->SetCueByName("curve", sheet, &err);
        if (k.attach != nullptr) p->AttachAisac(k.attach, 0, &err);
        ASSERT_EQ(err, 0);
        p->SetAisac("ctl", 0.5f, &err);
        const float v = p->GetAisacValue(k.control, k.graphType, &err);
        EXPECT_NEAR(v, k.expected, 1e-4f);
        EXPECT_EQ(err, k.warning != nullptr ? -1 : 0);
        if (k.warning != nullptr) {
            EXPECT_TRUE(Reported(k.warning));
        }
        p->Destroy(&err);
    }
}

int32_t RandomMax() { return 32767; }
int32_t RandomZero() { return 0; }

TEST_F(AuPlayerTest, ARandomRangeSpreadsTheControlAroundItsValue) {
    // The synth's vol curve (0.2 + 0.8 x) at a control of 0.5 spread by 0.2: the
    // draw's ends give 0.3 and 0.7.
    struct Case {
        CriAuRandomFunction random;
        float volume;
    } cases[] = {{&RandomZero, 0.2f + 0.8f * 0.3f}, {&RandomMax, 0.2f + 0.8f * 0.7f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.volume);
        criAuRandom_SetFunction(k.random, 32767);
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("curve", sheet, &err);
        Aim(p);
        p->SetAisacRandom("ctl", 0.2f, 0.0f, &err);
        ASSERT_EQ(err, 0);
        p->SetAisac("ctl", 0.5f, &err);
        const size_t from = out[1].size();
        p->Start(&err);
        Play(kAuPlayerFrames + 512);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        ExpectWaveform(1, at, k.volume, kAuPlayerFrames);
        p->Destroy(&err);
    }
    criAuRandom_SetFunction(nullptr, 0);
    // A control name nothing uses is refused with the random form's message.
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("curve", sheet, &err);
    p->SetAisacRandom("nothing", 0.2f, 1.0f, &err);
    EXPECT_TRUE(Reported("E06071902:Not have '%s' AISAC Control\n"));
    EXPECT_EQ(p->GetNumAisacControls(&err), 0);
}

TEST_F(AuPlayerTest, ThePlayPositionFollowsTheRenderedSamplesThenTheSynthsLength) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    uint32_t position = 7, rate = 7;
    // Before the start: nothing.
    EXPECT_EQ(p->GetPlayPosition(&err), 0u);
    p->GetLength(&position, &rate);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(rate, 1u);
    p->Start(&err);
    // The longest voice found at the start: the element's 2,400 samples at 48 kHz.
    p->GetLength(&position, &rate);
    EXPECT_EQ(position, kAuPlayerFrames);
    EXPECT_EQ(rate, 48000u);
    Play(512);
    ASSERT_EQ(p->GetStatus(&err), 2);
    const uint32_t first = p->GetPlayPosition(&err);
    EXPECT_GT(first, 0u);
    Play(1024);
    p->GetPlayPositionAndRate(&position, &rate);
    EXPECT_EQ(position, first + 1024);
    EXPECT_EQ(rate, 48000u);
    p->GetLoopPosition(&position, &rate, &err);
    EXPECT_EQ(position, first + 1024);  // a one-shot voice: no loop to wrap in
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(p->GetBufferedTime(&err), 0.0f);  // a memory voice
    // Played out: no voice is left and the synth's length answers.
    Play(kAuPlayerFrames);
    ASSERT_EQ(p->GetStatus(&err), 3);
    ASSERT_EQ(manager->ActiveVoices()->count, 0u);
    EXPECT_EQ(p->GetPlayPosition(&err), kAuPlayerFrames);
    p->GetPlayPositionAndRate(&position, &rate);
    EXPECT_EQ(position, kAuPlayerFrames);
    EXPECT_EQ(rate, 48000u);
    p->GetLoopPosition(&position, &rate, &err);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(rate, 1u);
    // A voice stopped before its end answers 0, and so does a stopped player.
    p->Start(&err);
    Play(512);
    p->Stop(&err);
    EXPECT_EQ(p->StopRequested(), 1);
    Play(1024);
    p->GetPlayPositionAndRate(&position, &rate);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(rate, 1u);
    p->GetLength(&position, &rate);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(rate, 1u);
}

TEST_F(AuPlayerTest, ForceLoopKeepsAOneShotVoicePlayingPastItsEnd) {
    struct Case {
        uint8_t forceLoop;
        int32_t statusAfter;
    } cases[] = {{0, 3}, {1, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.forceLoop));
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByName("tone", sheet, &err);
        Aim(p);
        p->SetForceLoop(k.forceLoop, &err);
        EXPECT_EQ(p->GetForceLoop(&err), k.forceLoop);
        const size_t from = out[1].size();
        p->Start(&err);
        Play(2 * kAuPlayerFrames + 1024);
        EXPECT_EQ(p->GetStatus(&err), k.statusAfter);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        ExpectWaveform(1, at, 1.0f, kAuPlayerFrames);
        if (k.forceLoop != 0) {
            // The waveform again from its start, twice over.
            ExpectWaveform(1, at + kAuPlayerFrames, 1.0f, kAuPlayerFrames);
        } else {
            for (size_t i = at + kAuPlayerFrames; i < out[1].size(); ++i) ASSERT_NEAR(out[1][i], 0.0f, 1e-6f) << i;
        }
        p->Destroy(&err);
    }
}

TEST_F(AuPlayerTest, LevelArraysMatrixAndSwapRouteTheChannels) {
    SecondSheet();
    const float none[8] = {};
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float frontPair[8] = {1.0f, 0.5f};
    const float rightQuarter[8] = {0.0f, 0.25f};
    const float toRight[8] = {0.0f, 0.75f};
    struct Case {
        const char* what;
        const char* cue;
        std::function<void(CriAuCuePlayerLoc*, int32_t*)> set;
        float gain[2][2];  // output channel 0/1 from input channel 0/1
    } cases[] = {
        {"send levels",
         "tone",
         [&](CriAuCuePlayerLoc* p, int32_t* e) { p->SetSendLevels(rightQuarter, ones, e); },
         {{0, 0}, {0.25f, 0}}},
        {"fixed send levels",
         "tone",
         [&](CriAuCuePlayerLoc* p, int32_t* e) { p->SetSendLevelsFixed(frontPair, e); },
         {{1.0f, 0}, {0.5f, 0}}},
        {"matrix cell",
         "tone",
         [&](CriAuCuePlayerLoc* p, int32_t* e) { p->SetMatrixPair(0, 1, 0.5f, 1.0f, e); },
         {{0, 0}, {0.5f, 0}}},
        {"matrix row",
         "tone",
         [&](CriAuCuePlayerLoc* p, int32_t* e) { p->SetMatrixRow(0, toRight, ones, e); },
         {{0, 0}, {0.75f, 0}}},
        {"stereo, straight",
         "stereo",
         [&](CriAuCuePlayerLoc* p, int32_t* e) { p->SetSendLevels(frontPair, none, e); },
         {{1.0f, 0}, {0, 0.5f}}},
        {"stereo, swapped",
         "stereo",
         [&](CriAuCuePlayerLoc* p, int32_t* e) {
             p->SetSendLevels(frontPair, none, e);
             p->SetSwapChannels(1, e);
         },
         {{0, 1.0f}, {0.5f, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CriAuCuePlayerLoc* p = NewPlayer();
        int32_t err = 0;
        p->SetCueByNameAll(k.cue, &err);
        ASSERT_EQ(err, 0);
        k.set(p, &err);
        ASSERT_EQ(err, 0);
        const size_t from = out[0].size();
        p->Start(&err);
        Play(kAuPlayerFrames + 512);
        size_t at = std::min(FirstSound(0, from), FirstSound(1, from));
        ASSERT_LT(at, from + 256);
        // Input 0 is the waveform; input 1 (the stereo cue's right) is -half of it.
        for (int c = 0; c < 2; ++c) {
            for (uint32_t i = 0; i < kAuPlayerFrames; ++i) {
                const float w = pcm[i] / 32768.0f, right = static_cast<int16_t>(-pcm[i] / 2) / 32768.0f;
                ASSERT_NEAR(out[c][at + i], k.gain[c][0] * w + k.gain[c][1] * right, 1e-5f) << c << " " << i;
            }
        }
        p->Destroy(&err);
    }
    // Past the eight channels a cell is refused.
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    p->SetMatrixPair(8, 0, 1.0f, 1.0f, &err);
    EXPECT_EQ(err, -1);
    p->SetMatrixRow(8, ones, ones, &err);
    EXPECT_EQ(err, -1);
}

TEST_F(AuPlayerTest, BasicParametersSetTheSixPairs) {
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    const float record[6] = {0.5f, 0.125f, 2.0f, 300.0f, 0.25f, 40.0f};
    p->SetBasicParameters(record, &err);
    ASSERT_EQ(err, 0);
    struct Case {
        uint32_t word;
        float value;
    } cases[] = {{kCriAuPbVolumeScale, 0.5f}, {kCriAuPbVolume, 0.125f},       {kCriAuPbPitchScale, 2.0f},
                 {kCriAuPbPitch, 300.0f},     {kCriAuPbPreDelayScale, 0.25f}, {kCriAuPbPreDelay, 40.0f}};
    for (const Case& k : cases) EXPECT_EQ(p->Params().w[k.word].f, k.value) << k.word;
    // Heard: the synth's own volume (1.0) is an additive contribution, taken at
    // the scale: 0.25 + 1.0 x 0.5.
    p->SetCueByName("tone", sheet, &err);
    Aim(p);
    const float plain[6] = {0.5f, 0.25f, 1.0f, 0.0f, 1.0f, 0.0f};
    p->SetBasicParameters(plain, &err);
    const size_t from = out[1].size();
    p->Start(&err);
    Play(kAuPlayerFrames + 512);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    ExpectWaveform(1, at, 0.75f, kAuPlayerFrames);
}

TEST_F(AuPlayerTest, ResetSynthSequenceRestartsASequenceAtItsFirstChild) {
    SecondSheet();
    CriAuCuePlayerLoc* p = NewPlayer();
    int32_t err = 0;
    // Without a cue: a warning only; the error word stays 0.
    p->ResetSynthSequence(&err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(Reported("E08042100:A cue is not set at this player."));
    p->SetCueByNameAll("seq", &err);
    ASSERT_EQ(err, 0);
    EXPECT_STREQ(p->GetCueSynthName(&err), "seq_syn");
    EXPECT_STREQ(p->GetCueUserText(&err), "hello");
    Aim(p);
    // The sign of each start's waveform: +1 the first child, -1 the second.
    struct Step {
        bool reset;
        float sign;
    } steps[] = {{false, 1.0f}, {false, -1.0f}, {false, 1.0f}, {false, -1.0f}, {true, 1.0f}, {true, 1.0f}};
    for (const Step& k : steps) {
        if (k.reset) p->ResetSynthSequence(&err);
        ASSERT_EQ(err, 0);
        const size_t from = out[1].size();
        p->Start(&err);
        Play(kAuPlayerFrames + 512);
        const size_t at = FirstSound(1, from);
        ASSERT_LT(at, from + 256);
        ExpectWaveform(1, at, k.sign, kAuPlayerFrames);
    }
    // Without a cue the name queries fail.
    p->ReleaseCue(&err);
    EXPECT_EQ(p->GetCueSynthName(&err), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06060807:Cue is not set."));
    EXPECT_EQ(p->GetCueUserText(&err), nullptr);
    EXPECT_EQ(err, -1);
    EXPECT_TRUE(Reported("E06060809:Cue is not set."));
}

}  // namespace
