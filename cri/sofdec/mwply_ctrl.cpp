// Playback control: starts from a file or a memory image, stops, pause, status,
// time, synchronisation mode, volume and audio channel.
#include <chrono>
#include <cstring>
#include <thread>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/mwply_internal.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"

using namespace mwply;

namespace {

// Holds the servers off one handle: waits (up to 10 V-sync periods) while a
// server step is inside it.
void HoldSvr(MWPLY ply) {
    ply->hold = 1;
    g_work.svr_hold = 1;
    ply->hold = 0;
    g_work.svr_hold = 0;
    for (int32_t i = 0; i < 10 && ply->svr_busy.load() == 1; ++i) {
        ply->hold = 1;
        g_work.svr_hold = 1;
        ADXM_WaitVsync();
        ply->hold = 0;
        g_work.svr_hold = 0;
    }
}

int32_t SfdStandby(MWPLY ply) {
    if (SFD_Standby(ply->sfd) != 0) {
        MWSFSVM_Error("E20010703F mwPlySfdStandby");
        return -311;
    }
    return 0;
}

// The common start after the handle was stopped.
void StartCommon(MWPLY ply) {
    ply->stop_req = 0;
    if (ply->lsc != nullptr) LSC_SetStopReq(ply->lsc, 0);
    if (ply->sfd != nullptr) {
        if (ResetSfdHn(ply) != 0) {
            MWSFSVM_Error("E0203263 mw_sfd_start_ex: RESET failed.");
            return;
        }
        if (ply->addinf_sj != nullptr) SJ_Reset(ply->addinf_sj);
        ResetHeaderInfo(ply);
    }
    for (int32_t& t : ply->last_time) t = -1;
    ply->frames_got = ply->frames_rel = 0;
    ply->cur_frm = nullptr;
    if (ply->link_stm != 0 && SFD_LinkStm(ply->sfd) != 0) MWSFSVM_Error("E08031101 mwPlyStartXX: can't link stream");
    SfdStandby(ply);
    if (ply->pause != 0) SFD_Pause(ply->sfd, 1);
    SFD_SetCond(ply->sfd, 6, ply->audio_on);
    SFD_SetCond(ply->sfd, 5, ply->video_on);
    ply->frames_skipped = 0;
    ply->term_supply_req = 0;
    ply->mem_termed = 0;
    ply->getrel_if = 0;
    ply->stat = 1;
}

}  // namespace

void mwply::StopHandle(MWPLY ply, bool keep_queue) {
    if (ply->sfd == nullptr) return;
    HoldSvr(ply);
    ply->stat = 0;
    SFD sfd = ply->sfd;
    ply->sfd = nullptr;  // the servers leave it alone meanwhile
    if (SFD_Stop(sfd) != 0) MWSFSVM_Error("E2003 mwSfdStop:can't stop SFD");
    ply->sfd = sfd;
    // The stream server reads the controller's queue under the stream library's lock.
    ADXT_Lock();
    if (ply->stm != nullptr) ADXSTM_Stop(ply->stm);
    if (ply->lsc != nullptr && !keep_queue) LSC_Stop(ply->lsc);
    ADXT_Unlock();
    ply->start_pending = 0;  // a start not yet taken by the main server is dropped
    ply->mem_image = nullptr;
    ply->mem_size = 0;
    ply->mem_fill = 0;
    if (ply->uni_sj != nullptr) SJ_Reset(ply->uni_sj);
    if (ply->restarting == 0) {
        ply->loop_state = ply->loop_kind = ply->loop_flags = 0;
        ply->restarts = 0;
        ply->loop_end_time = -1;
    } else {
        ply->loop_state = 2;  // the restart manager starts the loop again
    }
    ply->stop_req = 0;
    if (ply->lsc != nullptr) LSC_SetStopReq(ply->lsc, 0);
}

void mwPlyStartFname(MWPLY ply, const char* fname) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122601 mwPlyStartFname: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915C mwPlyStartFname: fname is NULL.");
        return;
    }
    if (ply->cprm.ftype == 10) return;
    Lock();
    g_work.svr_skip = 1;
    mwPlySetLpFlg(ply, 0);
    mwPlyLinkStm(ply, 0);
    ply->input_sj = ply->rbf_sj;
    StopHandle(ply);
    StartCommon(ply);
    g_work.svr_skip = 0;
    // The name is kept in the handle's own buffer; the main server opens the file.
    KeepName(ply, fname);
    ply->start_offset = 0;
    ply->start_sector = 0;
    ply->start_sectors = 2147483647;
    ply->start_pending = 1;
    Unlock();
}

