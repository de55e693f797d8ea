// Player handles: the work size, creation over the caller's work area, destruction,
// the header information of a movie's first bytes, the header slots the stream's
// headers fill, and the frames handed to the caller with their conversion.
#include <algorithm>
#include <cstring>

#include "cri/adx/adxt.h"
#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/mwply_internal.h"
#include "cri/sofdec/sfadxt.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfh.h"
#include "cri/sofdec/sfmpv.h"

using namespace mwply;

namespace {

constexpr int32_t kSoundEsBuffer = 96048;
constexpr int32_t kSoundRing = 96368;
constexpr int32_t kSoundWork = 33216;
constexpr int32_t kAddInfSize = 131072;
constexpr int32_t kTsQueueBlock = 576 * static_cast<int32_t>(sizeof(SfdTsEntry));  // 9,216 bytes in the 32-bit flavour
constexpr int32_t kSfdWork = kSfdMinWorkSize;
constexpr int32_t kSkghnSize = 140;

bool HasSound(int32_t ftype) {
    return !(ftype == 2 || ftype == 3 || ftype == 6 || ftype == 7 || ftype == 8 || ftype == 10);
}
bool HasSystem(int32_t ftype) { return !(ftype == 2 || ftype == 6 || ftype == 8 || ftype == 10); }
bool IsTransport(int32_t ftype) { return ftype == 5 || ftype == 11; }

// One frame buffer of the largest picture.
int32_t FrameSize(int32_t w, int32_t h) {
    const int32_t w16 = (w + 15) / 16 * 16, h32 = (h + 31) / 32 * 32;
    return 256 * ((w16 + 127) / 128 * h32 / 2 + (w16 / 2 + 127) / 128 * h32 / 2 + 8);
}

struct ReadBuf {
    int32_t n;  // sectors a second
    int32_t size;
    bool raised;  // min_readbuf made it larger
};
ReadBuf ReadBufSize(const MwsfdCrePrm& p) {
    int32_t bps = p.max_bps;
    int32_t k = std::max(p.nread_buf, 1);
    if (p.bps_scale_on != 0) {
        bps = std::max(static_cast<int32_t>(static_cast<float>(p.max_bps) * p.bps_scale), 32768);
        k = 1;
    }
    ReadBuf r{bps / 8 / 2048, 0, false};
    r.size = r.n * k * 2048;
    if (p.min_readbuf > r.size) {
        r.size = (p.min_readbuf + 2047) / 2048 * 2048;
        r.raised = true;
    }
    if (p.ftype == 10) r.size = 0;
    return r;
}

int32_t SystemBufSize(const MwsfdCrePrm& p, const ReadBuf& r) {
    if (!HasSystem(p.ftype)) return 0;
    return r.raised ? r.size : r.n * 1024 + 2048;
}

// Checks an outer frame pool; 1 when one is given and valid.
bool OuterPoolValid(const MwsfdCrePrm& p, int32_t fs, bool report) {
    if (p.outer_frmpool_num == 0 && p.outer_frmpool_size == 0 && p.outer_frmpool_ptr == nullptr) return false;
    bool ok = true;
    if (p.outer_frmpool_num < 3 || p.outer_frmpool_num > 16) {
        if (report) MWSFSVM_Error("E6081101 outer_frmpool_num error");
        ok = false;
    }
    if (p.outer_frmpool_size < fs) {
        if (report) MWSFSVM_Error("E6081102 outer_frmpool_size error");
        ok = false;
    }
    if (p.outer_frmpool_ptr == nullptr) {
        if (report) MWSFSVM_Error("E9102201 outer_frmpool_ptr error");
        return false;
    }
    for (int32_t i = 0; ok && i < p.outer_frmpool_num; ++i) {
        if (p.outer_frmpool_ptr[i] == nullptr) {
            if (report) MWSFSVM_Error("E6081103 outer_frmpool_ptr error");
            ok = false;
        }
    }
    return ok;
}

int32_t CompoOfKind(int32_t kind) {
    switch (kind) {
        case 1: return 33;
        case 3: return 81;
        case 6: return 97;
        default: return 17;
    }
}

// The 32-bit values a Sofdec header gives for stream 0xE0 and the whole file.
void ReadHeaderWords(const SFH* h, MwsfdHdrInf* out) {
    int32_t v = 0;
    out->disp_width = SFH_GetDisplaySize(h, 0xE0, 1, &v) == 1 ? v : 0;
    out->disp_height = SFH_GetDisplaySize(h, 0xE0, 2, &v) == 1 ? v : 0;
    out->total_frames = SFH_GetWordI(h, &v) == 1 ? v : 0;
    out->coding = CompoOfKind(SFH_GetPictureKind(h, 0xE0, &v) == 1 ? v : 0);
    out->word_r8 = SFH_GetWordR(h, &v) == 1 ? v * 8 : 0;
    int32_t largest = 0;
    for (int32_t id = 0xE0; id <= 0xEF; ++id) {
        if (SFH_GetValueL(h, id, &v) == 1) largest = std::max(largest, v);
    }
    out->max_l = largest;
    out->num_video = SFH_GetNumVideo(h, &v) == 1 ? v : 0;
    out->num_audio = SFH_GetNumAudio(h, &v) == 1 ? v : 0;
    out->word_j = SFH_GetWordJ(h, &v) == 1 ? v : 0;
    int32_t total[2] = {0, 0};
    if (SFH_GetTotalSize(h, total) == 1) {
        out->total_size[0] = total[0];
        out->total_size[1] = total[1];
    }
}

void Free(MWPLY ply) {
    // Blocks come from the area in order and are given back all at once.
    for (int32_t i = ply->tbl_count - 1; i >= 0; --i) {
        if (ply->tbl != nullptr) ply->tbl[i] = nullptr;
    }
    ply->tbl_count = 0;
    ply->wk_used = 0;
}

}  // namespace

