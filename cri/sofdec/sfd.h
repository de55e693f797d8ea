// The movie decoder library's core: library start and end, the handle record as
// far as the core uses it, its 100 tuning conditions, the transfer framework
// (units with a common 15-slot table wired row by row through numbered stream
// buffers), the handle table, error slots, the stream buffers with their
// time-stamp queues, the header capture and small arithmetic helpers.
//
// Rows: 0 input, 1 system, 2 video, 3 audio, 4 video post-stage, 5 audio
// post-stage, 6 video output, 7 audio output, 8 user data (9: none).
// Buffers: 0 system stream, 1 video, 2 audio, 3 pictures, 4 decoded audio,
// 5 post-stage pictures, 6 post-stage audio, 7 user data (8: none).
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/adx/cri_error.h"
#include "cri/adx/sj.h"
#include "cri/sofdec/sfh.h"
#include "platform/layout.h"

struct SfdHandle;
using SFD = SfdHandle*;
// A slot's two arguments are numbers, or a pointer (a frame record, where to put
// one), so they are as wide as a pointer.
using SfdSlotFn = int32_t (*)(SFD sfd, intptr_t a, intptr_t b);
using SfdErrFn = void (*)(void* user, int32_t code);
using SfdHdrFn = void (*)(void* user, const uint8_t* block, int32_t length);

constexpr int32_t kSfdHandleSize = 8304;
constexpr int32_t kSfdMaxHandles = 32;
constexpr int32_t kSfdConditions = 100;
constexpr int32_t kSfdRows = 9;
constexpr int32_t kSfdNoRow = 9;
constexpr int32_t kSfdBuffers = 8;
constexpr int32_t kSfdNoBuffer = 8;
constexpr int32_t kSfdMaxTables = 15;

enum SfdSlot : int32_t {
    kSfdSlotLibStart = 0,
    kSfdSlotLibEnd,
    kSfdSlotExec,
    kSfdSlotCreate,
    kSfdSlotDestroy,
    kSfdSlotRequestStop,
    kSfdSlotStart,
    kSfdSlotStop,
    kSfdSlotPause,
    kSfdSlotGetWrite,
    kSfdSlotAddWrite,
    kSfdSlotGetRead,
    kSfdSlotRelRead,
    kSfdSlotExtra1,
    kSfdSlotExtra2,
};

struct SfdTransferTable {
    SfdSlotFn slot[15];
};
// The slot of a unit with nothing to do there: answers 0.
inline int32_t sfd_SlotNothing(SFD, intptr_t, intptr_t) { return 0; }

struct SfdInitParam {
    const SfdTransferTable* const* tables;  // up to 15, ended by a null entry when shorter
    int32_t vsync_mhz;
};

struct SfdErrorSlot {
    SfdErrFn fn;
    void* user;
    int32_t first;
};

struct SfdTransfer {
    int32_t ready;
    int32_t terminated;
    void* priv;
    const SfdTransferTable* table;
    int32_t input;
    int32_t output[3];
    int32_t mark;  // -1 after wiring
    int32_t own[8];
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdTransfer) == 17 * 4, "a transfer record is 17 words");

struct SfdTsEntry {
    int32_t pts_low;
    int32_t pts_high;  // -1: none
    uint8_t* address;
    int32_t length;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdTsEntry) == 16, "a time-stamp entry is 16 bytes");

struct SfdTsQueue {
    SfdTsEntry* entries;
    int32_t capacity, count, write, read;
};

struct SfdJointDesc {
    int32_t owner;
    SJ sj;
    uint8_t* memory;
    int32_t ring_size;
    int32_t extra_size;
    int32_t reserved;
};

enum SfdBufferKind : int32_t {
    kSfdBufFrames = 1,
    kSfdBufLinear = 2,
    kSfdBufUserData = 3,
    kSfdBufExternal = 4,
    kSfdBufRing = 5,
};

