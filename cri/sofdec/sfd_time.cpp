#include "cri/sofdec/sfd_time.h"

#include <climits>
#include <cmath>

#include "cri/sofdec/sftim.h"

namespace {

constexpr int32_t kRates[9] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
constexpr int32_t kNominal[9] = {0, 24, 24, 25, 30, 30, 50, 60, 60};

bool Playing(SFD sfd) { return sfd->state == 4 && sfd->paused == 0; }

void NoClock(SFD, int32_t* count, int32_t* unit) {
    *count = -2;
    *unit = 1;
}

void VsyncTime(SFD sfd, int32_t* count, int32_t* unit) {
    *count = static_cast<int32_t>(sfd->time.vsync_time);
    *unit = sfd_VsyncUnit();
}

void ClockTime(SFD sfd, int32_t* count, int32_t* unit) {
    if (sfd->time.clock_fn == nullptr) return NoClock(sfd, count, unit);
    sfd->time.clock_fn(sfd->time.clock_user, count, unit);
}

void CounterTime(SFD sfd, int32_t* count, int32_t* unit) {
    SfdTimeRecord& t = sfd->time;
    if (t.counter_fn == nullptr) return NoClock(sfd, count, unit);
    const int32_t now = t.counter_fn(t.counter_user);
    if (Playing(sfd) && t.ext_last != -5) {
        int64_t step = static_cast<int64_t>(now) - t.ext_last;
        if (step < 0) step += static_cast<int64_t>(t.ext_wrap) + 1;
        t.ext_count += step;
    }
    t.ext_last = now;
    *count = static_cast<int32_t>(t.ext_count);
    *unit = t.ext_unit;
}

int32_t CheckedSet(SFD sfd, uint32_t code) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(code));
    return 0;
}

}  // namespace

int32_t sfd_RateOfIndex(int32_t index) { return index >= 1 && index <= 8 ? kRates[index] : 0; }

void sfd_InitTimeRecord(SFD sfd) {
    SfdTimeRecord& t = sfd->time;
    t = SfdTimeRecord{};
    t.fn[kSfdSyncNone] = NoClock;
    t.fn[kSfdSyncVsync] = VsyncTime;
    t.fn[kSfdSyncClock] = ClockTime;
    t.fn[kSfdSyncCounter] = CounterTime;
    t.last_count = -1;
    t.last_unit = 1;
    t.mark_count = -1;
    t.mark_unit = 1;
    t.first_count = -1;
    t.first_unit = 1;
    t.concat_unit = 1;
    t.last_i = -5;
    t.min_i = INT_MAX;
    t.max_i = 0;
    t.speed_n = t.speed_d = 1;
    t.ext_last = -5;
    t.ext_unit = 1;
    t.seek_count = -3;
    t.seek_unit = 1;
    t.defect = 5;
    t.stall_count = -1;
    t.stall_unit = 1;
    t.out_count = -5;
    t.out_unit = 1;
    sfd->end_time = -1;
}

void sfd_SetTimeFn(SFD sfd, int32_t mode, SfdTimeFn fn) {
    if (mode >= 0 && mode < 7) sfd->time.fn[mode] = fn;
}

void sfd_GetSourceTime(SFD sfd, int32_t* count, int32_t* unit) {
    const int32_t s = sfd->state;
    if (s != 4 && s != 6 && s != -4 && s != -6) {
        *count = -1;
        *unit = 1;
        return;
    }
    const int32_t mode = sfd->cond[15];
    if (mode == kSfdSyncKeep) return;  // no source: the caller's values stay
    SFD_Lock();
    SfdTimeFn fn = mode >= 0 && mode < 6 && sfd->time.fn[mode] != nullptr ? sfd->time.fn[mode] : sfd->time.fn[0];
    fn(sfd, count, unit);
    SFD_Unlock();
}

void sftim_UpdateTime(SFD sfd) {
    SfdTimeRecord& t = sfd->time;
    int32_t count = t.last_count, unit = t.last_unit;
    sfd_GetSourceTime(sfd, &count, &unit);
    if (count != t.last_count || unit != t.last_unit) {
        SFD_Lock();
        t.stall_base = sfd->cond[71] == 1 ? t.vsync_time : sftim_GetTimeBase(sfd);
        t.stall_count = count;
        t.stall_unit = unit;
        t.last_count = count;
        t.last_unit = unit;
        SFD_Unlock();
    }
    sfd->progress = 1;
}

