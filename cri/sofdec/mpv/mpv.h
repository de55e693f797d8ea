// The movie library's MPEG-1 video decoder: a pool of decoder handles in a
// caller's work area, the stream's headers read through a stream joint, and one
// picture at a time decoded into planes the caller names (or laid out in a block
// the caller gives).
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"

struct MpvHandle;
using MPV = MpvHandle*;
using MpvErrFn = void (*)(void* user, int32_t code);
using MpvProgressFn = void (*)(void* user);
// Called with the user value and the header level of captured user data.
using MpvCaptureFn = void (*)(void* user, int32_t level);

// Three 8-bit 4:2:0 planes.
struct MpvPicture {
    uint8_t* cb;
    uint8_t* cr;
    uint8_t* y;
    int16_t pitch_c;
    int16_t pitch_y;
};

struct MpvDecodeRequest {
    MpvPicture forward;   // prediction source of P pictures, forward source of B, concealment source
    MpvPicture backward;  // backward source of B pictures
    MpvPicture output;    // the caller's planes; used when they pass the checks
    uint8_t* block;       // memory for the automatic layout otherwise
    void* attributes;     // receives the 128-byte picture attributes (may be null)
    int32_t errors;       // results: errors counted, errors passed over, slices decoded
    int32_t passed;
    int16_t slices;
};

// The 128-byte picture attribute record (int32 fields unless noted).
struct MpvPicAtr {
    int32_t width, height, mb_width, mb_height, frame_rate_code;
    int32_t temporal_reference, picture_type;
    int32_t drop_frame, hours, minutes, seconds, pictures;
    int32_t gop_count, sequence_count, picture_structure, chroma_format, reserved64, reserved68;
    int32_t bit_rate, vbv_buffer_size;
    int16_t reserved80, reserved82;
    uint8_t bytes84[5];
    uint8_t aspect_ratio;
    uint8_t constrained;
    uint8_t bytes91[10];
    uint8_t pad101[3];
    int32_t picture_counter;
    uint8_t rest[20];
};
static_assert(sizeof(MpvPicAtr) == 128);

constexpr int32_t kMpvRecordBytes = 8192;  // work area per record, plus one
constexpr int32_t kMpvErrBadCondition = static_cast<int32_t>(0xFF030212);
constexpr int32_t kMpvErrBadRecordCount = static_cast<int32_t>(0xFF030213);
constexpr int32_t kMpvErrSkipNotInUse = static_cast<int32_t>(0xFF03020A);
constexpr int32_t kMpvErrSkipRanOut = static_cast<int32_t>(0xFF030305);
constexpr int32_t kMpvErrStartCodeTable = static_cast<int32_t>(0xFF03FF09);
constexpr int32_t kMpvErrNoMtContext = static_cast<int32_t>(0xFF030601);  // every slice-row context taken
constexpr int32_t kMpvErrWorker = static_cast<int32_t>(0xFF030602);       // a worker thread could not be made

// Bytes of work area MPV_Init needs for n records (alignment slack included).
constexpr int32_t MPV_WorkSize(int32_t n) { return (n + 1) * kMpvRecordBytes + 127; }

int32_t MPV_Init(int32_t records, void* work);
void MPV_Finish();
MPV MPV_Create();
int32_t MPV_Destroy(MPV mpv);
int32_t MPV_SetCond(MPV mpv, int32_t id, int32_t value);
int32_t MPV_GetCond(MPV mpv, int32_t id, int32_t* value);
int32_t MPV_SetErrFn(MPV mpv, MpvErrFn fn, void* user);
int32_t MPV_GetLastError(MPV mpv);  // the handle's slot, or the global one for null
// fn(user) runs each time another `interval` macroblocks of a slice are decoded
// (the count restarts with every slice).
int32_t MPV_SetProgressFn(MPV mpv, int32_t interval, MpvProgressFn fn, void* user);
// Two statistics words this decoder never changes (both 0).
int32_t MPV_GetDecStat(MPV mpv, int32_t* a, int32_t* b);

int32_t MPV_GetStartCodeType(const uint8_t* p);
const uint8_t* MPV_SearchStartCode(const uint8_t* data, int32_t length, int32_t mask);
// Searches the `length` bytes before `end` backwards: the last start code whose
// class byte lies inside them and whose class shares a bit with `mask`.
const uint8_t* MPV_SearchStartCodeRev(const uint8_t* end, int32_t length, int32_t mask);