struct SfdBuffer {
    int32_t kind;
    int32_t usable;
    int32_t ready;
    int32_t terminated;
    SfdJointDesc joint;
    uint8_t* read_pos;
    int32_t read_pos_word;
    int64_t written;  // counted while not negative
    int64_t read;
    SfdTsQueue queue;
    int32_t writer;
    int32_t reader;
};

// The picture window a seek sets: decode `decode` pictures after skipping `skip`.
struct SfdPicWindow {
    int32_t set;
    int32_t decode;
    int32_t skip;
    int32_t owner[4];
};
static_assert(sizeof(SfdPicWindow) == 28, "the picture window is 28 bytes");

// One caller buffer of the user-data transfer, kept in the user-data area (buffer 7).
struct SfdUserOut {
    uint8_t* buffer;
    int32_t size;
    int32_t count[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdUserOut) == 16, "an output record is 4 words");

// Time functions answer the current time of one synchronisation mode as
// (count, unit); count -1 means no time yet, -2 with unit 1 no clock at all.
using SfdTimeFn = void (*)(SFD sfd, int32_t* count, int32_t* unit);
using SfdClockFn = void (*)(void* user, int32_t* count, int32_t* unit);
using SfdCounterFn = int32_t (*)(void* user);  // a free-running counter
// (user, picture type, playback time, unit) -> 1 skip as late
using SfdSkipFn = int32_t (*)(void* user, int32_t type, int32_t time, int32_t unit);

struct SfdTimeRecord {
    SfdTimeFn fn[7];  // by synchronisation mode; slot 6 unused
    int32_t last_count, last_unit;
    int32_t mark_count, mark_unit, mark_set;  // first displayed picture
    int32_t first_count, first_unit;          // first picture's time
    int32_t concat_offset, concat_unit;
    int32_t last_i, min_i, max_i, est_i;  // I-picture intervals (last -5: none)
    int32_t late_run;
    int32_t speed_n, speed_d;
    int64_t vsync_time;  // in the library's vsync unit
    int64_t display_clock;
    int32_t display_active;
    int32_t ext_last, ext_unit, ext_wrap;
    int64_t ext_count;
    int32_t cad_decision, cad_t1, cad_u1, cad_t2, cad_u2, early;
    SfdClockFn clock_fn;
    void* clock_user;
    SfdCounterFn counter_fn;
    void* counter_user;
    SfdSkipFn skip_fn;
    void* skip_user;
    int32_t seek_count, seek_unit;  // -3: none
    int32_t defect;                 // skip state: 2 P and B, 3 B, 5 none
    int32_t last_decision;          // of the first field, for the second
    int32_t displayed;              // pictures displayed
    int32_t rate_n, rate_m;         // output-rate limit: n frames per m vsyncs
    int32_t rate_counter;           // vsyncs counted while playing (wraps at m)
    int32_t rate_frames;            // frames handed out since the counter last wrapped
    int64_t stall_base;
    int32_t stall_count, stall_unit;
    int32_t out_count, out_unit;  // last frame handed out (-5: none)
};

// What the video transfer passes the skip rules about the picture just read.
struct SfdPicInfo {
    int32_t type;  // 1 I, 2 P, 3 B
    int32_t time, unit;
    int32_t second_field;
    int32_t gop_start;  // first picture of a GOP
    int32_t gop_closed, gop_broken;
    int32_t empty;  // one coded macroblock, all others skipped (and, for P, nothing after it)
};

// Audio samples of each finished segment of a concatenated run, tagged with the
// sampling rate: pushed by the audio transfer, popped by the video transfer.
struct SfdCountQueue {
    int32_t values[32];
    int32_t write, read;
    int64_t sum;
    int32_t tag;
};

// Running total of concatenated segment lengths, with the total after each addition.
struct SfdConcatQueue {
    int64_t total;
    int64_t totals[32];
    int32_t count;
};

// What the audio transfer offers the audio output transfer while audio is on.
struct SfdAudioIf {
    void* out;
    int32_t (*set_pan)(void* out, int32_t channel, int32_t pan);
    int32_t (*get_pan)(void* out, int32_t channel);
    int32_t (*set_volume)(void* out, int32_t volume);
    int32_t (*get_volume)(void* out);
    int32_t (*set_speed)(void* out, int32_t numerator, int32_t denominator);
};

