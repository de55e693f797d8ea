#include "cri/audio/ahx_core.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "port/byte_order.h"

namespace {

const char kAhxBanner[] = "\nCRI AHX (CPP)/PCx86 Ver.1.90 Build:Oct 30 2009 14:47:05\n";

// Synthesis window of the Layer II standard in units of 2^-16, by tap index 0-511.
// The taps of output sample 16 in even rows meet a matrixed value that is always 0
// and are kept 0.
const int32_t kWindow[512] = {
#include "cri/audio/ahx_window.inc"
};

struct Allocation {
    int32_t levels;
    int32_t bits;  // code width
    bool grouped;
    float c, d;  // 2 / L and -(L - 1) / L
};

struct Tables {
    Allocation allocation[32][16];
    int32_t allocationBits[32];
    float scaleFactor[64];
    alignas(32) float matrix[64][32];
    alignas(32) float window[32][16];  // by output sample j: D[j], D[j + 32], ..., D[j + 480]
};

Tables g_tables;
std::once_flag g_tablesOnce;
int g_ahxInitCount = 0;

void PrepareTables() {
    const int32_t levels0[16] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
    const int32_t levels1[8] = {0, 3, 5, 9, 15, 31, 63, 127};
    const int32_t levels2[4] = {0, 3, 5, 9};
    std::memset(&g_tables, 0, sizeof g_tables);
    for (int32_t sb = 0; sb < 32; ++sb) {
        const int32_t* table = sb < 4 ? levels0 : (sb < 11 ? levels1 : levels2);
        const int32_t count = sb < 4 ? 16 : (sb < 11 ? 8 : 4);
        g_tables.allocationBits[sb] = sb >= 30 ? 0 : (sb < 4 ? 4 : (sb < 11 ? 3 : 2));
        if (sb >= 30) continue;
        for (int32_t a = 1; a < count; ++a) {
            Allocation& e = g_tables.allocation[sb][a];
            e.levels = table[a];
            e.grouped = e.levels == 3 || e.levels == 5 || e.levels == 9;
            e.bits = e.levels == 3 ? 5 : e.levels == 5 ? 7 : e.levels == 9 ? 10 : 0;
            while (!e.grouped && (1 << e.bits) < e.levels + 1) ++e.bits;
            e.c = 2.0f / static_cast<float>(e.levels);
            e.d = -static_cast<float>(e.levels - 1) / static_cast<float>(e.levels);
        }
    }
    // Subband 1's allocations 13 and 15 decode to 0.
    g_tables.allocation[1][13].c = g_tables.allocation[1][13].d = 0.0f;
    g_tables.allocation[1][15].c = g_tables.allocation[1][15].d = 0.0f;
    for (int32_t i = 0; i < 63; ++i) g_tables.scaleFactor[i] = static_cast<float>(std::pow(2.0, 1.0 - i / 3.0));
    g_tables.scaleFactor[63] = 1.0e-20f;
    for (int32_t i = 0; i < 64; ++i) {
        for (int32_t k = 0; k < 32; ++k) {
            g_tables.matrix[i][k] = static_cast<float>(std::cos((16 + i) * (2 * k + 1) * M_PI / 64.0));
        }
    }
    for (int32_t j = 0; j < 32; ++j) {
        for (int32_t t = 0; t < 16; ++t) g_tables.window[j][t] = static_cast<float>(kWindow[j + 32 * t] / 65536.0);
    }
}

struct BitReader {
    bool initialised;
    SJ sj;
    uint32_t buffer;  // held bits, most significant first
    int32_t held;
    uint32_t consumedBits;
    int32_t total;
    int32_t quarter;
    SjChunk chunk;
    int32_t left;  // unread bytes of the chunk
    int32_t read;  // bytes of the chunk read so far
};

struct FrameInfo {
    int32_t layer;
    int32_t protection;
    int32_t bitrateIndex;
    int32_t rateIndex;
    int32_t padding;
    int32_t mode;
    int32_t modeExtension;
    int32_t id;
};

struct Decoder {
    alignas(32) float subband[3][32];
    uint8_t allocation[32];
    uint8_t scfsi[32];
    uint8_t scf[3][32];
    bool frameLoaded;
    int32_t granule;
    uint8_t outputBits;
    // Stream information.
    bool headerRead;
    int32_t channels;
    int32_t sampleRate;
    int32_t totalSamples;
    int32_t sblimit;
    int32_t bound;
    // A frame whose header is read but whose bytes have not all arrived.
    bool framePending;
    bool stalled;  // a refused frame header: decoding stops at that frame
    FrameInfo pending;
    uint32_t pendingBits;
    uint32_t pendingStart;
    // Synthesis.
    int32_t ringPosition;
    alignas(32) float ring[1024];
};

}  // namespace

