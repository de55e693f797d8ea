#include "cri/sofdec/sfx.h"

#include <cstddef>
#include <cstring>

#include "cri/adx/sj.h"
#include "cri/sofdec/sfh.h"

namespace {

constexpr char kSfxBanner[] = "\nCRI SFX/PCx86 Ver.2.49 Build:Apr 12 2010 13:09:50\n";

SfxHn g_sfx_handles[32];
bool g_sfx_started = false;
SfxErrFn g_sfx_err_fn = nullptr;
void* g_sfx_err_user = nullptr;
int32_t g_err_count = 0;
int32_t g_expand = 0;
const char* g_sfx_version = nullptr;

CftLaneTable* Lanes(SfxHn* h) { return reinterpret_cast<CftLaneTable*>(h->table); }

void MakeTable(const SfxFrmDesc* desc, SfxHn* h, int32_t kind) {
    if (kind == h->table_kind) {
        const bool again = (kind == 2 && sfxa_IsDirty(h->alpha) != 0) || kind == 11 || kind == 13;
        if (!again) return;
    }
    h->table_kind = kind;
    SfxAHn* a = h->alpha;
    switch (kind) {
        case 1: sfxcnv_MakeLumaTable(h->table); break;
        case 2:
            a->key_builder(a->invert, a->low, a->high, Lanes(h));
            sfxa_ClearDirty(a);
            break;
        case 4: a->band4_builder(Lanes(h), a->levels[0], a->levels[1], a->levels[2]); break;
        case 5: a->band5_builder(Lanes(h), a->levels[0], a->levels[1], a->levels[2]); break;
        case 11:
        case 13: sfxz_MakeTable(h->depth, desc->frame, h->table); break;
        case 21: h->curve_builder(Lanes(h)); break;
        default: sfx_CallErrFn(h, 0, "E201311: sfxcnv_MakeTable : compo is not support."); break;
    }
}

bool MakeSrc(SfxHn* h, const SfxFrmDesc* desc, CftSrcBuf* src) {
    std::memset(src, 0, sizeof(*src));
    switch (desc->format) {
        case 1:
        case 2:
            src->kind = 1;
            src->y = {desc->y.address, desc->width, desc->y.rows, desc->y.pitch};
            return true;
        case 3:
            src->kind = 3;
            src->y = {desc->y.address, desc->width, desc->y.rows, desc->y.pitch};
            src->cb = {desc->cb.address, desc->width / 2, desc->cb.rows, desc->cb.pitch};
            src->cr = {desc->cr.address, desc->width / 2, desc->cr.rows, desc->cr.pitch};
            return true;
        default: sfx_CallErrFn(h, 0, "E4111901: sfxcnv_MakeCftSrcBuf : frame format is invalid."); return false;
    }
}

void ExecCnv(SfxHn* h, const SfxFrmDesc* desc, const SfxOutBuf* out, bool use_table) {
    CftSrcBuf src;
    if (!MakeSrc(h, desc, &src)) return;
    // Only the three-plane colour conversion reads planes: a one-plane frame is not converted.
    if (src.kind != 3) return;
    const CftCnvExtra extra{use_table ? Lanes(h) : nullptr, h->sse_work};
    CftDstBuf dst = *out;
    if (h->bottom_up == 1 && dst.height > 0) {
        dst.data += static_cast<ptrdiff_t>(dst.height - 1) * dst.pitch;
        dst.pitch = -dst.pitch;
    }
    h->cnv(&src, &dst, &extra);
}

void CopyAlpha(SfxHn* h, const SfxFrmDesc* desc, const SfxOutBuf* out) {
    if (desc->format < 1 || desc->format > 3) {
        sfx_CallErrFn(h, 0, "E4011801: sfxcnv_ExecCopyAlphaByCbFunc : frame format is invalid.");
        return;
    }
    const int64_t s = static_cast<int64_t>(desc->y.rows) * desc->y.pitch;
    const uint8_t* y = desc->y.address + s / 2;
    int32_t pitch = h->pitch;
    if (pitch == 0) {
        sfx_CallErrFn(h, 0, "E05070807: please set pitch by mwPlyFxSetOutBufPitchHeight().");
        pitch = 4 * out->width;
    }
    for (int32_t r = 0; r < out->height; ++r) {
        uint8_t* row = out->data + static_cast<ptrdiff_t>(r) * pitch;
        const uint8_t* luma = y + static_cast<ptrdiff_t>(r) * desc->y.pitch;
        for (int32_t c = 0; c < out->width; ++c) row[4 * c + 3] = g_expand != 0 ? h->table[luma[c]] : luma[c];
    }
}

void ChkCompo(SfxHn* h, const SfxFrmDesc* desc, const SfxOutBuf* out) {
    if (h->compo == 0) h->compo = 17;
    switch (h->compo) {
        case 17:
            if (desc->color_table == 1) {
                MakeTable(desc, h, 21);
                ExecCnv(h, desc, out, true);
            } else {
                ExecCnv(h, desc, out, false);
            }
            break;
        case 33:
            MakeTable(desc, h, 1);
            ExecCnv(h, desc, out, false);
            h->copy_alpha(h, desc, out);
            break;
        case 49:
            MakeTable(desc, h, 2);
            ExecCnv(h, desc, out, true);
            break;
        case 65:
            MakeTable(desc, h, desc->stream_compo == 81 ? 4 : 5);
            ExecCnv(h, desc, out, true);
            break;
        case 81:
            MakeTable(desc, h, 4);
            ExecCnv(h, desc, out, true);
            break;
        case 97:
            MakeTable(desc, h, 5);
            ExecCnv(h, desc, out, true);
            break;
        case 257: ExecCnv(h, desc, out, false); break;
        case 4097:
            MakeTable(desc, h, 21);
            ExecCnv(h, desc, out, true);
            break;
        default: sfx_CallErrFn(h, 0, "E4111902: sfxcnv_ChkCompoByCbFunc : compo is not support."); break;
    }
}

bool IsFieldSplit(const SfxHn* h, const SfxFrmDesc* desc) {
    if (h->field_override == 1) return true;
    if (h->field_override != -1) return false;
    return desc->user != nullptr && desc->user_size > 18 && desc->user[18] == 'D' && h->field_off == 0;
}

void CnvFields(SfxHn* h, SfxFrmDesc* desc, SfxOutBuf* out) {
    const int32_t p = h->pitch;
    const int32_t height = desc->height;
    uint8_t* const address = out->data;
    const SfxFrmDesc whole = *desc;
    const int32_t half_rows = (height / 2) & ~1;
    for (int32_t field = 0; field < 2; ++field) {
        h->pitch = 2 * p;
        h->height = height;
        *desc = whole;
        desc->height = height / 2;
        desc->y.rows = half_rows;
        desc->cb.rows = desc->cr.rows = half_rows / 2;
        if (field == 1) {
            desc->y.address += static_cast<ptrdiff_t>(half_rows) * whole.y.pitch;
            desc->cb.address += static_cast<ptrdiff_t>(half_rows / 2) * whole.cb.pitch;
            desc->cr.address += static_cast<ptrdiff_t>(half_rows / 2) * whole.cr.pitch;
        }
        SFX_SetupCnvFrm(h, desc, address + (field == 1 ? p : 0), out, 0, 0, desc->width, desc->height);
        ChkCompo(h, desc, out);
    }
    // The description and the handle's pitch as they were.
    *desc = whole;
    h->pitch = p;
}

}  // namespace

