// The descriptive stream header of a movie file: a 2,048-byte sector holding a
// private-stream-2 packet whose payload tells the layout and versions, the number
// of streams and, per stream, its coding, channel count and rate or picture size,
// frame rate and display attributes. Two layouts exist ("SofdecStream",
// little-endian; "SofdecStream2", big-endian); format versions of 3.00 and above
// are refused by every reader.
//
// Readers take an analysed handle (and a stream id where they concern one stream),
// answer 1 with the value in *out, or 0 when the field does not exist for the
// layout or version, or the stream is absent.
#pragma once
#include <cstdint>

#include "platform/layout.h"

constexpr int32_t kSfhBlockSize = 2048;

struct SFH {
    int32_t state;  // 0 closed, 1 open, 2 analysed, -1 invalid
    const uint8_t* header;
    int32_t length;
    int32_t creator;  // major x 100 + minor
    int32_t format;
    int32_t sub;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SFH) == 24, "a header handle is 24 bytes");

// The header lock is counted with the movie library's starts.
void SFH_InitLock();
void SFH_FinishLock();

SFH* SFH_Create(SFH* record, const uint8_t* bytes, int32_t length);  // null below 2,048 bytes
void SFH_Destroy(SFH* handle);
int32_t sfh_Analyze(SFH* handle, int32_t* recognised);
int32_t sfh_IsHeaderBlock(const uint8_t* block, int32_t length);

// "Ver." followed by decimal major, one separator, decimal minor, within the field.
int32_t sfh_TextVersion(const uint8_t* text, int32_t size, int32_t* major, int32_t* minor);

// Whole-header readers.
int32_t SFH_GetCreatorVersion(const SFH* h, int32_t* out);
int32_t SFH_GetFormatVersion(const SFH* h, int32_t* out);
int32_t SFH_GetSubVersion(const SFH* h, int32_t* out);
int32_t SFH_GetWordA(const SFH* h, int32_t* out);
int32_t SFH_GetByteB(const SFH* h, int32_t* out);
int32_t SFH_GetWordC(const SFH* h, int32_t* out);
int32_t SFH_GetWordD(const SFH* h, int32_t* out);
int32_t SFH_GetByteE(const SFH* h, int32_t* out);
int32_t SFH_GetNumAudio(const SFH* h, int32_t* out);
int32_t SFH_GetNumVideo(const SFH* h, int32_t* out);
int32_t SFH_GetByteF(const SFH* h, int32_t* out);
int32_t SFH_GetWordR(const SFH* h, int32_t* out);
int32_t SFH_GetWordG(const SFH* h, int32_t* out);
int32_t SFH_GetWordH(const SFH* h, int32_t* out);
int32_t SFH_GetWordI(const SFH* h, int32_t* out);
int32_t SFH_GetWordJ(const SFH* h, int32_t* out);
int32_t SFH_GetTotalSize(const SFH* h, int32_t out[2]);  // low word first

// Stream lookup: the entry's address inside the block, or null.
const uint8_t* SFH_FindStream(const SFH* h, int32_t id);
int32_t SFH_IsStream(const SFH* h, int32_t id);
int32_t sfh_StreamClass(int32_t id);  // 189, 192, 224 or 0

// Stream readers.
int32_t SFH_GetAudioKind(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetAudioSubKind(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetAudioChannels(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetAudioRate(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetVideoKind(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetValueK(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetValueL(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetPictureSize(const SFH* h, int32_t id, int32_t* width, int32_t* height);
int32_t SFH_GetFrameRate(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetExtFlag(const SFH* h, int32_t id, int32_t* out);
// Extended values: 0..2 attributes 1 to 3 (bytes 33, 34, 36), 3 and 4 attributes 4
// and 5 (64 and above read -1), 5 flag X, 6 flag Y.
int32_t SFH_GetExtValue(const SFH* h, int32_t id, int32_t which, int32_t* out);
int32_t SFH_GetPictureKind(const SFH* h, int32_t id, int32_t* out);
int32_t SFH_GetDisplaySize(const SFH* h, int32_t id, int32_t which, int32_t* out);  // which 1 or 2

// The copy of the header that a movie handle keeps.
struct SfdHdrInf {
    int32_t valid;
    int32_t creator_major, creator_minor;
    int32_t word_r;
    int32_t word_a, byte_b, word_c, word_d;
    int32_t byte_e, num_audio, num_video, byte_f, word_g, word_h, word_i;
    int32_t id_bd, id_bf, id_audio, id_video;
    int32_t audio_kind, audio_subkind, audio_channels, audio_rate;
    int32_t video_kind, video_k, width, height, frame_rate, ext_flag;
    int32_t ext1, ext2, flag_x, flag_y, ext3, ext4, ext5;
    int32_t header_length;
    uint8_t raw[kSfhBlockSize];
};

// Parses the kept raw copy into the record (valid set last); 0 when it is shorter
// than a block or not recognised.
int32_t sfh_FillHdrInf(SfdHdrInf* inf);
void sfh_ResetHdrInf(SfdHdrInf* inf);              // valid, creator pair, word R, length
void sfh_ResetHdrInfShort(SfdHdrInf* inf);         // keeps the creator pair
int32_t sfh_CreatorVersion(const SfdHdrInf* inf);  // x 100; 0 while not valid
int32_t sfh_VideoExt1(const SfdHdrInf* inf);       // -1 unless valid with the flag set

// Tagged user data: "<SUDPS_>" records of 35 bytes.
void SUD_Init();
void SUD_Finish();
// The last tag in the data; its length is 35 or the bytes left from it.
const uint8_t* SUD_SearchTag(const uint8_t* data, int32_t length, int32_t* tag_length);
// Letter tests on byte 18 ("D") and byte 19 ("C"): 0 for a null tag or a byte
// beyond the tag's length.
int32_t SUD_TestD(const uint8_t* tag, int32_t tag_length);
int32_t SUD_TestC(const uint8_t* tag, int32_t tag_length);