void sfd_VsyncHook() {
    sfd_CountVsync();
    for (int32_t i = 0; i < kSfdMaxHandles; ++i) {
        // The entry is read and used under the library lock (it is recursive): a
        // handle being destroyed or reset leaves the table under that lock first,
        // so this thread never steps a handle whose record is going away.
        SFD_Lock();
        SFD sfd = sfd_GetTableEntry(i);
        if (sfd != nullptr) {
            SfdTimeRecord& t = sfd->time;
            const int64_t step = t.speed_d != 0 ? static_cast<int64_t>(t.speed_n) * sfd_VsyncLength() / t.speed_d : 0;
            if (Playing(sfd)) {
                t.vsync_time += step;
                ++t.rate_counter;
            }
            if (t.display_active != 0) t.display_clock += step;
            if (sfd->cond[71] == 1) sftim_UpdateTime(sfd);
        }
        SFD_Unlock();
    }
}

void sfd_GetPlaybackTime(SFD sfd, int32_t* count, int32_t* unit) {
    sfd_GetSourceTime(sfd, count, unit);
    const SfdTimeRecord& t = sfd->time;
    if (*count < 0) return;
    if (*unit == t.concat_unit) {
        *count += t.concat_offset;
    } else if (t.first_count > 0 && t.first_unit > 0) {
        *count += static_cast<int32_t>(static_cast<int64_t>(t.first_count) * *unit / t.first_unit);
    }
}

int32_t sfd_IsFrameDue(SFD sfd, int32_t a, int32_t b) {
    const int32_t mode = sfd->cond[15];
    if (sfd->cond[14] != 0 || mode == kSfdSyncNone) return 1;
    SfdTimeRecord& t = sfd->time;
    if (t.last_unit == 1) {
        // No time of the source's own: the display clock, in the vsync unit, decides.
        if (t.display_clock < 0) {
            t.display_clock = 0;
            return 1;
        }
        return sfd_NotLater(a, b, t.display_clock, sfd_VsyncUnit()) ? 1 : 0;
    }
    const int64_t d = t.last_unit;
    const int64_t mhz = sfd_VsyncMhz() != 0 ? sfd_VsyncMhz() : 59940;
    const int64_t c = t.last_count + d * sfd->cond[44] / mhz;
    if (mode == kSfdSyncVsync) return sfd_NotLater(a, b, c, d) ? 1 : 0;
    const int64_t e = d * sfd->cond[46] / 10000;
    if (!sfd_NotLater(a, b, c + e, d)) return 0;
    if (sfd_NotLater(a, b, c - e, d)) {
        auto same = [&](int32_t t0, int32_t u0) {
            return u0 != 0 && static_cast<int64_t>(a) * u0 == static_cast<int64_t>(t0) * b;
        };
        const bool seen = same(t.cad_t1, t.cad_u1) || same(t.cad_t2, t.cad_u2);
        if (!seen) ++t.early;
        return 1;
    }
    if (Playing(sfd)) {
        const int32_t fps = sfd->fps;
        const int32_t flag =
            sfd_VsyncMhz() == 59940 && (fps == 23976 || fps == 24000) && t.speed_n == t.speed_d ? 1 : 0;
        int32_t due = t.cad_decision;
        if (t.early > flag) due = sfd_NotLater(a, b, c, d) ? 1 : 0;
        t.cad_decision = due;
        t.cad_t2 = t.cad_t1;
        t.cad_u2 = t.cad_u1;
        t.cad_t1 = a;
        t.cad_u1 = b;
        t.early = 0;
        return due;
    }
    if (sfd_NotLater(a, b, c + e / 2, d)) {
        ++t.early;
        return 1;
    }
    return 0;
}

