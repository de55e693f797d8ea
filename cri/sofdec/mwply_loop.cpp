// Seamless and loop playback: whole files, archive members and file ranges
// entered into the handle's loop-stream controller, which reads them one after
// another into the handle's ring-buffer joint while the SFD core joins them
// (the stream is linked); the loop starts that make the controller start its
// queue again at its end; and the restart manager of the main server pass.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "cri/adx/adxf.h"
#include "cri/adx/adxt.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/mwply_internal.h"
#include "cri/sofdec/sfd_ops.h"

using namespace mwply;

namespace {

// Counts an entry the controller took (the decode server reads the count under
// the library lock); a refusal is an error of the handle.
void Entered(MWPLY ply, int32_t number, const char* function, const char* name) {
    if (number >= 0) {
        Lock();
        ++ply->lsc_entries;
        Unlock();
        return;
    }
    MWSFSVM_Error("E204021: %s: Can't entry file'%s'", function, name);
    ply->stat = 4;
}

// The controller's queue emptied before a loop start enters its piece.
void ClearQueue(MWPLY ply) {
    ADXT_Lock();
    LSC_Stop(ply->lsc);
    ADXT_Unlock();
    Lock();
    ply->lsc_entries = 0;
    Unlock();
}

// The loop end time of the restart manager: condition 54 less the movie's length
// in frames (header word I) x 1000 / the frame rate x 3000 / 2, in that order.
bool LoopEndTime(MWPLY ply, int32_t* end) {
    int32_t base = -1;
    SFD_GetCond(ply->sfd, 54, &base);
    const int32_t fps = MovieRate(ply->sfd);
    if (fps <= 0) {
        MWSFSVM_Error("E05080801 framerate of movie is invalid.");
        *end = base;
        return false;
    }
    const int64_t frames = ply->slots[std::clamp(ply->cur_slot, 0, 7)].word_i;
    const int64_t t = int64_t{base} - frames * 1000 / fps * 3000 / 2;
    *end = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
    return true;
}

}  // namespace

void mwPlyEntryFname(MWPLY ply, const char* fname) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122633 mwPlyEntryFname: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915B mwPlyEntryFname: fname is NULL.");
        return;
    }
    if (ply->cprm.ftype == 10) return;
    ADXT_Lock();
    const int32_t number = LSC_EntryFname(ply->lsc, fname);
    ADXT_Unlock();
    Entered(ply, number, "mwPlyEntryFname", fname);
}

void mwPlyEntryAfs(MWPLY ply, int32_t partition, int32_t member) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122636 mwPlyEntryAfs: handle is invalid.");
        return;
    }
    char fname[kAdxfNameSize] = {};
    int32_t start = 0, sectors = 0, size = 0;
    if (ADXF_GetFnameRange(partition, member, fname, &start, &sectors, &size) != kAdxfErrOk) {
        MWSFSVM_Error("E008311 mwPlyEntryAfs: can't entry pid=%d fid=%d", partition, member);
        return;
    }
    fname[kAdxfNameSize - 1] = '\0';
    ADXT_Lock();
    const int32_t number = LSC_EntryFile(ply->lsc, fname, member, start, sectors);
    ADXT_Unlock();
    Entered(ply, number, "mwPlyEntryAfs", fname);
}

void mwPlyEntryFnameRange(MWPLY ply, const char* fname, int32_t start_sector, int32_t sectors) {
    if (!Live(ply)) {
        MWSFSVM_Error("E407023 mwPlyEntryFnameRange: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915B mwPlyEntryFnameRange: fname is NULL.");
        return;
    }
    ADXT_Lock();
    const int32_t number = LSC_EntryFile(ply->lsc, fname, 0, start_sector, sectors);
    ADXT_Unlock();
    Entered(ply, number, "mwPlyEntryFnameRange", fname);
}

void mwPlySetLpFlg(MWPLY ply, int32_t flag) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122641 mwPlySetLpFlg: handle is invalid.");
        return;
    }
    ADXT_Lock();
    LSC_SetLpFlg(ply->lsc, flag);
    ADXT_Unlock();
}

void mwPlyLinkStm(MWPLY ply, int32_t flag) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122642 mwPlyLinkStm: handle is invalid.");
        return;
    }
    // Unlinked, the queue plays out and the supply then ends. The decode server
    // reads both under the library lock.
    Lock();
    if (ply->link_stm == 1 && flag == 0) ply->term_supply_req = 1;
    ply->link_stm = static_cast<uint8_t>(flag != 0 ? 1 : 0);
    Unlock();
}

