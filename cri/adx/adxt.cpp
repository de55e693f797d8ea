#include "cri/adx/adxt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "cri/adx/adxt_decoder.h"
#include "cri/adx/cri_error.h"
#include "port/byte_order.h"

namespace {

std::recursive_mutex g_adxtLock;
int g_adxtInitCount = 0;
int64_t g_outputFrames = 0;
AdxtDecoderFactory g_factories[2] = {nullptr, nullptr};

constexpr int32_t kN = kAdxtBufferFrames;

// Takes the header, then writes silence until the header's total and lets every
// further byte of the stream go, so that positions and statuses keep real time.
class SilentDecoder final : public AdxtDecoder {
public:
    explicit SilentDecoder(const AdxtStreamHeader& header) : header_(header) {}
    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        for (;;) {  // every byte of the stream is taken and let go
            SjChunk chunk;
            SJ_GetChunk(input, kSjLineData, kSjAll, &chunk);
            if (chunk.length <= 0) break;
            SJ_PutChunk(input, kSjLineFree, &chunk);
        }
        // A looping stream sounds (silently) until it is stopped.
        const int64_t left = header_.loop ? int64_t{frames} : int64_t{header_.total_samples} - decoded_;
        int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, left));
        for (int32_t c = 0; c < header_.channels; ++c) std::fill(out[c], out[c] + n, 0.0f);
        decoded_ += n;
        *ended = !header_.loop && decoded_ >= header_.total_samples;
        return n;
    }

private:
    AdxtStreamHeader header_;
    int64_t decoded_ = 0;
};

}  // namespace

struct AdxtPlayer {
    bool used;
    int32_t max_channels;
    float* buffers;  // max_channels planar rings of kN frames in the caller's work
    int32_t buf_start;
    int32_t buf_count;
    double frac;  // position between buffer frames 0 and 1
    SJ sj;
    int32_t stat;
    int32_t dec_mode;
    int32_t loop_flag;  // loop an ADX stream over its header's loop block
    int32_t pcm_rate, pcm_channels, pcm_bits;
    AdxtStreamHeader header;
    AdxtDecoder* decoder;
    bool decode_end;
    bool term_supply;
    int64_t played;  // stream frames passed by the output
    int32_t volume;
    int32_t pan[2];
    int32_t pitch_cents;
    bool paused;
    int32_t err;
    int32_t mode_byte, stm_type, svr_freq;
    int64_t decoded;  // sample frames the current stream has decoded
    bool between;     // a stream of a run ended: waiting for the next one's header
    AdxtDecNotifyFn notify;
    void* notify_user;
};

