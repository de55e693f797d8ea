// Small signal graphs for the renderer's block tests: an engine heap, a source
// block of known samples, and helpers to pull a block into a prepared buffer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "cri/audio/sr_block.h"
#include "cri/base/cri_heap.h"

// A source whose channel c at absolute sample index n holds value(c, n); it
// counts its pulls and reports `channels` in use with flags for the live mask.
class SrTestSource : public CriSrBlock {
public:
    SrTestSource(CriHeap heap, const char* name) : CriSrBlock(heap, name) {}
    void Process(CriSrChannelBlock* out) override {
        ++pulls;
        for (uint32_t c = 0; c < out->capacity && c < kCriSrMaxChannels; ++c) {
            const bool live = c < channels && ((liveMask >> c) & 1u) != 0;
            out->flags[c] = live ? 1 : 0;
            if (live) {
                for (uint32_t i = 0; i < out->samples; ++i) out->channels[c][i] = value(c, position + i);
            }
        }
        out->inUse = channels;
        position += out->samples;
    }
    std::function<float(uint32_t, uint64_t)> value = [](uint32_t, uint64_t) { return 0.0f; };
    uint32_t channels = 1;
    uint32_t liveMask = 0xFFFF;
    uint64_t position = 0;
    int pulls = 0;
};

struct SrGraphTest : ::testing::Test {
    static constexpr int32_t kArena = 8 << 20;
    void SetUp() override {
        criHeap_Initialize();
        arena = static_cast<uint8_t*>(std::aligned_alloc(4096, kArena));
        heap = criHeap_Create(arena, kArena);
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override {
        criHeap_Finalize();
        std::free(arena);
    }
    SrTestSource* Source(uint32_t channels, std::function<float(uint32_t, uint64_t)> value) {
        auto* s = criSrBlock_New<SrTestSource>(heap, "test source", 8, "SOURCE");
        s->channels = channels;
        s->value = std::move(value);
        return s;
    }
    uint8_t* arena = nullptr;
    CriHeap heap = nullptr;
};

inline uint32_t SrBits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