void sfd_DisplayCadence(int32_t vsync_rate, int32_t frame_rate, int32_t* n, int32_t* m) {
    *n = *m = 1;
    if (frame_rate <= 0 || vsync_rate <= 0) return;
    const double x = static_cast<double>(vsync_rate) / frame_rate;
    if (x < 0.4) {
        *n = static_cast<int32_t>(std::lround(1.0 / x));
    } else if (x < 0.75) {
        *n = 2;
    } else if (x < 1.1) {
    } else if (x < 1.5) {
        *n = 5;
        *m = 6;
    } else if (x < 2.2) {
        *m = 2;
    } else if (x < 2.45) {
        *n = 5;
        *m = 12;
    } else if (x < 2.75) {
        *n = 2;
        *m = 5;
    } else if (x < 3.5) {
        *m = 3;
    } else {
        *m = static_cast<int32_t>(std::lround(x));
    }
}

int32_t sfd_CheckClockStall(SFD sfd) {
    const SfdTimeRecord& t = sfd->time;
    if (sfd->cond[6] == 0 || sfd->cond[51] == 0 || t.stall_count < 0) return 0;
    int64_t now = 0, unit = 1;
    if (sfd->cond[71] == 1) {
        now = t.vsync_time;
        unit = sfd_VsyncUnit();
    } else {
        now = sftim_GetTimeBase(sfd);
        unit = sftim_GetTimeUnit();
    }
    if (unit <= 0) return 0;
    if ((now - t.stall_base) / unit > sfd->cond[51]) return SFLIB_SetErr(sfd, sfd_Code(0xFF000222));
    return 0;
}

int32_t sfd_PauseRequest(SFD sfd, int32_t kind) {
    if (sfd->requested != 3 && sfd->requested != 4) return sfd->pause_count;
    if (kind == 1) {
        if (sfd->pause_count++ == 0) sfd_CallRow(sfd, 7, kSfdSlotPause, 1, 0);
    } else if (kind == 0) {
        if (sfd->pause_count > 0 && --sfd->pause_count == 0) sfd_CallRow(sfd, 7, kSfdSlotPause, 0, 0);
    } else if (kind == 2 && sfd->state == 4) {
        sfd_CallRow(sfd, 7, kSfdSlotPause, 2, 0);  // one-frame step
    }
    return sfd->pause_count;
}

// ---- skip rules ----

namespace {

void UpdateIntervals(SfdTimeRecord& t, int32_t time) {
    if (t.last_i != -5) {
        const int32_t d = time - t.last_i;
        t.max_i = std::max(t.max_i, d);
        t.min_i = std::min(t.min_i, d);
        if (d < t.est_i) {
            const int32_t eighth = (t.est_i - d) / 8;
            t.est_i = eighth == 0 ? d : t.est_i - eighth;
        } else {
            t.est_i = d;
        }
    }
    t.last_i = time;
}

bool IsLate(SFD sfd, const SfdPicInfo* pic) {
    SfdTimeRecord& t = sfd->time;
    if (t.skip_fn != nullptr) return t.skip_fn(t.skip_user, pic->type, pic->time, pic->unit) != 0;
    const int64_t unit = pic->unit > 0 ? pic->unit : 1;
    int64_t ref = t.mark_set != 0 ? pic->time : 0;
    const int64_t c = t.last_count, d = t.last_unit;
    if (pic->type == 1) UpdateIntervals(t, pic->time);
    if ((pic->type == 1 || pic->type == 2) && t.last_i != -5) {
        // Decoding a reference picture pays off until the next I picture is due.
        ref = static_cast<int64_t>(t.last_i) + t.est_i;
        if (c >= 0 && !sfd_NotLater(c, d, ref, unit)) ref = static_cast<int64_t>(t.last_i) + t.max_i;
        if (c >= 0 && !sfd_NotLater(c, d, ref, unit)) ref = INT_MAX;
    }
    if (t.speed_n <= t.speed_d && t.late_run >= sfd->cond[38]) return false;
    if (c < 0) return false;
    const int64_t margin = sfd->cond[43] != 0 ? unit * sfd->cond[42] / sfd->cond[43] : 0;
    return !sfd_NotLater(c, d, ref - margin, unit);
}

}  // namespace