void* MWSFD_Malloc(MWPLY ply, int32_t size) {
    if (ply == nullptr || size < 0 || ply->tbl == nullptr || ply->tbl_count >= ply->tbl_capacity ||
        size > ply->wk_size - ply->wk_next) {
        MWSFSVM_Error("E2053001 MWSFD_Malloc: cnt over.");
        return nullptr;
    }
    uint8_t* block = ply->wk_start + ply->wk_next;
    ply->wk_next += size;
    ply->wk_used += size;
    ply->tbl[ply->tbl_count++] = block;
    return block;
}

int32_t mwPlyCalcWorkCprmSfd(const MwsfdCrePrm* p) {
    if (p == nullptr) {
        MWSFSVM_Error("E1122613 mwPlyCalcWorkCprmSfd: cprm is NULL.");
        return 0;
    }
    if (p->ftype == 6 || p->ftype == 7 || p->ftype == 10) {
        MWSFSVM_Error("E7092501 mwPlyCalcWorkCprmSfd: M4V is not support.");
        return 0;
    }
    if (p->ftype == 8 || p->ftype == 9 || p->ftype == 11) {
        MWSFSVM_Error("E7092502 mwPlyCalcWorkCprmSfd: H264 is not support.");
        return 0;
    }
    if (!(p->buffmt == 0 || p->buffmt == 1 || p->buffmt == 2 || p->buffmt == 3))
        MWSFSVM_Error("E206011 MwsfdCrePrm: illigal buffmt.");
    const int32_t w = p->max_width, h = p->max_height, n = p->nfrm_pool_wk;
    const int32_t fs = FrameSize(w, h);
    const ReadBuf r = ReadBufSize(*p);
    int64_t total = r.size;
    total += SystemBufSize(*p, r);
    if (HasSound(p->ftype)) total += kSoundEsBuffer + kSoundRing + kSoundWork;
    total += static_cast<int64_t>(n + 2) * 492 + 512;
    if (!OuterPoolValid(*p, fs, false)) total += static_cast<int64_t>(n + 2) * fs;
    total += n * 4 + 120;
    total += n * 64 + 224;
    total += kTsQueueBlock + 256 + 1248 + 256;
    if (IsTransport(p->ftype)) total += 1860 + 1081344 + 135168;
    total += kSfdWork + 1024;  // the SFD handle, with room to align its blocks
    total += SFX_WorkSize(w);
    if (p->compo_mode == 0 || p->compo_mode == 257) total += kAddInfSize;
    total += 480;
    return total > INT32_MAX ? 0 : static_cast<int32_t>(total);
}

