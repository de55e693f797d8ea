#include "cri/sofdec/sftim.h"

#include <algorithm>
#include <cstring>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_time.h"

namespace {

int64_t Convert(int64_t time, int64_t from, int64_t to) { return from == 0 ? 0 : time * to / from; }

int64_t InUnit(const SftimDuration& d, int64_t unit) { return Convert(d.value, d.unit, unit); }

void ClearHistory(SftimAdjuster* r) {
    std::fill(std::begin(r->history), std::end(r->history), 0);
    r->history_count = 0;
}

int32_t MovingAverage(const SftimAdjuster* r) {
    int64_t sum = 0;
    for (int32_t i = 0; i < r->history_length; ++i) sum += r->history[i];
    return static_cast<int32_t>(sum / r->history_length);
}

void Push(SftimAdjuster* r, int32_t value) {
    r->history[r->history_count % r->history_length] = value;
    ++r->history_count;
}

SftimDuration Micro(int32_t us) { return {us, 1'000'000}; }

}  // namespace

void sftim_InitAdjuster(SftimAdjuster* r) {
    std::memset(static_cast<void*>(r), 0, sizeof(*r));
    r->enabled = 1;
    r->audio_valid = 1;
    r->history_length = 10;
    r->out_unit = 1;
    r->limit1 = Micro(16683);
    r->limit2 = Micro(200000);
    r->lead1 = Micro(0);
    r->lead2 = Micro(0);
    r->first_help = -1;
    r->ht_base = -1;
    r->speed_n = r->speed_d = 1;
}

void sftim_SetAdjuster(SftimAdjuster* r, int32_t enabled, int32_t history, int32_t limit1_us, int32_t limit2_us,
                       int32_t lead1_us, int32_t lead2_us) {
    r->enabled = enabled;
    if (history > 0) r->history_length = std::min(history, kSftimHistoryMax);
    r->limit1 = Micro(limit1_us);
    r->limit2 = Micro(limit2_us);
    r->lead1 = Micro(lead1_us);
    r->lead2 = Micro(lead2_us);
}

void sftim_SetPause(SftimAdjuster* r, int32_t flag) { r->pastat = flag; }
void sftim_SetAudioValid(SftimAdjuster* r, int32_t flag) { r->audio_valid = flag; }
void sftim_SetSpeed(SftimAdjuster* r, int32_t numerator, int32_t denominator) {
    r->speed_n = numerator;
    r->speed_d = denominator;
}

int64_t sftim_Adjust(SftimAdjuster* r, int64_t m, int64_t mu_own, int64_t ht, int64_t hu) {
    if (hu == 1 || r->enabled == 0) return m;
    // Away from 1:1 the master runs in a scaled unit; the count is answered as is,
    // over the master's own unit.
    int64_t mu = mu_own;
    if ((r->speed_n != 1 || r->speed_d != 1) && r->speed_d != 0) mu = mu_own * r->speed_n / r->speed_d;
    if (mu <= 0) return m;
    if (r->out_unit != mu) {
        r->out_time = Convert(r->out_time, r->out_unit, mu);
        r->out_unit = mu;
    }
    if (r->first_help < 0) r->first_help = ht;
    const int64_t h = ht - r->first_help;
    m = std::max(m, r->mt_max);

    if (r->pastat == 1) {
        if (r->adjmode == 1) r->adjmode = 0;
        if (r->repeat_stepframe >= 2) r->adjmode = 2;
        if (r->ht_base < 0) {
            r->ht_base = h;
            r->mt_base = m;
        }
    } else if (r->adjmode == 0 || r->adjmode == 2) {
        if (m > r->mt_max) {
            r->adjmode = 1;
            const SftimDuration& lead = r->ht_base < 0 ? r->lead1 : r->lead2;
            r->mt_base = m + InUnit(lead, mu);
            r->ht_base = h;
            ClearHistory(r);
        } else if (r->audio_valid == 0) {
            r->adjmode = 1;
        }
    }
    r->mt_max = m;

    auto predict = [&] { return r->ht_base < 0 ? 0 : r->mt_base + Convert(h - r->ht_base, hu, mu); };
    const int64_t held = r->audio_valid != 0 ? r->mt_max : r->out_time;
    switch (r->adjmode) {
        case 0:
            if (predict() > r->mt_max) {
                r->ht_base = h;
                r->mt_base = held;
            }
            break;
        case 2:
            r->ht_base = h;
            r->mt_base = held;
            break;
        case 1: {
            if (r->audio_valid == 0) break;
            const int64_t p = predict();
            const int64_t diff = m - p;
            if ((diff < 0 ? -diff : diff) > InUnit(r->limit2, mu)) {
                r->ht_base = h;
                r->mt_base = m;
                ClearHistory(r);
                break;
            }
            Push(r, static_cast<int32_t>(diff));
            const int32_t avg = r->movave_1st = MovingAverage(r);
            const int64_t l = InUnit(r->limit1, mu);
            if (l > 0 && (avg > l || avg < -l)) {
                const int64_t k = avg > l ? 2 * avg / l - 1 : 2 * avg / l + 1;
                const int64_t c = k * l / 2;
                r->ht_base = h;
                r->mt_base = p + c;
                for (int32_t i = 0; i < r->history_length; ++i) r->history[i] -= static_cast<int32_t>(c);
                r->movave_2nd = MovingAverage(r);
            }
            break;
        }
        default: break;
    }

    int64_t out = predict();
    if (out < r->out_time) out = r->out_time;
    r->master_time = m;
    r->master_unit = mu;
    r->help_time = h;
    r->help_unit = hu;
    r->out_time = out;
    r->out_unit = mu;
    r->repeat_stepframe = 0;
    return out;
}

