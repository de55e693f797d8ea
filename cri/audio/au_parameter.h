// The parameter block that flows from a cue down a synth tree to a voice, the synth
// row record, the engine's random source and the name-list helpers.
#pragma once
#include <cstdint>

// One 32-bit word of a block or row: a number, a float, a text or an object.
union CriAuWord {
    uint32_t u;
    int32_t i;
    float f;
    const char* s;
    void* p;
};

// Word indexes of the parameter block.
enum CriAuParameterWord : uint32_t {
    kCriAuPbStreamed = 0,
    kCriAuPbCodec = 1,
    kCriAuPbDataSize = 4,
    kCriAuPbData = 5,  // data address or stream name
    kCriAuPbChannels = 6,
    kCriAuPbRate = 7,
    kCriAuPbVolume = 8,  // each value is followed by its scale
    kCriAuPbPitch = 10,
    kCriAuPbPreDelay = 12,
    kCriAuPbEnvelope = 14,  // 14-19
    kCriAuPbBandPassLow = 29,
    kCriAuPbBandPassHigh = 31,
    kCriAuPbVoiceLimitRule = 36,
    kCriAuPbVoiceLimitGroupName = 37,
    kCriAuPbPriority = 38,
    kCriAuPbPriorityShiftTime = 39,
    kCriAuPbPriorityShift = 40,  // first byte
    kCriAuPbVoiceLimitGroup = 41,
    kCriAuPbStartConditionFlag = 43,
    kCriAuPbOutputLevels = 44,  // 44-51, scales 52-59
    kCriAuPbOutputLevelScales = 52,
    kCriAuPbMatrix = 60,  // 60-123 (input-major), scales 124-187
    kCriAuPbMatrixScales = 124,
    kCriAuPbText188 = 188,
    kCriAuPbText189 = 189,
    kCriAuPbSends = 190,  // 190-197, scales 198-205
    kCriAuPbSendScales = 198,
    kCriAuPbText206 = 206,
    kCriAuPbIntegers = 207,  // 207-214
    kCriAuPbStartDelay = 215,
    kCriAuPbPanLevel = 217,  // 217/218, 219/220, 221/222
    kCriAuPbStartConditionLevel = 223,
    kCriAuPbSynth = 227,
    kCriAuPbPlayer = 229,
    kCriAuPbFirstSetFlags = 230,   // bit 2: the start-condition flag (the cue's or the first synth's)
    kCriAuPbFirstSetFlags2 = 231,  // bits 0-2: words 188, 189, 206
    kCriAuPbMergeMarker = 232,
};
// Bytes of the block.
constexpr uint32_t kCriAuPbPolyphonicVariantByte = 865;
constexpr uint32_t kCriAuPbProbabilityByte = 900;
constexpr uint32_t kCriAuPbIntegerFlagBytes = 936;  // 936-943: words 207-214

// First-set flags of word 230.
enum : uint32_t {
    kCriAuFirstWaveform = 1u << 0,
    kCriAuFirstEnvelope = 1u << 1,
    kCriAuFirstStartCondition = 1u << 2,
    kCriAuFirstLimitRule = 1u << 3,
    kCriAuFirstShiftTime = 1u << 4,
    kCriAuFirstShift = 1u << 5,
};

struct CriAuParameterBlock {
    CriAuWord w[236];
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(w); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(w); }
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuParameterBlock) == 944);

void criAuParameterBlock_Clear(CriAuParameterBlock* block);
// Scales 1.0, band-pass high cut-off 1.0 (off), probability 100; every other word 0.
void criAuParameterBlock_SetDefaults(CriAuParameterBlock* block);
// The eight output-channel levels (words 44-51, scales 52-59): value += a x scale,
// scale *= b.
void criAuParameterBlock_MergeLevels(CriAuParameterBlock* block, const CriAuWord* a, const CriAuWord* b);

// A row of the cue sheet's synth table: word 0 key, 1 type, 2 complex type,
// 3 child or sound-element names, 4 AISAC names, 5-84 values; bytes 340-342
// probability, selection limit, shuffle repeat.
struct CriAuSynthRow {
    CriAuWord w[85];
    uint8_t probability;
    uint8_t selectionLimit;
    uint8_t shuffleRepeat;
    uint8_t pad;
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuSynthRow) == 344);
void criAuSynthRow_Clear(CriAuSynthRow* row);

// The engine's random source: 0 .. its maximum. By default the game's 15-bit
// generator (maximum 32,767); tests replace it. Never called from the output thread.
using CriAuRandomFunction = int32_t (*)();
void criAuRandom_SetFunction(CriAuRandomFunction function, int32_t maximum);
int32_t criAuRandom_Get();
int32_t criAuRandom_GetMax();

// Newline-separated names: the count (a last name without a newline counts), the
// index-th name copied into out (false when there is none), and a name split at its
// first run of ':' characters.
int32_t criAuNameList_Count(const char* text);
bool criAuNameList_Get(const char* text, int32_t index, char* out, uint32_t capacity);
void criAuName_Split(const char* name, char* first, uint32_t firstCapacity, char* rest, uint32_t restCapacity);