namespace {

// Carves the SFD handle's blocks and creates it; false after reporting.
bool CreateSfd(MWPLY ply) {
    const MwsfdCrePrm& p = ply->cprm;
    const int32_t w = p.max_width, h = p.max_height, d = p.nfrm_pool_wk + 2;
    const ReadBuf r = ReadBufSize(p);
    const int32_t sysbuf = SystemBufSize(p, r);
    const bool sound = HasSound(p.ftype);
    const int32_t pool = SFMPV_PoolSize(w, h, d);
    int32_t sizes[7] = {0, sysbuf, sound ? kSoundEsBuffer : 0, pool, 0, 0, 0};
    if (!HasSystem(p.ftype)) sizes[1] = 0;  // the input goes straight to the video buffer
    int32_t buffers = 128;
    for (int32_t s : sizes) buffers += s;
    auto* bufmem = static_cast<uint8_t*>(MWSFD_Malloc(ply, buffers));
    auto* work = static_cast<uint8_t*>(MWSFD_Malloc(ply, kSfdWork));
    auto* read = static_cast<uint8_t*>(MWSFD_Malloc(ply, r.size + 64));
    const int32_t staging_size = SFD_GetFrmInfStagingSize(d);
    auto* staging = static_cast<uint8_t*>(MWSFD_Malloc(ply, staging_size));
    uint8_t* ring = nullptr;
    uint8_t* adxt = nullptr;
    if (sound) {
        ring = static_cast<uint8_t*>(MWSFD_Malloc(ply, kSoundRing));
        adxt = static_cast<uint8_t*>(MWSFD_Malloc(ply, kSoundWork));
        if (ring == nullptr || adxt == nullptr) {
            MWSFSVM_Error("E4041301 not enough work");
            return false;
        }
    }
    auto* usr = static_cast<uint8_t*>(MWSFD_Malloc(ply, p.nfrm_pool_wk * 64 + 224));
    auto* queue = static_cast<uint8_t*>(MWSFD_Malloc(ply, kTsQueueBlock));
    auto* skg = static_cast<uint8_t*>(MWSFD_Malloc(ply, 256));
    ply->uni_work = static_cast<uint8_t*>(MWSFD_Malloc(ply, kSjUniWorkSize));
    if (bufmem == nullptr || work == nullptr || read == nullptr || staging == nullptr || usr == nullptr ||
        queue == nullptr || skg == nullptr || ply->uni_work == nullptr) {
        MWSFSVM_Error("E2053002 not enough work");
        return false;
    }
    if (SFD_SetFrmInfStaging(staging, staging_size, d) != 0) return false;
    if (sound) {
        SfadxtConfig c{};
        c.ring_size = kSoundRing;
        c.ring = ring;
        c.max_channels = 2;
        c.work_size = kSoundWork;
        c.work = adxt;
        SFADXT_SetConfig(&c);
    }
    const SfdTransferTable* rows[kSfdRows] = {};
    rows[0] = sfd_InputTable();
    if (HasSystem(p.ftype)) rows[1] = IsTransport(p.ftype) ? sfd_TransportStreamTable() : sfd_ProgramStreamTable();
    rows[2] = SFMPV_Table();
    if (sound) rows[3] = SFADXT_Table();
    rows[6] = sfd_VideoOutTable();
    if (sound) rows[7] = sfd_AudioOutTable();
    SfdCreateRecord rec{};
    // The tables stay the handle's own: a stop re-creates it in place from them.
    static const SfdTransferTable* kept_rows[kMwplyHandles][kSfdRows];
    const auto index = static_cast<size_t>(ply - g_work.handles);
    std::copy(std::begin(rows), std::end(rows), kept_rows[index]);
    rec.tables = kept_rows[index];
    rec.buffer = bufmem;
    std::copy(std::begin(sizes), std::end(sizes), rec.sizes);
    rec.frame_count = d;
    rec.work = work;
    rec.work_size = kSfdWork;
    if (p.ftype == 4) rec.tables = nullptr;
    SFD sfd = SFD_Create(&rec);
    if (sfd == nullptr) {
        MWSFSVM_Error("E20010703C mwPlyCreateSofdec: create error");
        return false;
    }
    ply->sfd = sfd;
    SFD_SetVideoTsQueueMem(sfd, queue, kTsQueueBlock);
    if (SFD_SetErrFn(sfd, mwply_SfdErrCb, ply) != 0) {
        MWSFSVM_Error("E20010703D mwPlyCreateSofdec: set errcb");
        return false;
    }
    ply->skghn = reinterpret_cast<int32_t*>(AlignPointer(skg, 4));
    std::memset(ply->skghn, 0, kSkghnSize);
    ply->skghn[0] = 1;
    ply->rbf_buf = AlignPointer(read, 64);
    ply->rbf_size = r.size - 2048;
    ply->rbf_extra = 2048;
    ply->readbuf_size = r.size;
    ply->audio_value = 0;
    SFD_GetTransferValue(sfd, 3, &ply->audio_value);
    return true;
}

}  // namespace