// Creation record (80 bytes in the 32-bit flavour). Word 0 names the row tables;
// word 1 the buffer memory, split in order among buffers 0 to 6 by the seven sizes
// of words 3 to 9; buffer 0's extra area is its size modulo word 11 (when positive).
struct SfdCreateRecord {
    const SfdTransferTable* const* tables;  // kSfdRows entries, null: row absent
    uint8_t* buffer;
    int32_t supply_size;
    int32_t sizes[7];
    int32_t asvd_value;
    int32_t read_unit;  // smallest read size of the input
    int32_t frame_count;
    int32_t asvd[3];
    int32_t picture_structure;
    uint8_t* work;
    int32_t work_size;
    uint8_t* asvd_work;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdCreateRecord) == 80, "the creation record is 80 bytes");

// Callback block: the header callback, and in words 18 to 20 the decoder callback.
struct SfdCallbackBlock {
    SfdHdrFn hdr_fn;
    void* hdr_user;
    int32_t words[16];
    void* dec_fn;
    void* dec_user;
    int32_t dec_limit;  // starts at 2147483647
    int32_t tail[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdCallbackBlock) == 23 * 4, "the callback block is 23 words");

// Frame-information staging: a block carved for d frames into three regions.
struct SfdFrmInfStaging {
    uint8_t* block;
    int32_t size;
    int32_t frames;
    uint8_t* region[3];  // d x 152, d x 8 and d x 4 bytes, each start aligned to 128
    uint8_t* end;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SfdFrmInfStaging) == 7 * 4, "the staging record is 7 words");

// The stream's first sequence header as it stood in the input (up to the next
// GOP, picture or sequence end), with the time record of that moment: a restart
// primes the decoder with it (0 bytes: none kept).
constexpr int32_t kSfdSeqStoreBytes = 256;
struct SfdSeqStore {
    int32_t length;
    uint8_t bytes[kSfdSeqStoreBytes];
    SfdTimeRecord time;
};

struct SfdHandleCore {
    SfdCreateRecord creation;  // as the caller gave it, the buffer rounded up to 128
    int32_t state;  // 0 free, 1 stopped, 2 preparing, 3 prepared, 4 playing, 6 ended; negative: failed in -state
    int32_t requested;
    int32_t paused;
    int32_t pause_count;
    std::atomic<int32_t> progress;
    std::atomic<int32_t> stop;
    int32_t id_mode;
    int32_t next_id;
    int32_t cond[kSfdConditions];
    SfdTransfer rows[kSfdRows];
    SfdBuffer buffers[kSfdBuffers];
    SfdHdrFn hdr_fn;
    void* hdr_user;
    int32_t num_audio, num_video, byte_f;
    SfdErrorSlot err;
    SfdHdrInf hdr;
    SfdUserOut user_out[3];
    SfdPicWindow window;
    int32_t n_decoded;  // pictures decoded and skipped since the start
    int32_t n_skipped;
    int32_t n_skip_empty[2];  // empty B, empty P
    SfdTimeRecord time;
    int32_t fps;       // frame rate x 1000 (0: unknown)
    int32_t end_time;  // the handle's own end time in ms, -1 none
    SfdCountQueue count_queue;
    SfdConcatQueue concat_queue;
    const SfdAudioIf* audio_offer;  // from the audio transfer
    const SfdAudioIf* audio_if;     // bound by the audio output transfer
    // Handle operations.
    int32_t created;    // made by SFD_Create (not by the bare set-up)
    int32_t buffering;  // paused itself for lack of data
    int32_t frames_out, frames_released;
    int32_t user_cond[kSfdConditions];  // the caller's table; a reset copies it back
    SfdCallbackBlock callbacks;
    SfdFrmInfStaging staging;
    int32_t video_waits;                // the video transfer waits for supply
    int32_t newest_count, newest_unit;  // largest playback time of a decoded picture (unit 0: none)
    SfdSeqStore seq_store;              // kept across a reset
    const uint8_t* pending_hdr;         // header block the preparing state hands to the decoder
    int32_t pending_hdr_size;
    uint8_t* usr_block;  // picture user-data slots: 0 the decoder's scratch, 1 on the frame records'
    int32_t usr_slots, usr_step;
    alignas(8) uint8_t audio_area[640];  // the audio transfer's record
    alignas(8) uint8_t video_area[416];  // the video transfer's record
};

