// Walks a program stream the way the movie supply does: find the next start code,
// let the demultiplexer parse from there, skip what it consumed, then hand each
// packet's information and payload to the caller and skip the payload.
#pragma once
#include <cstdint>
#include <vector>

#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd_bytes.h"

namespace movie_walk {

// on_packet(const MpsPktInf&, const uint8_t* payload, size_t offset); true when the
// end code was met.
template <typename OnPacket>
bool Walk(MPS mps, const std::vector<uint8_t>& file, OnPacket&& on_packet) {
    size_t pos = 0;
    while (pos < file.size()) {
        const uint8_t* at = sfd_SearchStartCode(file.data() + pos, static_cast<int32_t>(file.size() - pos), -0x10000);
        if (at == nullptr) return false;
        pos = static_cast<size_t>(at - file.data());
        int32_t consumed = 0, mask = 0;
        MPS_Exec(mps, at, static_cast<int32_t>(file.size() - pos), &consumed, &mask);
        if (mask & kSfdClassEnd) return true;
        if (consumed == 0) return false;
        pos += static_cast<size_t>(consumed);
        if (mask & kSfdClassPacket) {
            MpsPktInf inf;
            MPS_GetPktInf(mps, &inf);
            on_packet(inf, file.data() + pos, pos);
            pos += static_cast<size_t>(inf.payload_length);
        }
    }
    return false;
}

inline int64_t Pts(const MpsPktInf& inf) {
    return inf.pts_high < 0 ? -1 : (int64_t{inf.pts_high} << 32 | static_cast<uint32_t>(inf.pts_low));
}

}  // namespace movie_walk
