#include "cri/sofdec/sfadxt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "cri/adx/adxt.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sftim.h"
#include "platform/crt.h"

namespace {

struct SfadxtRecord {
    ADXT adxt;  // first word: what the handle's transfer value answers
    SJ sj;
    SfadxtConfig config;
    int32_t paused;
    int32_t remainder;
    int32_t server_freq;
    int64_t moved;
    int32_t stm_type;
    int32_t sfreq;
    int32_t info_filled;
    int32_t clock_count;  // largest audio time so far (-1: none)
    int32_t clock_unit;
    SfdAudioIf iface;
    SftimAdjuster adjuster;
    uint32_t stat_low[4], stat_high[4];
};

SfadxtConfig g_config{};
int32_t g_sfadxtStarts = 0;

// Players kept across a stop that re-creates their handle in place.
struct KeptPlayer {
    SFD sfd;
    ADXT adxt;
};
KeptPlayer g_kept[kSfdMaxHandles];

static_assert(sizeof(SfadxtRecord) <= sizeof(SfdHandleCore::audio_area), "the audio record fits its area");

SfadxtRecord* SfadxtRec(SFD sfd) {
    void* p = sfd->rows[3].priv;
    return static_cast<SfadxtRecord*>(p);
}

int32_t SfadxtRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000C03)); }

int32_t SfadxtLibStart(SFD, intptr_t, intptr_t) {
    if (g_sfadxtStarts++ == 0) ADXT_Init();
    g_config = SfadxtConfig{};
    return 0;
}

int32_t SfadxtLibEnd(SFD, intptr_t, intptr_t) {
    if (g_sfadxtStarts > 0 && --g_sfadxtStarts == 0) {
        for (KeptPlayer& k : g_kept) {
            if (k.adxt != nullptr) ADXT_Destroy(k.adxt);
            k = KeptPlayer{};
        }
        ADXT_Finish();
    }
    return 0;
}

// ---- output interface ----

int32_t SetPan(void* out, int32_t channel, int32_t pan) {
    ADXT_SetOutPan(static_cast<SfadxtRecord*>(out)->adxt, channel, pan);
    return 0;
}
int32_t GetPan(void* out, int32_t channel) { return adxt_GetOutPan(static_cast<SfadxtRecord*>(out)->adxt, channel); }
int32_t SetVolume(void* out, int32_t volume) {
    ADXT_SetOutVol(static_cast<SfadxtRecord*>(out)->adxt, volume);
    return 0;
}
int32_t GetVolume(void* out) { return adxt_GetOutVol(static_cast<SfadxtRecord*>(out)->adxt); }
int32_t SetSpeed(void* out, int32_t numerator, int32_t denominator) {
    SfadxtRecord* r = static_cast<SfadxtRecord*>(out);
    int32_t semitones = 0, cents = 0;
    if (denominator == 0) {
        numerator = denominator = 1;
    } else if (sfadxt_SpeedToPitch(numerator, denominator, &semitones, &cents) != 0) {
        return -1;  // no pitch for this ratio: the speed stays
    }
    ADXT_SetPitch(r->adxt, semitones, cents);
    sftim_SetSpeed(&r->adjuster, numerator, denominator);
    return 0;
}

// ---- the audio clock ----

void AudioClock(SFD sfd, int32_t* count, int32_t* unit) {
    *count = -1;
    *unit = 1;
    SfadxtRecord* r = SfadxtRec(sfd);
    if (r == nullptr || r->adxt == nullptr) return;
    if (sfd->state == 4) {
        int32_t samples = 0, rate = 0;
        ADXT_GetTime(r->adxt, &samples, &rate);
        if (rate > 0) {
            const int64_t out = sftim_Adjust(&r->adjuster, samples, rate, sftim_TimerNow(), sftim_TimerFrequency());
            const int32_t t = static_cast<int32_t>(std::clamp<int64_t>(out, -1, INT32_MAX));
            if (r->clock_unit != rate) {
                r->clock_unit = rate;
                r->clock_count = t;
            } else {
                r->clock_count = std::max(r->clock_count, t);
            }
        }
    }
    if (r->clock_count >= 0 && r->clock_unit > 0) {
        *count = r->clock_count;
        *unit = r->clock_unit;
    }
}

// ---- slots ----

// Each stream the player finishes decoding is a segment of the run: its sample
// count, tagged with its sampling rate, goes to the handle's sample-count queue.
void OnSegmentDecoded(void* user, int32_t tag, int32_t samples) {
    sfd_PushSampleCount(static_cast<SFD>(user), samples, tag);
}