void SFX_Init() {
    if (g_sfx_started) return;
    g_sfx_version = kSfxBanner;
    std::memset(static_cast<void*>(g_sfx_handles), 0, sizeof(g_sfx_handles));
    g_expand = 1;
    sfxz_SetRangeExpansion(1);
    CFT_Init();
    SUD_Init();
    sfxz_Reset();
    sfxa_Reset();
    g_sfx_started = true;
}

void SFX_Finish() {
    if (!g_sfx_started) return;
    SUD_Finish();
    g_sfx_started = false;
}

void SFX_SetErrFn(SfxErrFn fn, void* user) {
    g_sfx_err_fn = fn;
    g_sfx_err_user = user;
}

void sfx_CallErrFn(SfxHn*, int32_t, const char* message) {
    ++g_err_count;
    if (g_sfx_err_fn != nullptr) g_sfx_err_fn(g_sfx_err_user, message);
}

int32_t sfx_GetErrCount() { return g_err_count; }

SfxHn* sfx_InitHn(void* work, int32_t work_size, int32_t max_width) {
    SfxHn* h = nullptr;
    for (SfxHn& candidate : g_sfx_handles) {
        if (candidate.used == 0) {
            h = &candidate;
            break;
        }
    }
    if (h == nullptr) return nullptr;
    if (work == nullptr || max_width < 0 || work_size < SFX_WorkSize(max_width)) {
        sfx_CallErrFn(nullptr, 0, "E201194: sfx_InitHn: work size is short.");
        return nullptr;
    }
    *h = SfxHn{};
    h->used = 1;
    h->table = AlignPointer(static_cast<uint8_t*>(work), 32);
    h->work_size = work_size;
    h->field_override = -1;
    h->depth = sfxz_Create();
    if (h->depth == nullptr) {
        sfx_CallErrFn(nullptr, 0, "E201281: SfxZHn: can't create.");
        h->used = 0;
        return nullptr;
    }
    h->alpha = sfxa_Create();
    if (h->alpha == nullptr) {
        sfx_CallErrFn(nullptr, 0, "E202011: SfxAHn: can't create.");
        sfxz_Release(h->depth);
        h->used = 0;
        return nullptr;
    }
    return h;
}

