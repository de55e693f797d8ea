// The audio library object over a renderer and cue sheets written by our fixture
// builder: attaching and detaching sheets, cues found over every attached sheet,
// players driven by one update a frame, checked by the renderer's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cri/audio/au_object.h"
#include "tools/fixture/csb_writer.h"

namespace {

constexpr int32_t kAuObjectArena = 16 << 20;
constexpr uint32_t kAuObjectFrames = 2400;

struct AuObjectReport {
    std::string message;
    uintptr_t a;
};
std::vector<AuObjectReport> g_auObjectReports;

struct AuObjectTest : ::testing::Test {
    void SetUp() override {
        g_auObjectReports.clear();
        criErr_SetCallback([](const char* m, uintptr_t a, uintptr_t, uintptr_t) {
            g_auObjectReports.push_back({m, a});
        });
        criHeap_Initialize();
        arena.resize(kAuObjectArena);
        heap = criHeap_Create(arena.data(), kAuObjectArena);
        ASSERT_NE(heap, nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        obj = criAuObj_Create(heap, renderer, "Tutorial", &err);
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(err, 0);
        for (uint32_t i = 0; i < kAuObjectFrames; ++i) {
            a.push_back(static_cast<int16_t>((i * 53) % 16000 - 8000 + 1));
            b.push_back(static_cast<int16_t>(((i * 97) % 12000) - 6000 + 1));
        }
    }
    void TearDown() override {
        int32_t err = 0;
        if (obj != nullptr) obj->Destroy(&err);
        for (CriAuCueSheetLoc* s : sheets) s->Destroy(&err);
        criAuAisacGroup_SetFactory(nullptr);
        if (renderer != nullptr) renderer->Destroy(nullptr);
        criHeap_Finalize();
        criErr_SetCallback(nullptr);
        criAuObj_SetWaitBound(2000);
    }
    // A loaded sheet whose cue `name` (id) plays `pcm`.
    CriAuCueSheetLoc* Sheet(const std::string& name, uint32_t id, const std::vector<int16_t>& pcm) {
        fixture::CsbSheet s;
        s.cues.push_back({name, id, name + "_syn"});
        s.synths.push_back(
            fixture::CsbPrimitive(name + "_syn", name + "_wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
        s.elements.push_back({name + "_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000,
                              static_cast<uint32_t>(pcm.size())});
        s.groups.push_back({"g", 8});
        data.push_back(fixture::BuildCsb(s));
        int32_t err = 0;
        CriAuCueSheetLoc* sheet = criAuCueSheet_Create(heap, &err);
        EXPECT_NE(sheet, nullptr);
        sheet->LoadFromMemory(data.back().data(), static_cast<uint32_t>(data.back().size()), &err);
        EXPECT_EQ(err, 0);
        sheets.push_back(sheet);
        return sheet;
    }
    // A frame: the library's update, then one block of 128 samples.
    void Frame() {
        int32_t err = 1;
        criAuObj_ExecuteAll(&err);
        EXPECT_EQ(err, 0);
        std::vector<std::vector<float>> planes(6, std::vector<float>(128));
        float* buffers[6];
        for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
        renderer->Execute(6, 128, buffers, nullptr);
        for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), planes[c].begin(), planes[c].end());
    }
    void Play(uint32_t samples) {
        for (uint32_t done = 0; done < samples; done += 128) Frame();
    }
    size_t FirstSound(int c, size_t from) const {
        while (from < out[c].size() && std::fabs(out[c][from]) <= 1e-6f) ++from;
        return from;
    }
    const AuObjectReport* Find(const std::string& prefix) const {
        for (const AuObjectReport& r : g_auObjectReports)
            if (r.message.rfind(prefix, 0) == 0) return &r;
        return nullptr;
    }
    static void Aim(CriAuCuePlayerLoc* p) {
        int32_t err = 0;
        p->SetPan3dVolume(1.0f, 1.0f, &err);
        p->SetPan3dAngle(30.0f, 1.0f, &err);
        p->SetPan3dSpread(1.0f, 1.0f, &err);
    }

    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriAuObjLoc* obj = nullptr;
    std::vector<std::vector<uint8_t>> data;
    std::vector<CriAuCueSheetLoc*> sheets;
    std::vector<int16_t> a, b;
    std::vector<float> out[6];
};

TEST_F(AuObjectTest, SixteenSheetsAttachTheSeventeenthAndRepeatsAreRefused) {
    int32_t err = 0;
    std::vector<CriAuCueSheetLoc*> s;
    for (int i = 0; i < 17; ++i) {
        s.push_back(criAuCueSheet_Create(heap, &err));
        sheets.push_back(s.back());
    }
    for (int i = 0; i < 16; ++i) {
        obj->AttachCueSheet(s[i], &err);
        ASSERT_EQ(err, 0) << i;
    }
    EXPECT_EQ(obj->GetNumCueSheets(&err), 16u);
    EXPECT_EQ(obj->GetCueSheet(0, &err), s[15]);  // the most recent first
    EXPECT_EQ(obj->GetCueSheet(15, &err), s[0]);
    obj->AttachCueSheet(s[16], &err);
    EXPECT_EQ(err, -1);
    const AuObjectReport* r = Find("E06031001:");
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r->message.find("(max=%d)"), std::string::npos);
    EXPECT_EQ(r->a, 16u);
    obj->GetCueSheet(16, &err);
    EXPECT_EQ(err, -1);
    EXPECT_NE(Find("E06060602:"), nullptr);