int32_t SfadxtCreate(SFD sfd, intptr_t, intptr_t) {
    if (sfd->cond[6] == 0) return 0;
    SfadxtRecord* r = new (sfd->audio_area) SfadxtRecord();
    sfd->rows[3].priv = r;
    if (g_config.ring == nullptr || g_config.work == nullptr) {
        sfd->rows[3].priv = nullptr;
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000C06));
    }
    r->config = g_config;
    r->server_freq = -1;
    r->clock_count = -1;
    r->clock_unit = 1;
    r->paused = 1;
    sftim_InitAdjuster(&r->adjuster);
    sftim_SetAdjuster(&r->adjuster, sfd->cond[72], sfd->cond[62], sfd->cond[63], sfd->cond[64], sfd->cond[65],
                      sfd->cond[66]);
    sftim_TimerSetup(sfd->cond[61]);

    if (sfd_IsResetting() != 0) {
        for (KeptPlayer& k : g_kept) {
            if (k.sfd == sfd) {
                r->adxt = k.adxt;
                k = KeptPlayer{};
            }
        }
    }
    if (r->adxt == nullptr) {
        uint8_t* work = AlignPointer(r->config.work, 32);
        const int32_t size = r->config.work_size - static_cast<int32_t>(work - r->config.work);
        r->adxt = ADXT_Create(r->config.max_channels, work, size);
    }
    if (r->adxt == nullptr) {
        sfd->rows[3].priv = nullptr;
        sftim_TimerRelease();
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000C04));
    }
    ADXT_SetDecMode(r->adxt, 0);
    ADXT_SetModeByte(r->adxt, 0);
    ADXT_SetDecNotify(r->adxt, OnSegmentDecoded, sfd);
    uint8_t* ring = AlignPointer(r->config.ring, 32);
    const int32_t ring_size = r->config.ring_size - static_cast<int32_t>(ring - r->config.ring);
    r->sj = SJRBF_Create(ring, ring_size, r->config.ring_extra);
    if (r->sj == nullptr) {
        ADXT_Destroy(r->adxt);
        sfd->rows[3].priv = nullptr;
        sftim_TimerRelease();
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000C05));
    }
    r->iface = SfdAudioIf{r, SetPan, GetPan, SetVolume, GetVolume, SetSpeed};
    sfd->audio_offer = &r->iface;
    ADXT_StartSj(r->adxt, r->sj);
    ADXT_Pause(r->adxt, 1);
    sfd_SetTimeFn(sfd, kSfdSyncAudio, AudioClock);
    sfd->cond[15] = kSfdSyncAudio;
    return 0;
}

int32_t SfadxtDestroy(SFD sfd, intptr_t, intptr_t) {
    SfadxtRecord* r = SfadxtRec(sfd);
    if (r == nullptr || r->adxt == nullptr) return 0;
    g_config = r->config;
    ADXT_Stop(r->adxt);
    ADXT_SetDecNotify(r->adxt, nullptr, nullptr);
    bool kept = false;
    if (sfd_IsResetting() != 0) {
        for (KeptPlayer& k : g_kept) {
            if (k.adxt == nullptr) {
                k = KeptPlayer{sfd, r->adxt};
                kept = true;
                break;
            }
        }
    }
    if (!kept) ADXT_Destroy(r->adxt);
    r->adxt = nullptr;
    if (r->sj != nullptr) SJ_Destroy(r->sj);
    r->sj = nullptr;
    sftim_TimerRelease();
    sfd->audio_offer = nullptr;
    sfd->rows[3].priv = nullptr;
    return 0;
}

void Pause(SfadxtRecord* r, int32_t on) {
    ADXT_Pause(r->adxt, on);
    sftim_SetPause(&r->adjuster, on);
}

int32_t SfadxtStart(SFD sfd, intptr_t, intptr_t) {
    SfadxtRecord* r = SfadxtRec(sfd);
    if (r == nullptr || r->adxt == nullptr) return 0;
    r->paused = 0;
    if (sfd->paused == 0) Pause(r, 0);
    return 0;
}

int32_t SfadxtStop(SFD sfd, intptr_t, intptr_t) {
    SfadxtRecord* r = SfadxtRec(sfd);
    if (r != nullptr && r->adxt != nullptr) ADXT_Stop(r->adxt);
    return 0;
}

int32_t Control(SFD sfd, intptr_t request, intptr_t) {
    SfadxtRecord* r = SfadxtRec(sfd);
    if (r == nullptr || r->adxt == nullptr) return 0;
    switch (request) {
        case 0:
            r->remainder = 0;
            if (r->paused != 1) Pause(r, 0);
            break;
        case 1: Pause(r, 1); break;
        case 2: {
            const int32_t stat = ADXT_GetStat(r->adxt);
            if (stat <= kAdxtStatPrep) break;
            int32_t unit = 0;
            const int32_t fps = SFD_GetFps(sfd, &unit);
            const int32_t samples = unit != 0 && fps > 0 ? static_cast<int32_t>(int64_t{r->sfreq} * 1000 / fps) : 0;
            // The player has no single-step entry: the samples wait as the remainder.
            r->remainder += samples;
            if (unit != 0 && fps > 0) sftim_StepFrame(&r->adjuster, 1000, fps);
            break;
        }
        default: break;
    }
    return 0;
}

// Audio statistics: 64-bit totals from the joints' 32-bit running counters.
void WidenCounter(SfadxtRecord* r, int32_t i, int32_t low) {
    const uint32_t v = static_cast<uint32_t>(low);
    if (v < r->stat_low[i]) ++r->stat_high[i];
    r->stat_low[i] = v;
}

