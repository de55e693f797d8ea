// The player library's start and finish, its locks and error reports, and the
// three server procedures.
#include "cri/sofdec/mwply.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/adx/cri_error.h"
#include "cri/adx/svm.h"
#include "cri/sofdec/mwply_internal.h"
#include "cri/sofdec/sfadxt.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"

namespace mwply {

LibWork g_work;
std::atomic<int32_t> g_initialised{0};

namespace {

const char kBanner[] = "\nMWSFD/PCx86 Ver.5.00 Build:Apr 12 2010 13:11:28\n";
const char* g_banner = nullptr;

int32_t g_init_count = 0;
alignas(8) uint8_t g_crs_area[kCriCrsWorkSize];
alignas(8) uint8_t g_svr_crs_area[kCriCrsWorkSize];
CRICRS g_crs = nullptr;
CRICRS g_svr_crs = nullptr;
int32_t g_svr_ids[3] = {-1, -1, -1};  // V-sync, main, idle

// Server passes inside the library right now, and all passes that ran.
std::atomic<int32_t> g_inside{0};
std::atomic<int64_t> g_passes{0};
int32_t g_inside_at_destroy = 0;
std::atomic<int64_t> g_vsync_ticks{0};

struct PassGuard {
    PassGuard() {
        ++g_inside;
        ++g_passes;
    }
    ~PassGuard() { --g_inside; }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
};

void ForwardText(void*, const char* text) { MWSFSVM_Error("%s", text); }

void ZeroWork() {
    g_work.vhz = 0.0f;
    g_work.start_values[0] = g_work.start_values[1] = 0;
    g_work.dec_in_main = 0;
    g_work.svr_hold = 0;
    g_work.usrdat_on = 0;
    g_work.dec_busy = 0;
    g_work.vsync_busy = 0;
    for (MwplyObject& h : g_work.handles) std::memset(static_cast<void*>(&h), 0, sizeof h);
    g_work.svr_skip = 0;
    g_work.open_count = 0;
}

const SfdTransferTable* g_tables[6] = {};

CRICRS MWSFCRS_Create() {
    CRICRS crs = CRICRS_Create(g_crs_area, kCriCrsWorkSize);
    if (crs == nullptr) MWSFSVM_Error("E2005012501 MWSFCRS_Create: can't create CRICRS");
    return crs;
}

}  // namespace

void Lock() { CRICRS_Enter(g_crs); }
void Unlock() { CRICRS_Leave(g_crs); }

}  // namespace mwply

using namespace mwply;

void MWSFSVM_Error(const char* format, ...) {
    char text[256];
    std::memset(text, 0, sizeof text);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SVM_ReportError(text);
}

void mwply_SfdErrCb(void* user, int32_t code) {
    const uint32_t c = static_cast<uint32_t>(code);
    switch (c) {
        case 0xFF000408u:
        case 0xFF00040Cu:
        case 0xFF000F1Cu:
            MWSFSVM_Error("SFD ERROR(%08X): Read buffer is small. Increase 'max_bps' of creation parameter.", c);
            return;
        case 0xFF000431u:
        case 0xFF000F5Bu: MWSFSVM_Error("DEC ERROR(%08X): %s", c, "MPV error"); return;
        case 0xFF000C04u:
            MWSFSVM_Error(
                "SFD ERROR(%08X): Number of ADXT handles exceeds its maximum number. MWPLY handle uses one ADXT "
                "handle(stereo) for MWSFD_FTYPE_SFD.",
                c);
            return;
        case 0xFF000F04u:
            MWSFSVM_Error("SFD ERROR(%08X): Decode picture error. For example, this library can't decode MPEG-2 video.",
                          c);
            return;
        case 0xFF000F15u:
            MWSFSVM_Error(
                "SFD ERROR(%08X): Frame pool size is incorrect. Set positive integer to 'nfrm_pool_wk' of creation "
                "parameter.",
                c);
            return;
        case 0xFF000F17u:
        case 0xFF000F18u: {
            const auto* ply = static_cast<const MwplyObject*>(user);
            if (ply != nullptr && ply->slots[0].valid == 1 && ply->slots[0].width > 0 && ply->slots[0].height > 0) {
                MWSFSVM_Error(
                    "SFD ERROR(%08X): 'max_width, max_height' of creation parameter is short. This movie size is %d x "
                    "%d.",
                    c, ply->slots[0].width, ply->slots[0].height);
            } else {
                MWSFSVM_Error(
                    "SFD ERROR(%08X): 'max_width, max_height' of creation parameter is short. Increase this value.", c);
            }
            return;
        }
        case 0xFF000F1Fu:
            MWSFSVM_Error("SFD ERROR(%08X): mwPlyRelFrm() was called twice to the same frame ID.", c);
            return;
        default: break;
    }
    if (code == -3 || code == -2) {
        MWSFSVM_Error("DATA ERROR(%08X)", c);
        return;
    }
    MWSFSVM_Error("SFD ERROR(%08X)", c);
}

