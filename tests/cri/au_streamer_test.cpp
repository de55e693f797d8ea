// The file streamer: a file voice plays its file from disk through the renderer
// exactly as a memory voice plays the same bytes; missing, truncated and unreadable
// files end the voice cleanly.
#include "cri/audio/au_streamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cri/audio/sr_renderer.h"
#include "cri/audio/sr_voice_source.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/adx_encoder.h"

namespace {

constexpr int32_t kAuStreamerArena = 12 << 20;
constexpr float kBitRate = 48000.0f * 2 * 4.5f;  // stereo ADX

std::vector<uint8_t> AuStreamerTone(int samples, bool loop, std::vector<std::vector<float>>* decoded = nullptr) {
    std::vector<float> left(samples), right(samples);
    for (int i = 0; i < samples; ++i) {
        left[i] = 0.4f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / 48000.0));
        right[i] = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 660.0 * i / 48000.0 + 0.5));
    }
    fixture::AdxOptions o;
    o.loop = loop;
    o.loopStart = samples / 4;
    o.loopEnd = samples * 3 / 4;
    return fixture::EncodeAdx({left, right}, o, decoded);
}

std::string AuStreamerWriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// A file I/O whose reads fail from the `failAt`-th on (opening works).
struct FailingIo final : CriAuStmIo {
    explicit FailingIo(CriAuStmIo* inner, int failAt) : inner(inner), failAt(failAt) {}
    void Open(int32_t kind, const char* path) override { inner->Open(kind, path); }
    void Read(int64_t position, const CriAuStmIoRequest* r, int32_t n) override {
        if (++reads >= failAt) failed = true;
        inner->Read(position, r, n);
    }
    void Step() override { inner->Step(); }
    void Acknowledge() override { inner->Acknowledge(); }
    void Stop() override {
        failed = false;
        inner->Stop();
    }
    void Close() override {
        failed = false;
        inner->Close();
    }
    int32_t GetStatus() const override {
        const int32_t s = inner->GetStatus();
        return failed && s == kDone ? kError : s;
    }
    int64_t GetFileSize() const override { return inner->GetFileSize(); }
    CriAuStmIo* inner;
    int failAt;
    int reads = 0;
    bool failed = false;
};
int g_failAt = 1 << 30;

