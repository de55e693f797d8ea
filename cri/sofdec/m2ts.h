// Transport-stream demultiplexer in three modules: M2T finds packet sync and reads
// one transport packet with its program association and map sections; M2PES finds
// and reads one PES packet in an elementary byte stream; M2TSD learns the program's
// video and audio PIDs, collects their payloads in one stream joint per stream,
// takes whole PES packets out of those and writes their payload to the stream's
// output joint. Every length read from the stream is checked against the packet or
// PES data it lies in: a packet whose fields do not fit is skipped and counted.
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"

// Sync search: the position of the first packet, -1 when none. *gap (0 to 23) is
// the extra bytes between 188-byte packets; 0 on entry means unknown.
int32_t m2t_SearchSync(const uint8_t* data, int32_t length, int32_t* gap);
// Whether a sync is found within the first ten packets' worth of bytes.
int32_t M2T_IsTransportStream(const uint8_t* data, int32_t length);

// Output callback (user, output joint, first chunk or null, second chunk or null,
// PTS bits 31-0, PTS bit 32): called with null chunks before a PES payload is
// written (nonzero holds it back) and with the written chunks after.
using M2tsdOutFn = int32_t (*)(void* user, SJ out, const SjChunk* first, const SjChunk* second, int32_t pts_low,
                               int32_t pts_high);
// (user, stream id, PTS bits 31-0, PTS bit 32): after each PES payload was written.
using M2tsdPesFn = void (*)(void* user, int32_t stream_id, int32_t pts_low, int32_t pts_high);
struct M2tsdPmtEntry {
    uint8_t type;
    uint16_t pid;
};
using M2tsdPmtFn = void (*)(void* user, int32_t count, const M2tsdPmtEntry* entries);
using M2tsdErrFn = void (*)(void* user, int32_t code);

struct M2tsdHandle;
using M2TSD = M2tsdHandle*;

// Module-wide counters, reset by each init.
struct M2tsdCounters {
    int32_t transport_errors;
    int32_t duplicates;
    int32_t discontinuities;
    int32_t continuity_errors;
    int32_t broken;  // packets whose fields did not fit: skipped
};

constexpr int32_t M2tsdWorkSize(int32_t streams) { return streams * 520 + 820; }

void M2T_Init();
void M2T_Finish();
void M2PES_Init();
void M2PES_Finish();
void M2TSD_Init();
void M2TSD_Finish();
const M2tsdCounters* M2TSD_GetCounters();

M2TSD M2TSD_Create(void* work, int32_t size, int32_t streams);
void M2TSD_Destroy(M2TSD h);
void M2TSD_SetErrFn(M2TSD h, M2tsdErrFn fn, void* user);
void M2TSD_SetRawMode(M2TSD h, int32_t flag);
void M2TSD_SetInput(M2TSD h, SJ input);
void M2TSD_SetStream(M2TSD h, int32_t slot, int32_t pid, SJ pes, SJ out);
void M2TSD_SetOutputCb(M2TSD h, int32_t slot, M2tsdOutFn fn, void* user);
void M2TSD_SetPmtCb(M2TSD h, M2tsdPmtFn fn, void* user);
void M2TSD_SetPesCb(M2TSD h, M2tsdPesFn fn, void* user);
void M2TSD_TermInput(M2TSD h);
void M2TSD_RequestStop(M2TSD h);
int32_t M2TSD_Exec(M2TSD h);

// Read-outs for the caller and tests.
int32_t M2TSD_GetState(M2TSD h);  // 1 free, 2 created, 3 running, 4 ended
int32_t M2TSD_IsPsiPending(M2TSD h);
int32_t M2TSD_GetPmtPid(M2TSD h);
void M2TSD_GetSlot(M2TSD h, int32_t slot, int32_t* type, int32_t* pid);
int32_t M2TSD_GetSkipped(M2TSD h);  // bytes skipped for sync in the last exec
int32_t M2TSD_GetGap(M2TSD h);      // the gap after the last packet read