void SFX_Destroy(SfxHn* h) {
    if (h == nullptr) return;
    h->used = 0;
    sfxz_Release(h->depth);
    sfxa_Release(h->alpha);
    h->depth = nullptr;
    h->alpha = nullptr;
}

void SFX_SetCompoMode(SfxHn* h, int32_t mode) { h->compo = mode; }

void SFX_SetOutPitchHeight(SfxHn* h, int32_t pitch, int32_t height) {
    h->pitch = pitch;
    h->height = height;
}

void SFX_GetOutPitchHeight(const SfxHn* h, int32_t* pitch, int32_t* height) {
    *pitch = h->pitch;
    *height = h->height;
}

void SFX_SetOutBufInfo(SfxHn* h, int32_t value) { h->out_value = value; }

void SFX_SetInfo(SfxHn* h, const uint8_t* chunk, int32_t size) {
    h->info = chunk;
    h->info_size = size;
    h->info_set = 1;
    SjChunk in{const_cast<uint8_t*>(chunk), size};
    SjChunk out{nullptr, 0};
    if (chunk != nullptr && size > 0 && SJ_SearchTag(&in, "SFXZ", "SFXINFE", &out) != nullptr) {
        sfxz_SetInfo(h->depth, out.data, out.length);
    } else {
        sfxz_SetInfo(h->depth, nullptr, 0);
    }
}

void SFX_GetInfo(const SfxHn* h, const uint8_t** chunk, int32_t* size) {
    *chunk = h->info_set != 0 ? h->info : nullptr;
    *size = h->info_set != 0 ? h->info_size : 0;
}

void SFX_GetFrmZRange(const SfxHn* h, const SfxFrmDesc* desc, int32_t* first, int32_t* second) {
    sfxz_GetFrmZRange(h->depth, desc->frame, first, second);
}

int32_t sfxcnv_IsCnvUpHalf(SfxHn* h) {
    switch (h->compo) {
        case 33:
        case 257: return 1;
        case 17:
        case 49:
        case 65:
        case 81:
        case 97:
        case 113:
        case 241:
        case 273:
        case 4097: return 0;
        default: sfx_CallErrFn(h, 0, "E201312: sfxcnv_IsCnvUpHalf : compo is invalid."); return 0;
    }
}

void SFX_SetupCnvFrm(SfxHn* h, SfxFrmDesc* desc, uint8_t* out_address, SfxOutBuf* out, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
    desc->width = width;
    desc->height = height;
    const int32_t xe = x & ~1, ye = y & ~1;
    desc->y.address += static_cast<ptrdiff_t>(ye) * desc->y.pitch + xe;
    desc->y.rows -= ye;
    desc->cb.address += static_cast<ptrdiff_t>(ye / 2) * desc->cb.pitch + xe / 2;
    desc->cb.rows -= ye / 2;
    desc->cr.address += static_cast<ptrdiff_t>(ye / 2) * desc->cr.pitch + xe / 2;
    desc->cr.rows -= ye / 2;
    std::memset(out, 0, sizeof(*out));
    out->kind = 1;
    out->data = out_address;
    out->width = width;
    out->height = sfxcnv_IsCnvUpHalf(h) == 1 ? height / 2 : height;
    out->pitch = h->pitch;
    if (out->pitch == 0) {
        sfx_CallErrFn(h, 0, "E05070809: please set pitch by mwPlyFxSetOutBufPitchHeight().");
        out->pitch = 4 * width;
    }
}

void SFX_ExecCnvFrm(SfxHn* h, SfxFrmDesc* desc, SfxOutBuf* out) {
    h->sse_work = nullptr;
    if (desc->chroma_position == 1) {
        h->cnv = CFT_CnvUserTable;
    } else {
        h->sse_work = h->table + 8223;
        h->cnv = desc->progressive == 1 ? CFT_CnvPrg : CFT_CnvInt;
    }
    h->copy_alpha = CopyAlpha;
    h->alpha->key_builder = sfxcnv_MakeKeyTable;
    h->alpha->band4_builder = sfxcnv_MakeBandTable4;
    h->alpha->band5_builder = sfxcnv_MakeBandTable5;
    h->curve_builder = sfxcnv_MakeCurveTable;
    if (IsFieldSplit(h, desc)) CnvFields(h, desc, out);
    else ChkCompo(h, desc, out);
}