void mwPlyStartMem(MWPLY ply, const void* image, int32_t size) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122610 mwPlyStartMem: handle is invalid.");
        return;
    }
    if (ply->cprm.ftype == 2 || ply->cprm.ftype == 6) {
        MWSFSVM_Error("E4111701 mwPlyStartMem: can't play file type MPV. Use memory file system(MFS).");
        return;
    }
    Lock();
    g_work.svr_skip = 1;
    mwPlySetLpFlg(ply, 0);
    mwPlyLinkStm(ply, 0);
    StopHandle(ply);
    if (size == -1) {
        MwsfdHdrInf inf{};
        if (image != nullptr) mwPlyGetHdrInf(static_cast<const uint8_t*>(image), 20480, &inf);
        size = inf.total_size[1] == 0 && inf.total_size[0] > 0 ? inf.total_size[0] : 0;
        if (size == 0) {
            MWSFSVM_Error("E08111001 failed to get file size form sofdec header.");
            g_work.svr_skip = 0;
            Unlock();
            return;
        }
    }
    ply->mem_image = static_cast<const uint8_t*>(image);
    ply->mem_size = size;
    SJ_Reset(ply->uni_sj);
    SjChunk whole{const_cast<uint8_t*>(ply->mem_image), size};
    SJ_PutChunk(ply->uni_sj, kSjLineData, &whole);
    ply->input_sj = ply->uni_sj;
    StartCommon(ply);
    g_work.svr_skip = 0;
    SetSupplySj(ply);
    Unlock();
}

void mwply::KeepName(MWPLY ply, const char* name) {
    static char names[kMwplyHandles][kMwplyNameSize];
    char* buffer = names[ply - g_work.handles];
    ply->fname = buffer;
    if (name == buffer) return;  // a restart from the kept name
    const size_t length = std::strlen(name);
    if (length > static_cast<size_t>(kMwplyNameSize - 1)) MWSFSVM_Error("E211121 filename is longer.");
    const size_t kept = std::min(length, static_cast<size_t>(kMwplyNameSize - 1));
    std::memmove(buffer, name, kept);
    buffer[kept] = '\0';
}

void mwply::StartOnJoint(MWPLY ply, SJ sj, bool keep_queue) {
    g_work.svr_skip = 1;
    StopHandle(ply, keep_queue);
    ply->input_sj = sj;
    StartCommon(ply);
    // The SFD core reads the caller's joint as it stands (no ring of ours behind it).
    if (ply->sfd != nullptr && sj != nullptr) {
        const SfdJointDesc desc{2, sj, nullptr, 0, 0, 0};
        if (SFD_SetSupplySj(ply->sfd, &desc) != 0) MWSFSVM_Error("E20010703B MWSFCRE_SetSupplySj");
    }
    g_work.svr_skip = 0;
}

void mwply_StartSj(MWPLY ply, SJ sj) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122609 mwply_StartSj: handle is invalid.");
        return;
    }
    StartOnJoint(ply, sj, false);
}

void mwPlyRequestStop(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E5090602 mwPlyRequestStop: handle is invalid.");
        return;
    }
    if (ply->stat.load() == 0 || ply->stop_req.load() == 1) return;
    ply->stop_req = 1;
    if (ply->sfd != nullptr) SFD_RequestStop(ply->sfd);
    if (ply->lsc != nullptr) LSC_SetStopReq(ply->lsc, 1);
    ADXT_Lock();
    if (ply->stm != nullptr) {
        ADXSTM_Stop(ply->stm);
        ADXSTM_Reset(ply->stm);
    }
    ADXT_Unlock();
}

void mwSfdStop(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122602 mwSfdStop: handle is invalid.");
        return;
    }
    StopHandle(ply);
    ply->link_stm = 0;
    ply->lsc_entries = 0;
    ADXT_Lock();
    if (ply->lsc != nullptr) LSC_Stop(ply->lsc);
    ADXT_Unlock();
}

void mwPlyStop(MWPLY ply) {
    mwPlyRequestStop(ply);
    if (!Live(ply)) return;
    Lock();
    mwSfdStop(ply);
    Unlock();
}

void mwPlyPause(MWPLY ply, int32_t on) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122604 mwPlyPause; handle is invalid.");
        return;
    }
    if (on == ply->pause) return;
    Lock();
    if (ply->sfd != nullptr && ply->stat.load() != 0 && SFD_Pause(ply->sfd, on) != 0)
        MWSFSVM_Error("E2007 mwPlyPause; can't pause (%s)", on != 0 ? "ON" : "OFF");
    ply->pause = static_cast<uint8_t>(on);
    Unlock();
}

