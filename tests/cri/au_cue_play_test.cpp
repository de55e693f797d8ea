// A cue of a cue sheet written by our fixture builder, loaded by the engine's
// reader, plays through its synth tree, an AISAC curve, the voice manager and the
// renderer; the renderer's samples are compared with the waveform.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cri/audio/au_aisac.h"
#include "cri/audio/au_cue.h"
#include "cri/audio/au_cue_sheet.h"
#include "cri/audio/au_voice_manager.h"
#include "tools/fixture/csb_writer.h"

namespace {

constexpr int32_t kAuCuePlayArena = 16 << 20;
constexpr uint32_t kAuCuePlayFrames = 1500;

struct AuCuePlayPlayer : CriAuPlayerLoc {
    CriAuVoiceManager* GetVoiceManager() override { return manager; }
    uint32_t GetPlayerId() override { return id; }
    uint32_t GetCueId() override { return 1; }
    uint32_t GetPlaybackId() override { return 1; }
    int32_t StartCondition() override { return 1; }
    CriAuAisacControl* FindAisacControl(const char* name) override {
        return control != nullptr && std::string(name) == control->GetName() ? control : nullptr;
    }
    CriAuVoiceManager* manager = nullptr;
    CriAuAisacControl* control = nullptr;
    uint32_t id = 0;
};

struct AuCuePlayTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        arena.resize(kAuCuePlayArena);
        heap = criHeap_Create(arena.data(), kAuCuePlayArena);
        ASSERT_NE(heap, nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        timers = criAuTimerManager_Create(heap);
        owner = {heap, renderer->GetObjMaster(), timers};
        manager = CriAuVoiceManagerLoc::Create(&owner);
        criAuAisac_InstallGroups();
        for (uint32_t i = 0; i < kAuCuePlayFrames; ++i)
            pcm.push_back(static_cast<int16_t>((i * 53) % 16000 - 8000 + 1));
    }
    void TearDown() override {
        criAuAisacGroup_SetFactory(nullptr);
        if (manager != nullptr) manager->Destroy();
        if (renderer != nullptr) renderer->Destroy(nullptr);
        criAuTimerManager_Destroy(heap, timers);
        criHeap_Finalize();
    }
    void Play(int32_t samples) {
        for (int32_t done = 0; done < samples; done += 128) {
            timers->SetTime(renderer->GetTimerManager()->Read());
            CriSrObjMaster* m = renderer->GetObjMaster();
            m->LockGraph();
            m->LockVoices();
            manager->Step();
            m->UnlockVoices();
            m->UnlockGraph();
            std::vector<std::vector<float>> planes(6, std::vector<float>(128));
            float* buffers[6];
            for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
            renderer->Execute(6, 128, buffers, nullptr);
            for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), planes[c].begin(), planes[c].end());
        }
    }
    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriAuTimerManager* timers = nullptr;
    CriAuVoiceOwner owner{};
    CriAuVoiceManagerLoc* manager = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out[6];
};

TEST_F(AuCuePlayTest, ACueOfALoadedSheetSoundsAtItsCurvesLevel) {
    fixture::CsbSheet s;
    s.cues.push_back({"tone", 1, "tone_syn"});
    // Column 4 the AISAC list, 47 the voice limit group, 80-83 the band-pass
    // (normalised low, its scale, high, its scale): open.
    s.synths.push_back(fixture::CsbPrimitive("tone_syn", "tone_wave")
                           .SetText(4, "ctl:vol\n")
                           .SetText(47, "g")
                           .Set(81, 1000)
                           .Set(82, 1000)
                           .Set(83, 1000));
    s.elements.push_back(
        {"tone_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000, kAuCuePlayFrames});
    s.groups.push_back({"g", 1});
    // Volume 0.2 at control 0 rising to 1.0 at 1.
    s.aisacs.push_back({"ctl", "vol", 0, {{0, 1.0f, 0.0f, 1.0f, 0.0f, {{0, 2000}, {10000, 10000}}}}, 0});
    const std::vector<uint8_t> csb = fixture::BuildCsb(s);
    int32_t err = 1;
    CriAuCueSheetLoc* sheet = criAuCueSheet_Create(heap, &err);
    ASSERT_NE(sheet, nullptr);
    sheet->LoadFromMemory(csb.data(), static_cast<uint32_t>(csb.size()), &err);
    ASSERT_EQ(err, 0);
    CriAuCueRow row{};
    ASSERT_EQ(sheet->GetCueByName("tone", &row, &err), 1);
    CriAuCueLoc* cue = CriAuCueLoc::Create(heap, sheet, row, &err);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(sheet->UseCount(), 1);

    struct Case {
        float control;  // none below 0
        float volume;
    } cases[] = {{0.5f, 0.6f}, {-1.0f, 0.2f}, {1.0f, 1.0f}};
    uint32_t id = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control);
        AuCuePlayPlayer p;
        p.manager = manager;
        p.id = ++id;
        CriAuAisacControl* control = nullptr;
        if (k.control >= 0.0f) {
            control = CriAuAisacControl::Create(heap);
            control->SetName("ctl");
            control->SetValue(k.control);
            p.control = control;
        }
        CriAuParameterBlock b;
        criAuParameterBlock_SetDefaults(&b);
        b.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(&p);
        b.w[kCriAuPbPan3dVolume].f = 1.0f;
        b.w[kCriAuPbPan3dAngle].f = 30.0f;
        b.w[kCriAuPbPan3dSpread].f = 1.0f;
        b.Bytes()[kCriAuPbIsStartByte] = 1;
        const size_t from = out[1].size();
        cue->GetSynth()->Start(&b);
        ASSERT_EQ(manager->ActiveVoices()->count, 1u);
        Play(kAuCuePlayFrames + 384);
        size_t at = from;
        while (at < out[1].size() && std::fabs(out[1][at]) <= 1e-6f) ++at;
        ASSERT_LT(at, from + 128);
        for (uint32_t i = 0; i < kAuCuePlayFrames; ++i) {
            ASSERT_NEAR(out[1][at + i], k.volume * pcm[i] / 32768.0f, 1e-5f) << i;
            ASSERT_NEAR(out[0][at + i], 0.0f, 1e-6f) << i;
        }
        EXPECT_EQ(manager->ActiveVoices()->count, 0u);  // played out and gone
        if (control != nullptr) control->Destroy();
    }

    // The sheet's group allows one voice: a second player of the cue (rule 0,
    // equal priority) takes the first one's voice.
    AuCuePlayPlayer a, b2;
    a.manager = b2.manager = manager;
    a.id = 50;
    b2.id = 51;
    const auto start = [&](AuCuePlayPlayer* p) {
        CriAuParameterBlock b;
        criAuParameterBlock_SetDefaults(&b);
        b.w[kCriAuPbPlayer].p = static_cast<CriAuPlayerLoc*>(p);
        b.Bytes()[kCriAuPbIsStartByte] = 1;
        cue->GetSynth()->Start(&b);
    };
    start(&a);
    Play(256);
    CriAuVoiceLoc* first = manager->FindFirstVoice(50, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->State(), CriAuVoiceLoc::kPlaying);
    start(&b2);
    EXPECT_EQ(first->State(), CriAuVoiceLoc::kStoppingNow);
    CriAuVoiceLoc* second = manager->FindFirstVoice(51, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->State(), CriAuVoiceLoc::kPrep);

    manager->DestroyPlayerVoices(50);
    manager->DestroyPlayerVoices(51);
    cue->Destroy();
    EXPECT_EQ(sheet->UseCount(), 0);
    sheet->Destroy(&err);
}

}  // namespace