    obj->DetachCueSheet(s[3], &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(obj->GetNumCueSheets(&err), 15u);
    obj->DetachCueSheet(s[3], &err);
    EXPECT_EQ(err, -1);
    EXPECT_NE(Find("E06031004:Can't Detach Cue Sheet."), nullptr);
    obj->AttachCueSheet(s[5], &err);
    EXPECT_EQ(err, -1);
    EXPECT_NE(Find("E07100213:Can't Attach Cue Sheet.  Attachable Cue Sheets are already attached."), nullptr);
    EXPECT_EQ(obj->GetNumCueSheets(&err), 15u);
    obj->DetachAllCueSheets(&err);
    EXPECT_EQ(obj->GetNumCueSheets(&err), 0u);
}

TEST_F(AuObjectTest, ByNameAllBindsTheCueOfTheSheetAttachedLast) {
    int32_t err = 0;
    CriAuCueSheetLoc* sa = Sheet("shot", 1, a);
    CriAuCueSheetLoc* sb = Sheet("shot", 2, b);
    obj->AttachCueSheet(sa, &err);
    obj->AttachCueSheet(sb, &err);
    CriAuCuePlayerLoc* p = criAuPlayer_Create(obj, &err);
    ASSERT_NE(p, nullptr);
    p->SetCueByNameAll("shot", &err);
    ASSERT_EQ(err, 0);
    Aim(p);
    const size_t from = out[1].size();
    p->Start(&err);
    EXPECT_EQ(obj->IsBusy(&err), 1);
    Play(kAuObjectFrames + 512);
    const size_t at = FirstSound(1, from);
    ASSERT_LT(at, from + 256);
    for (uint32_t i = 0; i < kAuObjectFrames; ++i) ASSERT_NEAR(out[1][at + i], b[i] / 32768.0f, 1e-5f) << i;
    EXPECT_EQ(p->GetStatus(&err), 3);
    EXPECT_EQ(obj->IsBusy(&err), 0);  // PLAYEND is not busy
    EXPECT_EQ(obj->GetNumActiveVoices(&err), 0);
}

TEST_F(AuObjectTest, DetachingASheetInUseStopsItsPlayerAndReturnsAfterItLeftPlaying) {
    int32_t err = 0;
    CriAuCueSheetLoc* sa = Sheet("shot", 1, a);
    CriAuCueSheetLoc* sb = Sheet("other", 2, b);
    obj->AttachCueSheet(sa, &err);
    obj->AttachCueSheet(sb, &err);
    CriAuCuePlayerLoc* p = criAuPlayer_Create(obj, &err);
    CriAuCuePlayerLoc* q = criAuPlayer_Create(obj, &err);
    p->SetCueByName("shot", sa, &err);
    q->SetCueByName("other", sb, &err);
    Aim(p);
    p->Start(&err);
    q->Start(&err);
    Play(512);
    ASSERT_EQ(p->GetStatus(&err), 2);
    EXPECT_EQ(sa->UseCount(), 1);
    obj->DetachCueSheet(sa, &err);
    EXPECT_EQ(err, 0);
    EXPECT_NE(Find("W20071130:"), nullptr);
    const int32_t s = p->GetStatus(&err);
    EXPECT_TRUE(s != 1 && s != 2) << s;
    EXPECT_EQ(p->Cue(), nullptr);
    EXPECT_EQ(sa->UseCount(), 0);
    EXPECT_EQ(obj->GetNumCueSheets(&err), 1u);
    // The other sheet's player plays on; the detached one's speaker stays silent.
    EXPECT_EQ(q->GetStatus(&err), 2);
    const size_t after = out[1].size();
    Play(512);
    for (size_t i = after; i < out[1].size(); ++i) ASSERT_EQ(out[1][i], 0.0f) << i;
    p->Start(&err);
    EXPECT_EQ(err, -1);
}

TEST_F(AuObjectTest, DetachWaitsAtMostItsBoundWhenTheOutputStalls) {
    int32_t err = 0;
    CriAuCueSheetLoc* sa = Sheet("shot", 1, a);
    obj->AttachCueSheet(sa, &err);
    CriAuCuePlayerLoc* p = criAuPlayer_Create(obj, &err);
    p->SetCueByName("shot", sa, &err);
    p->Start(&err);
    Play(512);
    ASSERT_EQ(p->GetStatus(&err), 2);
    // An output that never renders: the wait ends after its bound, reported, and
    // the player's voices are gone.
    renderer->GetObjMaster()->renderer->SetOutputStep([](void*) {}, nullptr);
    criAuObj_SetWaitBound(50);
    criAuVoiceManager_SetWaitBound(50);
    obj->DetachCueSheet(sa, &err);
    renderer->GetObjMaster()->renderer->SetOutputStep(nullptr, nullptr);
    criAuVoiceManager_SetWaitBound(2000);
    EXPECT_EQ(err, 0);
    EXPECT_NE(Find("E2010122008:"), nullptr);
    EXPECT_EQ(p->GetStatus(&err), 0);
    EXPECT_EQ(p->Cue(), nullptr);
    EXPECT_EQ(obj->GetNumActiveVoices(&err), 0);
}

TEST_F(AuObjectTest, PlayCueByNameStopAllAndDestroyWithPlayersSounding) {
    int32_t err = 0;
    obj->AttachCueSheet(Sheet("shot", 1, a), &err);
    obj->PlayCueByName("shot", &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(obj->OwnPlayer()->GetStatus(&err), 1);
    Play(512);
    EXPECT_EQ(obj->IsBusy(&err), 1);
    obj->PlayCueById(77, &err);
    EXPECT_EQ(err, -1);
    obj->StopAll(1, &err);
    // The short fade of an immediate stop lasts a few blocks.
    Play(1024);
    EXPECT_EQ(obj->IsBusy(&err), 0);
    EXPECT_EQ(obj->OwnPlayer()->GetStatus(&err), 0);
    // Destroying the object with a player sounding stops it first.
    CriAuCuePlayerLoc* p = criAuPlayer_Create(obj, &err);
    p->SetCueById(1, sheets[0], &err);
    p->Start(&err);
    Play(256);
    obj->Destroy(&err);
    EXPECT_EQ(err, 0);
    obj = nullptr;
    EXPECT_EQ(sheets[0]->UseCount(), 0);
    // Without an object the update does nothing; finalising only clears the word.
    criAuObj_ExecuteAll(&err);
    EXPECT_EQ(err, 0);
    err = 5;
    criAu_Finalize(&err);
    EXPECT_EQ(err, 0);
}

}  // namespace