MWPLY mwPlyCreateSofdec(const MwsfdCrePrm* p) {
    if (p == nullptr) {
        MWSFSVM_Error("E1122612 mwPlyCreateSofdec : cprm is NULL.");
        return nullptr;
    }
    if (p->buffmt != 0 && p->buffmt != 3) {
        MWSFSVM_Error("E3012102 Buffer format is invalid.");
        return nullptr;
    }
    MWPLY ply = nullptr;
    for (MwplyObject& h : g_work.handles) {
        if (h.used != 1) {
            ply = &h;
            break;
        }
    }
    if (ply == nullptr) {
        MWSFSVM_Error("E4061801 mwPlyCreateSofdec: Number of MWPLY handles exceeds its maximum number.");
        return nullptr;
    }
    if (p->work == nullptr) {
        MWSFSVM_Error("E2053006 mwPlyCreateSofdec: Didn't set malloc/free func.");
        return nullptr;
    }
    if (p->max_width < 1 || p->max_height < 1 || p->nfrm_pool_wk < 1 || p->nfrm_pool_wk > 14) {
        MWSFSVM_Error("E2053002 not enough work");
        return nullptr;
    }
    std::memset(static_cast<void*>(ply), 0, sizeof *ply);
    // The allocator over the caller's area: its table first.
    ply->wk_start = p->work;
    ply->wk_size = std::max(p->wksize, 0);
    ply->cprm = *p;
    if (OuterPoolValid(*p, FrameSize(p->max_width, p->max_height), true))
        ply->cprm.nfrm_pool_wk = p->outer_frmpool_num - 2;
    const int32_t tbl_bytes = ply->cprm.nfrm_pool_wk * 4 + 120;
    if (tbl_bytes + 32 > ply->wk_size) {
        MWSFSVM_Error("E2053002 not enough work");
        std::memset(static_cast<void*>(ply), 0, sizeof *ply);
        return nullptr;
    }
    ply->tbl_block = p->work;
    ply->tbl = reinterpret_cast<uint8_t**>(AlignPointer(p->work, 32));
    ply->tbl_capacity = ply->cprm.nfrm_pool_wk + kMwplyMallocExtra;
    ply->wk_next = static_cast<int32_t>(reinterpret_cast<uint8_t*>(ply->tbl) - p->work) + tbl_bytes;
    ply->fname_size = kMwplyNameSize;
    ply->stop_req = 0;
    ply->used = 2;  // being made: not live yet
    auto fail = [ply]() {
        ply->used = 1;
        mwPlyDestroy(ply);
        return nullptr;
    };
    if (!CreateSfd(ply)) {
        MWSFSVM_Error("E2012 mwPlyCreate:can't create SFD");
        return fail();
    }
    const int32_t conds[][2] = {{8, 0}, {1, 1}, {0, 0}, {45, 0}, {44, 0}, {42, 0}, {15, 2}, {51, 0}, {14, 0}, {28, 0}};
    const int32_t start_value =
        static_cast<int32_t>(static_cast<double>(g_work.start_values[0]) * g_work.start_values[1] * 1000.0 + 0.5);
    for (const auto& c : conds)
        SFD_SetCond(ply->sfd, c[0], (c[0] == 42 || c[0] == 44 || c[0] == 45) ? start_value : c[1]);
    if (!HasSound(ply->cprm.ftype)) SFD_SetCond(ply->sfd, 6, 0);
    ply->rbf_sj = SJRBF_Create(ply->rbf_buf, ply->rbf_size, ply->rbf_extra);
    if (ply->rbf_sj == nullptr) {
        MWSFSVM_Error("E2013 mwPlyCreate:can't create SJ");
        return fail();
    }
    ply->uni_sj = SJUNI_Create(1, ply->uni_work, kSjUniWorkSize);
    if (ply->uni_sj == nullptr) {
        MWSFSVM_Error("E08102901 mwPlyCreate:can't create uniSJ");
        return fail();
    }
    ply->stat = 0;
    ply->compo_req = ply->compo_now = ply->cprm.compo_mode;
    ply->audio_on = HasSound(ply->cprm.ftype) ? 1 : 0;
    ply->video_on = 1;
    ply->link_stm = ply->term_supply_req = ply->pause = ply->spare = 0;
    ply->skip_newest = 1;
    ply->frames_skipped = 0;
    ply->stm = ADXSTM_Create(ply->rbf_sj, 0);
    ply->lsc = ply->stm != nullptr ? LSC_Create(ply->rbf_sj) : nullptr;
    if (ply->stm == nullptr || ply->lsc == nullptr) {
        MWSFSVM_Error("E2013 mwPlyCreate:can't create SJ");
        return fail();
    }
    const int32_t low = static_cast<int32_t>(static_cast<double>(ply->rbf_size) * 0.8);
    ADXSTM_SetMarks(ply->stm, low, ply->rbf_size);
    LSC_SetStm(ply->lsc, ply->stm);
    LSC_SetMinVal(ply->lsc, low);
    ply->lsc_entries = 0;
    ply->sfx_wksize = SFX_WorkSize(ply->cprm.max_width);
    ply->sfx_work = static_cast<uint8_t*>(MWSFD_Malloc(ply, ply->sfx_wksize));
    if (ply->sfx_work == nullptr) {
        MWSFSVM_Error("E2053003 not enough work: sfx_wk");
        return fail();
    }
    if (ply->cprm.compo_mode == 0 || ply->cprm.compo_mode == 257) {
        ply->addinf_buf = static_cast<uint8_t*>(MWSFD_Malloc(ply, kAddInfSize));
        if (ply->addinf_buf == nullptr) {
            MWSFSVM_Error("E2053004 not enough work: ainfsj_buf");
            return fail();
        }
        ply->addinf_size = kAddInfSize;
    }
    ply->sfx = sfx_InitHn(ply->sfx_work, ply->sfx_wksize, ply->cprm.max_width);
    if (ply->sfx == nullptr) {
        MWSFSVM_Error("E201185 can't create SfxHn");
        return fail();
    }
    SFX_SetCompoMode(ply->sfx, ply->cprm.compo_mode);
    if (ply->addinf_buf != nullptr) {
        ply->addinf_sj = SJRBF_Create(ply->addinf_buf, ply->addinf_size, 0);
        if (ply->addinf_sj == nullptr) {
            MWSFSVM_Error("E201211 mwPlyCreate: can't create AddInfSJ");
            return fail();
        }
    }
    ResetHeaderInfo(ply);
    SFD_SetHdrCb(ply->sfd, HeaderCallback, ply);
    ply->loop_flags = ply->loop_kind = ply->loop_state = 0;
    ply->restarts = 0;
    ply->used = 1;
    ply->loop_end_time = -1;
    ++g_work.open_count;
    return ply;
}