namespace {

AdxtPlayer g_players[kAdxtMaxPlayers];

bool Valid(ADXT p) { return p && p >= g_players && p < g_players + kAdxtMaxPlayers && p->used; }

void ReleaseStream(AdxtPlayer* p) {
    delete p->decoder;
    p->decoder = nullptr;
    p->sj = nullptr;
    p->buf_start = p->buf_count = 0;
    p->frac = 0;
    p->decode_end = false;
    p->term_supply = false;
    p->played = 0;
    p->decoded = 0;
    p->between = false;
    p->header = AdxtStreamHeader{};
}

void FailPlayer(AdxtPlayer* p, int32_t code, const char* text) {
    p->stat = kAdxtStatError;
    p->err = code;
    CRIERR_Report(text);
}

int32_t Channels(const AdxtPlayer* p) { return p->header.channels; }
int32_t Rate(const AdxtPlayer* p) { return p->header.rate; }

// Copies up to `want` bytes from the front of the data line without taking them.
int32_t Peek(SJ sj, uint8_t* dest, int32_t want) {
    SjChunk first, second{nullptr, 0};
    SJ_GetChunk(sj, kSjLineData, want, &first);
    if (first.length > 0 && first.length < want) SJ_GetChunk(sj, kSjLineData, want - first.length, &second);
    if (first.length > 0) std::memcpy(dest, first.data, first.length);
    if (second.length > 0) std::memcpy(dest + first.length, second.data, second.length);
    SJ_UngetChunk(sj, kSjLineData, &second);
    SJ_UngetChunk(sj, kSjLineData, &first);
    return std::max(0, first.length) + std::max(0, second.length);
}

AdxtDecoder* MakeDecoder(const AdxtStreamHeader& header) {
    AdxtDecoderFactory factory = g_factories[static_cast<int>(header.codec)];
    std::unique_ptr<AdxtDecoder> decoder = factory ? factory(header) : nullptr;
    if (!decoder) decoder = std::make_unique<SilentDecoder>(header);
    return decoder.release();
}

// Header stage of ADX and AHX streams.
void ReadHeader(AdxtPlayer* p) {
    uint8_t bytes[kAdxtLoopHeaderBytes];
    int32_t have = Peek(p->sj, bytes, sizeof bytes);
    AdxtStreamHeader header;
    int32_t r = ADXT_ParseHeader(bytes, have, &header);
    if (r < 0) return FailPlayer(p, -1, "E2110101 adxt: invalid stream header.");
    if (r == 0) {
        if (p->term_supply) FailPlayer(p, -1, "E2110102 adxt: the stream ended inside its header.");
        return;
    }
    if (header.channels > p->max_channels) return FailPlayer(p, -1, "E2110103 adxt: too many channels for the player.");
    if (SJ_GetNumData(p->sj, kSjLineData) < header.header_size) {
        if (p->term_supply) FailPlayer(p, -1, "E2110104 adxt: the header's size runs past the stream's data.");
        return;
    }
    // The loop block lies inside the header, all of which the joint now holds.
    AdxtLoop loop;
    if (p->loop_flag != 0 && header.codec == AdxtCodec::Adx && ADXT_ReadLoop(bytes, have, &loop)) {
        header.loop = true;
        header.loop_start = loop.start_sample;
        header.loop_end = loop.end_sample;
    }
    p->header = header;
    p->decoder = MakeDecoder(header);
    p->stat = kAdxtStatPlaying;
}

// Tells the decode notice, when one is installed, that a stream has been decoded.
void Notify(AdxtPlayer* p) {
    if (p->notify == nullptr) return;
    const int32_t samples = static_cast<int32_t>(std::min<int64_t>(p->decoded, INT32_MAX));
    p->notify(p->notify_user, Rate(p), samples);
}

// A player with a decode notice plays a run of streams back to back: after one
// ends, the next begins at its header when it has the same codec, channels and
// rate. Anything else after a stream, or the end of input, ends decoding. Answers
// whether decoding goes on now; false with `between` still set means waiting.
bool NextSegment(AdxtPlayer* p) {
    uint8_t bytes[32];
    const int32_t have = Peek(p->sj, bytes, sizeof bytes);
    AdxtStreamHeader next;
    const int32_t r = have > 0 ? ADXT_ParseHeader(bytes, have, &next) : 0;
    const bool complete = r == 1 && SJ_GetNumData(p->sj, kSjLineData) >= next.header_size;
    if (!complete && r >= 0 && !p->term_supply) return false;  // more input may come
    p->between = false;
    if (!complete || next.codec != p->header.codec || next.channels != p->header.channels ||
        next.rate != p->header.rate) {
        p->decode_end = true;
        return false;
    }
    delete p->decoder;
    p->header = next;
    p->decoder = MakeDecoder(next);
    p->decoded = 0;
    return true;
}

// Decodes interleaved little-endian 16-bit samples into the player's rings.
int32_t DecodePcm(AdxtPlayer* p, float* const* out, int32_t frames) {
    const int32_t ch = p->pcm_channels;
    const int32_t frame_bytes = ch * 2;
    int32_t done = 0;
    while (done < frames) {
        SjChunk chunk;
        SJ_GetChunk(p->sj, kSjLineData, (frames - done) * frame_bytes, &chunk);
        if (chunk.length <= 0) break;
        int32_t n = chunk.length / frame_bytes;
        SjChunk used, rest;
        SJ_SplitChunk(&chunk, n * frame_bytes, &used, &rest);
        SJ_UngetChunk(p->sj, kSjLineData, &rest);
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t c = 0; c < ch; ++c) {
                int16_t v = static_cast<int16_t>(byte_order::ReadLe16(used.data + (i * ch + c) * 2));
                out[c][done + i] = v < 0 ? v / 32768.0f : v / 32767.0f;
            }
        }
        SJ_PutChunk(p->sj, kSjLineFree, &used);
        done += n;
        if (n == 0) {
            // A frame split across the ring's seam: the joint's extra area should
            // prevent it; wait for the next call rather than spin.
            break;
        }
    }
    if (p->term_supply && SJ_GetNumData(p->sj, kSjLineData) < frame_bytes) p->decode_end = true;
    return done;
}

