#include "cri/audio/adx_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "cri/base/cri_error.h"
#include "port/byte_order.h"

namespace {
const char kAdxBanner[] = "\nCRI ADX Decoder/PCx86 Ver.1.00.07 Build:Oct 30 2009 14:00:35\n";
const char* volatile g_adxBanner = nullptr;

// The header's own size field plus 4, bounded by the bytes given.
int32_t Limit(const uint8_t* data, int32_t size) {
    return std::min(size, static_cast<int32_t>(byte_order::ReadBe16(data + 2)) + 4);
}

// Offset of the loop block, or -1 when the header is too short to hold one.
int32_t LoopOffset(const AdxHeaderInfo& info, int32_t headerSize) {
    if (info.version < 4) return headerSize >= 48 ? 20 : -1;
    const int32_t need = info.channels > 2 ? 52 + 4 * info.channels : 60;
    if (headerSize < need) return -1;
    return 32 + (info.channels > 2 ? 4 * (info.channels - 2) : 0);
}

constexpr float kNibble[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};
}  // namespace

int32_t criAdxDec_ParseCommon(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 16) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    info->headerSize = byte_order::ReadBe16(data + 2) + 4;
    info->encodingType = data[4];
    info->blockSize = data[5];
    info->bitsPerSample = data[6];
    info->channels = data[7];
    info->sampleRate = byte_order::ReadBeS32(data + 8);
    info->totalSamples = byte_order::ReadBeS32(data + 12);
    info->samplesPerBlock = info->bitsPerSample != 0 ? (info->blockSize * 8 - 16) / info->bitsPerSample : 0;
    return 0;
}

int32_t criAdxDec_ParseVersion(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 20) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    info->version = data[18];
    info->flags = data[19];
    return 0;
}

int32_t criAdxDec_ParseCutoff(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 18) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    if (byte_order::ReadBe16(data + 2) < 14) return -1;
    info->cutoff = byte_order::ReadBeS16(data + 16);
    return 0;
}

int32_t criAdxDec_ParseHistory(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 20) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    std::fill(std::begin(info->history1), std::end(info->history1), int16_t{0});
    std::fill(std::begin(info->history2), std::end(info->history2), int16_t{0});
    if (data[18] < 4) return 0;
    if (byte_order::ReadBe16(data + 2) < 28) return -1;
    const int32_t limit = Limit(data, size);
    const int32_t channels = std::min<int32_t>(data[7], kAdxMaxChannels);
    for (int32_t i = 0; i < channels && 24 + 4 * i + 4 <= limit; ++i) {
        info->history1[i] = byte_order::ReadBeS16(data + 24 + 4 * i);
        info->history2[i] = byte_order::ReadBeS16(data + 26 + 4 * i);
    }
    return 0;
}

int32_t criAdxDec_ParseLoop(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 20) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    const int32_t limit = Limit(data, size);
    const int32_t at = LoopOffset(*info, byte_order::ReadBe16(data + 2) + 4);
    if (at < 0 || at + 24 > limit) return -1;
    const uint8_t* p = data + at;
    if (byte_order::ReadBe16(p + 2) != 1) return -2;
    info->loopValue = byte_order::ReadBeS16(p);
    info->loopFlag = 1;
    info->loopType = byte_order::ReadBeS16(p + 6);
    info->loopStartSample = byte_order::ReadBeS32(p + 8);
    info->loopStartByte = byte_order::ReadBeS32(p + 12);
    info->loopEndSample = byte_order::ReadBeS32(p + 16);
    info->loopEndByte = byte_order::ReadBeS32(p + 20);
    return 0;
}

int32_t criAdxDec_ParseAinf(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (size < 20) return -1;
    if (data[0] != 0x80 || data[1] != 0x00) return -2;
    const int32_t limit = Limit(data, size);
    const int32_t loop = LoopOffset(*info, byte_order::ReadBe16(data + 2) + 4);
    const int32_t at = (loop < 0 ? 20 : loop) + (info->loopValue != 0 ? 24 : 4);
    if (at + 32 > limit) return -1;
    const uint8_t* p = data + at;
    if (std::memcmp(p, "AINF", 4) != 0) return -2;
    std::memcpy(info->ainfIdentifier, p + 8, 16);
    info->ainfValues[0] = byte_order::ReadBeS16(p + 24);
    info->ainfValues[1] = byte_order::ReadBeS16(p + 28);
    info->ainfValues[2] = byte_order::ReadBeS16(p + 30);
    return 0;
}

int32_t criAdxDec_CheckEndMarker(const uint8_t* data, int32_t size) {
    if (size < 16) return -1;
    if (data[0] != 0x80 || data[1] != 0x01) return -2;
    return byte_order::ReadBe16(data + 2) + 4;
}

