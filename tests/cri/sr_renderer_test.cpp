// The sound renderer: creation checks, the render call, memory voices through
// the registers, register steal and syncs, the server threads, timers and the
// file streamer's refusals.
#include "cri/audio/sr_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cri/audio/adx_core.h"
#include "cri/audio/sr_voice_source.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/utf_writer.h"

namespace {

constexpr int32_t kSrRendererArena = 12 << 20;

// A one- to three-row block table: column 0 the block's data, optional column 1
// with 1 on the loop row.
std::vector<uint8_t> SrRendererBlockTable(const std::vector<std::vector<uint8_t>>& blocks, int loopRow = -1) {
    fixture::UtfTableBuilder b("Waveform");
    std::vector<fixture::UtfValue> data, loop;
    for (size_t i = 0; i < blocks.size(); ++i) {
        data.push_back(fixture::UtfData(blocks[i]));
        loop.push_back(fixture::UtfInt(static_cast<int>(i) == loopRow ? 1 : 0));
    }
    b.AddColumn("data", fixture::UtfType::kVLData, {}, data);
    if (loopRow >= 0) b.AddColumn("loop", fixture::UtfType::kUint32, {}, loop);
    return b.Build(static_cast<uint32_t>(blocks.size()));
}

struct RendererTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        arena.resize(kSrRendererArena);
        heap = criHeap_Create(arena.data(), kSrRendererArena);
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override {
        if (renderer != nullptr) renderer->Destroy(nullptr);
        renderer = nullptr;
        criHeap_Finalize();
    }
    void Make() {
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(err, 0);
        master = renderer->GetObjMaster();
    }
    // Renders `blocks` blocks of 6 channels; appends each channel's samples.
    void Render(int blocks, int32_t samples = 128) {
        for (int b = 0; b < blocks; ++b) {
            std::vector<std::vector<float>> planes(6, std::vector<float>(samples, 99.0f));
            float* buffers[6];
            for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
            renderer->Execute(6, samples, buffers, nullptr);
            for (int c = 0; c < 6; ++c) out[c].insert(out[c].end(), planes[c].begin(), planes[c].end());
        }
    }
    void Step(CriSrVoice* v) {
        master->LockVoices();
        v->ServerStep();
        master->UnlockVoices();
    }
    CriSrVoice* MemoryVoice(const std::vector<uint8_t>& data, uint32_t channels, uint32_t codec, float rate = 48000.0f,
                            uint32_t priority = 0, uint32_t syncId = 0) {
        CriSrVoiceConfig c{};
        c.master = master;
        c.ownerTag = 1;
        c.channels = channels;
        c.rate = rate;
        c.priority = priority;
        c.codec = codec;
        c.syncId = syncId;
        c.sourceType = 0;
        c.data = data.data();
        c.size = static_cast<uint32_t>(data.size());
        master->LockVoices();
        CriSrVoice* v = criSrVoiceMemory_Create(c);
        master->UnlockVoices();
        return v;
    }
    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriSrObjMaster* master = nullptr;
    std::vector<float> out[6];
};