// Fills the player's rings as far as input allows.
void Fill(AdxtPlayer* p) {
    if (!p->sj) return;
    if (p->stat == kAdxtStatDecInfo || p->stat == kAdxtStatPrep) {
        if (p->dec_mode == kAdxtDecModePcm) {
            p->header = AdxtStreamHeader{AdxtCodec::Adx, p->pcm_channels, p->pcm_rate, 0, 0, 0, 0};
            p->stat = kAdxtStatPlaying;
        } else {
            ReadHeader(p);
        }
    }
    if (p->stat != kAdxtStatPlaying || p->decode_end) return;
    if (p->between && !NextSegment(p)) {
        if (p->decode_end) p->stat = kAdxtStatDecEnd;
        return;
    }
    const int32_t ch = Channels(p);
    int32_t streams = 0;  // streams begun in this call: empty ones never spin
    while (p->buf_count < kN && !p->decode_end) {
        int32_t w = (p->buf_start + p->buf_count) % kN;
        int32_t room = std::min(kN - p->buf_count, kN - w);
        float* out[kAdxtMaxChannels];
        for (int32_t c = 0; c < ch; ++c) out[c] = p->buffers + c * kN + w;
        int32_t n;
        if (p->dec_mode == kAdxtDecModePcm) {
            n = DecodePcm(p, out, room);
        } else {
            bool ended = false;
            n = p->decoder->Decode(p->sj, out, room, &ended);
            // A decoder's own code below -2 (such as -3, out of memory) is kept;
            // every other failure is the player's decode error -2.
            if (n < 0) return FailPlayer(p, n < -2 ? n : -2, "E2110105 adxt: decode error.");
            if (n > 0) {
                p->buf_count += n;
                p->decoded += n;
            }
            if (ended) {
                Notify(p);
                if (p->notify == nullptr) {
                    p->decode_end = true;
                } else {
                    p->between = true;
                    if (++streams > 8 || !NextSegment(p)) break;
                }
            }
            if (n <= 0 && !ended) break;
            continue;
        }
        if (n > 0) {
            p->buf_count += n;
            p->decoded += n;
        }
        if (n <= 0) break;
    }
    if (p->decode_end) {
        p->stat = kAdxtStatDecEnd;
        if (p->dec_mode == kAdxtDecModePcm) Notify(p);
    }
}

float Gain(int32_t volume) { return std::pow(10.0f, static_cast<float>(std::clamp(volume, -960, 0)) / 200.0f); }

void PanGains(int32_t pan, float* left, float* right) {
    float p = static_cast<float>(std::clamp(pan, -15, 15));
    *left = std::min(1.0f, (15.0f - p) / 15.0f);
    *right = std::min(1.0f, (15.0f + p) / 15.0f);
}

