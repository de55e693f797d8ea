#include "src/kernel/text_surface.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font_raster.h"
#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

using Ostrel::RenderCore::LockRecord;
using Ostrel::RenderCore::RenderTexture;

namespace {

bool g_slotUsed[kFontSlotCount] = {};

int32_t TakeFontSlot() {
    for (int32_t i = 0; i < kFontSlotCount; ++i)
        if (!g_slotUsed[i]) {
            g_slotUsed[i] = true;
            return i;
        }
    return -1;
}

bool IsShiftJisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

fontraster::Face FaceOf(int32_t language) { return language == 0 ? fontraster::kFaceJapanese : fontraster::kFaceLatin; }

// One converter per source encoding, opened on first use.
iconv_t Converter(int32_t language) {
    static iconv_t shiftJis = iconv_t(-1), cp1252 = iconv_t(-1);
    iconv_t& cd = language == 0 ? shiftJis : cp1252;
    if (cd == iconv_t(-1)) cd = iconv_open("UTF-32LE", language == 0 ? "CP932" : "CP1252");
    return cd;
}

// Converts a run of printable bytes, skipping any byte the encoding lacks.
void ConvertRun(const std::string& run, int32_t language, std::vector<uint32_t>& out, size_t capacity) {
    if (run.empty()) return;
    iconv_t cd = Converter(language);
    if (cd == iconv_t(-1)) {  // no converter: ASCII only
        for (unsigned char c : run)
            if (c < 0x80 && out.size() < capacity) out.push_back(c);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint32_t> buffer(run.size() + 1);
    char* in = const_cast<char*>(run.data());
    size_t inLeft = run.size();
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * 4;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const size_t made = (buffer.size() * 4 - outLeft) / 4;
        for (size_t i = 0; i < made && out.size() < capacity; ++i) out.push_back(buffer[i]);
        if (r == size_t(-1) && (errno == EILSEQ || errno == EINVAL) && inLeft > 0) {
            ++in;  // a byte with no character: dropped
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r == size_t(-1)) {
            break;
        }
    }
}

std::vector<uint32_t> Decode(const char* text, int32_t language, size_t capacity) {
    std::vector<uint32_t> out;
    if (text == nullptr) return out;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    std::string run;
    size_t i = 0;
    for (;;) {
        const uint8_t c = p[i];
        if (c == 0) break;
        if (c == kEscPage) {  // page header: skipped up to its closing byte
            ++i;
            while (p[i] != 0 && p[i] != kEscPage) ++i;
            if (p[i] == 0) break;
            ++i;
        } else if (language == 0 && c == kEscLead) {
            if (p[i + 1] == 0) break;
            i += 2;
        } else if (language != 0 && c == kEscOpen) {
            ++i;
            while (p[i] != 0 && p[i] != kEscClose) ++i;
            if (p[i] == 0) break;
            ++i;
        } else if (c == kEscNewLine) {
            ConvertRun(run, language, out, capacity);
            run.clear();
            if (out.size() < capacity) out.push_back('\n');
            ++i;
        } else if (c < 0x20) {
            ++i;  // other control bytes are not drawn
        } else if (language == 0 && IsShiftJisLead(c)) {
            if (p[i + 1] == 0) break;  // a lead byte just before the NUL: dropped
            run.push_back(char(c));
            run.push_back(char(p[i + 1]));
            i += 2;
        } else {
            run.push_back(char(c));
            ++i;
        }
    }
    ConvertRun(run, language, out, capacity);
    return out;
}

struct Layout {
    int32_t width = 0, height = 0;
};

int32_t Spacing(int16_t v) { return v < 0 ? 0 : v; }

// The pen positions of the text: calls glyph(codePoint, penX, top) for each glyph.
template <typename Glyph>
Layout LayOut(const std::vector<uint32_t>& cps, int32_t language, int16_t charSpacing, int16_t lineSpacing,
              Glyph glyph) {
    const fontraster::Face face = FaceOf(language);
    const int32_t lineHeight = fontraster::LineHeight(face);
    const int32_t dx = Spacing(charSpacing), dy = Spacing(lineSpacing);
    Layout l;
    int32_t pen = 0, top = 0;
    bool lineHasGlyph = false;
    auto endLine = [&] {
        l.width = std::max(l.width, lineHasGlyph ? pen - dx : 0);
        pen = 0;
        lineHasGlyph = false;
    };
    for (uint32_t cp : cps) {
        if (cp == '\n') {
            endLine();
            top += lineHeight + dy;
            continue;
        }
        glyph(cp, pen, top);
        pen += fontraster::GlyphAdvance(face, cp) + dx;
        lineHasGlyph = true;
    }
    endLine();
    l.height = cps.empty() ? 0 : top + lineHeight;
    return l;
}

uint16_t PowerOfTwoAtLeast(int32_t v) {
    int32_t p = 8;
    while (p < v && p < kTextTextureMax) p <<= 1;
    return uint16_t(p);
}

void ReleaseTexture(TextSurface* s) {
    if (s->texture != nullptr) vxDeleteTexture(s->texture);
    s->texture = nullptr;
    delete[] s->pixels;
    s->pixels = nullptr;
}

void Render(TextSurface* s, const char* text, int32_t language) {
    ReleaseTexture(s);
    const std::vector<uint32_t> cps = Decode(text, language, text != nullptr ? std::strlen(text) : 0);
    const Layout size = LayOut(cps, language, s->charSpacing, s->lineSpacing, [](uint32_t, int32_t, int32_t) {});
    const uint16_t tw = PowerOfTwoAtLeast(size.width), th = PowerOfTwoAtLeast(size.height);
    s->textureWidth = tw;
    s->textureHeight = th;
    s->textWidth = uint16_t(std::min<int32_t>(size.width, tw));  // an oversized text is clipped
    s->textHeight = uint16_t(std::min<int32_t>(size.height, th));
    s->pixels = new uint32_t[size_t(tw) * th]();
    const fontraster::Face face = FaceOf(language);
    int32_t cursor = 0;
    LayOut(cps, language, s->charSpacing, s->lineSpacing, [&](uint32_t cp, int32_t pen, int32_t top) {
        if (pen < tw && top < th) fontraster::DrawGlyph(face, cp, s->pixels, tw, th, tw, pen, top);
        cursor = pen + fontraster::GlyphAdvance(face, cp);
    });
    s->cursor = cursor;
    s->texture = vxCreateTexture(tw, th, 0, Ostrel::RenderCore::kFormatA8R8G8B8);
    LockRecord lock;
    if (s->texture != nullptr && s->texture->IsCreated() && s->texture->Lock(0, &lock, 0)) {
        if (lock.bits != nullptr && lock.pitch >= int32_t(tw) * 4)
            for (int32_t y = 0; y < th; ++y)
                std::memcpy(static_cast<uint8_t*>(lock.bits) + size_t(y) * size_t(lock.pitch),
                            s->pixels + size_t(y) * tw, size_t(tw) * 4);
        s->texture->Unlock();
    }
}

constexpr float kDefaultScale = 0.7f;

void SetDrawnSize(TextSurface* s) {
    s->width = uint16_t(float(s->textWidth) * s->scaleX + 0.5f);
    s->height = uint16_t(float(s->textHeight) * s->scaleY + 0.5f);
}

uint32_t ArgbToRgba(uint32_t argb) { return (argb << 8) | (argb >> 24); }

void DrawQuad(const TextSurface* s, uint32_t argb, float x, float y, float sx, float sy) {
    if (s == nullptr || s->texture == nullptr || s->textureWidth == 0 || s->textureHeight == 0) return;
    QTXTexture record{};
    record.texture = s->texture;
    QTX_DrawTexture2D(&record, x, y, float(s->textWidth) * sx, float(s->textHeight) * sy, 0.0f, 0.0f, 0.0f,
                      float(s->textWidth) / float(s->textureWidth), float(s->textHeight) / float(s->textureHeight),
                      ArgbToRgba(argb));
}

void DrawBoxed(const TextSurface* s) {
    vxBegin2D();
    if ((s->boxColor >> 24) != 0) {
        const float m = float(kTextBoxMargin);
        DrawBlendedRect(float(s->x) - m, float(s->boxY) - m, float(s->x) + float(s->width) + m,
                        float(s->boxY) + float(s->height) + m, s->boxColor, s->boxColor);
    }
    const float off = float(kTextBackingOffset);
    DrawQuad(s, s->backingColor, float(s->x) + off, float(s->y) + off, s->scaleX, s->scaleY);
    DrawQuad(s, s->textColor, float(s->x), float(s->y), s->scaleX, s->scaleY);
}

}  // namespace