struct StreamerTest : ::testing::Test {
    void SetUp() override {
        criHeap_Initialize();
        arena.resize(kAuStreamerArena);
        heap = criHeap_Create(arena.data(), kAuStreamerArena);
        ASSERT_NE(heap, nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        master = renderer->GetObjMaster();
        service = criAuStreamService_Create(heap, 12, 4096);
        ASSERT_NE(service, nullptr);
        criAuStreamer_InstallService(service);
    }
    void TearDown() override {
        criAuStreamer_InstallService(nullptr);
        renderer->Destroy(nullptr);
        criAuStreamService_Destroy(heap, service);
        criHeap_Finalize();
    }
    void Remake() {
        renderer->Destroy(nullptr);
        int32_t err = 1;
        renderer = criSoundRendererBasic_CreateDefault(heap, &err);
        ASSERT_NE(renderer, nullptr);
        master = renderer->GetObjMaster();
    }
    CriSrVoiceConfig Config() const {
        CriSrVoiceConfig c{};
        c.master = master;
        c.ownerTag = 1;
        c.channels = 2;
        c.rate = 48000.0f;
        c.codec = 0;
        return c;
    }
    CriSrVoice* Memory(const std::vector<uint8_t>& data) {
        CriSrVoiceConfig c = Config();
        c.data = data.data();
        c.size = static_cast<uint32_t>(data.size());
        master->LockVoices();
        CriSrVoice* v = criSrVoiceMemory_Create(c);
        master->UnlockVoices();
        return v;
    }
    CriSrVoice* File(const std::string& path) {
        CriSrVoiceConfig c = Config();
        c.sourceType = 1;
        c.bitRate = kBitRate;
        const size_t slash = path.rfind('/');
        const std::string directory = path.substr(0, slash + 1), name = path.substr(slash + 1);
        c.directory = directory.c_str();
        c.fileName = name.c_str();
        master->LockVoices();
        CriSrVoice* v = criSrVoiceFile_Create(c);
        master->UnlockVoices();
        return v;
    }
    void Step(CriSrVoice* v) {
        master->LockVoices();
        v->ServerStep();
        master->UnlockVoices();
    }
    void Start(CriSrVoice* v, int steps) {
        master->LockVoices();
        v->SetChannelLevel(0, 1.0f);
        v->SetChannelLevel(1, 1.0f);
        v->StartVoice();
        master->UnlockVoices();
        for (int i = 0; i < steps; ++i) Step(v);
    }
    // Renders `blocks` blocks with a voice step before each; returns the front pair
    // interleaved.
    std::vector<float> Play(CriSrVoice* v, int blocks) {
        std::vector<float> front;
        for (int b = 0; b < blocks; ++b) {
            Step(v);
            std::vector<std::vector<float>> planes(6, std::vector<float>(128));
            float* buffers[6];
            for (int c = 0; c < 6; ++c) buffers[c] = planes[c].data();
            renderer->Execute(6, 128, buffers, nullptr);
            for (int i = 0; i < 128; ++i) {
                front.push_back(planes[0][i]);
                front.push_back(planes[1][i]);
            }
        }
        return front;
    }
    std::vector<uint8_t> arena;
    CriHeap heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    CriSrObjMaster* master = nullptr;
    CriAuStreamService* service = nullptr;
};

TEST_F(StreamerTest, AFileVoicePlaysItsFileAsAMemoryVoicePlaysTheSameBytes) {
    struct Case {
        const char* name;
        bool loop;
        int blocks;  // rendered: past the end, or three times round the loop
    } cases[] = {{"once", false, 220}, {"looping", true, 520}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> decoded;
        const std::vector<uint8_t> adx = AuStreamerTone(24000, c.loop, &decoded);
        const std::string path = AuStreamerWriteFile(std::string("streamer_") + c.name + ".adx", adx);

        Remake();
        CriSrVoice* m = Memory(adx);
        ASSERT_NE(m, nullptr);
        Start(m, 1);
        const std::vector<float> want = Play(m, c.blocks);
        m->Destroy();

        Remake();  // the same graph state for both: bit for bit
        CriSrVoice* f = File(path);
        ASSERT_NE(f, nullptr);
        // The header and the first blocks arrive before the first render.
        Start(f, 40);
        const std::vector<float> got = Play(f, c.blocks);
        ASSERT_EQ(got.size(), want.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
        // Not silence: the front left follows the builder's decode.
        double energy = 0;
        for (int i = 0; i < 12000; ++i) energy += got[2 * i] * got[2 * i];
        EXPECT_GT(energy / 12000, 0.05);
        if (!c.loop) {
            EXPECT_EQ(f->GetState(), CriSrVoice::kEnded);
            EXPECT_EQ(f->Controller()->GetState(), CriAcStreamController::kFinished);
        } else {
            EXPECT_EQ(f->GetState(), CriSrVoice::kPlaying);
        }
        f->Destroy();
        std::remove(path.c_str());
    }
}

TEST_F(StreamerTest, MissingTruncatedAndUnreadableFilesEndTheVoiceCleanly) {
    const std::vector<uint8_t> adx = AuStreamerTone(24000, false);
    const std::string whole = AuStreamerWriteFile("streamer_whole.adx", adx);
    CriSrVoice* m = Memory(adx);
    Start(m, 1);
    const std::vector<float> full = Play(m, 220);
    m->Destroy();
    Remake();

    {  // Missing: the streamer's error makes the voice's state 4, silent.
        Remake();
        CriReportCapture capture;
        CriSrVoice* v = File(::testing::TempDir() + "streamer_no_such_file.adx");
        ASSERT_NE(v, nullptr);
        Start(v, 5);
        EXPECT_EQ(v->GetState(), CriSrVoice::kError);
        for (float s : Play(v, 4)) ASSERT_NEAR(s, 0.0f, 1e-6);
        EXPECT_FALSE(capture.reports.empty());
        v->Destroy();
    }
    {  // Truncated after its header: plays what the file holds as the same bytes
       // in memory play, then ends.
        const std::vector<uint8_t> half(adx.begin(), adx.begin() + static_cast<long>(adx.size() / 2));
        const std::string path = AuStreamerWriteFile("streamer_half.adx", half);
        Remake();
        CriSrVoice* h = Memory(half);
        Start(h, 1);
        const std::vector<float> want = Play(h, 220);
        EXPECT_EQ(h->GetState(), CriSrVoice::kEnded);
        h->Destroy();
        Remake();
        CriSrVoice* v = File(path);
        ASSERT_NE(v, nullptr);
        Start(v, 40);
        const std::vector<float> got = Play(v, 220);
        EXPECT_EQ(v->GetState(), CriSrVoice::kEnded);
        EXPECT_EQ(got, want);
        // Up to the cut it is the whole file's sound.
        for (size_t i = 0; i < 2 * 9600; ++i) ASSERT_EQ(got[i], full[i]) << i;
        v->Destroy();
        std::remove(path.c_str());
    }
    {  // A read that fails after the header: state 4, and the voice releases.
        CriReportCapture capture;
        service->createIo = [](CriHeap h, void*) -> CriAuStmIo* {
            CriAuStmIo* inner = criAuStmFileIo_Create(h, nullptr);
            return new FailingIo(inner, g_failAt);
        };
        service->destroyIo = [](CriHeap h, CriAuStmIo* io) {
            auto* wrapper = static_cast<FailingIo*>(io);
            criAuStmIo_Destroy(h, wrapper->inner);
            delete wrapper;
        };
        g_failAt = 3;
        CriSrVoice* v = File(whole);
        ASSERT_NE(v, nullptr);
        service->createIo = criAuStmFileIo_Create;
        Start(v, 40);
        Play(v, 40);
        EXPECT_EQ(v->GetState(), CriSrVoice::kError);
        EXPECT_TRUE(capture.Has("E2012121301:CriAuStreamer: the file could not be read."));
        v->Destroy();
        service->destroyIo = criAuStmIo_Destroy;
    }
    std::remove(whole.c_str());
}

TEST_F(StreamerTest, ARangePastTheFilesEndIsAnErrorUnlessItIsTheHeader) {
    const std::vector<uint8_t> bytes(1000, 0x5A);
    const std::string path = AuStreamerWriteFile("streamer_short.bin", bytes);
    CriSjUni* joint = criSjUni_CreateOnHeapDefault(heap, 2, 6);
    ASSERT_NE(joint, nullptr);
    struct Case {
        int32_t kind;
        float rate;     // 0: none given, which must not stall the stream
        uint32_t want;  // bytes handed to the joint; 0: an error
    } cases[] = {{kCriAuStmReadUpTo, 0.0f, 1000}, {kCriAuStmReadExact, kBitRate, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CriReportCapture capture;
        criSj_Reset(&joint->base);
        CriAuStreamer* s = criAuStreamer_Create(heap, &joint->base);
        ASSERT_NE(s, nullptr);
        s->SetBitRate(c.rate);
        EXPECT_EQ(s->QueueFile(c.kind, path.c_str(), 0, 2048, 0), 1);
        s->Start();
        s->SetEndOfData();
        for (int i = 0; i < 20; ++i) s->Execute();
        if (c.want == 0) {
            EXPECT_EQ(s->GetState(), CriAuStreamer::kError);
            EXPECT_TRUE(capture.Has("E2012121302:CriAuStreamer: the file is shorter than asked."));
        } else {
            EXPECT_EQ(s->GetState(), CriAuStreamer::kAllRead);
            CriSjChunk chunk;
            criSj_GetChunk(&joint->base, 1, 0xFFFFFFFFu, &chunk);
            ASSERT_EQ(chunk.size, c.want);
            for (uint32_t i = 0; i < chunk.size; ++i) ASSERT_EQ(chunk.data[i], 0x5A);
            // The decoder gives the space back: everything has been transferred.
            criSj_PutChunk(&joint->base, 0, &chunk);
            s->Execute();
            EXPECT_EQ(s->GetState(), CriAuStreamer::kAllTransferred);
        }
        s->Destroy();
    }
    criSj_Destroy(&joint->base);
    std::remove(path.c_str());
}

}  // namespace