// Resamples and mixes one player into out.
void Mix(AdxtPlayer* p, float* out, int32_t frames, int32_t out_ch) {
    const int32_t ch = Channels(p);
    if (ch <= 0 || Rate(p) <= 0) return;
    const double step = static_cast<double>(Rate(p)) / kAdxtOutputRate * std::pow(2.0, p->pitch_cents / 1200.0);
    const float gain = Gain(p->volume);
    float gl[kAdxtMaxChannels], gr[kAdxtMaxChannels];
    for (int32_t c = 0; c < ch; ++c) {
        int32_t pan = c < 2 ? p->pan[c] : -128;
        if (pan == -128) pan = ch == 1 ? 0 : (c % 2 == 0 ? -15 : 15);
        PanGains(pan, &gl[c], &gr[c]);
    }
    for (int32_t i = 0; i < frames; ++i) {
        if (p->buf_count < 2 && !p->decode_end) Fill(p);
        if (p->buf_count == 0 || (p->frac > 0 && p->buf_count < 2 && !p->decode_end)) break;  // starved
        const int32_t i0 = p->buf_start;
        const int32_t i1 = (p->buf_start + 1) % kN;
        const float t = static_cast<float>(p->frac);
        float left = 0, right = 0;
        for (int32_t c = 0; c < ch; ++c) {
            const float* ring = p->buffers + c * kN;
            float s = ring[i0];
            if (t != 0.0f) s += ((p->buf_count > 1 ? ring[i1] : 0.0f) - s) * t;
            s *= gain;
            left += s * gl[c];
            right += s * gr[c];
        }
        if (out_ch == 1) {
            out[i] += 0.5f * (left + right);
        } else {
            out[i * out_ch] += left;
            out[i * out_ch + 1] += right;
        }
        p->frac += step;
        auto advance = static_cast<int32_t>(p->frac);
        p->frac -= advance;
        advance = std::min(advance, p->buf_count);
        p->buf_start = (p->buf_start + advance) % kN;
        p->buf_count -= advance;
        p->played += advance;
    }
    if (!p->decode_end && p->buf_count == 0) Fill(p);
    if (p->decode_end && p->buf_count == 0) p->stat = kAdxtStatPlayEnd;
}

}  // namespace

void ADXT_SetDecoderFactory(AdxtCodec codec, AdxtDecoderFactory factory) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    g_factories[static_cast<int>(codec)] = factory;
}

int32_t ADXT_ParseHeader(const uint8_t* bytes, int32_t length, AdxtStreamHeader* header) {
    if (length >= 2 && (bytes[0] != 0x80 || bytes[1] != 0x00)) return -1;
    if (length < 20) return 0;
    AdxtStreamHeader h{};
    h.header_size = byte_order::ReadBe16(bytes + 2) + 4;
    h.encoding = bytes[4];
    h.channels = bytes[7];
    h.rate = static_cast<int32_t>(byte_order::ReadBe32(bytes + 8));
    h.total_samples = static_cast<int32_t>(byte_order::ReadBe32(bytes + 12));
    h.version = bytes[18];
    h.codec = (h.encoding == 0x10 || h.encoding == 0x11) ? AdxtCodec::Ahx : AdxtCodec::Adx;
    if (h.header_size < 20 || h.channels < 1 || h.channels > kAdxtMaxChannels || h.rate <= 0 || h.total_samples < 0)
        return -1;
    *header = h;
    return 1;
}

bool ADXT_ReadLoop(const uint8_t* bytes, int32_t length, AdxtLoop* loop) {
    AdxtStreamHeader h;
    if (bytes == nullptr || loop == nullptr || ADXT_ParseHeader(bytes, length, &h) != 1) return false;
    // Only the 18-byte blocks of 32 four-bit samples place a sample at a byte.
    if (h.codec != AdxtCodec::Adx || bytes[5] != 18 || bytes[6] != 4) return false;
    const bool v4 = h.version >= 4;
    const int32_t minimum = !v4 ? 48 : (h.channels > 2 ? 52 + 4 * h.channels : 60);
    const int32_t at = !v4 ? 20 : 32 + (h.channels > 2 ? 4 * (h.channels - 2) : 0);
    if (h.header_size < minimum || h.header_size < at + 24 || length < at + 24) return false;
    if (byte_order::ReadBe16(bytes + at + 2) != 1) return false;
    const auto start = static_cast<int64_t>(byte_order::ReadBe32(bytes + at + 8));
    const auto end = static_cast<int64_t>(byte_order::ReadBe32(bytes + at + 16));
    // A loop that ends past the stream's samples, or starts at or after its end,
    // is no loop: the stream plays once.
    if (start >= end || end > h.total_samples) return false;
    const int64_t frame = int64_t{18} * h.channels;
    loop->start_sample = static_cast<int32_t>(start);
    loop->end_sample = static_cast<int32_t>(end);
    loop->start_byte = h.header_size + start / 32 * frame;
    loop->end_byte = h.header_size + (end + 31) / 32 * frame;
    return true;
}

