// Program-stream demultiplexer: reads the pack headers, system headers and packet
// headers of an MPEG-1 system stream as the movie supply walks through a file.
// It moves no payload: each call reports how many header bytes it consumed, which
// kinds of start code it met, and the packet's routing, time stamps and payload
// length; the caller cuts the payload itself. Every unit is bounded by the bytes
// handed in: a unit that does not fit is not consumed (the caller waits for more).
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct MpsHandle;
using MPS = MpsHandle*;
using MpsErrFn = void (*)(void* user, int32_t code);
// (user, record): see MpsSysHdrRecord.
using MpsSysHdrFn = void (*)(void* user, const struct MpsSysHdrRecord* record);
// (user, stream id, PTS bits 31-0, PTS bit 32)
using MpsPktFn = void (*)(void* user, int32_t stream_id, int32_t pts_low, int32_t pts_high);
using MpsParseFn = void (*)(MPS mps, const uint8_t* data, int32_t length, int32_t* consumed, int32_t* mask);

constexpr int32_t kMpsSysHdrEntriesKept = 48;

struct MpsSysHdrEntry {
    uint8_t stream_id;
    uint8_t scale;
    uint16_t size_bound;
};

struct MpsSysHdrRecord {
    int32_t rate_bound;
    uint8_t audio_bound, fixed, constrained, audio_lock, video_lock, video_bound, rate_restriction, reserved;
    int32_t entries;  // entries read (only the first 48 are kept)
    MpsSysHdrEntry entry[kMpsSysHdrEntriesKept];
};

struct MpsPackInf {
    int32_t scr_low, scr_high, mpeg1, mux_rate;
};

struct MpsSysHdr {
    int32_t header_length, rate_bound, audio_bound, video_bound, fixed, constrained, audio_lock, video_lock;
};

struct MpsPktInf {
    int32_t pts_low, pts_high, dts_low, dts_high;
    int32_t stream_id, kind, channel, packet_length, std_size, payload_length;
};

// Routing kinds.
constexpr int32_t kMpsKindAudio = 0;
constexpr int32_t kMpsKindVideo = 1;
constexpr int32_t kMpsKindPrivate = 2;
constexpr int32_t kMpsKindPadding = 3;
constexpr int32_t kMpsKindOther = 4;

struct MpsErrSlot {
    MpsErrFn fn;
    void* user;
    int32_t last;
};

struct MpsHandle {
    int32_t state;  // 1 free, 2 in use
    MpsErrSlot err;
    MpsPackInf pack;
    MpsSysHdr sys;
    MpsSysHdr kept[3];
    MpsPktInf pkt;
    MpsParseFn parse;
    int32_t stm_type_count;
    const uint16_t* stm_types;
    int32_t mode1;
    MpsSysHdrFn sys_cb;
    void* sys_user;
    int32_t routing[2];
    MpsPktFn pkt_cb;
    void* pkt_user;
    int32_t mode2;
    uint8_t priv[44];
    uint8_t reserved[16];
};
KORVALE_ASSERT_LAYOUT32(sizeof(MpsHandle) == 304, "an MPS handle takes 304 bytes of the work area");

// The module record at the start of the work area; the handles follow it.
struct MpsModule {
    MpsErrSlot err;
    int32_t count;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MpsModule) == 16, "the module record is four words");
static_assert(sizeof(MpsModule) % alignof(MpsHandle) == 0, "the handles follow the module record aligned");

// 16 + 304 bytes a handle in the 32-bit flavour.
constexpr int32_t MpsWorkSize(int32_t handles) {
    return static_cast<int32_t>(sizeof(MpsModule) + sizeof(MpsHandle) * static_cast<uint32_t>(handles));
}

int32_t MPS_Init(int32_t handles, void* work);
void MPS_Finish();
MPS MPS_Create();
void MPS_Destroy(MPS mps);
void MPS_SetErrFn(MPS mps, MpsErrFn fn, void* user);
int32_t MPS_SetSysHdrCb(MPS mps, MpsSysHdrFn fn, void* user);
int32_t MPS_SetPktCb(MPS mps, MpsPktFn fn, void* user);
int32_t MPS_SetRouting(MPS mps, int32_t a, int32_t b);
int32_t MPS_SetMode1(MPS mps, int32_t value);
void MPS_SetMode2(MPS mps, int32_t value);
int32_t MPS_Exec(MPS mps, const uint8_t* data, int32_t length, int32_t* consumed, int32_t* mask);
void MPS_GetPackInf(MPS mps, MpsPackInf* out);
void MPS_GetSysHdr(MPS mps, MpsSysHdr* out);
void MPS_GetSysHdrSlot(MPS mps, MpsSysHdr* out, int32_t slot);
void MPS_GetPktInf(MPS mps, MpsPktInf* out);
void MPS_GetStmTypeList(MPS mps, int32_t* count, const uint16_t** list);
void MPS_GetPrivInf(MPS mps, uint8_t out[44]);
// The module's own start-code search (same selectors and results as
// sfd_SearchStartCode), over a rolling 32-bit register.
const uint8_t* mps_SearchStartCode(const uint8_t* p, int32_t length, int32_t selector);