int32_t mwPlyGetStat(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("W200401 mwPlyGetStat: handle is invalid");
        return 0;
    }
    const int32_t stat = ply->stat.load();
    const int32_t sfd_state = ply->sfd != nullptr ? ply->sfd->state : 1;
    if (sfd_state < 0) return 4;
    if (stat == 2 && !(sfd_state == 4 || sfd_state == 6)) return 1;
    return stat;
}

int32_t mwPlyGetStatEx(MWPLY ply) {
    const int32_t stat = mwPlyGetStat(ply);
    // Through a seamless loop the restarts do not show: preparing and play-end
    // read as playing.
    if (Live(ply) && ply->seamless_restart != 0 && ply->loop_flags != 0 &&
        (ply->loop_state == 2 || ply->loop_state == 3) && (stat == 1 || stat == 3))
        return 2;
    return stat;
}

void mwPlyGetTime(MWPLY ply, int32_t* count, int32_t* unit) {
    if (count == nullptr || unit == nullptr) return;
    *count = 0;
    *unit = 1;
    if (!Live(ply)) {
        MWSFSVM_Error("E1122603 mwPlyGetTime; handle is invalid.");
        return;
    }
    if (ply->sfd == nullptr || ply->stat.load() == 0) return;
    int32_t c = 0, u = 1;
    sfd_GetPlaybackTime(ply->sfd, &c, &u);
    if (c < 0 || u <= 0) {
        c = 0;
        u = 1;
    }
    *count = c;
    *unit = u;
}

void mwply_VsyncRatio(float x, int32_t* pictures, int32_t* periods) {
    int32_t n = 1, m = 1;
    if (x < 0.4f) {
        n = static_cast<int32_t>(1.0f / x + 0.5f);
    } else if (x < 0.75f) {
        n = 2;
    } else if (x < 1.1f) {
        n = 1;
    } else if (x < 1.5f) {
        n = 5;
        m = 6;
    } else if (x < 2.2f) {
        m = 2;
    } else if (x < 2.45f) {
        n = 5;
        m = 12;
    } else if (x < 2.75f) {
        n = 2;
        m = 5;
    } else if (x < 3.5f) {
        m = 3;
    } else {
        m = static_cast<int32_t>(x + 0.5f);
    }
    *pictures = n;
    *periods = m;
}

void mwPlySetSyncMode(MWPLY ply, int32_t mode) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122626 mwPlySetSyncMode: handle is invalid.");
        return;
    }
    int32_t cond = 0;
    switch (mode) {
        case 0: cond = 0; break;
        case 1: cond = 1; break;
        case 2: cond = ply->cprm.ftype == 1 ? 2 : 1; break;
        case 4: cond = 4; break;
        case 5: cond = 5; break;
        case 6: cond = 0; break;
        default: MWSFSVM_Error("E6020801 syncmode is invalid."); return;
    }
    SFD_SetCond(ply->sfd, 15, cond);
    if (mode == 6) {
        // First for 30 frames a second; the server recomputes it from the movie's rate.
        int32_t n = 0, m = 0;
        mwply_VsyncRatio(g_work.vhz / 30.0f, &n, &m);
        SFD_SetVsyncRatio(ply->sfd, n, m);
        ply->sync6 = 1;
        ply->sync6_pending = 1;
    } else {
        SFD_SetVsyncRatio(ply->sfd, 0, 0);
        ply->sync6 = 0;
        ply->sync6_pending = 0;
    }
}

void mwPlySetOutVol(MWPLY ply, int32_t volume) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122605 mwPlySetOutVol: handle is invalid.");
        return;
    }
    // The core drops a volume given before its sound output is bound: the handle
    // keeps it and gives it again when playing begins.
    ply->out_vol = volume;
    SFD_SetOutVol(ply->sfd, volume);
}

void mwPlySetAudioCh(MWPLY ply, int32_t channel) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122616 mwPlySetAudioCh: handle is invalid.");
        return;
    }
    if (channel < 0 || channel > 31 || SFD_SetCond(ply->sfd, 30, channel) != 0)
        MWSFSVM_Error("E10911A mwPlySetAudioCh: Invalid ch no.");
}

SFD mwPlyGetSfdHn(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122640 mwPlyGetSfdHn: handle is invalid.");
        return nullptr;
    }
    return ply->sfd;
}

int32_t mwPlyTermSupply(MWPLY ply) {
    if (!Live(ply) || ply->sfd == nullptr) return -1;
    if (SFD_TermSupply(ply->sfd) != 0) {
        MWSFSVM_Error("E06083101 mwPlyTermSupply: can't term");
        return -1;
    }
    return 0;
}