struct AhxsjdObject {
    Decoder* decoder;
    BitReader* reader;
    uint8_t initialised;
    uint8_t status;
    uint8_t numOutputs;
    bool inputEnded;
    SJ input;
    SJ outputs[2];
    int32_t decodedSinceStart;
    int32_t bytesConsumed;
    int32_t written;
    int32_t writtenBeforeLoop;
    int32_t decodedTotal;
    int32_t decodedForNotify;
    uint8_t loop;
    int32_t notifyPosition;
    void (*notify)(void*);
    void* notifyArgument;
    void (*monitor)(void*, int32_t, const void*, int32_t);
    void* monitorArgument;
    int32_t limit;
};

namespace {

uintptr_t Align8(uintptr_t p) { return (p + 7) & ~uintptr_t{7}; }
uintptr_t Align32(uintptr_t p) { return (p + 31) & ~uintptr_t{31}; }

// --- bit reader --------------------------------------------------------------------

void ReaderReset(BitReader* r, SJ sj) {
    std::memset(r, 0, sizeof *r);
    r->sj = sj;
    r->total = SJ_GetNumData(sj, kSjLineData) + SJ_GetNumData(sj, kSjLineFree);
    r->quarter = std::max(4, r->total / 4);
    r->initialised = true;
}

// Gives the chunk's read part to the free line and its rest back to the data line.
void ReaderReturnChunk(BitReader* r) {
    if (r->chunk.length <= 0) return;
    SjChunk used, rest;
    SJ_SplitChunk(&r->chunk, r->read, &used, &rest);
    SJ_UngetChunk(r->sj, kSjLineData, &rest);
    SJ_PutChunk(r->sj, kSjLineFree, &used);
    r->chunk = {nullptr, 0};
    r->left = r->read = 0;
}

void ReaderRefill(BitReader* r) {
    if (r->left < 4) {
        ReaderReturnChunk(r);
        SJ_GetChunk(r->sj, kSjLineData, r->quarter, &r->chunk);
        r->left = std::max(0, r->chunk.length);
    }
    while (r->held <= 24 && r->left > 0) {
        r->buffer |= static_cast<uint32_t>(r->chunk.data[r->read]) << (24 - r->held);
        r->held += 8;
        ++r->read;
        --r->left;
    }
}

uint32_t ReaderAvailableBits(const BitReader* r) {
    return static_cast<uint32_t>(r->held) + 8u * static_cast<uint32_t>(r->left) +
           8u * static_cast<uint32_t>(std::max(0, SJ_GetNumData(r->sj, kSjLineData)));
}

// Reads up to 24 bits; missing bits read as 0.
uint32_t ReaderRead(BitReader* r, int32_t bits) {
    if (bits <= 0) return 0;
    if (r->held < bits) ReaderRefill(r);
    const uint32_t value = r->buffer >> (32 - bits);
    const int32_t taken = std::min(bits, r->held);
    r->buffer = taken >= 32 ? 0 : r->buffer << taken;
    r->held -= taken;
    r->consumedBits += static_cast<uint32_t>(taken);
    return value;
}

void ReaderAlign(BitReader* r) { ReaderRead(r, static_cast<int32_t>((8 - r->consumedBits % 8) % 8)); }

// --- stream header -------------------------------------------------------------------

void ReadStreamHeader(AhxsjdObject* h) {
    BitReader* r = h->reader;
    Decoder* d = h->decoder;
    uint8_t header[4 + kAhxsjdMaxStreamHeader];
    for (int32_t i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(ReaderRead(r, 8));
    if (header[0] != 0x80 || header[1] != 0x00) return;
    const int32_t n = byte_order::ReadBe16(header + 2);
    if (n > kAhxsjdMaxStreamHeader) {
        // Too long for the header buffer: skipped, and the stream outputs nothing.
        for (int32_t i = 0; i < n; ++i) ReaderRead(r, 8);
        return;
    }
    for (int32_t i = 0; i < n; ++i) header[4 + i] = static_cast<uint8_t>(ReaderRead(r, 8));
    if (n < 22) return;
    d->channels = header[7];
    d->sampleRate = static_cast<int32_t>(byte_order::ReadBe32(header + 8));
    d->totalSamples = static_cast<int32_t>(byte_order::ReadBe32(header + 12));
    d->headerRead = true;
}

// --- frames --------------------------------------------------------------------------

// 1 sync, 2 end code, -1 out of data.
int32_t SearchFrame(BitReader* r) {
    ReaderAlign(r);
    if (ReaderAvailableBits(r) < 12) return -1;
    uint32_t window = ReaderRead(r, 12);
    for (;;) {
        if ((window & 0xFFF) == 0xFFF) return 1;
        if (window == 0x8001000Cu) return 2;
        if (ReaderAvailableBits(r) < 4) return -1;
        window = (window << 4) | ReaderRead(r, 4);
    }
}

const int32_t kBitrates[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}};
const int32_t kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// Reads the allocation and scale factors of the pending frame.
void LoadFrame(AhxsjdObject* h) {
    BitReader* r = h->reader;
    Decoder* d = h->decoder;
    if (d->pending.protection == 0) ReaderRead(r, 16);  // the CRC word
    std::memset(d->allocation, 0, sizeof d->allocation);
    std::memset(d->scfsi, 0, sizeof d->scfsi);
    for (int32_t sb = 0; sb < d->sblimit; ++sb) {
        d->allocation[sb] = static_cast<uint8_t>(ReaderRead(r, g_tables.allocationBits[sb]));
    }
    for (int32_t sb = 0; sb < d->sblimit; ++sb) {
        if (d->allocation[sb] != 0) d->scfsi[sb] = static_cast<uint8_t>(ReaderRead(r, 2));
    }
    for (int32_t sb = 0; sb < 32; ++sb) {
        if (sb >= d->sblimit || d->allocation[sb] == 0) {
            d->scf[0][sb] = d->scf[1][sb] = d->scf[2][sb] = 63;
            continue;
        }
        switch (d->scfsi[sb]) {
            case 0:
                d->scf[0][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                d->scf[1][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                d->scf[2][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                break;
            case 1:
                d->scf[0][sb] = d->scf[1][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                d->scf[2][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                break;
            case 2: d->scf[0][sb] = d->scf[1][sb] = d->scf[2][sb] = static_cast<uint8_t>(ReaderRead(r, 6)); break;
            default:
                d->scf[0][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                d->scf[1][sb] = d->scf[2][sb] = static_cast<uint8_t>(ReaderRead(r, 6));
                break;
        }
    }
    d->frameLoaded = true;
    d->framePending = false;
    d->granule = 0;
}

// 0 frame loaded, 1 end code, -1 no data yet, a bad frame or a frame not yet whole.
int32_t StartFrame(AhxsjdObject* h) {
    BitReader* r = h->reader;
    Decoder* d = h->decoder;
    if (d->stalled) return -1;
    if (!d->framePending) {
        const int32_t found = SearchFrame(r);
        if (found == 2) return 1;
        if (found != 1) return -1;
        if (ReaderAvailableBits(r) < 20) return -1;
        FrameInfo f;
        f.id = static_cast<int32_t>(ReaderRead(r, 1));
        f.layer = 4 - static_cast<int32_t>(ReaderRead(r, 2));
        f.protection = static_cast<int32_t>(ReaderRead(r, 1));
        f.bitrateIndex = static_cast<int32_t>(ReaderRead(r, 4));
        f.rateIndex = static_cast<int32_t>(ReaderRead(r, 2));
        f.padding = static_cast<int32_t>(ReaderRead(r, 1));
        ReaderRead(r, 1);
        f.mode = static_cast<int32_t>(ReaderRead(r, 2));
        f.modeExtension = static_cast<int32_t>(ReaderRead(r, 2));
        ReaderRead(r, 4);
        if (f.mode != 3 || f.modeExtension != 0 || f.layer != 2 || f.rateIndex == 3 || f.bitrateIndex == 0 ||
            f.bitrateIndex == 15) {
            d->stalled = true;
            return -1;
        }
        d->sblimit = 30;
        d->bound = d->sblimit;
        if (!d->headerRead) {
            d->channels = 1;
            d->sampleRate = kRates[f.id][f.rateIndex];
        }
        const int32_t frameBytes = 144 * kBitrates[f.id][f.bitrateIndex] * 1000 / kRates[f.id][f.rateIndex] + f.padding;
        d->pending = f;
        d->pendingBits = static_cast<uint32_t>(frameBytes * 8 - 32);
        d->pendingStart = r->consumedBits;
        d->framePending = true;
    }
    // The frame's bytes must all be readable before it is decoded (or the input has ended).
    if (!h->inputEnded && ReaderAvailableBits(r) < d->pendingBits) return -1;
    LoadFrame(h);
    return 0;
}

void DecodeGranule(Decoder* d, BitReader* r) {
    const int32_t part = d->granule / 4;
    for (int32_t sb = 0; sb < 32; ++sb) {
        const int32_t a = sb < d->sblimit ? d->allocation[sb] : 0;
        if (a == 0) {
            d->subband[0][sb] = d->subband[1][sb] = d->subband[2][sb] = 0.0f;
            continue;
        }
        const Allocation& e = g_tables.allocation[sb][a];
        uint32_t n[3];
        if (e.grouped) {
            uint32_t c = ReaderRead(r, e.bits);
            const uint32_t levels = static_cast<uint32_t>(e.levels);
            n[0] = c % levels;
            c /= levels;
            n[1] = c % levels;
            c /= levels;
            n[2] = c % levels;
        } else {
            for (uint32_t& v : n) v = ReaderRead(r, e.bits);
        }
        const float f = g_tables.scaleFactor[d->scf[part][sb]];
        for (int32_t s = 0; s < 3; ++s) d->subband[s][sb] = f * (e.c * static_cast<float>(n[s]) + e.d);
    }
}

void Synthesize(Decoder* d, const float* subband, float* out) {
    d->ringPosition = (d->ringPosition + 1024 - 64) & 1023;
    float v[64];
    AHXSJD_Matrix(subband, &g_tables.matrix[0][0], v);
    std::memcpy(d->ring + d->ringPosition, v, sizeof v);
    const int32_t p = d->ringPosition;
    for (int32_t j = 0; j < 32; ++j) {
        const float* w = g_tables.window[j];
        float sum = 0.0f;
        for (int32_t m = 0; m < 8; ++m) {
            sum += d->ring[(p + 128 * m + j) & 1023] * w[2 * m];
            sum += d->ring[(p + 128 * m + 96 + j) & 1023] * w[2 * m + 1];
        }
        out[j] = sum;
    }
}

void DecoderReset(Decoder* d) {
    const uint8_t bits = d->outputBits;
    std::memset(d, 0, sizeof *d);
    d->outputBits = bits;
    d->granule = 12;
    d->ringPosition = 64;
}

void DecodeStep(AhxsjdObject* h) {
    Decoder* d = h->decoder;
    SJ out = h->outputs[0];
    if (d->outputBits != 32 || out == nullptr) return;
    const int32_t chunkBytes = kAhxsjdSamplesPerStep * 4;
    if (SJ_GetNumData(out, kSjLineFree) < chunkBytes) return;
    if (d->granule >= 12) {
        const int32_t started = StartFrame(h);
        if (started == 1) {
            if (h->loop != 0) {
                h->writtenBeforeLoop += h->written;
                h->written = 0;
                h->decodedSinceStart = 0;
            } else {
                h->status = kAhxsjdFinished;
            }
            return;
        }
        if (started != 0) return;
    }
    alignas(32) float samples[kAhxsjdSamplesPerStep];
    DecodeGranule(d, h->reader);
    for (int32_t s = 0; s < 3; ++s) Synthesize(d, d->subband[s], samples + 32 * s);
    ++d->granule;
    // The first 480 samples are the synthesis delay and never reach the output.
    int32_t kept = h->decodedSinceStart < 480 ? 0 : kAhxsjdSamplesPerStep;
    const int32_t total = d->headerRead ? d->totalSamples : 0;
    kept = std::max(0, std::min(kept, total - h->written));
    if (h->monitor != nullptr && kept > 0) h->monitor(h->monitorArgument, 0, samples, kept * 4);
    // The kept samples go to the data line, across the ring's seam when needed.
    int32_t left = kept * 4;
    const uint8_t* from = reinterpret_cast<const uint8_t*>(samples);
    while (left > 0) {
        SjChunk chunk;
        SJ_GetChunk(out, kSjLineFree, left, &chunk);
        if (chunk.length <= 0) break;
        std::memcpy(chunk.data, from, static_cast<size_t>(chunk.length));
        SJ_PutChunk(out, kSjLineData, &chunk);
        from += chunk.length;
        left -= chunk.length;
    }
    h->decodedSinceStart += kAhxsjdSamplesPerStep;
    h->decodedTotal += kAhxsjdSamplesPerStep;
    h->decodedForNotify += kAhxsjdSamplesPerStep;
    h->written += kept;
    h->bytesConsumed = static_cast<int32_t>((h->reader->consumedBits + 7) / 8);
    if (h->notifyPosition >= 0 && h->decodedForNotify >= h->notifyPosition && h->notify != nullptr) {
        h->notify(h->notifyArgument);
    }
    if (h->loop == 0 && h->written >= total) h->status = kAhxsjdFinished;
}

}  // namespace

void AHXSJD_Matrix(const float* subband, const float* matrix, float* out) {
    // Rows 0-15 and 33-47 are computed; the others follow from the cosine's symmetries.
    for (int32_t i = 0; i < 16; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < 32; ++k) sum += matrix[i * 32 + k] * subband[k];
        out[i] = sum;
        out[32 - i] = -sum;
    }
    out[16] = 0.0f;
    for (int32_t i = 33; i < 48; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < 32; ++k) sum += matrix[i * 32 + k] * subband[k];
        out[i] = sum;
        out[63 - (i - 33)] = sum;
    }
    float all = 0.0f;
    for (int32_t k = 0; k < 32; ++k) all += subband[k];
    out[48] = -all;
}

const char* AHXSJD_Init() {
    std::call_once(g_tablesOnce, PrepareTables);
    ++g_ahxInitCount;
    return kAhxBanner;
}

void AHXSJD_Finish() {
    if (g_ahxInitCount > 0) --g_ahxInitCount;
}

int32_t AHXSJD_GetWorkSize() {
    return static_cast<int32_t>(sizeof(AhxsjdObject) + sizeof(BitReader) + sizeof(Decoder) + 8 + 8 + 32);
}

AHXSJD AHXSJD_Create(SJ input, int32_t numOutputs, SJ* outputs, void* work, int32_t workSize) {
    std::call_once(g_tablesOnce, PrepareTables);
    if (work == nullptr || workSize <= 0 || input == nullptr) return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(work);
    const uintptr_t end = begin + static_cast<uint32_t>(workSize);
    const uintptr_t handleAt = Align8(begin);
    const uintptr_t readerAt = Align8(handleAt + sizeof(AhxsjdObject));
    const uintptr_t decoderAt = Align32(readerAt + sizeof(BitReader));
    if (readerAt + sizeof(BitReader) > end) return nullptr;
    BitReader* reader = reinterpret_cast<BitReader*>(readerAt);
    ReaderReset(reader, input);
    if (decoderAt + sizeof(Decoder) > end) {
        std::memset(reader, 0, sizeof *reader);
        return nullptr;
    }
    AhxsjdObject* h = reinterpret_cast<AhxsjdObject*>(handleAt);
    std::memset(h, 0, sizeof *h);
    h->reader = reader;
    h->decoder = reinterpret_cast<Decoder*>(decoderAt);
    std::memset(h->decoder, 0, sizeof(Decoder));
    // Samples are always written as 32-bit floats.
    h->decoder->outputBits = 32;
    DecoderReset(h->decoder);
    h->input = input;
    h->numOutputs = static_cast<uint8_t>(std::clamp(numOutputs, 0, 2));
    for (int32_t i = 0; i < h->numOutputs; ++i) h->outputs[i] = outputs != nullptr ? outputs[i] : nullptr;
    h->notifyPosition = -1;
    h->limit = 0x7FFFFFFF;
    h->initialised = 1;
    h->status = kAhxsjdStopped;
    return h;
}

void AHXSJD_Destroy(AHXSJD h) {
    if (h == nullptr) return;
    std::memset(h->reader, 0, sizeof(BitReader));
    std::memset(h->decoder, 0, sizeof(Decoder));
    std::memset(h, 0, sizeof *h);
}

void AHXSJD_Start(AHXSJD h) {
    if (h == nullptr) return;
    h->decodedSinceStart = h->bytesConsumed = h->written = h->writtenBeforeLoop = 0;
    h->decodedTotal = h->decodedForNotify = 0;
    ReaderReset(h->reader, h->input);
    DecoderReset(h->decoder);
    h->status = kAhxsjdWaitingHeader;
}

void AHXSJD_Stop(AHXSJD h) {
    if (h == nullptr) return;
    DecoderReset(h->decoder);
    h->status = kAhxsjdStopped;
}

void AHXSJD_ExecServer(AHXSJD h) {
    if (h == nullptr) return;
    if (h->status == kAhxsjdWaitingHeader) {
        // The whole stream header must be readable: at least 36 bytes, and its length.
        const int32_t have = SJ_GetNumData(h->input, kSjLineData);
        if (have < 36) return;
        SjChunk first;
        SJ_GetChunk(h->input, kSjLineData, 4, &first);
        int32_t need = 36;
        if (first.length == 4 && first.data[0] == 0x80 && first.data[1] == 0x00) {
            need = std::max(need, std::min<int32_t>(byte_order::ReadBe16(first.data + 2), kAhxsjdMaxStreamHeader) + 4);
        }
        SJ_UngetChunk(h->input, kSjLineData, &first);
        if (have < need && !h->inputEnded) return;
        ReadStreamHeader(h);
        StartFrame(h);
        h->status = kAhxsjdDecoding;
    } else if (h->status == kAhxsjdDecoding) {
        DecodeStep(h);
    }
}

uint8_t AHXSJD_GetStat(AHXSJD h) { return h != nullptr ? h->status : uint8_t(kAhxsjdStopped); }

int32_t AHXSJD_SetOutputBits(AHXSJD h, int32_t bits) {
    if (h == nullptr || bits != 32) return -1;
    h->decoder->outputBits = 32;
    return 0;
}

int32_t AHXSJD_GetDecodedSamples(AHXSJD h) { return h != nullptr ? h->written + h->writtenBeforeLoop : 0; }
void AHXSJD_SetInputEnded(AHXSJD h, int32_t ended) {
    if (h != nullptr) h->inputEnded = ended != 0;
}
int32_t AHXSJD_GetSampleRate(AHXSJD h) { return h != nullptr ? h->decoder->sampleRate : 0; }
int32_t AHXSJD_GetTotalSamples(AHXSJD h) {
    return h != nullptr && h->decoder->headerRead ? h->decoder->totalSamples : 0;
}
