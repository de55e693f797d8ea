// The MPEG video transfer (row 2): reads the elementary video stream from its input
// buffer, drives the MPEG-1 decoder picture by picture into the handle's picture
// pool, and hands the decoded frames to the video output in display order when
// they are due.
#pragma once
#include <cstdint>

#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/sfd.h"

constexpr int32_t kSfmpvMaxFrames = 16;

// One entry of the picture pool. States: 0 free, 1 taken for decoding, 2 decoded,
// 3 released by the caller but still a reference, 4 decoded and a reference (the
// last two in field-pair mode, where references are kept by state). Otherwise a
// held record (a reference picture) is not reused until a newer reference comes.
struct SfdFrameRecord {
    int32_t state;
    int32_t hold;
    uint8_t* memory;
    MpvPicture planes;
    int16_t width, height, mb_width, mb_height;
    int32_t type;  // 1 I, 2 P, 3 B
    int32_t time, unit;
    int32_t decode_no;
    int32_t given;  // handed out and not yet released
    int32_t id;
    int32_t gop, order;  // GOP count and temporal reference
    int32_t permitted;   // its place in display order is settled
    uint8_t* user;       // its user-data slot (null: none) and the bytes held there
    int32_t user_size;
    int32_t segment;    // the stream segment of a linked run it belongs to
    int32_t module_id;  // the decoder module's picture identifier (the registry's path)
    int32_t broken;     // field-pair mode: decoded against a reference after it
    MpvPicAtr atr;
};

const SfdTransferTable* SFMPV_Table();
// The bytes buffer 3 needs for n frames of width x height (records included).
int32_t SFMPV_PoolSize(int32_t width, int32_t height, int32_t frames);
// The decoder of a handle's video transfer (null without one).
MPV SFMPV_GetDecoder(SFD sfd);
// Hands out `f` if it is due and the output-rate limit allows it: marks it given
// out, assigns the next identifier in identifier mode and notes the display time.
// Called under the SFD lock. Answers whether it went out.
bool sfmpv_HandOut(SFD sfd, SfdFrameRecord* f);
// 1 when, besides the picture handed out next, another decoded picture is ready
// and due (the second earliest, once the stream's end or a later picture settles
// its place); 0 otherwise, and for a handle without the MPEG video transfer.
// Leaves the clock as it was. Called under the SFD lock.
int32_t sfmpv_IsNextFrmReady(SFD sfd);