void mwPlyDestroy(MWPLY ply) {
    if (!Live(ply)) return;
    mwPlyRequestStop(ply);
    Lock();
    g_work.svr_skip = 1;
    StopHandle(ply);
    ply->used = 0;
    g_work.svr_skip = 0;
    if (ply->addinf_sj != nullptr) SJ_Destroy(ply->addinf_sj);
    if (ply->sfx != nullptr) SFX_Destroy(ply->sfx);
    if (ply->lsc != nullptr) LSC_Destroy(ply->lsc);
    if (ply->stm != nullptr) {
        ADXT_Lock();
        ADXSTM_Destroy(ply->stm);
        ADXT_Unlock();
    }
    if (ply->rbf_sj != nullptr) SJ_Destroy(ply->rbf_sj);
    if (ply->uni_sj != nullptr) SJ_Destroy(ply->uni_sj);
    if (ply->skghn != nullptr) ply->skghn[0] = 0;
    if (ply->sfd != nullptr && SFD_Destroy(ply->sfd) != 0) MWSFSVM_Error("E20010703E MWSFCRE_DestroySfd");
    Free(ply);
    if (ply->tbl_count != 0) MWSFSVM_Error("E2053005 forgot free.");
    std::memset(static_cast<void*>(ply), 0, sizeof *ply);
    Unlock();
    --g_work.open_count;
}

