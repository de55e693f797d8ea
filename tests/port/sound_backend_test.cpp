// The sound back end's renderer heard through the output: a memory voice of an
// ADX tone, started on the real renderer, comes out of the output's mix.
#include "port/sound_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/audio/au_streamer.h"
#include "cri/audio/sr_renderer.h"
#include "cri/audio/sr_voice_source.h"
#include "port/cri_smp_sound_output.h"
#include "support/cri_report_capture.h"
#include "cri/audio/au_object.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/csb_writer.h"

namespace {

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

TEST(SoundBackendTest, AnAdxVoiceOnTheRendererIsHeardInTheMix) {
    StartSoundFramework(nullptr, false, SoundOutput::None);
    ASSERT_TRUE(InitSoundBackend());
    CriSoundRendererBasic* renderer = SoundBackendRenderer();
    ASSERT_NE(renderer, nullptr);
    CriSrObjMaster* master = renderer->GetObjMaster();

    const int samples = 9600;
    std::vector<float> left(samples), right(samples);
    for (int i = 0; i < samples; ++i) {
        left[i] = 0.4f * std::sin(2.0 * M_PI * 440.0 * i / 48000.0);
        right[i] = 0.3f * std::sin(2.0 * M_PI * 660.0 * i / 48000.0 + 0.5);
    }
    std::vector<std::vector<float>> decoded;
    const std::vector<uint8_t> adx = fixture::EncodeAdx({left, right}, fixture::AdxOptions{}, &decoded);
    CriSrVoiceConfig c{};
    c.master = master;
    c.channels = 2;
    c.rate = 48000.0f;
    c.codec = 0;
    c.data = adx.data();
    c.size = static_cast<uint32_t>(adx.size());
    master->LockVoices();
    CriSrVoice* v = criSrVoiceMemory_Create(c);
    ASSERT_NE(v, nullptr);
    v->SetChannelLevel(0, 1.0f);
    v->SetChannelLevel(1, 1.0f);
    v->StartVoice();
    v->ServerStep();
    master->UnlockVoices();

    std::vector<float> mixed;
    std::vector<float> out(2 * 480);
    for (int frame = 0; frame < 24; ++frame) {
        std::fill(out.begin(), out.end(), 0.0f);
        ADXM_RenderOutput(out.data(), 480, 2);
        mixed.insert(mixed.end(), out.begin(), out.end());
        master->LockVoices();
        v->ServerStep();
        master->UnlockVoices();
    }
    std::vector<double> heardL, heardR, wantL, wantR;
    for (int i = 0; i < samples; ++i) {
        heardL.push_back(mixed[2 * i]);
        heardR.push_back(mixed[2 * i + 1]);
        wantL.push_back(decoded[0][i]);
        wantR.push_back(decoded[1][i]);
    }
    EXPECT_GE(Correlation(heardL, wantL), 0.99);
    EXPECT_GE(Correlation(heardR, wantR), 0.99);
    double energy = 0;
    for (double s : heardL) energy += s * s;
    EXPECT_GT(energy / samples, 0.05);
    v->Destroy();
    ExitSoundBackend();
    StopSoundFramework();
}

TEST(SoundBackendTest, TheDiskDriverCapturesAVoiceStartedOnTheRenderer) {
    const std::string path = ::testing::TempDir() + "sound_backend_capture.raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    StartSoundFramework(nullptr, true, SoundOutput::Device);
    ASSERT_TRUE(InitSoundBackend());
    CriSrObjMaster* master = SoundBackendRenderer()->GetObjMaster();

    const int samples = 12000;
    std::vector<float> left(samples), right(samples);
    for (int i = 0; i < samples; ++i) {
        left[i] = 0.4f * std::sin(2.0 * M_PI * 523.0 * i / 48000.0);
        right[i] = 0.3f * std::sin(2.0 * M_PI * 784.0 * i / 48000.0);
    }
    std::vector<std::vector<float>> decoded;
    const std::vector<uint8_t> adx = fixture::EncodeAdx({left, right}, fixture::AdxOptions{}, &decoded);
    CriSrVoiceConfig c{};
    c.master = master;
    c.channels = 2;
    c.rate = 48000.0f;
    c.codec = 0;
    c.data = adx.data();
    c.size = static_cast<uint32_t>(adx.size());
    master->LockVoices();
    CriSrVoice* v = criSrVoiceMemory_Create(c);
    ASSERT_NE(v, nullptr);
    v->SetChannelLevel(0, 0.5f);
    v->SetChannelLevel(1, 0.5f);
    v->StartVoice();
    master->UnlockVoices();
    // The device thread renders; the test only follows the voice to its end.
    for (int i = 0; i < 2000 && v->GetState() != CriSrVoice::kEnded; ++i) {
        master->LockVoices();
        v->ServerStep();
        master->UnlockVoices();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(v->GetState(), CriSrVoice::kEnded);
    v->Destroy();
    ExitSoundBackend();
    StopSoundFramework();
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<float> captured(1 << 22);
    const size_t n = std::fread(captured.data(), sizeof(float), captured.size(), file);
    std::fclose(file);
    std::remove(path.c_str());
    // The device takes 6 channels; the voice's front pair is the first two.
    const size_t width = kAdxmOutputChannels, frames = n / width;
    size_t first = 0;
    while (first < frames && std::fabs(captured[width * first]) < 1e-3f) ++first;
    ASSERT_LT(first + samples, frames);
    // The voice starts where the capture first leaves silence (give or take a sample).
    double best = -1.0;
    for (size_t start = first > 4 ? first - 4 : 0; start <= first + 4; ++start) {
        std::vector<double> heardL, heardR, wantL, wantR;
        for (int i = 0; i < samples; ++i) {
            heardL.push_back(captured[width * (start + i)]);
            heardR.push_back(captured[width * (start + i) + 1]);
            wantL.push_back(decoded[0][i]);
            wantR.push_back(decoded[1][i]);
        }
        best = std::max(best, std::min(Correlation(heardL, wantL), Correlation(heardR, wantR)));
    }
    EXPECT_GE(best, 0.99);
}

TEST(SoundBackendTest, AFileVoiceStreamsFromDiskToTheDevice) {
    // The device thread renders and the renderer's process server steps the file
    // voice: the test only starts it and waits for its end.
    const std::string path = ::testing::TempDir() + "sound_backend_file.raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    StartSoundFramework(nullptr, true, SoundOutput::Device);
    ASSERT_TRUE(InitSoundBackend());
    CriSrObjMaster* master = SoundBackendRenderer()->GetObjMaster();
    CriAuStreamService* service = criAuStreamService_Create(master->Heap(), 16, 4096);
    ASSERT_NE(service, nullptr);
    criAuStreamer_InstallService(service);

    const int samples = 24000;
    std::vector<float> left(samples), right(samples);
    for (int i = 0; i < samples; ++i) {
        left[i] = 0.4f * std::sin(2.0 * M_PI * 392.0 * i / 48000.0);
        right[i] = 0.3f * std::sin(2.0 * M_PI * 587.0 * i / 48000.0);
    }
    std::vector<std::vector<float>> decoded;
    const std::vector<uint8_t> adx = fixture::EncodeAdx({left, right}, fixture::AdxOptions{}, &decoded);
    const std::string file = ::testing::TempDir() + "sound_backend_tone.adx";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(adx.data(), 1, adx.size(), out);
    std::fclose(out);

    CriSrVoiceConfig c{};
    c.master = master;
    c.channels = 2;
    c.rate = 48000.0f;
    c.codec = 0;
    c.sourceType = 1;
    c.bitRate = 48000.0f * 2 * 4.5f;
    const std::string directory = ::testing::TempDir(), name = "sound_backend_tone.adx";
    c.directory = directory.c_str();
    c.fileName = name.c_str();
    master->LockVoices();
    CriSrVoice* v = criSrVoiceFile_Create(c);
    ASSERT_NE(v, nullptr);
    v->SetChannelLevel(0, 0.5f);
    v->SetChannelLevel(1, 0.5f);
    v->StartVoice();
    master->UnlockVoices();
    uint32_t state = CriSrVoice::kStarting;
    for (int i = 0; i < 4000 && state != CriSrVoice::kEnded && state != CriSrVoice::kError; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        master->LockVoices();
        state = v->GetState();
        master->UnlockVoices();
    }
    EXPECT_EQ(state, CriSrVoice::kEnded);
    v->Destroy();
    criAuStreamer_InstallService(nullptr);
    criAuStreamService_Destroy(master->Heap(), service);
    ExitSoundBackend();
    StopSoundFramework();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::remove(file.c_str());

    FILE* captureFile = std::fopen(path.c_str(), "rb");
    ASSERT_NE(captureFile, nullptr);
    std::vector<float> captured(1 << 22);
    const size_t n = std::fread(captured.data(), sizeof(float), captured.size(), captureFile);
    std::fclose(captureFile);
    std::remove(path.c_str());
    const size_t width = kAdxmOutputChannels, frames = n / width;
    size_t first = 0;
    while (first < frames && std::fabs(captured[width * first]) < 1e-3f) ++first;
    ASSERT_LT(first + samples, frames);
    double best = -1.0;
    for (size_t start = first > 4 ? first - 4 : 0; start <= first + 4; ++start) {
        std::vector<double> heardL, heardR, wantL, wantR;
        for (int i = 0; i < samples; ++i) {
            heardL.push_back(captured[width * (start + i)]);
            heardR.push_back(captured[width * (start + i) + 1]);
            wantL.push_back(decoded[0][i]);
            wantR.push_back(decoded[1][i]);
        }
        best = std::max(best, std::min(Correlation(heardL, wantL), Correlation(heardR, wantR)));
    }
    EXPECT_GE(best, 0.99);
}

// A bank of one sheet in slot 5 whose cue 0x0001 plays a PCM waveform.
std::vector<uint8_t> ToneBank(const std::vector<int16_t>& pcm) {
    fixture::CsbSheet s;
    s.cues.push_back({"tone", 1, "tone_syn"});
    s.synths.push_back(fixture::CsbPrimitive("tone_syn", "tone_wave").Set(81, 1000).Set(82, 1000).Set(83, 1000));
    s.elements.push_back({"tone_wave", fixture::CsbPcmBlockTable(1, 48000, pcm, false), 5, 1, 0, 48000,
                          static_cast<uint32_t>(pcm.size())});
    s.groups.push_back({"g", 8});
    return fixture::BuildSoundBank({{5, fixture::BuildCsb(s)}});
}

TEST(SoundBackendTest, ACueFromABankPlaysThroughTheLibraryAndExitLeavesTheHeapEmpty) {
    CriReportCapture capture;
    StartSoundFramework(nullptr, false, SoundOutput::None);
    ASSERT_TRUE(InitSoundBackend());
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < 2400; ++i) pcm.push_back(static_cast<int16_t>((i * 97) % 12000 - 6000 + 1));
    const std::vector<uint8_t> bank = ToneBank(pcm);
    // Loaded twice: the second load takes the first sheet off the list before
    // attaching the new one.
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    // Another form loads nothing; a sheet cut short is refused and leaves its slot empty.
    const uint8_t junk[16] = {'J', 'U', 'N', 'K'};
    EXPECT_EQ(LoadSoundBankData(junk, sizeof junk), -1);
    EXPECT_FALSE(LoadCueSheet(6, bank.data() + 20, 40));
    EXPECT_FALSE(LoadCueSheet(16, bank.data(), static_cast<uint32_t>(bank.size())));

    CriAuCuePlayerLoc* player = SoundBackendPlayer(0);
    ASSERT_NE(player, nullptr);
    int32_t err = 1;
    player->SetCueById(1, SoundBackendSheet(5), &err);
    ASSERT_EQ(err, 0);
    // Only the +30 degree speaker (front right) at half volume.
    player->SetPan3dVolume(1.0f, 1.0f, &err);
    player->SetPan3dAngle(30.0f, 1.0f, &err);
    player->SetPan3dSpread(1.0f, 1.0f, &err);
    player->SetVolume(0.5f, &err);
    player->Start(&err);
    ASSERT_EQ(err, 0);

    CriSmpSoundOutput* output = SoundBackendOutput();
    std::vector<float> left, right;
    std::vector<float> block(6 * 128);
    for (int frame = 0; frame < 40; ++frame) {
        UpdateSoundBackend();
        std::fill(block.begin(), block.end(), 0.0f);
        output->Mix(block.data(), 128, 6);
        for (int i = 0; i < 128; ++i) {
            left.push_back(block[6 * i]);
            right.push_back(block[6 * i + 1]);
        }
    }
    size_t at = 0;
    while (at < right.size() && std::fabs(right[at]) <= 1e-6f) ++at;
    ASSERT_LE(at + pcm.size(), right.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        ASSERT_NEAR(right[at + i], 0.5f * pcm[i] / 32768.0f, 1e-4f) << i;
        ASSERT_NEAR(left[at + i], 0.0f, 1e-4f) << i;
    }

    ExitSoundBackend();
    EXPECT_EQ(SoundBackendBlocksLeftAtExit(), 0);
    StopSoundFramework();
    // No detach of a sheet never attached, no free the engine heap refuses.
    for (const std::string& report : capture.reports) {
        EXPECT_EQ(report.find("E06031004"), std::string::npos) << report;
        EXPECT_EQ(report.find("E08021402H"), std::string::npos) << report;
    }
}

}  // namespace
