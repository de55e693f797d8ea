// Streams told apart by their level, for tests that listen to which music a
// game part plays: each stream is written as an ADX file of silence of a
// length of its own; the decoder a test installs writes the level of the
// stream of the header's length, so that the level heard names the stream.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "port/qtx_sound.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "tools/fixture/adx_encoder.h"

namespace soundtest {

struct LevelStream {
    const char* name;
    float level;
    int32_t samples;  // each stream's own length
    bool loop;
};

// Writes each stream of `streams` into the game directory's ADX folder.
inline void WriteLevelStreams(const std::vector<LevelStream>& streams) {
    for (const LevelStream& s : streams) {
        fixture::AdxOptions o;
        o.loop = s.loop;
        o.loopEnd = s.loop ? s.samples - 1 : 0;
        const std::vector<uint8_t> bytes = fixture::EncodeAdx({std::vector<float>(size_t(s.samples), 0.0f)}, o);
        std::ofstream f(std::string("resource/gd_PC/ADX/") + s.name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

// Writes the level of the stream of the header's length on every channel for
// the stream's length (for as long as asked when it loops), taking all input.
class LevelStreamDecoder final : public AdxtDecoder {
public:
    LevelStreamDecoder(const AdxtStreamHeader& h, const std::vector<LevelStream>& streams) : header_(h) {
        for (const LevelStream& s : streams)
            if (s.samples == h.total_samples) level_ = s.level;
    }
    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        SjChunk chunk;
        for (SJ_GetChunk(input, 1, kSjAll, &chunk); chunk.length > 0; SJ_GetChunk(input, 1, kSjAll, &chunk))
            SJ_PutChunk(input, 0, &chunk);
        const int64_t left = header_.loop ? int64_t{frames} : header_.total_samples - done_;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, left));
        for (int32_t c = 0; c < header_.channels; ++c)
            for (int32_t i = 0; i < n; ++i) out[c][i] = level_;
        done_ += n;
        *ended = !header_.loop && done_ >= header_.total_samples;
        return n;
    }

private:
    AdxtStreamHeader header_;
    float level_ = 0.0f;
    int64_t done_ = 0;
};

// The stream whose level is heard (nearest within `within`), or "" for none.
inline std::string LevelStreamHeard(const std::vector<LevelStream>& streams, float level, float within) {
    for (const LevelStream& s : streams)
        if (std::fabs(level - s.level) < within) return s.name;
    return "";
}

// Starts the framework without output, the stream players with `decoder`
// for ADX streams, the sound layer with the music on, and the stream task.
// Call through ASSERT_NO_FATAL_FAILURE.
inline void StartLevelStreams(AdxtDecoderFactory decoder) {
    StartSoundFramework(nullptr, false, SoundOutput::None);
    InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
    ADXT_SetDecoderFactory(AdxtCodec::Adx, decoder);
    InitSound();
    SoundOffFlag = 0;
    BgmEnabled = 1;
    CreateAdxTask();
    ASSERT_NE(AdxTask, nullptr);
}

// Frees the stream task, the stream players and the decoder, and ends the
// sound layer.
inline void StopLevelStreams() {
    if (AdxTask) FreeTask(AdxTask);
    ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
    ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
    ExitSound();
    SweepDeferredFree(1);
}

// The stream players, the stream task and one output block of 128 stereo
// samples: its last left sample.
inline float StepLevelStreams() {
    QTXSoundPlayerTable::GetInstance()->Step();
    ADX_TaskLoop(AdxTask);
    std::vector<float> out(128 * 2);
    ADXT_RenderOutput(out.data(), 128, 2);
    return out[127 * 2];
}

}  // namespace soundtest
