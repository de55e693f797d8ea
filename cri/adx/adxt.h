// Stream players: each plays one stream that arrives through a stream joint (ADX or
// AHX with its header, or headerless 16-bit linear PCM in decode mode 128), resamples
// it to the output rate by its pitch and sampling frequency, applies its level (0.1 dB)
// and pan, and mixes into the output. Every call holds the library's lock, which the
// output's mixing also takes.
//
// With its loop flag on, a player loops an ADX stream over the loop block of its
// header: after the sample before the loop end, decoding goes on at the loop start
// without the stream ending. The joint's supplier then gives the stream's bytes from
// the start of the block that holds the loop start right after the block that holds
// the last sample of the loop (AdxtLoop's byte positions).
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"

struct AdxtPlayer;
using ADXT = AdxtPlayer*;

constexpr int32_t kAdxtMaxPlayers = 16;
constexpr int32_t kAdxtMaxChannels = 8;
constexpr int32_t kAdxtOutputRate = 48000;
constexpr int32_t kAdxtBufferFrames = 4096;  // decoded frames held per channel
constexpr int32_t kAdxtDecModePcm = 128;

// Work area a player needs for `max_channels` channels (its decoded sample buffers).
constexpr int32_t AdxtWorkSize(int32_t max_channels) {
    return 64 + max_channels * kAdxtBufferFrames * static_cast<int32_t>(sizeof(float));
}

// Status values.
enum : int32_t {
    kAdxtStatStop = 0,
    kAdxtStatDecInfo = 1,
    kAdxtStatPrep = 2,
    kAdxtStatPlaying = 3,
    kAdxtStatDecEnd = 4,
    kAdxtStatPlayEnd = 5,
    kAdxtStatError = 6,
};

// The loop of an ADX header: the loop's first sample and the sample after its last
// (per channel), and the byte positions, from the stream's first byte, of the block
// that holds the first sample and of the block after the one that holds the last.
struct AdxtLoop {
    int32_t start_sample;
    int32_t end_sample;
    int64_t start_byte;
    int64_t end_byte;
};
// Header bytes that hold the loop block of any layout (8 channels, version 4).
constexpr int32_t kAdxtLoopHeaderBytes = 80;
// Reads the loop block of the ADX header at the front of `bytes`: the block sits at
// byte 20 (version 4: 32, and 4 more for each channel above two), in a header of at
// least 48 bytes (version 4: 60, or 52 + 4 x channels with more than two channels),
// of 18-byte blocks of 4-bit samples. True with *loop filled when the block's flag is
// 1 and 0 <= start < end <= the header's total samples; false (nothing filled) for
// any other header, a short one or one without the block.
bool ADXT_ReadLoop(const uint8_t* bytes, int32_t length, AdxtLoop* loop);

void ADXT_Init();
void ADXT_Finish();
ADXT ADXT_Create(int32_t max_channels, void* work, int32_t work_size);
void ADXT_Destroy(ADXT adxt);
void ADXT_StartSj(ADXT adxt, SJ sj);
void ADXT_Stop(ADXT adxt);
void ADXT_TermSupply(ADXT adxt);
int32_t ADXT_GetStat(ADXT adxt);  // -1 for a null handle
// The loop flag (0 off, the default; 1 on), taken when the next stream's header is
// read: an ADX stream whose header has a loop (ADXT_ReadLoop) then loops.
void ADXT_SetLpFlg(ADXT adxt, int32_t flag);
int32_t ADXT_GetLpFlg(ADXT adxt);
// Playback position in samples of the stream and its unit (the sampling frequency).
void ADXT_GetTime(ADXT adxt, int32_t* samples, int32_t* rate);
void ADXT_Pause(ADXT adxt, int32_t on);
int32_t ADXT_GetStatPause(ADXT adxt);
void ADXT_SetOutVol(ADXT adxt, int32_t volume);  // 0.1 dB, clamped to -960..0
int32_t adxt_GetOutVol(ADXT adxt);
void ADXT_SetOutPan(ADXT adxt, int32_t channel, int32_t pan);  // -15..15, -128 default
int32_t adxt_GetOutPan(ADXT adxt, int32_t channel);
void ADXT_SetPitch(ADXT adxt, int32_t semitones, int32_t cents);
void ADXT_SetDecMode(ADXT adxt, int32_t mode);
void ADXT_SetModeByte(ADXT adxt, int32_t value);
// Called as fn(user, tag, samples) each time the player finishes decoding a stream
// (a segment of a concatenated run): the tag is the stream's sampling frequency,
// the count the samples per channel it decoded. Null removes it.
using AdxtDecNotifyFn = void (*)(void* user, int32_t tag, int32_t samples);
void ADXT_SetDecNotify(ADXT adxt, AdxtDecNotifyFn fn, void* user);
void ADXT_SetStmType(ADXT adxt, int32_t code);
void adxt_SetSvrFreq(ADXT adxt, int32_t frequency);
int32_t ADXT_GetErrCode(ADXT adxt);
void adxt_ClearErrCode(ADXT adxt);
int32_t adxt_GetNumSmpl(ADXT adxt);
int32_t adxt_GetSfreq(ADXT adxt);
int32_t adxt_GetNumChan(ADXT adxt);
// Linear PCM input settings (decode mode 128); 0, or -1 with a report when refused.
int32_t adxt_SetOutSfreq(ADXT adxt, int32_t rate);
int32_t adxt_SetOutNch(ADXT adxt, int32_t channels);
int32_t adxt_SetOutBps(ADXT adxt, int32_t bits);

// Mixes every playing player into `frames` interleaved frames of `channels` (1 or 2)
// at the output rate, overwriting `out`. The output device calls it; tests call it
// directly to render exact blocks on their own thread.
void ADXT_RenderOutput(float* out, int32_t frames, int32_t channels);
// Decodes ahead for every player (the server step); the render also decodes on demand.
void ADXT_ExecServer();
// The library's lock (recursive): the servers and the output's mixing hold it.
void ADXT_Lock();
void ADXT_Unlock();
// Output sample frames rendered since ADXT_Init.
int64_t ADXT_GetOutputFrames();