int32_t MPV_DecodePicAtr(MPV mpv, SJ sj);
int32_t MPV_DecodePicAtrMem(MPV mpv, uint8_t* data, int32_t size, int32_t* consumed);
int32_t MPV_GetPicAtr(MPV mpv, MpvPicAtr* out);
// Positions the input at the next picture, group, sequence header or sequence end.
int32_t MPV_SkipToPicture(MPV mpv, SJ sj);
// The buffer that receives user data found after a picture header (start code
// included, cut to the buffer's size); the count stored is cleared by every
// MPV_DecodePicAtr.
int32_t MPV_SetUsrDataBuf(MPV mpv, uint8_t* buffer, int32_t size);
int32_t MPV_GetUsrData(MPV mpv, uint8_t** buffer, int32_t* bytes);
// The user-data capture slots, one per header level (0 before any header, 1
// after a sequence header, 2 after a group header, 3 after a picture header).
// User data met at a level whose slot holds a stream joint is copied, start code
// included, onto that joint's data line (as much as its free line takes, in at
// most two chunks); then fn(user, level) runs when set. Slots start empty and the
// movie library leaves them so; an MPEG-2 interface receives all four. -1 for a
// handle not in use or a level outside 0 to 3.
int32_t mpv_SetCaptureSlot(MPV mpv, int32_t level, SJ sj, MpvCaptureFn fn, void* user);
int32_t MPV_GetBitRate(MPV mpv, int32_t* out);
int32_t MPV_GetVbvInfo(MPV mpv, int32_t* buffer_bytes, int32_t* delay, int32_t* occupancy);
int32_t MPV_GetGopFlags(MPV mpv, int32_t* closed_gop, int32_t* broken_link);
int32_t MPV_GetIntraDcPrecision(MPV mpv);  // 3 when "IDCPREC" turned 11-bit dc on, else 0
int32_t MPV_DecodePicture(MPV mpv, SJ sj, MpvDecodeRequest* request);
int32_t MPV_Stop(MPV mpv);
int32_t MPV_GetClampCount(MPV mpv);

// Reduced-size decoding (condition 10 nonzero): pictures of (width + 7) / 8 x
// (height + 7) / 8 samples, one value per 8 x 8 block (condition 5 nonzero lowers
// the luminance of intra macroblocks by 16). The reduced half-sample vector of a
// full-size luminance vector component:
int32_t mpv_ReducedVector(int32_t v);

// Slice rows over worker threads. With more than one processor the module keeps
// three workers and each handle a slice-row context; condition 13 is the processor
// mask (0: every picture decodes on the calling thread alone): worker k takes the
// k-th set bit, counting at most (processors - 1) bits. Each picture's rows are
// handed out one at a time to the workers and the calling thread; the planes are
// the same as one thread's.
//
// The processor count the module plans with: 0 (the default) takes the machine's.
// Workers are made when the module starts, contexts when handles are created, the
// mask is applied per picture, each with the count of that moment.
void MPV_SetProcessorCount(int32_t count);
int32_t MPV_GetProcessorCount();
// Settings of the first `count` workers (at most 3), applied at every parallel
// picture; a value of kMpvMtAsCreated leaves what the worker had when it was made.
// Affinity and priority are recorded by the delegate only.
constexpr int32_t kMpvMtAsCreated = 0x5A5A5A5A;
struct MpvMtSetting {
    int32_t affinity;
    int32_t priority;
    int32_t spare;  // not read
};
int32_t MPV_SetMtParams(int32_t count, const MpvMtSetting* settings);

// What the handle's last picture did on the slice-row path (for tests).
struct MpvMtProbe {
    int32_t ran;             // 1: the rows were handed out; 0: the calling thread decoded alone
    int32_t threads;         // workers handed the job, plus the calling thread
    int32_t entries;         // rows found
    int32_t scan_errors;     // rows past the last entry
    int32_t processors[3];   // each worker's processor (32: none)
    int32_t rows_by_caller;  // rows the calling thread took
};
int32_t mpv_GetMtProbe(MPV mpv, MpvMtProbe* out);

int32_t MPV_IsEmptyPictureP(const uint8_t* data, int32_t length, int32_t macroblocks);
int32_t MPV_IsEmptyPictureB(const uint8_t* data, int32_t length, int32_t macroblocks);
int64_t MPV_MulDivRound(int64_t a, int64_t b, int64_t c);

// The automatic plane layout for a picture of width x height in a block at `start`;
// returns the block's total size.
int32_t MPV_LayoutPlanes(int32_t width, int32_t height, uint8_t* start, MpvPicture* out);

// Pieces of the block decoding, exposed for tests.
int32_t mpv_DequantIntra(int32_t level, int32_t w, int32_t q);
int32_t mpv_DequantNonIntra(int32_t level, int32_t w, int32_t q);
// Motion vector reconstruction: prediction plus delta wrapped to (4 + f_code) bits.
int32_t mpv_WrapVector(int32_t prediction, int32_t delta, int32_t f_code);
// Decodes one block from the bits of `data` with a flat matrix of `w` and the
// quantiser scale `quant` (intra: luminance dc, predictor 1,024) through the
// natural-layout decoder; coefficients in raster order. Returns the decoder's
// result; *resync tells whether it met a coefficient error.
int32_t mpv_DecodeBlockForTest(const uint8_t* data, int32_t size, bool intra, int32_t w, int32_t quant, int16_t out[64],
                               int32_t* resync);