void sftim_StepFrame(SftimAdjuster* r, int64_t time, int64_t unit) {
    ++r->repeat_stepframe;
    if (r->audio_valid == 0) r->out_time += Convert(time, unit, r->out_unit);
}

// ---- timer ----

namespace {

int32_t g_use_count = 0;
int32_t g_channel = -1;
int64_t g_frequency = 1;
int64_t g_base_unit = 0;

const MwsfdCfgEntry* g_cfg = nullptr;
int32_t g_cfg_count = 0;

}  // namespace

void sftim_TimerSetup(int32_t channel) {
    int32_t configured = 0;
    if (mwsfd_GetCfgValue("TMR_CH", &configured) == 0) channel = configured;
    if (g_use_count++ > 0 && channel == g_channel) return;
    g_channel = channel;
    g_frequency = channel == -1 ? 1 : std::max<int64_t>(sfd_TimerFrequency(), 1);
}

void sftim_TimerRelease() {
    if (g_use_count > 0) --g_use_count;
}

int64_t sftim_TimerNow() {
    if (g_use_count == 0 || g_channel == -1) return 0;
    return sfd_TimerTicks();
}

int64_t sftim_TimerFrequency() { return g_frequency; }

int32_t sftim_IsTimerUsable() { return g_frequency > 1 ? 1 : 0; }

int64_t sftim_GetTimeBase(SfdHandle* sfd) {
    if (sftim_IsTimerUsable() != 0) {
        g_base_unit = g_frequency;
        return sftim_TimerNow();
    }
    if (sfd != nullptr && sfd->state != 0 && sfd->time.clock_fn != nullptr) {
        int32_t count = 0, unit = 1;
        sfd->time.clock_fn(sfd->time.clock_user, &count, &unit);
        g_base_unit = unit;
        return count;
    }
    g_base_unit = sfd_VsyncUnit();
    return sfd_VsyncCount() * sfd_VsyncLength();
}

int64_t sftim_GetTimeUnit() {
    if (g_base_unit == 0) sftim_GetTimeBase(nullptr);
    return g_base_unit;
}

void mwsfd_InstallCfgTable(const MwsfdCfgEntry* entries, int32_t count) {
    g_cfg = entries;
    g_cfg_count = entries != nullptr ? count : 0;
}

int32_t mwsfd_GetCfgValue(const char* key, int32_t* value) {
    if (g_cfg == nullptr) return -1;
    if (key == nullptr || key[0] == '\0') return -3;
    for (int32_t i = 0; i < g_cfg_count; ++i) {
        if (std::strncmp(g_cfg[i].key, key, sizeof(g_cfg[i].key)) == 0) {
            *value = g_cfg[i].value;
            return 0;
        }
    }
    return -3;
}