int32_t mwPlySfdInit(int32_t vsync_mhz) {
    if (sfd_IsHandleSize(kSfdHandleSize) != 1) {
        MWSFSVM_Error("E011081 mwPlySfdInit: Not compatible SFD Version.");
        return -1;
    }
    g_tables[0] = SFMPV_Table();
    g_tables[1] = SFADXT_Table();
    g_tables[2] = sfd_ProgramStreamTable();
    g_tables[3] = sfd_TransportStreamTable();
    g_tables[4] = nullptr;
    SfdInitParam param{g_tables, vsync_mhz};
    if (SFD_Init(&param) != 0) return -301;
    // The library start clears the error slots, so the error function comes after it.
    if (SFD_SetErrFn(nullptr, mwply_SfdErrCb, nullptr) != 0) return -303;
    return 0;
}

void mwPlyInitSfdFx(const MwsfdInitPrm* prm) {
    if (prm == nullptr) {
        MWSFSVM_Error("E1122611 mwPlyInitSfdFx: iprm is NULL.");
        return;
    }
    MwsfdInitPrm p = *prm;
    p.word1 = 1;
    p.word2 = 0;
    g_banner = kBanner;
    if (g_init_count == 0) {
        g_svr_crs = CRICRS_Create(g_svr_crs_area, kCriCrsWorkSize);
        SVM_Init();
        for (int32_t& id : g_svr_ids) id = -1;

        g_crs = MWSFCRS_Create();
        ADXT_Init();
        SJ_Init();
        SJRBF_Init();
        SJMEM_Init();
        SJUNI_Init();
        ZeroWork();
        g_work.vhz = p.vhz;
        g_work.start_values[0] = p.word1;
        g_work.start_values[1] = p.word2;
        g_work.dec_in_main = p.dec_in_main;
        g_work.usrdat_on = 1;
        g_work.svr_skip = 0;
        g_work.open_count = 0;
        if (mwPlySfdInit(static_cast<int32_t>(p.vhz * 1000.0f + 0.5f)) != 0)
            MWSFSVM_Error("ERR20010421A mwPlyInitSfdFx");
        g_initialised = 1;
        SFD_SetCond(nullptr, 27, static_cast<int32_t>(p.vhz));
        SFD_SetCond(nullptr, 7, 1);
        // Slice rows spread over the decoder's workers (processors 1 to 3).
        MPV_SetCond(nullptr, 13, 14);
        LSC_Init();
        LSC_SetErrFn(ForwardText, nullptr);
        SFX_Init();
        SFX_SetErrFn(ForwardText, nullptr);
        SVM_SetCbSvrId(kSvmKindVsync, 2, MWSFSVR_VsyncThrdProc, nullptr, "MWSFSVR_VsyncThrdProc");
        g_svr_ids[0] = 2;
        g_svr_ids[1] = SVM_SetCbSvr(kSvmKindMain, MWSFSVR_MainThrdProc, nullptr, "MWSFSVR_MainThrdProc");
        g_svr_ids[2] = SVM_SetCbSvr(kSvmKindIdle, MWSFSVR_IdleThrdProc, nullptr, "MWSFSVR_IdleThrdProc");
    }
    ++g_init_count;
}

