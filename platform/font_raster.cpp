#include "platform/font_raster.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

namespace fontraster {
namespace {

struct FaceState {
    TTF_Font* font = nullptr;
    bool tried = false;
};

std::recursive_mutex g_lock;
FaceState g_faces[2];
bool g_ttfStarted = false;

// The font files of each face: under the folder's package subfolders first, then
// directly in the folder (a flat folder of font files).
const char* const kLatinFiles[] = {"dejavu/DejaVuSans.ttf", "DejaVuSans.ttf"};
const char* const kJapaneseFiles[] = {"vlgothic/VL-Gothic-Regular.ttf", "VL-Gothic-Regular.ttf"};

std::string FontDir() {
    const char* dir = std::getenv("KORVALE_FONT_DIR");
    return (dir != nullptr && dir[0] != '\0') ? dir : "/usr/share/fonts/truetype";
}

TTF_Font* Open(Face face) {
    FaceState& s = g_faces[face == kFaceJapanese ? 1 : 0];
    if (s.tried) return s.font;
    s.tried = true;
    if (!g_ttfStarted) {
        if (TTF_Init() != 0) return nullptr;
        g_ttfStarted = true;
    }
    const std::string dir = FontDir();
    for (const char* file : face == kFaceJapanese ? kJapaneseFiles : kLatinFiles) {
        s.font = TTF_OpenFont((dir + "/" + file).c_str(), kPixelSize);
        if (s.font != nullptr) break;
    }
    if (s.font != nullptr) TTF_SetFontHinting(s.font, TTF_HINTING_LIGHT);
    return s.font;
}

}  // namespace

bool Available(Face face) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    return Open(face) != nullptr;
}

int LineHeight(Face face) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    TTF_Font* font = Open(face);
    return font != nullptr ? TTF_FontLineSkip(font) : kPixelSize;
}

int GlyphAdvance(Face face, uint32_t codePoint) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    TTF_Font* font = Open(face);
    int advance = 0;
    if (font == nullptr || TTF_GlyphMetrics32(font, codePoint, nullptr, nullptr, nullptr, nullptr, &advance) != 0)
        return 0;
    return advance;
}

int DrawGlyph(Face face, uint32_t codePoint, uint32_t* pixels, int width, int height, int pitch, int penX, int top) {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    TTF_Font* font = Open(face);
    if (font == nullptr || pixels == nullptr) return 0;
    int advance = 0;
    if (TTF_GlyphMetrics32(font, codePoint, nullptr, nullptr, nullptr, nullptr, &advance) != 0) return 0;
    SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, codePoint, SDL_Color{255, 255, 255, 255});
    if (glyph == nullptr) return advance;
    SDL_Surface* argb = glyph->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? glyph
                            : SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb != nullptr && SDL_LockSurface(argb) == 0) {
        const int x0 = std::max(0, -penX), y0 = std::max(0, -top);
        const int x1 = std::min(argb->w, width - penX), y1 = std::min(argb->h, height - top);
        for (int y = y0; y < y1; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                size_t(y) * size_t(argb->pitch));
            uint32_t* dst = pixels + size_t(top + y) * size_t(pitch) + size_t(penX);
            for (int x = x0; x < x1; ++x) {
                const uint32_t a = src[x] >> 24;
                if (a > (dst[x] >> 24)) dst[x] = (a << 24) | 0x00FFFFFFu;
            }
        }
        SDL_UnlockSurface(argb);
    }
    if (argb != nullptr && argb != glyph) SDL_FreeSurface(argb);
    SDL_FreeSurface(glyph);
    return advance;
}

void Shutdown() {
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    for (FaceState& s : g_faces) {
        if (s.font != nullptr) TTF_CloseFont(s.font);
        s = FaceState{};
    }
    if (g_ttfStarted) TTF_Quit();
    g_ttfStarted = false;
}

}  // namespace fontraster