int32_t sfd_isSkip(SFD sfd, const SfdPicInfo* pic, const char** reason) {
    SfdTimeRecord& t = sfd->time;
    *reason = nullptr;
    if (pic->gop_start != 0) {
        if (pic->gop_closed != 0) t.defect = 5;
        else if (pic->gop_broken != 0 || (t.displayed == 0 && sfd->cond[73] != 0)) t.defect = 2;
    }
    int32_t skip = 0;
    const char* why = nullptr;
    bool late = false;
    if (sfd->cond[47] == 1) {
        skip = 1;
        why = "cond";
    } else if (const int32_t w = SUD_TestWindow(sfd, &why); w >= 0) {
        skip = w;
    } else if (sfd->cond[39] == 1) {
        skip = 0;
    } else if (pic->second_field != 0) {
        skip = t.last_decision;
        why = skip != 0 ? "field" : nullptr;
    } else if (t.seek_count != -3 && t.displayed == 0 &&
               !sfd_NotLater(t.seek_count, t.seek_unit, pic->time, pic->unit)) {
        skip = 1;
        why = "before seek time";
    } else if (pic->type >= 1 && pic->type <= 3 && sfd->cond[1 + pic->type] == 0) {
        skip = 1;
        why = "ptype";
    } else if (sfd->cond[7] == 0 && pic->empty != 0 && (pic->type == 3 || pic->type == 2)) {
        skip = 1;
        why = "empty B";
        if (pic->type == 2) why = "empty P";
        ++sfd->n_skip_empty[pic->type == 3 ? 0 : 1];
    } else if ((t.defect == 2 && (pic->type == 2 || pic->type == 3)) || (t.defect == 3 && pic->type == 3)) {
        skip = 1;
        why = "defect";
    } else if (IsLate(sfd, pic)) {
        skip = 1;
        why = "late";
        late = true;
    }
    if (skip != 0) {
        if (pic->type == 1 || pic->type == 2) t.defect = 2;
        ++sfd->n_skipped;
        if (late) ++t.late_run;
    } else {
        t.defect = t.defect == 2 ? 3 : 5;
        ++sfd->n_decoded;
        t.late_run = 0;
    }
    t.last_decision = skip;
    *reason = why;
    return skip;
}

// ---- setters ----

int32_t SFD_SetSkipFn(SFD sfd, SfdSkipFn fn, void* user) {
    if (const int32_t r = CheckedSet(sfd, 0xFF000124)) return r;
    SFD_Lock();
    sfd->time.skip_fn = fn;
    sfd->time.skip_user = user;
    SFD_Unlock();
    return 0;
}

int32_t SFD_SetClockFn(SFD sfd, SfdClockFn fn, void* user) {
    if (const int32_t r = CheckedSet(sfd, 0xFF000123)) return r;
    // The vsync pass calls the clock under the library lock: a function and its
    // user pointer change together, never one without the other.
    SFD_Lock();
    sfd->time.clock_fn = fn;
    sfd->time.clock_user = user;
    SFD_Unlock();
    return 0;
}

int32_t SFD_SetCounterFn(SFD sfd, SfdCounterFn fn, void* user, int32_t unit, int32_t wrap) {
    if (const int32_t r = CheckedSet(sfd, 0xFF000129)) return r;
    SFD_Lock();
    sfd->time.counter_fn = fn;
    sfd->time.counter_user = user;
    sfd->time.ext_unit = unit > 0 ? unit : 1;
    sfd->time.ext_wrap = wrap;
    SFD_Unlock();
    return 0;
}

int32_t SFD_SetVsyncRatio(SFD sfd, int32_t n, int32_t m) {
    if (const int32_t r = CheckedSet(sfd, 0xFF00012B)) return r;
    // The vsync pass counts on this record under the library lock.
    SFD_Lock();
    sfd->time.rate_n = m == 0 ? 0 : n;
    sfd->time.rate_m = m;
    sfd->time.rate_counter = 0;
    sfd->time.rate_frames = 0;
    SFD_Unlock();
    return 0;
}