void ADXT_Init() {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (g_adxtInitCount++ > 0) return;
    for (AdxtPlayer& p : g_players) p = AdxtPlayer{};
    g_outputFrames = 0;
}

void ADXT_Finish() {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (g_adxtInitCount == 0 || --g_adxtInitCount > 0) return;
    for (AdxtPlayer& p : g_players)
        if (p.used) ADXT_Destroy(&p);
}

ADXT ADXT_Create(int32_t max_channels, void* work, int32_t work_size) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (max_channels < 1 || max_channels > kAdxtMaxChannels || !work || work_size < AdxtWorkSize(max_channels)) {
        CRIERR_Report("E2110106 ADXT_Create: parameter error.");
        return nullptr;
    }
    for (AdxtPlayer& p : g_players) {
        if (p.used) continue;
        p = AdxtPlayer{};
        p.used = true;
        p.max_channels = max_channels;
        auto address = (reinterpret_cast<uintptr_t>(work) + 15) & ~uintptr_t{15};
        p.buffers = reinterpret_cast<float*>(address);
        p.pcm_rate = kAdxtOutputRate;
        p.pcm_channels = 2 <= max_channels ? 2 : 1;
        p.pcm_bits = 16;
        p.pan[0] = p.pan[1] = -128;
        p.svr_freq = 60;
        return &p;
    }
    return nullptr;
}

void ADXT_Destroy(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return;
    ReleaseStream(adxt);
    *adxt = AdxtPlayer{};
}

void ADXT_StartSj(ADXT adxt, SJ sj) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return;
    ReleaseStream(adxt);
    adxt->err = 0;
    adxt->paused = false;
    if (!sj) return FailPlayer(adxt, -1, "E2110107 ADXT_StartSj: NULL pointer is passed.");
    if (adxt->dec_mode == kAdxtDecModePcm && adxt->pcm_bits != 16)
        return FailPlayer(adxt, -1, "E2110108 adxt: only 16-bit linear PCM is decoded.");
    adxt->sj = sj;
    adxt->stat = kAdxtStatDecInfo;
    Fill(adxt);
}

void ADXT_SetLpFlg(ADXT adxt, int32_t flag) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->loop_flag = flag != 0 ? 1 : 0;
}

int32_t ADXT_GetLpFlg(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->loop_flag : 0;
}

void ADXT_SetDecNotify(ADXT adxt, AdxtDecNotifyFn fn, void* user) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return;
    adxt->notify = fn;
    adxt->notify_user = user;
}

void ADXT_Stop(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return;
    ReleaseStream(adxt);
    adxt->stat = kAdxtStatStop;
}

void ADXT_TermSupply(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->term_supply = true;
}

int32_t ADXT_GetStat(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return -1;
    return adxt->stat;
}

void ADXT_GetTime(ADXT adxt, int32_t* samples, int32_t* rate) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    int32_t s = 0, r = 1;
    if (Valid(adxt) && adxt->header.rate > 0) {
        s = static_cast<int32_t>(adxt->played);
        r = adxt->header.rate;
    }
    if (samples) *samples = s;
    if (rate) *rate = r;
}

void ADXT_Pause(ADXT adxt, int32_t on) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->paused = on != 0;
}

int32_t ADXT_GetStatPause(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) && adxt->paused ? 1 : 0;
}

void ADXT_SetOutVol(ADXT adxt, int32_t volume) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->volume = std::clamp(volume, -960, 0);
}

