// The movie player interface: the library's start and finish, player handles
// carved from a caller's work area, starting a movie from a file or a memory
// image, stopping, pausing, status and time, the due frame and its conversion to
// 32-bit colour, and the three server procedures that read files, tick the clock
// and decode. One player handle drives one SFD handle.
//
// Threads: the public operations run on the caller's (main) thread; the V-sync and
// idle servers on the sound framework's threads (or, unthreaded, on the caller of
// ExecServers); the main server on the caller of ExecServers.
#pragma once
#include <atomic>
#include <cstdint>

#include "cri/adx/adxstm.h"
#include "cri/adx/lsc.h"
#include "cri/adx/sj.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfx.h"
#include "platform/layout.h"

struct SfdFrameRecord;

// The initialisation record (eight words).
struct MwsfdInitPrm {
    float vhz;            // V-sync rate in hertz
    int32_t word1;        // not read
    int32_t word2;        // not read
    int32_t dec_in_main;  // 1: decode inside the main server
    int32_t unused[4];
};
static_assert(sizeof(MwsfdInitPrm) == 32, "the initialisation record is 8 words");

// File types.
enum : int32_t {
    kMwsfdFtypeSfd = 1,
    kMwsfdFtypeMpv = 2,
    kMwsfdFtypeSfdNoSound = 3,
    kMwsfdFtypeTs = 5,
};

// Creation parameters (the caller zeroes the record and fills what it needs).
struct MwsfdCrePrm {
    int32_t ftype;
    int32_t max_bps;
    int32_t max_width;
    int32_t max_height;
    int32_t nfrm_pool_wk;
    int32_t nread_buf;
    uint8_t* work;
    int32_t wksize;
    int32_t compo_mode;
    int32_t buffmt;
    int32_t outer_frmpool_num;
    int32_t outer_frmpool_size;
    uint8_t** outer_frmpool_ptr;
    int32_t sfd_attr;
    int32_t bps_scale_on;
    float bps_scale;
    int32_t min_readbuf;
    int32_t h264_dec;
    int32_t unused[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(MwsfdCrePrm) == 80, "the creation parameters are 20 words");

// What the first bytes of a movie say.
struct MwsfdHdrInf {
    int32_t valid;
    int32_t ftype;
    int32_t width, height;
    int32_t disp_width, disp_height;
    int32_t frame_rate;    // x 1000
    int32_t total_frames;  // header word I; -1 without a header
    int32_t coding;
    int32_t word_r8;
    int32_t max_l;
    int32_t num_video, num_audio;
    int32_t audio_rate, audio_channels;
    int32_t word_j;
    int32_t total_size[2];  // low word first
};
static_assert(sizeof(MwsfdHdrInf) == 72, "the header information is 18 words");

// The frame handed out for the due picture.
struct MwsfdFrmObj {
    uint8_t* picture;  // the luma plane; null: no frame due
    int32_t word1;
    int32_t buffmt;
    int32_t width, height;
    int32_t disp_width, disp_height;
    int32_t pass7, pass8;
    int32_t ptype;
    int32_t fps;
    int32_t time[3];
    int32_t header_no;
    int32_t frame_no;
    int32_t pass16[3];
    uint8_t* usrdat;
    int32_t usrdat_size;
    int32_t frm_type;
    int32_t color_class;
    int32_t zrange[2];
    int32_t unused25;
    uint8_t picatr[56];
    const uint8_t* tag;
    int32_t tag_size;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MwsfdFrmObj) == 168, "the frame object is 42 words");

// One header slot of a handle.
struct MwsfdHdrSlot {
    int32_t valid;
    int32_t seen_before;
    int32_t width, height;
    int32_t disp1, disp2;
    int32_t ext1_is3, ext1_is9;
    int32_t word_i;
    int32_t compo;
    int32_t word_r8;
    int32_t word_j;
    int32_t total_size[2];
};
static_assert(sizeof(MwsfdHdrSlot) == 56, "a header slot is 14 words");

struct MwsfdAudioEntry {
    int32_t present, kind_group, channels, rate;
};

constexpr int32_t kMwplyHandles = 32;
constexpr int32_t kMwplyNameSize = 256;
constexpr int32_t kMwplyMallocExtra = 22;

struct MwplyCore {
    int32_t used;
    std::atomic<int32_t> stat;
    MwsfdCrePrm cprm;
    SFD sfd;
    ADXSTM stm;
    int32_t audio_value;
    LSC lsc;
    int32_t compo_req, compo_now;
    int32_t skip_newest;
    int32_t readbuf_size;
    std::atomic<int32_t> svr_busy, svr_stepping, hold;
    int32_t audio_on, video_on;
    uint8_t link_stm, term_supply_req, pause, spare;
    int32_t lsc_entries;
    SfdFrameRecord* cur_frm;
    int32_t frames_got, frames_rel, frames_skipped;
    int32_t pstruct, chroma_format, pflags[3], chroma_pos[2];
    SfxHn* sfx;
    uint8_t* sfx_work;
    int32_t sfx_wksize;
    int32_t headers_seen, cur_slot, next_slot;
    MwsfdHdrSlot slots[8];
    int32_t stream_table_filled;
    MwsfdAudioEntry audio_table[32];
    uint8_t* addinf_buf;
    int32_t addinf_size;
    SJ addinf_sj;
    char* fname;
    int32_t fname_size;
    std::atomic<int32_t> start_pending;
    int32_t start_offset, start_sector, start_sectors;
    SJ input_sj;
    SJ rbf_sj;
    uint8_t* rbf_buf;
    int32_t rbf_size, rbf_extra;
    SJ uni_sj;
    uint8_t* uni_work;
    const uint8_t* mem_image;
    int32_t mem_size;
    int32_t mem_termed;
    int32_t mem_fill;
    // The work-area allocator.
    uint8_t* wk_start;
    int32_t wk_size;
    int32_t wk_next;
    int32_t wk_used;
    int32_t tbl_capacity;
    int32_t tbl_count;
    uint8_t* tbl_block;
    uint8_t** tbl;
    int32_t* skghn;
    int32_t getrel_if;
    // Seamless and loop playback: the loop flag, kind (1 file, 2 archive member,
    // 3 file range) and state (0 none, 1 started, 2 running, 3 released at its end
    // time, 4 released by the caller); the restart manager's switch (0 after
    // creation) and the flag it raises while it starts the movie again; what a
    // restart starts again (the name is in the name buffer).
    int32_t loop_flags, loop_kind, loop_state;
    int32_t loop_end_time, restarts;
    int32_t seamless_restart, restarting;
    int32_t afs_partition, afs_member;
    int32_t range_start, range_sectors;
    int32_t sync6, sync6_pending;
    std::atomic<int32_t> stop_req;
    int32_t last_time[3];
    int32_t out_vol;  // kept for the sound output bound when playing begins
};

