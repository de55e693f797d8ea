// The second video transfer (row 2): feeds the elementary video stream to a
// decoder module found through the video decoder registry and takes its decoded
// pictures into the handle's pool of frame records, from which the video output
// hands them out in decoding order when they are due. Frames are released by
// identifier only.
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"
#include "platform/layout.h"

// A decoded picture as the module returns it (128 bytes). The registry writes the
// last word.
struct AsvdPicture {
    int32_t id;  // the module's picture identifier, given back at release
    int32_t width, height;
    int32_t type;      // 1 I, 2 P, 3 B; any other counts as 1
    int32_t has_time;  // 1: `time` is a 90 kHz time stamp
    int32_t time;
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
    int32_t pitch_y, pitch_c;
    int32_t reserved[20];
    int32_t obtained;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AsvdPicture) == 128, "a picture record is 128 bytes");

// The start record handed to the module: 0, the mode (2 with condition 78 on,
// else 1) and the handle's video packet-notify value.
struct AsvdStartParam {
    int32_t zero;
    int32_t mode;
    int32_t notify;
};

const SfdTransferTable* SFASVD_Table();
// The bytes buffer 3 needs for n frame records.
int32_t SFASVD_PoolSize(int32_t frames);