int32_t SFD_SetSpeedRational(SFD sfd, int32_t numerator, int32_t denominator) {
    if (const int32_t r = CheckedSet(sfd, 0xFF000144)) return r;
    // The vsync pass steps by numerator / denominator under the library lock: it
    // never takes one half of the new speed with the other half of the old.
    SFD_Lock();
    sfd->time.speed_n = numerator;
    sfd->time.speed_d = denominator;
    SFD_Unlock();
    return 0;
}

int32_t SFD_GetFps(SFD sfd, int32_t* unit) {
    if (sfd->fps == 0) {
        *unit = 0;
        return 29970;
    }
    *unit = 1000;
    return sfd->fps;
}

// ---- timecodes ----

namespace {

struct DropTable {
    int32_t per_hour, per_ten, first_minute, other_minute, per_second, dropped;
};

bool DropOf(int32_t index, DropTable* d) {
    if (index == 4) *d = {107892, 17982, 1800, 1798, 30, 2};
    else if (index == 7) *d = {215784, 35964, 3600, 3596, 60, 4};
    else return false;
    return true;
}

}  // namespace

int32_t sfd_TimecodeToTime(SFD sfd, int32_t index, const SfdTimecode* tc, int32_t offset, int32_t* count,
                           int32_t* unit) {
    const int32_t rate = sfd_RateOfIndex(index);
    if (rate == 0) return SFLIB_SetErr(sfd, sfd_Code(0xFF000221));
    const int64_t k = index == 1 ? 4 : 10;
    const int64_t frame = 1000 / k;
    *unit = static_cast<int32_t>(rate / k);
    const int64_t pictures = static_cast<int64_t>(tc->pictures) + offset;
    DropTable d{};
    int64_t c = 0;
    if (tc->drop != 0 && (index == 1 || DropOf(index, &d))) {
        // Drop-frame numbering: frame numbers dropped each minute but every tenth.
        if (index == 1) d = {86292, 0, 0, 1438, 24, 2};
        const int64_t n = pictures + static_cast<int64_t>(d.dropped) * (tc->minutes / 10) +
                          static_cast<int64_t>(tc->minutes) * d.other_minute +
                          static_cast<int64_t>(tc->seconds) * d.per_second +
                          static_cast<int64_t>(tc->hours) * d.per_hour;
        c = frame * n;
    } else {
        const int64_t whole = kNominal[index] * 1000;
        const int64_t r = (index == 1 || index == 4 || index == 7) ? whole : rate;
        c = r / k * (static_cast<int64_t>(tc->hours) * 3600 + tc->minutes * 60 + tc->seconds) + frame * pictures;
    }
    c += tc->field * (frame / 2);
    *count = static_cast<int32_t>(c);
    return 0;
}

int32_t sfd_TimeToTimecode(SFD sfd, int32_t index, int32_t drop, int32_t count, int32_t unit, int32_t offset,
                           SfdTimecode* tc) {
    *tc = SfdTimecode{};
    const int32_t rate = sfd_RateOfIndex(index);
    if (rate == 0 || unit <= 0) return SFLIB_SetErr(sfd, sfd_Code(0xFF000221));
    const int64_t halves = static_cast<int64_t>(count) * rate * 2 / (static_cast<int64_t>(unit) * 1000);
    tc->field = static_cast<int32_t>(halves & 1);
    int64_t frames = std::max<int64_t>(halves / 2 - offset, 0);
    const int64_t fps = kNominal[index];
    DropTable d{};
    if (drop != 0 && DropOf(index, &d)) {
        const int64_t blocks = frames / d.per_ten;
        const int64_t rest = frames % d.per_ten;
        int64_t add = static_cast<int64_t>(d.dropped) * 9 * blocks;
        if (rest >= d.first_minute)
            add += static_cast<int64_t>(d.dropped) * ((rest - d.first_minute) / d.other_minute + 1);
        frames += add;
        tc->drop = 1;
    }
    tc->pictures = static_cast<int32_t>(frames % fps);
    tc->seconds = static_cast<int32_t>(frames / fps % 60);
    tc->minutes = static_cast<int32_t>(frames / (fps * 60) % 60);
    tc->hours = static_cast<int32_t>(frames / (fps * 3600));
    return 0;
}