int32_t mwPlyGetHdrInf(const uint8_t* bytes, int32_t length, MwsfdHdrInf* out) {
    if (bytes == nullptr || out == nullptr) {
        MWSFSVM_Error("E204161 mwPlyGetHdrInf(): NULL pointer");
        return 0;
    }
    *out = MwsfdHdrInf{};
    if (length < 1) {
        MWSFSVM_Error("E204162 mwPlyGetHdrInf(): bufsize error");
        return 0;
    }
    SfdStreamInfo si{};
    sfd_AnalyzeHeader(bytes, length, &si);
    if (!(si.found == 1 && si.elementary == 1)) return 0;
    // No H.264 decoder module is registered in this program: every video stream
    // counts as MPEG video (the analysis marks a stream whose header gives a frame
    // rate as one for the decoder registry).
    int32_t ftype = 0;
    if (si.system == kSfdSysNone) {
        ftype = (si.video == kSfdVideoNone || si.audio != kSfdAudioNone) ? 0 : 2;
    } else if (si.system == kSfdSysTransport) {
        ftype = 5;
    } else {
        ftype = si.audio != kSfdAudioNone ? 1 : 3;
    }
    out->ftype = ftype;
    out->width = si.width;
    out->height = si.height;
    out->frame_rate = si.frame_rate;
    out->audio_rate = si.rate;
    out->audio_channels = si.channels;
    out->total_frames = -1;
    // A header sector is looked at only when all its bytes lie inside the length.
    for (int32_t sector = 1; sector <= 2; ++sector) {
        if (static_cast<int64_t>(sector + 1) * kSfhBlockSize > length) break;
        SFH record{};
        SFH* h = SFH_Create(&record, bytes + sector * kSfhBlockSize, kSfhBlockSize);
        if (h == nullptr) {
            MWSFSVM_Error("E7060504 SFH_Create return NULL.");
            out->total_frames = out->coding = -1;
            continue;
        }
        int32_t recognised = 0;
        if (sfh_Analyze(h, &recognised) != 1) {
            SFH_Destroy(h);
            out->total_frames = out->coding = -1;
            continue;
        }
        ReadHeaderWords(h, out);
        SFH_Destroy(h);
        break;
    }
    out->valid = ftype != 0 ? 1 : 0;
    return out->valid;
}

// ---- header slots ----

void mwply::ResetHeaderInfo(MWPLY ply) {
    ply->headers_seen = ply->cur_slot = ply->next_slot = 0;
    for (MwsfdHdrSlot& s : ply->slots) {
        s = MwsfdHdrSlot{};
        s.compo = 17;
    }
    ply->stream_table_filled = 0;
    for (MwsfdAudioEntry& e : ply->audio_table) e = MwsfdAudioEntry{};
}

void mwply::HeaderCallback(void* user, const uint8_t* block, int32_t length) {
    auto* ply = static_cast<MWPLY>(user);
    if (ply == nullptr) return;
    const int32_t before = ply->headers_seen++;
    if (block == nullptr || length < kSfhBlockSize) return;
    SFH record{};
    SFH* h = SFH_Create(&record, block, length);
    if (h == nullptr) {
        MWSFSVM_Error("E7060505 SFH_Create return NULL.");
        return;
    }
    int32_t recognised = 0;
    if (sfh_Analyze(h, &recognised) == 1) {
        if (ply->stream_table_filled == 0) {
            for (int32_t id = 0xC0; id <= 0xDF; ++id) {
                MwsfdAudioEntry& e = ply->audio_table[id - 0xC0];
                int32_t kind = 0;
                if (SFH_GetAudioKind(h, id, &kind) != 1) continue;
                e.present = 1;
                e.kind_group = kind == 1                  ? 1
                               : (kind >= 2 && kind <= 5) ? 2
                               : kind == 6                ? 3
                               : kind == 7                ? 4
                               : kind == 8                ? 5
                                                          : 0;
                SFH_GetAudioChannels(h, id, &e.channels);
                SFH_GetAudioRate(h, id, &e.rate);
            }
            ply->stream_table_filled = 1;
        }
        MwsfdHdrSlot& s = ply->slots[ply->next_slot];
        s = MwsfdHdrSlot{};
        s.seen_before = before;
        int32_t v = 0;
        SFH_GetPictureSize(h, 0xE0, &s.width, &s.height);
        s.disp1 = SFH_GetDisplaySize(h, 0xE0, 1, &v) == 1 ? v : 0;
        s.disp2 = SFH_GetDisplaySize(h, 0xE0, 2, &v) == 1 ? v : 0;
        if (SFH_GetExtValue(h, 0xE0, 0, &v) == 1) {
            s.ext1_is3 = v == 3 ? 1 : 0;
            s.ext1_is9 = v == 9 ? 1 : 0;
        }
        s.word_i = SFH_GetWordI(h, &v) == 1 ? v : 0;
        s.compo = CompoOfKind(SFH_GetPictureKind(h, 0xE0, &v) == 1 ? v : 0);
        s.word_r8 = SFH_GetWordR(h, &v) == 1 ? v * 8 : 0;
        s.word_j = SFH_GetWordJ(h, &v) == 1 ? v : 0;
        SFH_GetTotalSize(h, s.total_size);
        s.valid = 1;
        ply->next_slot = (ply->next_slot + 1) % 8;
    }
    SFH_Destroy(h);
}