void mwPlyFinishSfdFx() {
    if (g_init_count == 0) return;
    if (--g_init_count > 0) return;
    g_initialised = 0;
    for (MwplyObject& h : g_work.handles) {
        if (h.used == 1) mwPlyDestroy(&h);
    }
    const int32_t kinds[3] = {kSvmKindVsync, kSvmKindMain, kSvmKindIdle};
    for (int32_t i = 0; i < 3; ++i) {
        if (g_svr_ids[i] >= 0) SVM_DelCbSvr(kinds[i], g_svr_ids[i]);
        g_svr_ids[i] = -1;
    }
    SFX_SetErrFn(nullptr, nullptr);
    SFX_Finish();
    LSC_SetErrFn(nullptr, nullptr);
    LSC_Finish();
    SFD_Finish();
    ADXT_Finish();
    SJUNI_Finish();
    SJMEM_Finish();
    SJRBF_Finish();
    SJ_Finish();
    // A server pass that tested the initialised flag before it fell may still be
    // on its way in: wait until none is inside before the locks go.
    while (g_inside.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CRICRS_Enter(g_crs);
    CRICRS_Enter(g_svr_crs);
    CRICRS_Leave(g_svr_crs);
    CRICRS_Leave(g_crs);
    g_inside_at_destroy += g_inside.load();
    CRICRS_Destroy(g_svr_crs);
    g_svr_crs = nullptr;
    SVM_Finish();
    CRICRS_Destroy(g_crs);
    g_crs = nullptr;
}

int32_t mwply_PassesInsideAtLockDestroyForTesting() { return g_inside_at_destroy; }
int64_t mwply_ServerPassesForTesting() { return g_passes.load(); }

// ---- servers ----

int32_t MWSFSVR_VsyncThrdProc(void*) {
    PassGuard guard;
    ++g_vsync_ticks;
    if (g_initialised.load() != 1) return 0;
    if (TestAndSet(g_work.vsync_busy) == 0) return 0;
    sfd_VsyncHook();
    g_work.vsync_busy = 0;
    return 0;
}

int32_t MWSFSVR_MainThrdProc(void*) {
    PassGuard guard;
    if (g_initialised.load() != 1) return 0;
    if (g_work.svr_skip.load() != 1) {
        // Under the library lock: the decode server may be stepping the handles on
        // the idle thread, reading the joints this pass resets or drains.
        Lock();
        for (MwplyObject& h : g_work.handles) {
            if (h.used != 1 || h.uni_sj == nullptr) continue;
            // The consumed parts of a memory image are not reused.
            SjChunk c;
            for (SJ_GetChunk(h.uni_sj, kSjLineFree, kSjAll, &c); c.length > 0;
                 SJ_GetChunk(h.uni_sj, kSjLineFree, kSjAll, &c)) {}
        }
        for (MwplyObject& h : g_work.handles) {
            if (h.used == 1) LoopStep(&h);
        }
        for (MwplyObject& h : g_work.handles) {
            if (h.used != 1) continue;
            if (h.start_pending.load() == 1 && MWSTM_ReqStart(&h) == 1) h.start_pending = 0;
            if (h.stop_req.load() == 1 && MWSFSVR_IsSvrBdrHndl(&h) == 1) {
                ADXT_Lock();
                const bool opening = ADXSTM_IsOpening(h.stm) == 1;
                ADXT_Unlock();
                if (!opening) mwPlyStop(&h);
            }
        }
        Unlock();
    }
    if (g_work.dec_in_main == 1) return MWSFSVR_DecodeServer(nullptr);
    return 0;
}

int32_t MWSFSVR_IdleThrdProc(void* arg) {
    PassGuard guard;
    if (g_work.dec_in_main != 1) return MWSFSVR_DecodeServer(arg);
    return 0;
}

int32_t MWSFSVR_DecodeServer(void*) {
    PassGuard guard;
    if (g_initialised.load() != 1) return 0;
    if (TestAndSet(g_work.dec_busy) == 0) return 0;
    int32_t result = 0;
    if (g_work.svr_skip.load() != 1) {
        for (MwplyObject& h : g_work.handles) {
            Lock();
            if (mwPlyExecSvrHndl(&h) == 1) result = 1;
            Unlock();
        }
    }
    g_work.dec_busy = 0;
    return result;
}

int32_t mwply::MovieRate(SFD sfd) {
    if (sfd->fps > 0) return sfd->fps;
    MPV mpv = SFMPV_GetDecoder(sfd);
    if (mpv == nullptr) return 0;
    MpvPicAtr a{};
    if (MPV_GetPicAtr(mpv, &a) != 0) return 0;
    return sfd_RateOfIndex(a.frame_rate_code);
}

int32_t MWSFSVR_IsSvrBdrHndl(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E2011101 MWSFSVR_IsSvrBdrHndl: handle is invalid.");
        return 0;
    }
    return ply->svr_busy.load() == 1 ? 0 : 1;
}