void mwPlyStartSeamless(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122634 mwPlyStartSeamless: handle is invalid.");
        return;
    }
    mwPlyLinkStm(ply, 1);
    Lock();
    StartOnJoint(ply, ply->rbf_sj, true);
    // The controller starts its queue from the first entry into an empty joint;
    // the stream server takes neither before both are done.
    ADXT_Lock();
    ADXSTM_Reset(ply->stm);  // a stream left in error would refuse every file
    ADXSTM_SetMarks(ply->stm, static_cast<int32_t>(static_cast<double>(ply->rbf_size) * 0.8), ply->rbf_size);
    SJ_Reset(ply->input_sj);
    LSC_Start(ply->lsc);
    ADXT_Unlock();
    SetSupplySj(ply);
    ply->getrel_if = 0;
    Unlock();
}

void mwPlyReleaseSeamless(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122635 mwPlyReleaseSeamless: handle is invalid.");
        return;
    }
    mwPlyLinkStm(ply, 0);
}

void mwPlyStartFnameLp(MWPLY ply, const char* fname) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122630 mwPlyStartFnameLp: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915A mwPlyStartFnameLp: fname is NULL.");
        return;
    }
    KeepName(ply, fname);
    if (ply->cprm.ftype == 10) return;
    // One step for the servers: none runs between the queue's renewal and the start.
    Lock();
    ClearQueue(ply);
    mwPlyEntryFname(ply, ply->fname);
    mwPlySetLpFlg(ply, 1);
    mwPlyStartSeamless(ply);
    ply->loop_kind = 1;
    ply->loop_flags = 1;
    if (ply->restarting == 0) ply->loop_state = 1;
    Unlock();
}

void mwPlyStartAfsLp(MWPLY ply, int32_t partition, int32_t member) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122632 mwPlyStartAfsLp: handle is invalid.");
        return;
    }
    Lock();
    ClearQueue(ply);
    mwPlyEntryAfs(ply, partition, member);
    mwPlySetLpFlg(ply, 1);
    mwPlyStartSeamless(ply);
    ply->afs_partition = partition;
    ply->afs_member = member;
    ply->loop_kind = 2;
    ply->loop_flags = 1;
    if (ply->restarting == 0) ply->loop_state = 1;
    Unlock();
}

void mwPlyStartFnameRangeLp(MWPLY ply, const char* fname, int32_t start_sector, int32_t sectors) {
    if (!Live(ply)) {
        MWSFSVM_Error("E407024 mwPlyStartFnameRangeLp: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915A mwPlyStartFnameRangeLp: fname is NULL.");
        return;
    }
    KeepName(ply, fname);
    Lock();
    ClearQueue(ply);
    mwPlyEntryFnameRange(ply, ply->fname, start_sector, sectors);
    mwPlySetLpFlg(ply, 1);
    mwPlyStartSeamless(ply);
    ply->range_start = start_sector;
    ply->range_sectors = sectors;
    ply->loop_kind = 3;
    ply->loop_flags = 1;
    if (ply->restarting == 0) ply->loop_state = 1;
    Unlock();
}

void mwPlyReleaseLp(MWPLY ply) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122631 mwPlyReleaseLp: handle is invalid.");
        return;
    }
    // The controller's flag: the handle's stays set, so that the restart
    // manager can start the movie again at its end.
    mwPlySetLpFlg(ply, 0);
    mwPlyReleaseSeamless(ply);
    ply->loop_state = 4;
}

void mwPlySetSeamlessRestart(MWPLY ply, int32_t on) {
    if (!Live(ply)) {
        MWSFSVM_Error("E1122643 mwPlySetSeamlessRestart: handle is invalid.");
        return;
    }
    ply->seamless_restart = on != 0 ? 1 : 0;
}

void mwply::LoopStep(MWPLY ply) {
    if (!Live(ply) || ply->sfd == nullptr || ply->seamless_restart == 0 || ply->loop_flags == 0) return;
    if (ply->loop_state == 1 && mwPlyGetStatEx(ply) == 2) {
        int32_t end = 0;
        const bool known = LoopEndTime(ply, &end);
        ply->loop_end_time = end;
        if (!known) return;
        ply->loop_state = 2;
    }
    if ((ply->loop_state == 2 || ply->loop_state == 3) && mwPlyGetStat(ply) == 3) {
        ply->restarting = 1;
        switch (ply->loop_kind) {
            case 1: mwPlyStartFnameLp(ply, ply->fname); break;
            case 2: mwPlyStartAfsLp(ply, ply->afs_partition, ply->afs_member); break;
            case 3: mwPlyStartFnameRangeLp(ply, ply->fname, ply->range_start, ply->range_sectors); break;
            default: break;
        }
        ++ply->restarts;
        ply->restarting = 0;
    }
    int32_t count = 0, unit = 1;
    mwPlyGetTime(ply, &count, &unit);
    if (ply->loop_state == 2 && count / unit >= ply->loop_end_time / 1000) {
        mwPlyReleaseLp(ply);
        ply->loop_state = 3;
    }
}
