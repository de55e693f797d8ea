#include "cri/audio/stream_decoders.h"

#include <algorithm>
#include <cstring>

#include "cri/audio/adx_core.h"
#include "cri/audio/ahx_core.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_sj_mediator.h"
#include "port/byte_order.h"

namespace {

// Copies up to `want` bytes from the front of the data line, across chunks, without
// taking them.
int32_t PeekData(SJ sj, uint8_t* to, int32_t want) {
    SjChunk taken[8];
    int32_t count = 0, got = 0;
    while (got < want && count < 8) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, want - got, &c);
        if (c.length <= 0) break;
        std::memcpy(to + got, c.data, static_cast<size_t>(c.length));
        got += c.length;
        taken[count++] = c;
    }
    while (count > 0) SJ_UngetChunk(sj, kSjLineData, &taken[--count]);
    return got;
}

// Lets n bytes of the data line go to the free line.
void Consume(SJ sj, int32_t n) {
    while (n > 0) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, n, &c);
        if (c.length <= 0) break;
        SJ_PutChunk(sj, kSjLineFree, &c);
        n -= c.length;
    }
}

class AdxStreamDecoder final : public AdxtDecoder {
public:
    explicit AdxStreamDecoder(const AdxtStreamHeader& stream)
        : loop_(stream.loop), loopStart_(stream.loop_start), loopEnd_(stream.loop_end) {}

    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        *ended = false;
        if (!headerParsed_ && !ParseHeader(input)) return failed_ ? -1 : 0;
        const int32_t ch = header_.channels;
        int32_t written = 0;
        // Samples of a block decoded earlier that did not fit.
        while (written < frames && carryPosition_ < carryCount_) {
            for (int32_t c = 0; c < ch; ++c) out[c][written] = carry_[c][carryPosition_];
            ++written;
            ++carryPosition_;
        }
        while (written < frames) {
            if (!loop_ && decoded_ >= total_) {
                finished_ = true;
                break;
            }
            uint8_t peek[16];
            if (criAdxDec_CheckEndMarker(peek, PeekData(input, peek, sizeof peek)) > 0) {
                finished_ = true;
                break;
            }
            const int32_t frameBytes = ch * kAdxBlockSize;
            const int32_t room = frames - written;
            SjChunk chunk;
            SJ_GetChunk(input, kSjLineData, kSjAll, &chunk);
            const uint8_t* data = chunk.data;
            int32_t bytes = std::max(0, chunk.length);
            uint8_t staged[kAdxMaxChannels * kAdxBlockSize];
            if (bytes < frameBytes) {
                // A block split over the ring's seam: decode it from a copy.
                SJ_UngetChunk(input, kSjLineData, &chunk);
                chunk = {nullptr, 0};
                if (PeekData(input, staged, frameBytes) < frameBytes) break;
                data = staged;
                bytes = frameBytes;
            }
            // Samples still to play before the stream's end, or before the loop's
            // end where the stream goes back to its loop start.
            const int32_t remaining = (loop_ ? loopEnd_ : total_) - decoded_;
            // After going back, the first block's samples before the loop start are
            // decoded (for the predictor) but not played.
            const int32_t skip = skip_;
            skip_ = 0;
            float* targets[kAdxMaxChannels];
            int32_t capacity;
            bool intoCarry = room < kAdxSamplesPerBlock || skip > 0;
            if (intoCarry) {
                for (int32_t c = 0; c < ch; ++c) targets[c] = carry_[c];
                capacity = kAdxSamplesPerBlock;
            } else {
                for (int32_t c = 0; c < ch; ++c) targets[c] = out[c] + written;
                capacity = room;
            }
            int32_t consumed = 0;
            const int32_t made = criAdxDec_Decode(&core_, std::min(skip + remaining, capacity), data, bytes, &consumed,
                                                  ch, targets, capacity);
            if (chunk.length > 0) {
                SjChunk used, rest;
                SJ_SplitChunk(&chunk, consumed, &used, &rest);
                SJ_UngetChunk(input, kSjLineData, &rest);
                SJ_PutChunk(input, kSjLineFree, &used);
            } else {
                Consume(input, consumed);
            }
            if (made == 0) {
                skip_ = skip;
                break;
            }
            const int32_t kept = std::max(0, std::min(made, skip + remaining) - skip);
            decoded_ += kept;
            // The loop's last sample played: the bytes that follow begin with the
            // block that holds the loop start; the rest of this block is not played.
            if (loop_ && decoded_ >= loopEnd_) {
                decoded_ = loopStart_;
                skip_ = loopStart_ % kAdxSamplesPerBlock;
            }
            if (intoCarry) {
                carryCount_ = skip + kept;
                carryPosition_ = skip;
                while (written < frames && carryPosition_ < carryCount_) {
                    for (int32_t c = 0; c < ch; ++c) out[c][written] = carry_[c][carryPosition_];
                    ++written;
                    ++carryPosition_;
                }
            } else {
                written += kept;
            }
        }
        *ended = finished_ && carryPosition_ >= carryCount_;
        if (*ended) ConsumeTail(input);
        return written;
    }

