// The slots through which the movie video decoder would hand MPEG-2 streams to
// another decoder. Nothing in the system fills them: while a slot is empty its
// call answers 0, and the decoder refuses MPEG-2 streams. Tests may register a
// table to see what the decoder hands on.
#pragma once
#include <cstdint>

#include "cri/adx/sj.h"
#include "cri/sofdec/mpv/mpv.h"

struct MpvMpeg2Interface {
    int32_t (*decode_picture)(void* m2, SJ sj, MpvDecodeRequest* request);
    int32_t (*get_bit_rate)(void* m2, int32_t* out);
    int32_t (*set_cond)(void* m2, int32_t id, int32_t value);
    int32_t (*stop)(void* m2);
    int32_t (*get_gop_flags)(void* m2, int32_t* closed_gop, int32_t* broken_link);
    int32_t (*get_usr_data_len)(void* m2);
    int32_t (*decode_header)(void* m2, SJ sj);  // not 0: failure
    int32_t (*destroy)(void* m2);
    void* (*create)(MPV mpv);
    int32_t (*set_usr_data_buf)(void* m2, uint8_t* buffer, int32_t size);
    int32_t (*finish)();
    int32_t (*start)(int32_t records, void* work, int32_t size);
    intptr_t registered;  // read as a value: not 0 means an interface is there
    int32_t (*set_progress_fn)(void* m2, int32_t interval, MpvProgressFn fn, void* user);
    int32_t (*set_capture_slot)(void* m2, int32_t index, SJ sj, MpvCaptureFn fn, void* user);
    int32_t (*get_pic_atr)(void* m2, MpvPicAtr* out);
    int32_t (*get_vbv_info)(void* m2, int32_t* buffer_bytes, int32_t* delay, int32_t* occupancy);
};

// Installs a table (copied); null empties every slot again.
void mpvm2_Register(const MpvMpeg2Interface* table);