int32_t criAdxDec_ParseHeaderPrefix(const uint8_t* data, int32_t size, int32_t headerSize, AdxHeaderInfo* info) {
    criBase_RecordBanner(&g_adxBanner, kAdxBanner);
    if (data == nullptr || size < 20 || data[0] != 0x80 || data[1] != 0x00) return 0;
    if (byte_order::ReadBe16(data + 2) < 16 || headerSize != byte_order::ReadBe16(data + 2) + 4) return 0;
    std::memset(info, 0, sizeof *info);
    const int32_t n = std::min(size, headerSize);
    criAdxDec_ParseCommon(data, n, info);
    criAdxDec_ParseVersion(data, n, info);
    criAdxDec_ParseCutoff(data, n, info);
    criAdxDec_ParseHistory(data, n, info);
    criAdxDec_ParseLoop(data, n, info);
    criAdxDec_ParseAinf(data, n, info);
    info->headerSize = headerSize;
    return headerSize;
}

int32_t criAdxDec_ParseHeader(const uint8_t* data, int32_t size, AdxHeaderInfo* info) {
    if (data == nullptr || size < 20) return 0;
    const int32_t headerSize = byte_order::ReadBe16(data + 2) + 4;
    if (size < headerSize) return 0;
    return criAdxDec_ParseHeaderPrefix(data, size, headerSize, info);
}

bool criAdxDec_CheckDecodable(const AdxHeaderInfo& info) {
    if (info.channels < 1 || info.channels > kAdxMaxChannels || info.blockSize != kAdxBlockSize ||
        info.bitsPerSample != 4 || info.sampleRate < 1 || info.totalSamples < 0) {
        criErr_NotifyMessage(kCriErrLevelError, "E05122202A:Unsupported ADX stream header.");
        return false;
    }
    return true;
}

void criAdxDec_Reset(AdxDecoderState* state) { std::memset(state, 0, sizeof *state); }

void criAdxDec_SetChannels(AdxDecoderState* state, int32_t channels) {
    state->channels = static_cast<uint8_t>(std::clamp(channels, 0, kAdxMaxChannels));
}

void criAdxDec_SetHistory(AdxDecoderState* state, int32_t channel, int16_t first, int16_t second) {
    if (channel < 0 || channel >= kAdxMaxChannels) return;
    state->intHistory[channel][0] = first;
    state->intHistory[channel][1] = second;
    state->history[channel][0] = first / 32767.0f;
    state->history[channel][1] = second / 32767.0f;
}

void criAdxDec_SetCoefficients(AdxDecoderState* state, int32_t cutoff, int32_t rate) {
    if (rate <= 0) rate = 1;
    const float root2 = sqrtf(2.0f);
    const float a = root2 - cosf(2.0f * 3.14159265358979f * static_cast<float>(cutoff) / static_cast<float>(rate));
    const float b = root2 - 1.0f;
    const float c = (a - sqrtf((a - b) * (a + b))) / b;
    state->coefficient1 = static_cast<int16_t>(2.0f * c * 4096.0f);
    state->coefficient2 = static_cast<int16_t>(-c * c * 4096.0f);
}

int32_t criAdxDec_Decode(AdxDecoderState* state, int32_t maxSamples, const uint8_t* data, int32_t bytes,
                         int32_t* consumed, int32_t channels, float* const* buffers, int32_t capacity) {
    *consumed = 0;
    if (channels != state->channels || channels < 1 || channels > kAdxMaxChannels) {
        criErr_NotifyMessage(kCriErrLevelError, "E05122201A");
        return 0;
    }
    if (maxSamples <= 0 || bytes <= 0 || capacity <= 0) return 0;
    const int32_t frame = channels * kAdxBlockSize;
    const int32_t blocks = std::min(
        {bytes / frame, capacity / kAdxSamplesPerBlock, static_cast<int32_t>((int64_t{maxSamples} + 31) / 32)});
    const float c1 = state->coefficient1 / 4096.0f;
    const float c2 = state->coefficient2 / 4096.0f;
    for (int32_t i = 0; i < blocks; ++i) {
        for (int32_t j = 0; j < channels; ++j) {
            const uint8_t* block = data + (i * channels + j) * kAdxBlockSize;
            if (block[0] & 0x80) {
                *consumed = i * frame;
                return i * kAdxSamplesPerBlock;
            }
            const uint16_t k = state->keyState;
            state->keyState = static_cast<uint16_t>((k * state->keyMultiplier + state->keyIncrement) & 0x7FFF);
            const float scale = static_cast<float>(((k ^ byte_order::ReadBe16(block)) & 0x1FFF) + 1) / 32768.0f;
            float h1 = state->history[j][0];
            float h2 = state->history[j][1];
            float* out = buffers[j] + i * kAdxSamplesPerBlock;
            for (int32_t b = 0; b < 16; ++b) {
                const uint8_t byte = block[2 + b];
                for (int32_t half = 0; half < 2; ++half) {
                    const float n = kNibble[half == 0 ? byte >> 4 : byte & 15];
                    const float sample = c1 * h1 + c2 * h2 + scale * n;
                    h2 = h1;
                    h1 = sample;
                    out[b * 2 + half] = sample;
                }
            }
            state->history[j][0] = static_cast<float>(static_cast<double>(h1) + 1.9074068404734135e-6);
            state->history[j][1] = static_cast<float>(static_cast<double>(h2) + 1.9074068404734135e-6);
        }
    }
    *consumed = blocks * frame;
    return blocks * kAdxSamplesPerBlock;
}