TEST_F(RendererTest, CreationRefusesBadConfigurationsInOrder) {
    struct Case {
        CriSoundRendererBasicConfig config;
        const char* message;
    } cases[] = {
        {{48000.0f, 128, 0, 2}, "E2007103000A:Invalid parameter: max_voices"},
        {{48000.0f, 128, 0, 9}, "E2007103000A:Invalid parameter: max_voices"},
        {{48000.0f, 128, 100, 0}, "E2007103001A:Invalid parameter: max_voice_channels"},
        {{48000.0f, 128, 100, 9}, "E2007103001A:Invalid parameter: max_voice_channels"},
        {{0.0f, 128, 100, 2}, "E2007103004A:Invalid parameter: srate"},
        {{48001.0f, 128, 100, 2}, "E2007103004A:Invalid parameter: srate"},
        {{48000.0f, 0, 100, 2}, "E2007103005A:Invalid parameter: num_samples_output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CriReportCapture capture;
        int32_t err = 0;
        EXPECT_EQ(criSoundRendererBasic_Create(heap, &c.config, &err), nullptr);
        EXPECT_EQ(err, -2);
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_EQ(capture.reports[0], c.message);
    }
    const CriSoundRendererBasicConfig exact{48000.0f, 128, 4, 8};
    int32_t err = 1;
    CriSoundRendererBasic* r = criSoundRendererBasic_Create(heap, &exact, &err);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(err, 0);
    r->Destroy(&err);
}

TEST_F(RendererTest, SilentRendersZeroEveryChannelAndCountSamples) {
    Make();
    std::vector<std::vector<float>> planes(10, std::vector<float>(1024, 5.0f));
    float* buffers[10];
    for (int c = 0; c < 10; ++c) buffers[c] = planes[c].data();
    int32_t err = 7;
    renderer->Execute(2, 1024, buffers, &err);
    EXPECT_EQ(err, 0);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(planes[c], std::vector<float>(1024, 0.0f)) << c;
    EXPECT_EQ(planes[2], std::vector<float>(1024, 5.0f));  // not asked
    renderer->Execute(10, 512, buffers, &err);
    for (int c = 0; c < 10; ++c) {
        for (int i = 0; i < 512; ++i) ASSERT_EQ(planes[c][i], 0.0f) << c << " " << i;
        EXPECT_EQ(planes[c][512], c < 2 ? 0.0f : 5.0f);
    }
    EXPECT_EQ(renderer->GetTimerManager()->Read(), 1024u + 512u);
    renderer->Execute(2, 512, buffers, &err);
    renderer->Execute(2, 512, buffers, &err);
    EXPECT_EQ(renderer->GetTimerManager()->Read(), 1024u + 3 * 512u);
}

TEST_F(RendererTest, OddCountsAndManyChannelsStayInsideTheBuffers) {
    Make();
    // Exactly sized buffers: the sanitizer build catches any write past them.
    std::vector<std::vector<float>> planes(17);
    float* buffers[17];
    for (int c = 0; c < 17; ++c) {
        planes[c].assign(441, 3.0f);
        buffers[c] = planes[c].data();
    }
    renderer->Execute(17, 441, buffers, nullptr);
    for (int c = 0; c < 17; ++c) EXPECT_EQ(planes[c], std::vector<float>(441, 0.0f)) << c;
    EXPECT_EQ(renderer->GetTimerManager()->Read(), 441u);
}

TEST_F(RendererTest, ReleaseTwiceIsHarmless) {
    Make();
    renderer->Release();
    renderer->Release();
    float plane[128];
    float* buffers[1] = {plane};
    renderer->Execute(1, 128, buffers, nullptr);  // nothing left to render with
}

// Destroying a renderer hands each of its buses back once: the heap refuses no
// free and ends as empty as it began.
TEST_F(RendererTest, DestroyGivesEveryBlockBackOnce) {
    const uint32_t before = heap->currentUsage;
    CriReportCapture capture;
    Make();
    renderer->Destroy(nullptr);
    renderer = nullptr;
    EXPECT_TRUE(capture.reports.empty()) << capture.reports.front();
    EXPECT_EQ(heap->currentUsage, before);
}

std::vector<int16_t> StereoRamp(int frames) {
    std::vector<int16_t> pcm;
    for (int i = 0; i < frames; ++i) {
        pcm.push_back(static_cast<int16_t>((i * 37) % 20000 - 10000));
        pcm.push_back(static_cast<int16_t>(9000 - (i * 53) % 18000));
    }
    return pcm;
}

TEST_F(RendererTest, AStereoMemoryVoiceComesOutOnTheFrontAndSurroundPairs) {
    Make();
    const int frames = 1500;
    const std::vector<int16_t> pcm = StereoRamp(frames);
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    CriSrVoice* v = MemoryVoice(table, 2, 2);
    ASSERT_NE(v, nullptr);
    master->LockVoices();
    for (uint32_t d = 0; d < 8; ++d) v->SetChannelLevel(d, 1.0f);
    v->StartVoice();
    master->UnlockVoices();
    for (int b = 0; b < 20; ++b) {
        Step(v);
        Render(1);
    }
    Step(v);
    ASSERT_GE(out[0].size(), static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const float l = pcm[2 * i] / 32768.0f, r = pcm[2 * i + 1] / 32768.0f;
        ASSERT_NEAR(out[0][i], l, 1e-5) << i;
        ASSERT_NEAR(out[1][i], r, 1e-5) << i;
        ASSERT_NEAR(out[2][i], l, 1e-5) << i;
        ASSERT_NEAR(out[3][i], r, 1e-5) << i;
        ASSERT_EQ(out[4][i], 0.0f);
        ASSERT_EQ(out[5][i], 0.0f);
    }
    for (size_t i = frames + 128; i < out[0].size(); ++i) ASSERT_NEAR(out[0][i], 0.0f, 1e-6) << i;
    EXPECT_EQ(v->GetState(), CriSrVoice::kEnded);
    v->Destroy();
}

TEST_F(RendererTest, AdxLoopPointsSplitTheWaveformIntoThreeBlocks) {
    Make();
    fixture::AdxOptions o;
    o.loop = true;
    o.loopStart = 32 * 40;
    o.loopEnd = 32 * 200;
    std::vector<float> tone(32 * 400);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(i * 0.05f);
    std::vector<uint8_t> adx = fixture::EncodeAdx({tone}, o);
    adx.resize(8000);
    AdxHeaderInfo info{};
    ASSERT_GT(criAdxDec_ParseHeader(adx.data(), static_cast<int32_t>(adx.size()), &info), 0);
    // Forge the loop's byte offsets to 1,000 and 5,000.
    const auto patch = [&](int32_t from, int32_t to) {
        const uint8_t want[4] = {uint8_t(from >> 24), uint8_t(from >> 16), uint8_t(from >> 8), uint8_t(from)};
        for (int at = 0; at + 4 <= info.headerSize; ++at) {
            if (std::memcmp(&adx[at], want, 4) == 0 && at > 0x14) {
                adx[at] = uint8_t(to >> 24);
                adx[at + 1] = uint8_t(to >> 16);
                adx[at + 2] = uint8_t(to >> 8);
                adx[at + 3] = uint8_t(to);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(patch(info.loopEndByte, 5000));
    ASSERT_TRUE(patch(info.loopStartByte, 1000));
    CriSjUni* joint = criSjUni_CreateOnHeapDefault(heap, 2, 6);
    CriAcStreamControllerMemory* c = criAcStreamControllerMemory_Create(heap, &joint->base, adx.data(), 8000);
    c->Run();
    uint32_t blocks = 0;
    c->Process(&blocks);
    EXPECT_EQ(blocks, 3u);
    ASSERT_EQ(c->BlockCount(), 3u);
    const uint32_t expected[3][2] = {{0, 1000}, {1000, 4000}, {5000, 3000}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c->BlockOffset(i), expected[i][0]);
        EXPECT_EQ(c->BlockSize(i), expected[i][1]);
    }
    // Blocks handed on: 0, then block 1 again and again.
    std::vector<std::pair<uint32_t, uint32_t>> handed;
    for (int round = 0; round < 3; ++round) {
        CriSjChunk chunk;
        for (;;) {
            criSj_GetChunk(&joint->base, 1, 0xFFFFFFFFu, &chunk);
            if (chunk.size == 0) break;
            handed.push_back({static_cast<uint32_t>(chunk.data - adx.data()), chunk.size});
        }
        c->Process(&blocks);
    }
    ASSERT_GE(handed.size(), 4u);
    EXPECT_EQ(handed[0], std::make_pair(0u, 1000u));
    for (size_t i = 1; i < handed.size(); ++i) EXPECT_EQ(handed[i], std::make_pair(1000u, 4000u)) << i;
    EXPECT_EQ(c->GetState(), CriAcStreamController::kRunning);
    c->Destroy();
    criSj_Destroy(&joint->base);
}

TEST_F(RendererTest, AForcedLoopPlaysUntilStoppedAndEndedVoicesReleaseAtOnce) {
    Make();
    std::vector<int16_t> pcm(2 * 300);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 8000;
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    CriSrVoice* v = MemoryVoice(table, 2, 2);
    ASSERT_NE(v, nullptr);
    master->LockVoices();
    for (uint32_t d = 0; d < 2; ++d) v->SetChannelLevel(d, 1.0f);
    v->SetForceLoop(1);
    v->StartVoice();
    master->UnlockVoices();
    for (int b = 0; b < 30; ++b) {  // 12.8 times the waveform
        Step(v);
        Render(1);
    }
    int loud = 0;
    for (size_t i = 128; i < out[0].size(); ++i) loud += out[0][i] > 0.2f ? 1 : 0;
    EXPECT_GT(loud, static_cast<int>(out[0].size()) / 2);
    EXPECT_EQ(v->GetState(), CriSrVoice::kPlaying);
    master->LockVoices();
    v->StopVoice();
    master->UnlockVoices();
    Step(v);
    for (auto& o : out) o.clear();
    Render(2);
    for (int i = 128; i < 256; ++i) ASSERT_NEAR(out[0][i], 0.0f, 1e-6) << i;
    for (int round = 0; round < 4 && v->GetState() != CriSrVoice::kIdle; ++round) {
        Step(v);
        Render(1);
    }
    EXPECT_EQ(v->GetState(), CriSrVoice::kIdle);
    v->Destroy();

    // A voice that ended by itself is released at once.
    const std::vector<uint8_t> shortTable =
        SrRendererBlockTable({fixture::WriteLpcmElement(1, 48000, 2, std::vector<int16_t>(64, 100))});
    CriSrVoice* w = MemoryVoice(shortTable, 1, 2);
    ASSERT_NE(w, nullptr);
    master->LockVoices();
    w->StartVoice();
    master->UnlockVoices();
    for (int b = 0; b < 6 && w->GetState() != CriSrVoice::kEnded; ++b) {
        Step(w);
        Render(1);
    }
    ASSERT_EQ(w->GetState(), CriSrVoice::kEnded);
    master->LockVoices();
    w->ReleaseVoice();
    EXPECT_EQ(w->GetState(), CriSrVoice::kIdle);
    w->DetachRegister();
    EXPECT_EQ(w->GetPriority(), 0u);
    master->UnlockVoices();
    w->Destroy();
}

TEST_F(RendererTest, StealTakesByPriorityAndSyncIdsCountInSteps) {
    Make();
    CriSrVoiceRegManagerMaster* regs = master->Registers();
    master->LockVoices();
    std::vector<CriSrVoiceRegMaster*> taken;
    for (uint32_t i = 0; i < 100; ++i) {
        // Priorities 10 (odd) and 20 (even), assigned in order.
        CriSrRegisterRequest r{i % 2 == 0 ? 20u : 10u, 0, 2, 2, i};
        taken.push_back(regs->Allocate(r));
        ASSERT_NE(taken.back(), nullptr);
    }
    CriSrRegisterRequest low{5, 0, 2, 2, 500};
    EXPECT_EQ(regs->Allocate(low), nullptr);
    CriSrRegisterRequest otherKind{30, 1, 2, 2, 501};
    EXPECT_EQ(regs->Allocate(otherKind), nullptr);
    CriSrRegisterRequest high{15, 0, 2, 2, 502};
    EXPECT_EQ(regs->Allocate(high), taken[99]);  // the most recently started lower one
    // Nothing below 10 is busy: an equal request takes the oldest 10.
    CriSrRegisterRequest equal{10, 0, 2, 2, 503};
    EXPECT_EQ(regs->Allocate(equal), taken[1]);
    EXPECT_EQ(regs->Allocate(equal), taken[3]);
    EXPECT_EQ(regs->CreateSync(), 256u);
    EXPECT_EQ(regs->CreateSync(), 512u);
    for (CriSrVoiceRegMaster* r : taken) regs->Free(r);
    master->UnlockVoices();
}

TEST_F(RendererTest, StartThenStopBeforeARenderEndsAndSwapCrossesThePair) {
    Make();
    std::vector<int16_t> pcm;
    for (int i = 0; i < 400; ++i) {
        pcm.push_back(4000);
        pcm.push_back(-12000);
    }
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    CriSrVoice* v = MemoryVoice(table, 2, 2);
    ASSERT_NE(v, nullptr);
    master->LockVoices();
    v->StartVoice();
    v->StopVoice();
    master->UnlockVoices();
    Render(1);
    EXPECT_EQ(v->Register()->State(), 1u);
    v->Destroy();

    CriSrVoice* w = MemoryVoice(table, 2, 2);
    master->LockVoices();
    w->SetChannelLevel(0, 1.0f);
    w->SetChannelLevel(1, 1.0f);
    w->SetSwap(1);
    w->StartVoice();
    master->UnlockVoices();
    Step(w);
    for (auto& o : out) o.clear();
    Render(2);
    EXPECT_NEAR(out[0][10], -12000 / 32768.0f, 1e-5);
    EXPECT_NEAR(out[1][10], 4000 / 32768.0f, 1e-5);
    w->Destroy();
}

TEST_F(RendererTest, TheFilledRingTakesAFifthChunkOnlyAfterTheSlaveTookOne) {
    Make();
    static uint8_t data[1000];
    master->LockVoices();
    CriSrRegisterRequest r{1, 0, 1, 2, 1};
    CriSrVoiceRegMaster* reg = master->Registers()->Allocate(r);
    ASSERT_NE(reg, nullptr);
    CriSjUni* joint = criSjUni_CreateOnHeapDefault(heap, 2, 6);
    reg->joint = &joint->base;
    for (int i = 0; i < 5; ++i) {
        const CriSjChunk c{data + i * 100, 50};  // gaps between them
        criSj_PutChunk(&joint->base, 1, &c);
    }
    reg->Feed();
    EXPECT_EQ(reg->Control()->filledCount, 4u);
    EXPECT_EQ(criSj_GetDataSize(&joint->base), 50);
    CriSjChunk head;
    criSj_GetChunk(&joint->base, 1, 0xFFFFFFFFu, &head);
    EXPECT_EQ(head.data, data + 400);
    criSj_UngetChunk(&joint->base, 1, &head);
    // The slave takes the first slot.
    reg->Control()->filledSize[0] = 0;
    reg->Control()->filledAddress[0] = nullptr;
    reg->Control()->filledCount = 3;
    reg->Feed();
    EXPECT_EQ(criSj_GetDataSize(&joint->base), 0);
    EXPECT_EQ(reg->Control()->filledAddress[0], data + 400);
    reg->joint = nullptr;
    master->Registers()->Free(reg);
    master->UnlockVoices();
    criSj_Destroy(&joint->base);
}

TEST_F(RendererTest, VoicesOfASyncGroupHoldUntilItIsReleasedThenStartTogether) {
    Make();
    std::vector<int16_t> pcm(2 * 2000, 6000);
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    master->LockVoices();
    const uint32_t id = master->Registers()->CreateSync();
    master->UnlockVoices();
    Render(1);  // the slave makes the group
    CriSrVoice* a = MemoryVoice(table, 2, 2, 48000.0f, 0, id);
    CriSrVoice* b = MemoryVoice(table, 2, 2, 48000.0f, 0, id);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    master->LockVoices();
    a->SetChannelLevel(0, 1.0f);
    b->SetChannelLevel(1, 1.0f);
    a->StartVoice();
    b->StartVoice();
    master->UnlockVoices();
    for (auto& o : out) o.clear();
    for (int i = 0; i < 3; ++i) {
        Step(a);
        Step(b);
        Render(1);
    }
    EXPECT_EQ(a->Register()->State(), 3u);
    EXPECT_EQ(b->Register()->State(), 3u);
    for (float x : out[0]) ASSERT_EQ(x, 0.0f);
    master->LockVoices();
    master->Registers()->DeleteSync(id);
    master->UnlockVoices();
    Render(1);  // the command arms the group
    for (auto& o : out) o.clear();
    Render(1);
    EXPECT_EQ(a->Register()->State(), 4u);
    EXPECT_EQ(b->Register()->State(), 4u);
    // Both sound from the same sample.
    size_t firstA = 0, firstB = 0;
    while (firstA < out[0].size() && out[0][firstA] == 0.0f) ++firstA;
    while (firstB < out[1].size() && out[1][firstB] == 0.0f) ++firstB;
    ASSERT_LT(firstA, out[0].size());
    EXPECT_EQ(firstA, firstB);
    EXPECT_NEAR(out[0][firstA + 10], 6000 / 32768.0f, 1e-5);
    a->Destroy();
    b->Destroy();
}

void StalledOutput(void*) {}

TEST_F(RendererTest, AReleaseWithoutRendersEndsTheVoiceItselfAndSaysSo) {
    Make();
    std::vector<int16_t> pcm(2 * 300, 5000);
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    CriSrVoice* v = MemoryVoice(table, 2, 2);
    ASSERT_NE(v, nullptr);
    master->LockVoices();
    v->SetForceLoop(1);
    v->StartVoice();
    master->UnlockVoices();
    Step(v);
    Render(2);
    ASSERT_EQ(v->Register()->State(), 4u);
    auto* loc = static_cast<CriSoundRendererBasicLoc*>(renderer);
    loc->SetOutputStep(StalledOutput, nullptr);
    {
        CriReportCapture capture;
        v->Destroy();  // returns: the slave ends the voice after the bound
        EXPECT_TRUE(capture.Has("E2010122004:Voice release timed out; ended at once."));
    }
    loc->SetOutputStep(nullptr, nullptr);
    for (auto& o : out) o.clear();
    Render(1);
    for (float x : out[0]) ASSERT_EQ(x, 0.0f);

    // Asked with the voice lock held: no render can come, so it ends at once.
    CriSrVoice* w = MemoryVoice(table, 2, 2);
    master->LockVoices();
    w->SetForceLoop(1);
    w->StartVoice();
    master->UnlockVoices();
    Step(w);
    Render(2);
    ASSERT_EQ(w->Register()->State(), 4u);
    const uint32_t violations = criSrLock_OrderViolations();
    CriReportCapture capture;
    master->LockVoices();
    w->Destroy();
    master->UnlockVoices();
    EXPECT_TRUE(capture.Has("E2010122003:Voice released with the voice lock held; ended at once."));
    EXPECT_EQ(criSrLock_OrderViolations(), violations);
}

struct StepProbe {
    std::atomic<int> steps{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};
    std::atomic<int> held{0};
};

void ProbeHook(void* user) {
    auto* p = static_cast<StepProbe*>(user);
    p->inside = true;
    ++p->steps;
    bool counted = false;
    while (p->hold.load()) {
        if (!counted) ++p->held;  // this step is certainly held
        counted = true;
        std::this_thread::yield();
    }
    p->inside = false;
}

TEST_F(RendererTest, ServersStepWithTheRendererAndDestroyWaitsForAStep) {
    StepProbe probe;
    criSrVoiceManager_SetStepHook(ProbeHook, &probe);
    Make();
    while (probe.steps.load() < 3) std::this_thread::yield();  // the signalling server wakes it
    probe.hold = true;
    const int before = probe.steps.load();
    while (probe.steps.load() == before) std::this_thread::yield();
    ASSERT_TRUE(probe.inside.load());
    std::thread releaser([&] {
        for (int i = 0; i < 5; ++i) std::this_thread::yield();
        probe.hold = false;
    });
    renderer->Destroy(nullptr);  // waits for the held step
    renderer = nullptr;
    releaser.join();
    EXPECT_FALSE(probe.inside.load());
    const int after = probe.steps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(probe.steps.load(), after);  // no thread left to step
    criSrVoiceManager_SetStepHook(nullptr, nullptr);
}

TEST_F(RendererTest, TwoWakeUpsDuringOneStepGiveExactlyOneMoreStep) {
    StepProbe probe;
    criSrVoiceManager_SetStepHook(ProbeHook, &probe);
    Make();
    while (probe.steps.load() < 1) std::this_thread::yield();
    criSrVoiceManager_MuteSignalling(true);
    probe.hold = true;
    master->Voices()->Wake();
    while (probe.held.load() == 0) std::this_thread::yield();
    const int held = probe.steps.load();
    master->Voices()->Wake();
    master->Voices()->Wake();
    probe.hold = false;
    while (probe.steps.load() < held + 1) std::this_thread::yield();
    // Nothing else wakes it: a second extra step would come at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(probe.steps.load(), held + 1);
    master->Voices()->Wake();
    while (probe.steps.load() < held + 2) std::this_thread::yield();
    criSrVoiceManager_MuteSignalling(false);
    renderer->Destroy(nullptr);
    renderer = nullptr;
    criSrVoiceManager_SetStepHook(nullptr, nullptr);
}

TEST_F(RendererTest, AStormOfVoicesBesideAnOutputThreadEndsWithoutDeadlock) {
    Make();
    std::vector<int16_t> pcm(2 * 2000, 3000);
    const std::vector<uint8_t> table = SrRendererBlockTable({fixture::WriteLpcmElement(2, 48000, 4, pcm)});
    std::atomic<bool> run{true};
    std::thread output([&] {
        std::vector<float> plane(6 * 512);
        float* buffers[6];
        for (int c = 0; c < 6; ++c) buffers[c] = plane.data() + c * 512;
        while (run.load()) renderer->Execute(6, 512, buffers, nullptr);
    });
    const uint32_t violations = criSrLock_OrderViolations();
    std::vector<CriSrVoice*> voices;
    for (int round = 0; round < 200; ++round) {
        CriSrVoice* v = MemoryVoice(table, 2, 2, 48000.0f, round % 7);
        if (v != nullptr) {
            master->LockVoices();
            v->SetChannelLevel(0, 0.5f);
            v->StartVoice();
            v->ServerStep();
            master->UnlockVoices();
            voices.push_back(v);
        }
        if (voices.size() > 20 || round % 3 == 0) {
            CriSrVoice* old = voices.front();
            voices.erase(voices.begin());
            master->LockVoices();
            old->StopVoice();
            master->UnlockVoices();
            old->Destroy();
        }
    }
    for (CriSrVoice* v : voices) v->Destroy();
    run = false;
    output.join();
    EXPECT_EQ(criSrLock_OrderViolations(), violations);
}

TEST_F(RendererTest, TimersCountDownFromTheirFirstCheck) {
    CriAuTimer* t = criAuTimer_Create(heap);
    ASSERT_NE(t, nullptr);
    t->AddTime(4800);
    EXPECT_EQ(t->Check(1000), 4800);
    EXPECT_EQ(t->Check(3000), 2800);
    EXPECT_EQ(t->Check(6000), -200);
    criAuTimer_Destroy(heap, t);
    CriAuTimerManager* m = criAuTimerManager_Create(heap);
    m->SetTime(480);
    m->SetTime(960);
    EXPECT_EQ(m->GetTime(), 960u);
    EXPECT_EQ(m->updates, 2u);
    criAuTimerManager_Destroy(heap, m);
}

TEST_F(RendererTest, LoaderAndStreamerRefuseCleanly) {
    CriReportCapture capture;
    EXPECT_EQ(criAuFileLoader_MapStatus(2), 2);
    EXPECT_EQ(criAuFileLoader_MapStatus(7), 3);
    EXPECT_EQ(capture.reports.back(), "E09071300:" + std::string(criErr_CodeText(-1)));
    // The file system is not running: the loader cannot be created (nor can the
    // object be allocated in an allocation class the heap does not have).
    EXPECT_EQ(criAuFileLoaderForCriFs2_Create(heap, 2), nullptr);
    EXPECT_TRUE(capture.Has("E081009u03:Failed to create CriFsLoader."));
    EXPECT_EQ(criAuFileLoaderForCriFs2_Create(heap, 0), nullptr);
    EXPECT_TRUE(capture.Has("E081009u02:" + std::string(criErr_CodeText(-3))));

    CriAuStmFinfoQueue q;
    EXPECT_EQ(q.Push(0, "a.adx", 0, 100, 0), 1);
    EXPECT_EQ(q.Push(0, "b.adx", 0, 100, 0), 1);
    EXPECT_EQ(q.Push(0, "c.adx", 0, 100, 0), 0);
    CriAuStmFinfoEntry e;
    ASSERT_EQ(q.Pop(&e), 1);
    EXPECT_STREQ(e.path, "a.adx");

    Make();
    CriSrVoiceConfig c{};
    c.master = master;
    c.channels = 1;
    c.rate = 48000.0f;
    c.codec = 0;
    c.sourceType = 1;
    c.directory = "dir/";
    c.fileName = "x.adx";
    master->LockVoices();
    EXPECT_EQ(criSrVoiceFile_Create(c), nullptr);
    master->UnlockVoices();
    EXPECT_TRUE(capture.Has("E06082917A:Failed to create CriAuStreamer."));

    // Over a service the path's length is what refuses.
    CriAuStreamService* service = criAuStreamService_Create(heap, 4, 4096);
    ASSERT_NE(service, nullptr);
    criAuStreamer_InstallService(service);
    const std::string directory(60, 'd'), name(200, 'n');
    c.directory = directory.c_str();
    c.fileName = name.c_str();
    master->LockVoices();
    EXPECT_EQ(criSrVoiceFile_Create(c), nullptr);
    master->UnlockVoices();
    criAuStreamer_InstallService(nullptr);
    criAuStreamService_Destroy(heap, service);
    EXPECT_TRUE(capture.Has("E07020601:Specified (path + filename) is too long."));
}

}  // namespace