struct SfdHandle : SfdHandleCore {
    uint8_t reserved[kSfdHandleSize - sizeof(SfdHandleCore)];
};
static_assert(sizeof(SfdHandle) == kSfdHandleSize, "the handle record is 8,304 bytes");

// Library.
int32_t SFD_Init(const SfdInitParam* param);
int32_t SFD_Finish();
int32_t SFLIB_SetErr(SFD sfd, int32_t code);
// An error code written as its 32-bit pattern (0xFF000C03), as the signed word
// the calls return and the error slots keep.
constexpr int32_t sfd_Code(uint32_t code) { return static_cast<int32_t>(code); }
int32_t SFD_SetErrFn(SFD sfd, SfdErrFn fn, void* user);
int32_t SFLIB_GetFirstErr(SFD sfd);  // the slot's first code (library slot for null)
int32_t sfd_CheckHandle(SFD sfd);
int32_t sfd_IsHandleSize(int32_t size);  // 1 for exactly 8,304
int32_t SFD_GetDefaultCond(int32_t index);
void sfd_SetDefaultCond(int32_t index, int32_t value);
// Handle-table entry i: null frees it; a handle takes it when free (or already its own).
bool sfd_SetTableEntry(int32_t i, SFD sfd);
// 10 MHz ticks of the high-resolution timer started by SFD_Init.
int64_t sfd_TimerTicks();
// Tests: a virtual counter (raw count and its frequency), null for the platform's.
void sfd_SetTimerSource(uint64_t (*counter)(), uint64_t frequency);
void SFD_Lock();
void SFD_Unlock();
int32_t sfd_VsyncMhz();
int32_t sfd_VsyncUnit();    // units per second
int32_t sfd_VsyncLength();  // units per vsync: 100 or 1,000
int64_t sfd_VsyncCount();
void sfd_CountVsync();
SFD sfd_GetTableEntry(int32_t i);  // handle-table entry i (0 to 31) or null
int64_t sfd_TimerFrequency();      // ticks per second of sfd_TimerTicks, 1 when unusable
int32_t sfd_QueueLock();           // 0, or 0xFF000F62 reported
int32_t sfd_QueueUnlock();         // 0, or 0xFF000F63 reported

// Handle set-up as the handle operations will use it: clears the record, takes a
// handle-table entry (0xFF000206 when none), copies the conditions, and wires the
// rows of the given tables (null: row absent). State 1 on success.
int32_t sfd_SetupHandle(SFD sfd, const SfdTransferTable* const tables[kSfdRows]);
void sfd_ReleaseHandle(SFD sfd);  // destroys the buffers' joints, frees the entry
void sfd_ForgetHandle(SFD sfd);   // takes the handle out of the table, under the library lock

// Transfer dispatch.
int32_t sfd_DispatchLib(int32_t slot);
int32_t sfd_DispatchAll(SFD sfd, int32_t slot);
int32_t sfd_CallRow(SFD sfd, int32_t row, int32_t slot, intptr_t a, intptr_t b);
int32_t sfd_HasRow(SFD sfd, int32_t row);
int32_t sfd_Wire(SFD sfd);