int32_t adxt_GetOutVol(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->volume : 0;
}

void ADXT_SetOutPan(ADXT adxt, int32_t channel, int32_t pan) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt) || channel < 0 || channel > 1) return;
    adxt->pan[channel] = pan == -128 ? -128 : std::clamp(pan, -15, 15);
}

int32_t adxt_GetOutPan(ADXT adxt, int32_t channel) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) && channel >= 0 && channel <= 1 ? adxt->pan[channel] : -128;
}

void ADXT_SetPitch(ADXT adxt, int32_t semitones, int32_t cents) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->pitch_cents = semitones * 100 + cents;
}

void ADXT_SetDecMode(ADXT adxt, int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->dec_mode = mode;
}

void ADXT_SetModeByte(ADXT adxt, int32_t value) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->mode_byte = value;
}

void ADXT_SetStmType(ADXT adxt, int32_t code) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->stm_type = code;
}

void adxt_SetSvrFreq(ADXT adxt, int32_t frequency) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->svr_freq = frequency;
}

int32_t ADXT_GetErrCode(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->err : 0;
}

void adxt_ClearErrCode(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (Valid(adxt)) adxt->err = 0;
}

int32_t adxt_GetNumSmpl(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->header.total_samples : 0;
}

int32_t adxt_GetSfreq(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->header.rate : 0;
}

int32_t adxt_GetNumChan(ADXT adxt) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return Valid(adxt) ? adxt->header.channels : 0;
}

int32_t adxt_SetOutSfreq(ADXT adxt, int32_t rate) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return CRIERR_Report("E2009072761 : NULL pointer is passed."), -1;
    if (rate <= 0) return CRIERR_Report("E2009072771 : Sampling rate is out of range."), -1;
    adxt->pcm_rate = rate;
    return 0;
}

int32_t adxt_SetOutNch(ADXT adxt, int32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return CRIERR_Report("E2009072760 : NULL pointer is passed."), -1;
    if (channels < 1 || channels > kAdxtMaxChannels || channels > adxt->max_channels)
        return CRIERR_Report("E2009072771 : The number of channels is out of range."), -1;
    adxt->pcm_channels = channels;
    return 0;
}

int32_t adxt_SetOutBps(ADXT adxt, int32_t bits) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!Valid(adxt)) return CRIERR_Report("E2009072762 : NULL pointer is passed."), -1;
    if (bits != 16 && bits != 20 && bits != 24)
        return CRIERR_Report("E2009072772 : The number of bits is out of range."), -1;
    adxt->pcm_bits = bits;
    return 0;
}

void ADXT_ExecServer() {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    for (AdxtPlayer& p : g_players)
        if (p.used) Fill(&p);
}

void ADXT_RenderOutput(float* out, int32_t frames, int32_t channels) {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    if (!out || frames <= 0 || channels < 1) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    int32_t mix_channels = std::min(channels, 2);
    for (AdxtPlayer& p : g_players) {
        if (!p.used || p.paused || !p.sj) continue;
        if (p.stat == kAdxtStatDecInfo || p.stat == kAdxtStatPrep) Fill(&p);
        if (p.stat != kAdxtStatPlaying && p.stat != kAdxtStatDecEnd) continue;
        if (channels <= 2) {
            Mix(&p, out, frames, mix_channels);
        } else {
            // Front left and right of a wider layout.
            std::unique_ptr<float[]> stereo(new float[static_cast<size_t>(frames) * 2]());
            Mix(&p, stereo.get(), frames, 2);
            for (int32_t i = 0; i < frames; ++i) {
                out[i * channels] += stereo[i * 2];
                out[i * channels + 1] += stereo[i * 2 + 1];
            }
        }
    }
    g_outputFrames += frames;
}

int64_t ADXT_GetOutputFrames() {
    std::lock_guard<std::recursive_mutex> lock(g_adxtLock);
    return g_outputFrames;
}

void ADXT_Lock() { g_adxtLock.lock(); }
void ADXT_Unlock() { g_adxtLock.unlock(); }