int32_t Transfer(SFD sfd, SfadxtRecord* r) {
    SjChunk in[2];
    sfd_GetReadArea(sfd, 2, in);
    if (in[0].length <= 0) return 0;
    SjChunk free{nullptr, 0};
    SJ_GetChunk(r->sj, kSjLineFree, std::min(in[0].length, kSfadxtMaxMove), &free);
    if (free.length <= 0) return in[0].length;
    const int32_t n = free.length;
    std::memcpy(free.data, in[0].data, static_cast<size_t>(n));
    SJ_PutChunk(r->sj, kSjLineData, &free);
    r->moved += n;
    sfd_Consume(sfd, 2, n);
    int32_t read = 0, data = 0;
    sfd_JointCounters(sfd_GetBufJoint(sfd, 2), &read, &data);
    WidenCounter(r, 0, data);
    WidenCounter(r, 1, read);
    sfd_JointCounters(r->sj, &read, &data);
    WidenCounter(r, 2, data);
    WidenCounter(r, 3, read);
    return in[0].length;
}

int32_t SfadxtExec(SFD sfd, intptr_t, intptr_t) {
    SfadxtRecord* r = SfadxtRec(sfd);
    if (sfd->cond[6] == 0 || r == nullptr || r->adxt == nullptr) return 0;
    const int32_t out = sfd->rows[3].output[0];
    if (sfd_IsBufTerm(sfd, out) != 0) return 0;
    const int32_t type = sfd->cond[84] != 0 ? sfd->cond[84] : r->stm_type;
    if (type != 0) ADXT_SetStmType(r->adxt, type);
    int32_t stat = ADXT_GetStat(r->adxt);
    if (r->sfreq == 0 && stat > kAdxtStatPrep) r->sfreq = adxt_GetSfreq(r->adxt);
    const int32_t found = Transfer(sfd, r);
    stat = ADXT_GetStat(r->adxt);
    if (sfd_IsBufReady(sfd, out) == 0 && sfd_IsBufReady(sfd, 2) != 0 && stat == kAdxtStatPlaying) {
        sfd_SetBufReady(sfd, out, 1);
    }
    const int32_t err = ADXT_GetErrCode(r->adxt);
    bool reported = false;
    if (sfd->cond[26] != 0 && err != 0) {
        SFLIB_SetErr(sfd, sfd_Code(err == -2 ? 0xFF000C09 : err == -1 ? 0xFF000C08 : 0xFF000C07));
        reported = true;
    }
    if (stat == kAdxtStatDecEnd || stat == kAdxtStatPlayEnd) sftim_SetAudioValid(&r->adjuster, 0);
    if (stat == kAdxtStatPlayEnd || reported) sfd_SetBufTerm(sfd, out, 1);
    if (sfd_IsBufTerm(sfd, 2) != 0 && found == 0) {
        ADXT_TermSupply(r->adxt);
        if (r->moved == 0) sfd_SetBufTerm(sfd, out, 1);
    }
    if (r->info_filled == 0 && stat != kAdxtStatStop && stat > kAdxtStatPrep) r->info_filled = 1;
    if (sfd->cond[27] != r->server_freq) {
        r->server_freq = sfd->cond[27];
        adxt_SetSvrFreq(r->adxt, r->server_freq);
    }
    return 0;
}

constexpr SfdTransferTable kSfadxtTable{{SfadxtLibStart, SfadxtLibEnd, SfadxtExec, SfadxtCreate, SfadxtDestroy,
                                         sfd_SlotNothing, SfadxtStart, SfadxtStop, Control, SfadxtRefuse, SfadxtRefuse,
                                         SfadxtRefuse, SfadxtRefuse, sfd_SlotNothing, sfd_SlotNothing}};

}  // namespace

const SfdTransferTable* SFADXT_Table() { return &kSfadxtTable; }

void SFADXT_SetConfig(const SfadxtConfig* config) { g_config = config != nullptr ? *config : SfadxtConfig{}; }
void SFADXT_GetConfig(SfadxtConfig* config) { *config = g_config; }

void SFADXT_SetStmType(SFD sfd, int32_t code) {
    if (SfadxtRecord* r = SfadxtRec(sfd)) r->stm_type = code;
}

int32_t sfadxt_SpeedToPitch(int32_t numerator, int32_t denominator, int32_t* semitones, int32_t* cents) {
    *semitones = 0;
    *cents = 0;
    if (numerator == denominator) return 0;
    if (numerator == 0 || denominator == 0 || (numerator < 0) != (denominator < 0)) return -1;
    const float pitch = static_cast<float>(std::log(static_cast<double>(numerator) / denominator) * 1731.234);
    // The semitone product is kept wide before its truncation: -1,200 cents give -11.
    const double semis = static_cast<double>(pitch) * static_cast<double>(0.0099999998f);
    *semitones = crt::DoubleToInt(semis);
    *cents = crt::DoubleToInt(std::floor(static_cast<double>(pitch) - 100.0 * *semitones + 0.5));
    return 0;
}
