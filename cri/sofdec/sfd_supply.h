// What kind of stream a movie is, and the system transfers that split it: the
// program-stream transfer over the program-stream demultiplexer, and the
// transport-stream transfer over the transport-stream demultiplexer. Each routes
// packet payloads, with their time stamps, into the video, audio and user-data
// stream buffers of a handle.
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"

enum SfdSystemKind : int32_t { kSfdSysNone = 0, kSfdSysProgram = 1, kSfdSysTransport = 2 };
enum SfdVideoKind : int32_t { kSfdVideoNone = 0, kSfdVideoMpeg = 1, kSfdVideoAsvd = 2 };
enum SfdAudioKind : int32_t { kSfdAudioNone = 0, kSfdAudioAdxt = 1 };

struct SfdStreamInfo {
    int32_t found;       // a format was recognised
    int32_t elementary;  // a video or audio transfer was chosen
    int32_t system, video, audio;
    int32_t pack_size;
    int32_t width, height;
    int32_t bit_rate;    // bytes per second
    int32_t frame_rate;  // x 1000
    int32_t vbv_size;    // bytes
    int32_t channels, rate;
};

// Looks at a movie's first bytes; reads nothing outside them.
int32_t sfd_AnalyzeHeader(const uint8_t* data, int32_t length, SfdStreamInfo* info);

// The system transfers (row 1): program stream and transport stream.
const SfdTransferTable* sfd_ProgramStreamTable();
const SfdTransferTable* sfd_TransportStreamTable();