// ---- supply ----

void mwply::SetSupplySj(MWPLY ply) {
    if (ply->input_sj == nullptr || ply->sfd == nullptr) return;
    SfdJointDesc desc{};
    if (ply->input_sj == ply->uni_sj) {
        desc = SfdJointDesc{2, ply->uni_sj, nullptr, 0, 0, 0};
        SFD_SetCond(ply->sfd, 85, 1);
        SFD_SetCond(ply->sfd, 86, 2048);
    } else {
        desc = SfdJointDesc{0, ply->input_sj, ply->rbf_buf, ply->rbf_size, ply->rbf_extra, 0};
        SFD_SetCond(ply->sfd, 85, 0);
        SFD_SetCond(ply->sfd, 86, 4);
    }
    if (SFD_SetSupplySj(ply->sfd, &desc) != 0) MWSFSVM_Error("E20010703B MWSFCRE_SetSupplySj");
}

int32_t mwply::ResetSfdHn(MWPLY ply) {
    SFD sfd = ply->sfd;
    ply->sfd = nullptr;
    const int32_t r = SFD_Stop(sfd);
    ply->sfd = sfd;
    if (r != 0) {
        MWSFSVM_Error("E0203261 MWSFCRE_ResetSfdHn: SFD_Stop() failed.");
        return -1;
    }
    if (SFD_SetErrFn(sfd, mwply_SfdErrCb, ply) != 0) {
        MWSFSVM_Error("E0203262 MWSFCRE_ResetSfdHn: SFD_SetErrFn() failed.");
        return -1;
    }
    return 0;
}

// ---- frames ----

void mwPlyGetCurFrm(MWPLY ply, MwsfdFrmObj* frm) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122614 mwPlyGetCurFrm: handle is invalid.");
        if (frm != nullptr) *frm = MwsfdFrmObj{};
        return;
    }
    if (frm == nullptr) return;
    if (ply->getrel_if != 0 && ply->getrel_if != 1)
        MWSFSVM_Error("E4110902 Don't use another type get/rel frame API together.");
    ply->getrel_if = 1;
    if (ply->sfd == nullptr) {
        *frm = MwsfdFrmObj{};
        return;
    }
    SfdFrameRecord* f = nullptr;
    SFD_GetFrm(ply->sfd, &f);
    if (f == nullptr) {
        frm->picture = nullptr;
        return;
    }
    ++ply->frames_got;
    ply->cur_frm = f;
    ply->pstruct = f->atr.picture_structure;
    ply->chroma_format = f->atr.chroma_format;
    ply->pflags[0] = 1;  // MPEG-1 pictures are progressive
    ply->pflags[1] = ply->pflags[2] = 0;
    ply->chroma_pos[0] = ply->chroma_pos[1] = 1;
    *frm = MwsfdFrmObj{};
    frm->picture = f->planes.y;
    frm->buffmt = 3;
    frm->width = f->width;
    frm->height = f->height;
    const int32_t slot_no = std::max(ply->headers_seen - 1, 0);
    const MwsfdHdrSlot& slot = ply->slots[slot_no % 8];
    bool from_header = false;
    if (slot.valid == 1 && slot.disp1 != 0 && slot.disp2 != 0) {
        frm->disp_width = slot.disp1;
        frm->disp_height = slot.disp2;
        from_header = true;
    } else {
        frm->disp_width = f->width;
        frm->disp_height = f->height;
    }
    const int32_t stream_compo = slot.valid == 1 ? slot.compo : 17;
    if (ply->compo_req == 17 && from_header && stream_compo == 33) frm->disp_height *= 2;
    if ((ply->compo_req == 33 || (ply->compo_req == 0 && stream_compo == 33)) && !from_header) frm->disp_height /= 2;
    switch (f->type) {
        case 1:
        case 2:
        case 3:
        case 4: frm->ptype = f->type; break;
        default:
            MWSFSVM_Error("E05111910 mwl_convPtypeFromSFD : Invalid Ptype");
            frm->ptype = 1;
            break;
    }
    int32_t unit = 0;
    frm->fps = SFD_GetFps(ply->sfd, &unit);
    frm->time[0] = f->time;
    frm->time[1] = f->unit;
    frm->time[2] = f->id;
    std::copy(std::begin(frm->time), std::end(frm->time), ply->last_time);
    frm->word1 = frm->time[0];
    frm->header_no = slot_no;
    ply->cur_slot = slot_no;
    frm->frame_no = f->decode_no;
    frm->pass16[0] = f->time;
    frm->pass16[1] = f->unit;
    frm->pass16[2] = f->order;
    // A frame; MPEG-1 pictures are progressive.
    if (ply->pstruct == 1 || ply->pstruct == 2) {
        frm->frm_type = 2;
    } else if (ply->pstruct == 3 || ply->pstruct == 0) {
        frm->frm_type = 0;
    } else {
        MWSFSVM_Error("E301271 mwsffrm_DecideFrmType() : Invalid Pstruct");
        frm->frm_type = 0;
    }
    frm->color_class = slot.ext1_is9 == 1 ? 6 : 1;
    std::memcpy(frm->picatr, &f->atr, sizeof frm->picatr);
}

