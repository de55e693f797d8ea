// Drives a codec decoder the way a voice does: feeds an encoded stream into its
// input ring as room allows, asks for samples and drains its channel rings.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/audio/ac_decoder.h"
#include "cri/base/cri_heap.h"
#include "cri/base/cri_sj.h"

class AcDecoderPump {
public:
    // ringSize/extraSize: the decoder input ring; outputs hold outputFloats floats each.
    AcDecoderPump(int32_t codec, int32_t ringSize = 8192, int32_t extraSize = 1024, int32_t outputFloats = 4096)
        : arena_(4 << 20) {
        criHeap_Initialize();
        heap_ = criHeap_Create(arena_.data(), static_cast<int32_t>(arena_.size()));
        input_ = criSjRbf_CreateOnHeapDefault(heap_, ringSize, extraSize, 8);
        for (auto& o : outputs_) o = criSjRbf_CreateOnHeapDefault(heap_, outputFloats * 4, 0, 16);
        decoder_ = criAcDecoder_Create(heap_, codec);
        decoder_->input = &input_->base;
        for (int c = 0; c < kAdxMaxChannels; ++c) decoder_->outputs[c] = &outputs_[c]->base;
        decoder_->headerCallback = [](void* user, uint32_t total) {
            static_cast<AcDecoderPump*>(user)->headerTotals.push_back(total);
        };
        decoder_->headerCallbackUser = this;
        decoder_->Restart();
    }
    ~AcDecoderPump() {
        decoder_->Destroy();
        criHeap_Finalize();
    }
    CriAcDecoder* decoder() { return decoder_; }
    CriSj* input() { return &input_->base; }

    // Moves the ring's positions forward by n bytes (for streams that must cross the seam).
    void Advance(uint32_t n) {
        CriSjChunk c;
        criSj_GetChunk(input(), 0, n, &c);
        criSj_CommitData(input(), &c, c.size);
        criSj_GetChunk(input(), 1, n, &c);
        criSj_ReleaseData(input(), &c, c.size);
    }

    // Writes as much of the pending stream as the input ring takes.
    void Feed() {
        while (fed_ < pending_.size()) {
            CriSjChunk c;
            criSj_GetAllFree(input(), &c);
            if (c.size == 0) return;
            const uint32_t n = std::min<uint32_t>(c.size, static_cast<uint32_t>(pending_.size() - fed_));
            std::memcpy(c.data, pending_.data() + fed_, n);
            criSj_CommitData(input(), &c, n);
            fed_ += n;
        }
    }

    // Feeds the stream and decodes until the decoder makes no more progress.
    void Run(const std::vector<uint8_t>& stream, int32_t ask = 512, bool endInput = true) {
        pending_.insert(pending_.end(), stream.begin(), stream.end());
        for (int idle = 0; idle < 3;) {
            Feed();
            if (endInput && fed_ == pending_.size()) decoder_->inputEnded = 1;
            const int32_t made = decoder_->Decode(ask);
            const size_t drained = Drain();
            idle = (made == 0 && drained == 0) ? idle + 1 : 0;
        }
    }

    size_t Drain() {
        size_t floats = 0;
        for (uint32_t c = 0; c < kAdxMaxChannels; ++c) {
            CriSjChunk d;
            while (true) {
                criSj_GetAllData(&outputs_[c]->base, &d);
                if (d.size == 0) break;
                const float* f = reinterpret_cast<const float*>(d.data);
                if (samples.size() <= c) samples.resize(c + 1);
                samples[c].insert(samples[c].end(), f, f + d.size / 4);
                floats += d.size / 4;
                criSj_ReleaseData(&outputs_[c]->base, &d, d.size);
            }
        }
        return floats;
    }

    std::vector<std::vector<float>> samples;  // per channel, all drained so far
    std::vector<uint32_t> headerTotals;

private:
    alignas(16) std::vector<uint8_t> arena_;
    CriHeap heap_ = nullptr;
    CriSjRbf* input_ = nullptr;
    CriSjRbf* outputs_[kAdxMaxChannels] = {};
    CriAcDecoder* decoder_ = nullptr;
    std::vector<uint8_t> pending_;
    size_t fed_ = 0;
};