void DrawBlendedRect(float x0, float y0, float x1, float y1, uint32_t top, uint32_t bottom) {
    const VxScreenVertexColored v[4] = {
        {x0, y0, 1.0f, top}, {x1, y0, 1.0f, top}, {x0, y1, 1.0f, bottom}, {x1, y1, 1.0f, bottom}};
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxDrawPolygon2D(1, 4, v);
    vxApplyFog();
}

int32_t DecodeMessageText(const char* text, int32_t language, uint32_t* out, int32_t capacity) {
    if (out == nullptr || capacity <= 0) return 0;
    const std::vector<uint32_t> cps = Decode(text, language, size_t(capacity));
    std::copy(cps.begin(), cps.end(), out);
    return int32_t(cps.size());
}

int32_t MessagePageHasD(const char* text) {
    if (text == nullptr || uint8_t(text[0]) != kEscPage) return 0;
    for (const char* p = text + 1; *p != '\0' && uint8_t(*p) != kEscPage; ++p)
        if (*p == 'D') return 1;
    return 0;
}

TextSurface* CreateTextSurface(const char* text, int32_t language, int32_t charSpacing, int32_t lineSpacing) {
    const int32_t slot = TakeFontSlot();
    if (slot < 0) return nullptr;
    auto* s = new TextSurface{};
    s->fontSlot = slot;
    s->charSpacing = int16_t(std::clamp(charSpacing, -1, 255));
    s->lineSpacing = int16_t(std::clamp(lineSpacing, -1, 255));
    s->scaleX = s->scaleY = kDefaultScale;
    s->textColor = 0xFFFFFFFFu;
    s->backingColor = 0xFF000000u;
    s->boxColor = 0;
    Render(s, text, language);
    SetDrawnSize(s);
    return s;
}

