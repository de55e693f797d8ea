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
