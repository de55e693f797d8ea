#include "cri/sofdec/sfx_table.h"

#include <algorithm>
#include <cstring>

#include "cri/adx/sj.h"
#include "platform/crt.h"

namespace {

SfxAHn g_alpha[kSfxHandles];
int32_t g_alpha_count = 0;
SfxZHn g_depth[kSfxHandles];
int32_t g_linear_depth = 0;  // nothing sets it
int32_t g_range_expansion = 1;

// v + 0.5 truncated toward zero.
int32_t T(double v) { return crt::DoubleToInt(v + 0.5); }

int16_t Lane(int32_t v) { return static_cast<int16_t>(v); }

void SetEntry(CftLaneTable* area, int32_t index, int32_t b, int32_t g, int32_t r, int32_t a) {
    area->lanes[index][0] = Lane(b);
    area->lanes[index][1] = Lane(g);
    area->lanes[index][2] = Lane(r);
    area->lanes[index][3] = Lane(a);
}

// Full-range chroma coefficients scaled to studio-range chroma.
void MakeChroma(CftLaneTable* area) {
    constexpr double kScale = 255.0 / 224.0;
    for (int32_t c = 0; c < 256; ++c) {
        const double x = 64.0 * (c - 128);
        SetEntry(area, 256 + c, T(x * double{1.772f} * kScale), T(-x * double{0.344f} * kScale), 0, 0);
        SetEntry(area, 512 + c, 0, T(-x * double{0.714f} * kScale), T(x * double{1.402f} * kScale), 0);
    }
}

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

// ---- alpha handles ----

void sfxa_Reset() {
    std::memset(static_cast<void*>(g_alpha), 0, sizeof(g_alpha));
    g_alpha_count = 0;
}

SfxAHn* sfxa_Create() {
    for (SfxAHn& a : g_alpha) {
        if (a.used != 0) continue;
        a = SfxAHn{};
        a.used = 1;
        a.dirty = 1;
        a.invert = 0;
        a.low = 31;
        a.high = 100;
        a.levels[0] = 0;
        a.levels[1] = 127;
        a.levels[2] = 255;
        ++g_alpha_count;
        return &a;
    }
    return nullptr;
}

void sfxa_Release(SfxAHn* a) {
    if (a == nullptr) return;
    if (a->used != 0 && g_alpha_count > 0) --g_alpha_count;
    a->used = 0;
}

int32_t sfxa_IsDirty(const SfxAHn* a) { return a != nullptr ? a->dirty : 0; }
void sfxa_ClearDirty(SfxAHn* a) {
    if (a != nullptr) a->dirty = 0;
}

// ---- tables ----

void sfxcnv_MakeLumaTable(uint8_t* area) {
    for (int32_t i = 0; i < 16; ++i) area[i] = 0;
    for (int32_t k = 0; k < 220; ++k) area[16 + k] = static_cast<uint8_t>(std::min(T(k * double{1.164f}), 255));
    for (int32_t i = 236; i < 256; ++i) area[i] = 255;
}

void sfxcnv_MakeKeyTable(int32_t invert, int32_t low, int32_t high, CftLaneTable* area) {
    const double d = high != low ? 255.0 / (high - low) : 0.0;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t v = T(74.496 * (i - 16));
        int32_t alpha = 0;
        if (invert == 1) {
            if (i < low) alpha = 16320;
            else if (i <= high) alpha = crt::DoubleToInt((high - i) * d) << 6;
        } else {
            if (i > high) alpha = 16320;
            else if (i >= low) alpha = crt::DoubleToInt((i - low) * d) << 6;
        }
        SetEntry(area, i, v, v, v, alpha);
    }
    MakeChroma(area);
}

void sfxcnv_MakeBandTable4(CftLaneTable* area, int32_t level0, int32_t level1, int32_t level2) {
    constexpr double kStep = 64.0 * 255.0 / 110.0;
    for (int32_t i = 0; i < 256; ++i) {
        if (i <= 8) {
            SetEntry(area, i, 0, 0, 0, level0 * 64);
        } else if (i <= 133) {
            const int32_t v = T(Clamp255(i - 16) * kStep);
            SetEntry(area, i, v, v, v, level1 * 64);
        } else {
            const int32_t v = T(Clamp255(251 - i) * kStep);
            SetEntry(area, i, v, v, v, level2 * 64);
        }
    }
    MakeChroma(area);
}