void SetTextSurfaceText(TextSurface* surface, const char* text, int32_t language) {
    if (surface == nullptr) return;
    if (surface->fontSlot < 0 || surface->fontSlot >= kFontSlotCount || !g_slotUsed[surface->fontSlot]) {
        surface->fontSlot = TakeFontSlot();
        if (surface->fontSlot < 0) return;
    }
    if (surface->scaleX == 0.0f && surface->scaleY == 0.0f) surface->scaleX = surface->scaleY = kDefaultScale;
    Render(surface, text, language);
    SetDrawnSize(surface);
}

void MeasureText(const char* text, const TextSurface* surface, int32_t language, uint16_t* outWidth,
                 uint16_t* outHeight) {
    const std::vector<uint32_t> cps = Decode(text, language, text != nullptr ? std::strlen(text) : 0);
    const int16_t dx = surface != nullptr ? surface->charSpacing : -1;
    const int16_t dy = surface != nullptr ? surface->lineSpacing : -1;
    const Layout l = LayOut(cps, language, dx, dy, [](uint32_t, int32_t, int32_t) {});
    if (outWidth != nullptr) *outWidth = uint16_t(std::min<int32_t>(l.width, 0xFFFF));
    if (outHeight != nullptr) *outHeight = uint16_t(std::min<int32_t>(l.height, 0xFFFF));
}

void DrawTextSurface(const TextSurface* surface, const uint32_t* color, float x, float y, float sx, float sy) {
    if (surface == nullptr) return;
    vxBegin2D();
    DrawQuad(surface, color != nullptr ? *color : surface->textColor, x, y, sx, sy);
}

void DrawTextSurfaceBox(const TextSurface* surface) {
    if (surface != nullptr) DrawBoxed(surface);
}

void DrawTextSurfaceBoxAtDepth(const TextSurface* surface, float depth) {
    if (surface == nullptr) return;
    (void)depth;  // drawn over everything: the depth test is off for the three layers
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 0);
    DrawBoxed(surface);
    vxport::SetRenderState(Ostrel::RenderCore::kRsZEnable, 1);
}

void ClearTextSurface(TextSurface* surface) {
    if (surface == nullptr) return;
    ReleaseTexture(surface);
    surface->cursor = 0;
}

void FreeFontTextureSlot(int32_t slot) {
    if (slot >= 0 && slot < kFontSlotCount) g_slotUsed[slot] = false;
}

void FreeTextSurface(TextSurface* surface) {
    if (surface == nullptr) return;
    ReleaseTexture(surface);
    FreeFontTextureSlot(surface->fontSlot);
    delete surface;
}

int32_t FontSlotsInUse() { return int32_t(std::count(std::begin(g_slotUsed), std::end(g_slotUsed), true)); }
