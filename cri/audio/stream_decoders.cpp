#include "cri/audio/stream_decoders.h"

#include <algorithm>
#include <cstring>

#include "cri/audio/adx_core.h"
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
      if (decoded_ >= total_) {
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
      const int32_t remaining = total_ - decoded_;
      float* targets[kAdxMaxChannels];
      int32_t capacity;
      bool intoCarry = room < kAdxSamplesPerBlock;
      if (intoCarry) {
        for (int32_t c = 0; c < ch; ++c) targets[c] = carry_[c];
        capacity = kAdxSamplesPerBlock;
      } else {
        for (int32_t c = 0; c < ch; ++c) targets[c] = out[c] + written;
        capacity = room;
      }
      int32_t consumed = 0;
      const int32_t made =
          criAdxDec_Decode(&core_, std::min(remaining, capacity), data, bytes, &consumed, ch, targets, capacity);
      if (chunk.length > 0) {
        SjChunk used, rest;
        SJ_SplitChunk(&chunk, consumed, &used, &rest);
        SJ_UngetChunk(input, kSjLineData, &rest);
        SJ_PutChunk(input, kSjLineFree, &used);
      } else {
        Consume(input, consumed);
      }
      if (made == 0) break;
      const int32_t kept = std::min(made, remaining);
      decoded_ += kept;
      if (intoCarry) {
        carryCount_ = kept;
        carryPosition_ = 0;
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
    if (*ended) Consume(input, SJ_GetNumData(input, kSjLineData));
    return written;
  }

 private:
  bool ParseHeader(SJ input) {
    uint8_t staging[512];
    const int32_t got = PeekData(input, staging, sizeof staging);
    if (got < 20) return false;
    const int32_t headerSize = byte_order::ReadBe16(staging + 2) + 4;
    if (SJ_GetNumData(input, kSjLineData) < headerSize) return false;
    if (criAdxDec_ParseHeaderPrefix(staging, got, headerSize, &header_) == 0 || !criAdxDec_CheckDecodable(header_)) {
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
  bool headerParsed_ = false;
  bool failed_ = false;
  bool finished_ = false;
  int32_t total_ = 0;
  int32_t decoded_ = 0;
  float carry_[kAdxMaxChannels][kAdxSamplesPerBlock] = {};
  int32_t carryCount_ = 0;
  int32_t carryPosition_ = 0;
};

}  // namespace

std::unique_ptr<AdxtDecoder> criAudio_CreateAdxStreamDecoder(const AdxtStreamHeader&) {
  return std::make_unique<AdxStreamDecoder>();
}

void criAudio_InstallStreamDecoders() {
  ADXT_SetDecoderFactory(AdxtCodec::Adx, criAudio_CreateAdxStreamDecoder);
}