void sfxcnv_MakeBandTable5(CftLaneTable* area, int32_t level0, int32_t level1, int32_t level2) {
    for (int32_t i = 0; i < 256; ++i) {
        int32_t v = -1160;
        if (i >= 128) v = T(Clamp255(247 - i) * 64.0 * 255.0 / 111.0);
        else if (i >= 64) v = T(Clamp255(i - 68) * 64.0 * 255.0 / 55.0);
        const int32_t level = i < 48 ? level0 : i < 130 ? level1 : level2;
        SetEntry(area, i, v, v, v, level * 64);
    }
    MakeChroma(area);
}

namespace {

double CurveY(int32_t i) {
    if (i < 16) return 1.5 * i;
    if (i < 176) return 24.0 + (i - 16) / 2.0;
    if (i < 192) return 104.0 + (i - 176);
    return std::min(120.0 + 2.0 * (i - 192), 255.0);
}

double CurveC(int32_t i) {
    if (i == 0) return 0.0;
    const int32_t j = i >= 128 ? i - 128 : 128 - i;
    const double sign = i >= 128 ? 1.0 : -1.0;
    const double offset = j < 24 ? j / 3.0 : 8.0 + (j - 24) * 120.0 / 104.0;
    return 128.0 + sign * offset;
}

}  // namespace

void sfxcnv_MakeCurveTable(CftLaneTable* area) {
    const double a[3][3] = {{77 / 256.0, 150 / 256.0, 29 / 256.0},
                            {-44 / 256.0, -87 / 256.0, 131 / 256.0},
                            {131 / 256.0, -110 / 256.0, -21 / 256.0}};
    double cof[3][3];
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    const double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    double m[3][3];
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) m[r][c] = 64.0 * cof[c][r] / det;  // the adjugate is the cofactors transposed
    }
    for (int32_t i = 0; i < 256; ++i) {
        const double y = CurveY(i);
        SetEntry(area, i, T(y * m[2][0]), T(y * m[1][0]), T(y * m[0][0]), 16320);
        const double d = CurveC(i) - 128.0;
        SetEntry(area, 256 + i, T(d * m[2][1]), T(d * m[1][1]), T(d * m[0][1]), 0);
        SetEntry(area, 512 + i, T(d * m[2][2]), T(d * m[1][2]), T(d * m[0][2]), 0);
    }
}

// ---- depth handles ----

void sfxz_Reset() {
    std::memset(static_cast<void*>(g_depth), 0, sizeof(g_depth));
    g_linear_depth = 0;
}

SfxZHn* sfxz_Create() {
    for (SfxZHn& z : g_depth) {
        if (z.used != 0) continue;
        z = SfxZHn{};
        z.used = 1;
        return &z;
    }
    return nullptr;
}

void sfxz_Release(SfxZHn* z) {
    if (z != nullptr) z->used = 0;
}

void sfxz_SetRangeExpansion(int32_t on) { g_range_expansion = on != 0 ? 1 : 0; }