// Stream buffers.
// The work area is split in order among buffers 0 to 6; extra0 is buffer 0's extra area.
int32_t sfd_CreateBuffers(SFD sfd, uint8_t* work, const int32_t sizes[7], int32_t extra0);
void sfd_DestroyBuffers(SFD sfd);
int32_t sfd_GetWriteArea(SFD sfd, int32_t buf, SjChunk chunks[2]);  // bytes in both chunks
int32_t sfd_GetReadArea(SFD sfd, int32_t buf, SjChunk chunks[2]);
int32_t sfd_Commit(SFD sfd, int32_t buf, int32_t n);
int32_t sfd_Consume(SFD sfd, int32_t buf, int32_t n);
void sfd_SetBufReady(SFD sfd, int32_t buf, int32_t value);
int32_t sfd_IsBufReady(SFD sfd, int32_t buf);
void sfd_SetBufTerm(SFD sfd, int32_t buf, int32_t value);
int32_t sfd_IsBufTerm(SFD sfd, int32_t buf);
int32_t sfd_GetFill(SFD sfd, int32_t buf);
SJ sfd_GetBufJoint(SFD sfd, int32_t buf);  // 0xFF000401 without one
// Remembered read position of a buffer and its companion word, as a pair.
void sfd_GetReadPos(SFD sfd, int32_t buf, uint8_t** position, int32_t* word);
void sfd_SetReadPos(SFD sfd, int32_t buf, uint8_t* position, int32_t word);
// Frame lists have no joint: their reader asks the writer row (get, then release).
int32_t sfd_GetFrame(SFD sfd, int32_t buf, intptr_t arg);
int32_t sfd_ReleaseFrame(SFD sfd, int32_t buf, intptr_t frame);
// Output records of the user-data area (buffer 7), record number 0 to 2.
int32_t sfd_StoreOutRecord(SFD sfd, int32_t buf, int32_t n, const SfdUserOut* record);
int32_t sfd_LoadOutRecord(SFD sfd, int32_t buf, int32_t n, SfdUserOut* record);
// Caller memory for the video buffer's time-stamp queue (0xFF000165 on a bad handle).
int32_t SFD_SetVideoTsQueueMem(SFD sfd, void* memory, int32_t size);
// Picture window of a seek: -1 no answer, 1 skip (reason in *reason), 0 decode.
int32_t SUD_TestWindow(SFD sfd, const char** reason);
// Attaches the caller's input joint to the first buffer the rows read (0 with a
// system row, else 1 or 2); it must be a buffer without memory of its own.
int32_t sfd_AttachInput(SFD sfd, const SfdJointDesc* desc);  // 0xFF000408, 0xFF000409
int32_t sfd_HasInputJoint(SFD sfd);

// Stream-joint kinds, learnt at library start: 1 ring joint, 2 memory joint, 0 other.
int32_t sfd_JointKind(SJ sj);
// Ring joint: bytes taken from and put on its data line; memory joint: its size and
// the size less the data remaining; others 0 and 0.
void sfd_JointCounters(SJ sj, int32_t* read, int32_t* data);

// Time-stamp queues.
void sfd_TsSetup(SfdTsQueue* q, void* memory, int32_t size);
int32_t sfd_TsPush(SFD sfd, int32_t buf, const SfdTsEntry* entry, int32_t* full);
SfdTsEntry sfd_TsPop(SFD sfd, int32_t buf);
SfdTsEntry sfd_TsTakeFor(SFD sfd, int32_t buf, const uint8_t* position);

// Header capture from the stream. The header block starts with the pack header
// before the payload's packet; `area` is the first byte the caller may read, so a
// packet whose pack header lies before it (already consumed) is not captured.
int32_t sfd_CatchHdrPacket(SFD sfd, int32_t kind, const uint8_t* area, const uint8_t* payload, int32_t length,
                           int32_t* captured);
int32_t sfd_SetHdrBlock(SFD sfd, const uint8_t* block, int32_t length);
void SFD_SetHdrFn(SFD sfd, SfdHdrFn fn, void* user);

// Arithmetic.
int32_t sfd_ScaledProduct(int32_t a, int32_t b, int32_t c);
int32_t sfd_FracAtLeast(int32_t a, int32_t b, int32_t c, int32_t d);  // c / d >= a / b
int64_t sfd_WidenCounter(uint32_t prev_low, uint32_t prev_high, uint32_t low);
struct SfdStat {
    int64_t total;
    int32_t count, smallest, largest;
};
void sfd_StatReset(SfdStat* s);
void sfd_StatAdd(SfdStat* s, int32_t sample);