struct MwplyObject : MwplyCore {
    uint8_t reserved[1568 - sizeof(MwplyCore)];
};
static_assert(sizeof(MwplyObject) == 1568, "a player handle is 1,568 bytes");
using MWPLY = MwplyObject*;

// Library.
void mwPlyInitSfdFx(const MwsfdInitPrm* prm);
void mwPlyFinishSfdFx();
int32_t mwPlySfdInit(int32_t vsync_mhz);
// Formats the text into 256 bytes (longer texts are cut) and reports it through
// the server manager.
void MWSFSVM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mwply_SfdErrCb(void* user, int32_t code);

// Handles.
int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* prm);
MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* prm);
void mwPlyDestroy(MWPLY ply);
int32_t mwPlyGetHdrInf(const uint8_t* bytes, int32_t length, MwsfdHdrInf* out);
void* MWSFD_Malloc(MWPLY ply, int32_t size);

// Playback control.
void mwPlyStartFname(MWPLY ply, const char* fname);
void mwPlyStartMem(MWPLY ply, const void* image, int32_t size);
// Starts from a stream joint the caller fills (and ends with mwPlyTermSupply).
// The caller holds the library lock.
void mwply_StartSj(MWPLY ply, SJ sj);
void mwPlyStop(MWPLY ply);
void mwSfdStop(MWPLY ply);
void mwPlyRequestStop(MWPLY ply);
void mwPlyPause(MWPLY ply, int32_t on);
int32_t mwPlyGetStat(MWPLY ply);
int32_t mwPlyGetStatEx(MWPLY ply);
void mwPlyGetTime(MWPLY ply, int32_t* count, int32_t* unit);
void mwPlySetSyncMode(MWPLY ply, int32_t mode);
void mwPlySetOutVol(MWPLY ply, int32_t volume);
void mwPlySetAudioCh(MWPLY ply, int32_t channel);
SFD mwPlyGetSfdHn(MWPLY ply);
int32_t mwPlyTermSupply(MWPLY ply);

// Seamless and loop playback: files, archive members and file ranges entered into
// the handle's loop-stream controller play back to back without a gap.
void mwPlyEntryFname(MWPLY ply, const char* fname);
void mwPlyEntryAfs(MWPLY ply, int32_t partition, int32_t member);
void mwPlyEntryFnameRange(MWPLY ply, const char* fname, int32_t start_sector, int32_t sectors);
// The controller's loop flag: 1 starts its queue again after the last entry.
void mwPlySetLpFlg(MWPLY ply, int32_t flag);
// The stream link; 1 -> 0 asks the server to end the supply once the queue is empty.
void mwPlyLinkStm(MWPLY ply, int32_t flag);
void mwPlyStartSeamless(MWPLY ply);
void mwPlyReleaseSeamless(MWPLY ply);
void mwPlyStartFnameLp(MWPLY ply, const char* fname);
void mwPlyStartAfsLp(MWPLY ply, int32_t partition, int32_t member);
void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t start_sector, int32_t sectors);
// Lets the pass being read play to its end.
void mwPlyReleaseLp(MWPLY ply);
// Ours: the seamless-restart switch (off after creation). On, the main server
// restarts a looping movie at its end and releases its loop at the end time.
void mwPlySetSeamlessRestart(MWPLY ply, int32_t on);
// The V-sync ratio pair (pictures, V-sync periods) for x = V-sync rate / frame rate.
void mwply_VsyncRatio(float x, int32_t* pictures, int32_t* periods);

// Frames.
void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frm);
void mwPlyRelCurFrm(MWPLY ply);
// 1 when another decoded picture besides the next one is ready and due.
int32_t mwPlyIsNextFrmReady(MWPLY ply);
void mwPlyFxCnvFrm(MWPLY ply, MwsfdFrmObj* frm, uint8_t* buffer);
void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height);
int32_t mwPlyFxGetCompoMode(MWPLY ply);

// Servers.
int32_t MWSFSVR_VsyncThrdProc(void* arg);
int32_t MWSFSVR_MainThrdProc(void* arg);
int32_t MWSFSVR_IdleThrdProc(void* arg);
int32_t MWSFSVR_DecodeServer(void* arg);
int32_t mwPlyExecSvrHndl(MWPLY ply);
int32_t MWSFSVR_IsSvrBdrHndl(MWPLY ply);
int32_t MWSTM_ReqStart(MWPLY ply);

// Tests: server passes that were inside the library when its locks were destroyed
// (summed over every finish), and the passes that ran at all.
int32_t mwply_PassesInsideAtLockDestroyForTesting();
int64_t mwply_ServerPassesForTesting();