namespace {

// The data of tag `name` inside [data, data + size), stopping at "SFXINFE".
const uint8_t* FindTag(const uint8_t* data, int32_t size, const char* name, int32_t* found_size) {
    *found_size = 0;
    if (data == nullptr || size <= 0) return nullptr;
    SjChunk in{const_cast<uint8_t*>(data), size};
    SjChunk out{nullptr, 0};
    if (SJ_SearchTag(&in, name, "SFXINFE", &out) == nullptr) return nullptr;
    *found_size = out.length;
    return out.data;
}

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int32_t HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t sfx_ReadHex(const uint8_t* text, int32_t length, uint32_t* values, int32_t count) {
    int32_t at = 0, read = 0;
    while (read < count) {
        while (at < length && IsSpace(text[at])) ++at;
        if (at + 1 < length && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') && at + 2 < length &&
            HexDigit(text[at + 2]) >= 0) {
            at += 2;
        }
        if (at >= length || HexDigit(text[at]) < 0) break;
        uint64_t v = 0;
        while (at < length && HexDigit(text[at]) >= 0) {
            v = std::min<uint64_t>(v * 16 + static_cast<uint64_t>(HexDigit(text[at])), 0xFFFFFFFFu);
            ++at;
        }
        values[read++] = static_cast<uint32_t>(v);
    }
    return read;
}

void sfxz_SetInfo(SfxZHn* z, const uint8_t* chunk, int32_t size) {
    if (z == nullptr) return;
    z->sfxz = chunk;
    z->sfxz_size = chunk != nullptr ? size : 0;
    z->has_info = 1;
    z->hdr = FindTag(chunk, z->sfxz_size, "ZMHDR", &z->hdr_size);
    z->frm = FindTag(chunk, z->sfxz_size, "ZMVFRM", &z->frm_size);
    z->hdr_searched = 1;
    z->frm_searched = 1;
}

void sfxz_GetFrmZRange(const SfxZHn* z, int32_t frame, int32_t* first, int32_t* second) {
    *first = 0;
    *second = kSfxDepthDefaultHigh;
    if (z == nullptr || z->frm == nullptr || frame < 0) return;
    int32_t size_length = 0, data_length = 0;
    const uint8_t* size_text = FindTag(z->frm, z->frm_size, "ZMFSIZE", &size_length);
    if (size_text == nullptr) return;
    uint32_t record = 0;
    if (sfx_ReadHex(size_text, size_length, &record, 1) != 1 || record == 0) return;
    const uint8_t* data = FindTag(z->frm, z->frm_size, "ZMFDATA", &data_length);
    if (data == nullptr) return;
    // The whole record must lie inside the data.
    const uint64_t start = static_cast<uint64_t>(frame) * record;
    if (start + record > static_cast<uint64_t>(data_length)) return;
    uint32_t v[3] = {};
    if (sfx_ReadHex(data + start, static_cast<int32_t>(record), v, 3) != 3) return;
    *first = static_cast<int32_t>(v[1]);
    *second = static_cast<int32_t>(v[2]);
}

void sfxz_MakeTable(SfxZHn* z, int32_t frame, uint8_t* area) {
    int32_t lo = 0, hi = 0;
    sfxz_GetFrmZRange(z, frame, &lo, &hi);
    if (lo == INT32_MIN) lo = INT32_MAX;
    if (hi == INT32_MIN) hi = INT32_MAX;
    int32_t codes[256];
    const int32_t step = static_cast<int32_t>((static_cast<int64_t>(hi) - lo) / 207);
    for (int32_t i = 0; i < 256; ++i) {
        int32_t c = 0;
        if (i <= 8) c = 0;
        else if (i <= 16) c = lo;
        else if (i <= 223)
            c = static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(int64_t{i - 17} * step));
        else if (i <= 239) c = hi;
        else c = INT32_MAX;
        codes[i] = c;
    }
    int32_t* out = reinterpret_cast<int32_t*>(area + 1024);
    for (int32_t i = 0; i < 256; ++i) {
        int32_t e = i;
        if (g_range_expansion != 0) {
            if (i < 16) e = 0;
            else if (i < 236) e = std::min(crt::DoubleToInt((i - 16) * double{1.164f}), 255);
            else e = 255;
        }
        std::memcpy(&out[i], &codes[e], 4);
    }
    std::memset(area, 0, 1024);
    if (z == nullptr) return;
    const int32_t* code = out;
    if (z->builder != nullptr) {
        z->builder(z, code, z->near_plane, z->far_plane, area);
        return;
    }
    const bool narrow = z->depth_bits == 16;
    for (int32_t i = 0; i < 256; ++i) {
        int32_t value = 0;
        if (g_linear_depth != 0) {
            value = narrow ? code[i] >> 15 : static_cast<int32_t>((static_cast<uint32_t>(code[i]) & ~0x7Fu) * 2u);
        } else {
            const double n = z->near_plane, f = z->far_plane;
            const double ff = f / (f - n);
            const double w = f * (code[i] != 0 ? code[i] : 1) / 2147483647.0;
            value = crt::DoubleToInt((narrow ? 65535.0 : 16777215.0) * ff * (1.0 - n / w));
        }
        if (narrow) {
            const uint16_t v16 = static_cast<uint16_t>(value);
            std::memcpy(area + i * 2, &v16, 2);
        } else {
            std::memcpy(area + i * 4, &value, 4);
        }
    }
}