void mwPlyRelCurFrm(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122615 mwPlyRelCurFrm: handle is invalid.");
        return;
    }
    ply->getrel_if = 1;
    if (ply->frames_got > ply->frames_rel && ply->sfd != nullptr && ply->cur_frm != nullptr) {
        SFD_RelFrm(ply->sfd, ply->cur_frm);
        ++ply->frames_rel;
        ply->frames_got = ply->frames_rel;
        ply->cur_frm = nullptr;
    }
}

int32_t mwPlyIsNextFrmReady(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122618 mwPlyIsNextFrmReady: handle is invalid.");
        return 0;
    }
    return SFD_IsNextFrmReady(ply->sfd);
}

void mwPlyFxSetOutBufPitchHeight(MWPLY ply, int32_t pitch, int32_t height) {
    if (!Live(ply)) {
        MWSFSVM_Error("E306091 MWSFSFX_SetOutBufSize: handle is invalid.");
        return;
    }
    SFX_SetOutPitchHeight(ply->sfx, pitch, height);
    SFX_SetOutBufInfo(ply->sfx, 0);
}

int32_t mwPlyFxGetCompoMode(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E2011915 mwPlyFxGetCompoMode: handle is invalid.");
        return 0;
    }
    return ply->compo_req;
}

void mwPlyFxCnvFrm(MWPLY ply, MwsfdFrmObj* frm, uint8_t* buffer) {
    if (!Live(ply) || frm == nullptr || frm->picture == nullptr || buffer == nullptr) return;
    SfxFrmDesc d{};
    d.format = frm->buffmt;
    if (d.format < 1 || d.format > 3) {
        MWSFSVM_Error("E201184 MwsfdBufFmt value is invalid.");
        d.format = 3;
    }
    d.width = frm->width;
    d.height = frm->height;
    if (d.format == 3) {
        MpvPicture planes{};
        MPV_LayoutPlanes(frm->width, frm->height, frm->picture, &planes);
        d.y = {planes.y, planes.pitch_y, frm->height};
        d.cb = {planes.cb, planes.pitch_c, frm->height / 2};
        d.cr = {planes.cr, planes.pitch_c, frm->height / 2};
    } else {
        d.y = {frm->picture, frm->width, frm->height};
    }
    d.frame = frm->frame_no;
    SFX_GetInfo(ply->sfx, &d.info, &d.info_size);
    d.progressive = ply->pflags[0];
    d.chroma_position = ply->chroma_pos[0];
    const MwsfdHdrSlot& slot = ply->slots[frm->header_no % 8];
    d.color_table = slot.ext1_is3 == 1 ? 1 : 0;
    d.stream_compo = slot.valid == 1 ? slot.compo : 17;
    int32_t mode = ply->compo_req;
    if (mode == 0) {
        mode = d.stream_compo;
        ply->compo_now = mode;
    }
    SFX_SetCompoMode(ply->sfx, mode);
    SfxOutBuf out{};
    SFX_SetupCnvFrm(ply->sfx, &d, buffer, &out, 0, 0, frm->width, frm->height);
    SFX_ExecCnvFrm(ply->sfx, &d, &out);
}
