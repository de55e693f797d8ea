// The sound output that drives the audio engine's renderer: it asks the renderer
// for whole blocks of 128 samples of 6 channels (front left, front right,
// surround left, surround right, centre, LFE; one float buffer per channel) and
// mixes them into the same device as the stream players: on a 6-channel device
// reordered to the device's 5.1 order, on a stereo one folded (centre and
// surround at -3 dB, LFE left out). Output asked for in other sizes is served
// from blocks carried over.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

using SoundRenderCallback = void (*)(void* renderer, int32_t channels, float* const* buffers, int32_t samples);

class CriSmpSoundOutput {
public:
    static constexpr int32_t kBlock = 128;
    static constexpr int32_t kChannels = 6;
    static constexpr int32_t kMaxChannels = 16;
    static constexpr int32_t kMaxCarried = 4096;

    ~CriSmpSoundOutput();
    // Attaches to the output; false when a renderer is attached already or the
    // channel count is above 16. The debug output says at which of the device's
    // frames the renderer's output joined it.
    bool Start(SoundRenderCallback callback, void* renderer, int32_t channels = kChannels);
    void Stop();
    // One output step on the calling thread: one block rendered and carried (the
    // back end's busy waits call it, so that the renderer makes progress). Blocks
    // past the carry's limit drop the oldest (and say so once).
    void Execute();
    // Mixes `frames` frames of `channels` (6 or more: 5.1 in the first six; 2 or 1:
    // folded) into out from the carried blocks and new ones.
    void Mix(float* out, int32_t frames, int32_t channels);
    int32_t CarriedFrames() const;
    // Frames Mix has handed on since the output was made (any thread): the
    // device's frame count less the frames it played before the output joined.
    uint64_t HandedFrames() const { return handed_.load(); }

private:
    void RenderBlock();
    mutable std::recursive_mutex lock_;
    SoundRenderCallback callback_ = nullptr;
    void* renderer_ = nullptr;
    int32_t channels_ = 0;
    std::vector<float> carried_;  // interleaved 6-channel frames not yet played, renderer order
    bool dropReported_ = false;
    std::atomic<uint64_t> handed_{0};
};