private:
    // After the last sample: the end marker's block and whatever else is left go,
    // except a following stream's header (a run of streams back to back).
    static void ConsumeTail(SJ input) {
        uint8_t peek[4];
        if (PeekData(input, peek, 4) == 4 && peek[0] == 0x80 && peek[1] == 0x01)
            Consume(input, 4 + byte_order::ReadBe16(peek + 2));
        if (PeekData(input, peek, 2) == 2 && peek[0] == 0x80 && peek[1] == 0x00) return;
        Consume(input, SJ_GetNumData(input, kSjLineData));
    }

    bool ParseHeader(SJ input) {
        uint8_t staging[512];
        const int32_t got = PeekData(input, staging, sizeof staging);
        if (got < 20) return false;
        const int32_t headerSize = byte_order::ReadBe16(staging + 2) + 4;
        if (SJ_GetNumData(input, kSjLineData) < headerSize) return false;
        if (criAdxDec_ParseHeaderPrefix(staging, got, headerSize, &header_) == 0 ||
            !criAdxDec_CheckDecodable(header_)) {
            failed_ = true;
            return false;
        }
        criAdxDec_Reset(&core_);
        criAdxDec_SetChannels(&core_, header_.channels);
        criAdxDec_SetCoefficients(&core_, header_.cutoff, header_.sampleRate);
        for (int32_t c = 0; c < header_.channels; ++c) {
            criAdxDec_SetHistory(&core_, c, header_.history1[c], header_.history2[c]);
        }
        total_ = header_.totalSamples;
        Consume(input, headerSize);
        headerParsed_ = true;
        return true;
    }

    AdxHeaderInfo header_{};
    AdxDecoderState core_{};
    bool loop_ = false;
    int32_t loopStart_ = 0;
    int32_t loopEnd_ = 0;
    int32_t skip_ = 0;  // samples of the next block before the loop start
    bool headerParsed_ = false;
    bool failed_ = false;
    bool finished_ = false;
    int32_t total_ = 0;
    int32_t decoded_ = 0;
    float carry_[kAdxMaxChannels][kAdxSamplesPerBlock] = {};
    int32_t carryCount_ = 0;
    int32_t carryPosition_ = 0;
};

// AHX: the stream decoder reads the player's joint and writes into a small ring of
// its own, from which the player's buffers are filled.
class AhxStreamDecoder final : public AdxtDecoder {
public:
    AhxStreamDecoder() { AHXSJD_Init(); }
    ~AhxStreamDecoder() override {
        AHXSJD_Destroy(ahx_);
        AHXSJD_Finish();
    }

    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        *ended = false;
        if (ahx_ == nullptr && !Start(input)) return -1;
        CriSj* ring = &ring_->base;
        int32_t written = 0;
        for (int32_t idle = 0; written < frames && idle < 16;) {
            CriSjChunk c{nullptr, 0};
            criSj_GetChunk(ring, 1, static_cast<uint32_t>(frames - written) * 4, &c);
            if (c.size > 0) {
                std::memcpy(out[0] + written, c.data, c.size);
                written += static_cast<int32_t>(c.size / 4);
                criSj_PutChunk(ring, 0, &c);
                continue;
            }
            if (AHXSJD_GetStat(ahx_) == kAhxsjdFinished) {
                *ended = true;
                break;
            }
            const int32_t before = AHXSJD_GetDecodedSamples(ahx_);
            AHXSJD_ExecServer(ahx_);
            // Granules of the start-up delay write nothing; a stalled stream writes nothing for good.
            idle = AHXSJD_GetDecodedSamples(ahx_) == before ? idle + 1 : 0;
        }
        if (*ended) Consume(input, SJ_GetNumData(input, kSjLineData));
        return written;
    }

private:
    bool Start(SJ input) {
        const CriSjRbfConfig config{0, kRingBytes, 0, 16, "AhxStreamRing"};
        ring_ = criSjRbf_Create(&config, ringWork_, sizeof ringWork_);
        SjMediator* mediator = criSjMediator_Create(mediatorWork_, sizeof mediatorWork_);
        if (ring_ == nullptr || mediator == nullptr) return false;
        criSjMediator_SetSj(mediator, &ring_->base);
        SJ output = &mediator->base;
        ahx_ = AHXSJD_Create(input, 1, &output, work_, sizeof work_);
        if (ahx_ == nullptr) return false;
        AHXSJD_SetOutputBits(ahx_, 32);
        AHXSJD_Start(ahx_);
        return true;
    }

    static constexpr int32_t kRingBytes = kAhxsjdSamplesPerStep * 4 * 4;
    CriSjRbf* ring_ = nullptr;
    AHXSJD ahx_ = nullptr;
    alignas(32) uint8_t work_[12288];
    alignas(16) uint8_t ringWork_[kRingBytes + 256];
    alignas(8) uint8_t mediatorWork_[kSjMediatorWorkSize];
};

}  // namespace

std::unique_ptr<AdxtDecoder> criAudio_CreateAhxStreamDecoder(const AdxtStreamHeader&) {
    return std::make_unique<AhxStreamDecoder>();
}

std::unique_ptr<AdxtDecoder> criAudio_CreateAdxStreamDecoder(const AdxtStreamHeader& header) {
    return std::make_unique<AdxStreamDecoder>(header);
}

void criAudio_InstallStreamDecoders() {
    ADXT_SetDecoderFactory(AdxtCodec::Adx, criAudio_CreateAdxStreamDecoder);
    ADXT_SetDecoderFactory(AdxtCodec::Ahx, criAudio_CreateAhxStreamDecoder);
}