int32_t mwPlyExecSvrHndl(MWPLY ply) {
    if (ply == nullptr) {
        MWSFSVM_Error("E1071901 mwPlyExecSvrHndl: NULL handle.");
        return 0;
    }
    if (g_initialised.load() != 1 || ply->used != 1 || ply->svr_busy.load() == 1 || g_work.svr_hold.load() == 1 ||
        ply->stop_req.load() == 1)
        return 0;
    ply->svr_busy = 1;
    ply->svr_stepping = 1;
    SFD sfd = ply->sfd;
    if (sfd != nullptr) SFD_ExecOne(sfd);
    ply->mem_fill = ply->uni_sj != nullptr ? SJ_GetNumData(ply->uni_sj, kSjLineData) : 0;
    ply->svr_stepping = 0;
    const int32_t stat = ply->stat.load();
    if (stat != 0 && sfd != nullptr) {
        const int32_t sfd_state = sfd->state;
        if (stat == 1) {
            const int32_t fps = MovieRate(sfd);
            if (ply->sync6_pending == 1 && fps > 0) {
                int32_t n = 0, m = 0;
                mwply_VsyncRatio(g_work.vhz / (static_cast<float>(fps) / 1000.0f), &n, &m);
                SFD_SetVsyncRatio(sfd, n, m);
                ply->sync6_pending = 0;
            }
            if (ply->start_pending.load() != 1) {
                if (sfd_state == 3) {
                    if (SFD_Start(sfd) != 0) MWSFSVM_Error("E20010703G mwPlySfdStart");
                    if (ply->pause == 0) SFD_Pause(sfd, 0);
                }
                if (sfd->state == 4 || sfd->state == 6) {
                    ply->stat = 2;
                    if (ply->out_vol != 0) SFD_SetOutVol(sfd, ply->out_vol);
                }
            }
        } else if (stat == 2) {
            if (ply->stop_req.load() != 1 && sfd_state == 6) ply->stat = 3;
        }
        ADXT_Lock();
        const int32_t stm_stat = ply->stm != nullptr ? ADXSTM_GetStat(ply->stm) : 0;
        const int32_t lsc_stat = ply->lsc != nullptr ? LSC_GetStat(ply->lsc) : 0;
        // The entries the controller has not read to their end yet.
        if (ply->lsc != nullptr) ply->lsc_entries = std::max(LSC_GetNumStm(ply->lsc), 0);
        ADXT_Unlock();
        if (stm_stat == kAdxStmStatError || lsc_stat == kLscStatError) ply->stat = 4;
        const int32_t now = ply->stat.load();
        if (now == 1 || now == 2) {
            if (ply->term_supply_req == 1 && ply->lsc_entries == 0) {
                mwPlyTermSupply(ply);
                ply->term_supply_req = 0;
            }
            if (ply->link_stm == 0 && ply->term_supply_req == 0 && ply->lsc_entries == 0) {
                if (ply->input_sj == ply->rbf_sj && stm_stat == kAdxStmStatEnd) mwPlyTermSupply(ply);
                // A memory image ends when the input has taken all of it.
                if (ply->input_sj == ply->uni_sj && ply->mem_image != nullptr && ply->mem_fill == 0 &&
                    ply->mem_termed == 0) {
                    mwPlyTermSupply(ply);
                    ply->mem_termed = 1;
                }
            }
        }
    }
    const int32_t result = sfd != nullptr ? sfd_IsBusy(sfd) : 0;
    ply->svr_busy = 0;
    return result;
}

int32_t MWSTM_ReqStart(MWPLY ply) {
    ADXT_Lock();
    const int32_t busy = ADXSTM_GetStat(ply->stm) == kAdxStmStatReading;
    ADXT_Unlock();
    if (busy) return -1;
    if (ply->stop_req.load() == 1) return 1;
    SJ_Reset(ply->input_sj);
    ADXT_Lock();
    ADXSTM_Reset(ply->stm);
    ADXSTM_SetFile(ply->stm, ply->fname, ply->start_offset, ply->start_sector,
                   static_cast<int64_t>(ply->start_sectors) * kAdxStmSectorSize);
    ADXSTM_SetReqSct(ply->stm, 16);
    const int32_t started = ADXSTM_Start(ply->stm);
    ADXT_Unlock();
    if (started == -1) {
        ply->stat = 4;
        MWSFSVM_Error("E211141 MWSTM_ReqStart: can't start '%s'", ply->fname);
        ply->start_pending = 0;
        return -1;
    }
    SetSupplySj(ply);
    return 1;
}
