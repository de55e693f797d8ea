// The engine's ADX decoding core: parses the big-endian ADX stream header, computes
// the two prediction coefficients from the high-pass cutoff and decodes 4-bit ADPCM
// blocks straight to float samples (full scale 1.0) for up to 8 channels.
#pragma once
#include <cstdint>

constexpr int32_t kAdxMaxChannels = 8;
constexpr int32_t kAdxBlockSize = 18;
constexpr int32_t kAdxSamplesPerBlock = 32;

struct AdxHeaderInfo {
    uint8_t version;
    uint8_t flags;
    uint8_t encodingType;
    uint8_t bitsPerSample;
    uint8_t blockSize;
    uint8_t channels;
    int32_t sampleRate;
    int32_t totalSamples;
    int32_t samplesPerBlock;
    int16_t cutoff;
    int16_t history1[kAdxMaxChannels];
    int16_t history2[kAdxMaxChannels];
    int32_t loopValue;
    int16_t loopFlag;
    int16_t loopType;
    int32_t loopStartSample;
    int32_t loopStartByte;
    int32_t loopEndSample;
    int32_t loopEndByte;
    uint8_t ainfIdentifier[16];
    int16_t ainfValues[3];
    int32_t headerSize;
};

struct AdxDecoderState {
    uint8_t channels;
    uint16_t keyState;
    uint16_t keyMultiplier;
    uint16_t keyIncrement;
    int16_t coefficient1;  // units of 1/4,096
    int16_t coefficient2;
    int16_t intHistory[kAdxMaxChannels][2];
    float history[kAdxMaxChannels][2];  // most recent first
};

// Header size in bytes, or 0 when the data is shorter than 20 bytes, does not start
// 0x80 0x00, has a size field below 16 or is shorter than the header.
int32_t criAdxDec_ParseHeader(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
// As above over the first `size` bytes of a header of headerSize bytes (size may
// be smaller: fields past the given bytes stay 0). For headers gathered in pieces.
int32_t criAdxDec_ParseHeaderPrefix(const uint8_t* data, int32_t size, int32_t headerSize, AdxHeaderInfo* info);
// Parsers of the header's pieces: -1 for too little data, -2 for a wrong start.
int32_t criAdxDec_ParseCommon(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
int32_t criAdxDec_ParseHistory(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
int32_t criAdxDec_ParseLoop(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
int32_t criAdxDec_ParseAinf(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
int32_t criAdxDec_ParseCutoff(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
int32_t criAdxDec_ParseVersion(const uint8_t* data, int32_t size, AdxHeaderInfo* info);
// The marker size when the data starts 0x80 0x01, -2 otherwise, -1 below 16 bytes.
int32_t criAdxDec_CheckEndMarker(const uint8_t* data, int32_t size);

void criAdxDec_Reset(AdxDecoderState* state);
void criAdxDec_SetChannels(AdxDecoderState* state, int32_t channels);
void criAdxDec_SetHistory(AdxDecoderState* state, int32_t channel, int16_t first, int16_t second);
void criAdxDec_SetCoefficients(AdxDecoderState* state, int32_t cutoff, int32_t rate);
// Decodes whole blocks: at most (maxSamples + 31) / 32 per channel, limited by the
// bytes and by the capacity of each channel buffer (floats). Returns the samples per
// channel written; *consumed gets the bytes used.
int32_t criAdxDec_Decode(AdxDecoderState* state, int32_t maxSamples, const uint8_t* data, int32_t bytes,
                         int32_t* consumed, int32_t channels, float* const* buffers, int32_t capacity);

// Whether the header describes a stream this decoder can decode (1 to 8 channels,
// 18-byte blocks, 4 bits); reports the refusal otherwise.
bool criAdxDec_CheckDecodable(const AdxHeaderInfo& info);
