#include "src/pomu/al_menu_draw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/render/render_types.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"

uint32_t AL_SpriteColor = 0xFFFFFFFFu;
int32_t AL_SpriteBlendMode = 0;
VxTexlist* AL_MenuTexlistInUse = nullptr;

const uint32_t kLevelGaugeColours[11] = {0xFF7F7F7Fu, 0xFF00FFFFu, 0xFF007FFFu, 0xFF0000FFu, 0xFFC47FFFu, 0xFFC47FFFu,
                                         0xFF6EFF00u, 0xFFFFA300u, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};

namespace {

// The "AL_TEX_COMMON" list's place among the garden-wide lists.
constexpr int kMenuDrawCommonList = 7;
constexpr float kMenuDrawTextDepth = -1.2f;

// A stream vertex of the textured and the coloured declarations.
struct MenuDrawTexturedVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct MenuDrawColouredVertex {
    float x, y, z;
    uint32_t color;
};

// The quads are given in camera space: the identity as the world matrix, the
// camera's perspective projection (a screen rectangle drawn before may have
// replaced it).
void MenuDrawBeginQuads() {
    vxLoadProjectionMatrix(&vxProjection.proj);
    VxMatrix identity;
    vxIdentityMatrix(&identity);
    vxLoadPosMatrix(&identity, 0);
    vxSetShaderMode(0);
    vxDisableChannelLighting();
    vxSetCullMode(0);  // the quads face the camera either way round
}

void MenuDrawBlend(bool translucent) {
    if (translucent) {
        vxSetBlendFactors(4, AL_SpriteBlendMode == 1 ? 1 : 5, 1);
        vxSetZModeTranslucent();
    } else {
        vxSetBlendFactors(4, 5, 0);
        vxSetZModeOpaque();
    }
}

// The bindable texture of a list entry, or null.
const VxTexDescriptor* MenuDrawTexture(VxTexlist* list, uint32_t index, int32_t* palette) {
    if (list == nullptr || list->textures.get() == nullptr || index >= list->count) return nullptr;
    const VxTexTableEntry* entry = vxBindableEntry(list->textures[index]);
    if (entry == nullptr || entry->info == nullptr) return nullptr;
    const VxTexDescriptor* desc = &entry->info->desc;
    if (desc->texture == nullptr || desc->width <= 0) return nullptr;
    *palette = (desc->flags & kVxTexPalettised) != 0 ? entry->info->globalIndex : -1;
    return desc;
}

// Binds the frame's texture: repeat, filters 1, the mip flag and the palette
// from the texture's attribute word. False when the frame has none.
bool MenuDrawBindFrame(const AL_SpriteFrame* frame) {
    VxTexlist* list = frame->texlist != nullptr ? frame->texlist : AL_MenuTexlist();
    int32_t palette = -1;
    const VxTexDescriptor* desc = MenuDrawTexture(list, frame->textureIndex, &palette);
    if (desc == nullptr) return false;
    VxTexBinding binding;
    vxTexBindingOverride.control = 0;
    vxInitTexBinding(&binding, desc->texture, kVxWrapRepeat, kVxWrapRepeat, (desc->flags & kVxTexMipmapped) ? 1 : 0);
    vxSetTexBindingFilters(&binding, 1, 1);
    binding.palette = palette;
    vxBindTexture(&binding, 0);
    return true;
}

// Screen point to camera space at camera depth z.
VxVector MenuDrawPoint(float x, float y, float z) {
    const float k = AL_MenuScaleAt(z);
    return {(x - 320.0f) * k, (240.0f - y) * k, z};
}

// A quad over the screen rectangle (l, t) to (r, b) at camera depth z, with
// texture corners; untextured when `textured` is false.
void MenuDrawQuad(float l, float t, float r, float b, float z, uint32_t colour, bool textured, float ul, float vt,
                  float ur, float vb) {
    const VxVector p0 = MenuDrawPoint(l, t, z), p1 = MenuDrawPoint(l, b, z);
    const VxVector p2 = MenuDrawPoint(r, t, z), p3 = MenuDrawPoint(r, b, z);
    if (textured) {
        const MenuDrawTexturedVertex v[4] = {{p0.x, p0.y, p0.z, colour, ul, vt},
                                             {p1.x, p1.y, p1.z, colour, ul, vb},
                                             {p2.x, p2.y, p2.z, colour, ur, vt},
                                             {p3.x, p3.y, p3.z, colour, ur, vb}};
        vxUseStandardDeclaration(kVxDeclTextured);
        vxport::SetPixelFloat(0, 0.0f);
        vxport::SetTexCoordSource(0, 0);
        vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
        vxport::SetVertexFloat(155, 1.0f);
        vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof(MenuDrawTexturedVertex)));
        return;
    }
    const MenuDrawColouredVertex v[4] = {
        {p0.x, p0.y, p0.z, colour}, {p1.x, p1.y, p1.z, colour}, {p2.x, p2.y, p2.z, colour}, {p3.x, p3.y, p3.z, colour}};
    vxUseStandardDeclaration(kVxDeclColored);
    vxport::SetVertexFloat(155, 0.0f);
    vxport::SetPixelFloat(0, 5.0f);
    vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof(MenuDrawColouredVertex)));
}

uint8_t MenuDrawFactorByte(float f) {
    const int32_t v = crt::FloatToInt(f * 255.0f);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

uint32_t MenuDrawAlphaByte(float alpha) { return MenuDrawFactorByte(alpha); }

// The digit frames of texture 2, in its pixels.
struct MenuDrawDigitTable {
    AL_SpriteFrame frames[kMenuDigitEntries];
};
MenuDrawDigitTable MenuDrawDigits() {
    MenuDrawDigitTable t{};
    for (int32_t e = 0; e < kMenuDigitEntries; ++e) {
        const float l = float(MenuDigitLeft(e)), top = float(kMenuDigitTop);
        t.frames[e] = {0,
                       float(kMenuDigitWidth),
                       float(kMenuDigitHeight),
                       l,
                       top,
                       l + float(kMenuDigitWidth),
                       top + float(kMenuDigitHeight),
                       nullptr,
                       kMenuTextureDigits};
    }
    return t;
}

}  // namespace

VxTexlist* AL_MenuTexlist() {
    return AL_MenuTexlistInUse != nullptr ? AL_MenuTexlistInUse : GardenTexlist(kMenuDrawCommonList);
}

const AL_SpriteFrame* AL_MenuDigitFrames() {
    static const MenuDrawDigitTable table = MenuDrawDigits();
    return table.frames;
}

void AL_SetSpriteColor(float first, float second, float third, float fourth) {
    AL_SpriteColor = uint32_t(MenuDrawFactorByte(first)) << 24 | uint32_t(MenuDrawFactorByte(second)) |
                     uint32_t(MenuDrawFactorByte(third)) << 8 | uint32_t(MenuDrawFactorByte(fourth)) << 16;
}

float AL_MenuDepthToZ(float depth) { return depth >= 0.0f ? -1.0f - 0.00999999f / (depth + 1.0f) : depth - 1.01f; }

float AL_MenuScaleAt(float z) {
    const float half = static_cast<float>(vxProjection.fovX / 2) * kAngleToRadiansF;
    return std::tan(half) * -z / 320.0f;
}

void AL_ScreenToWorld(const VxVector* screen, VxVector* out) {
    if (screen == nullptr || out == nullptr) return;
    const float k = AL_MenuScaleAt(screen->z);
    const CameraState* camera =
        CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraStates[CameraCurrent] : nullptr;
    const float cy = camera != nullptr ? camera->eye.y : 0.0f;
    const float cz = camera != nullptr ? camera->eye.z : 0.0f;
    *out = {(screen->x - 320.0f) * k, (240.0f - screen->y) * k + cy, screen->z + cz};
}

void AL_DrawSprite(const AL_SpriteFrame* frame, float x, float y, float depth, float xScale, float yScale,
                   int32_t xAnchor, int32_t yAnchor) {
    if (frame == nullptr) return;
    MenuDrawBeginQuads();
    if (!MenuDrawBindFrame(frame)) {
        // A list that never loaded: the quad in its colour alone.
        const float w = frame->width * xScale, h = frame->height * yScale;
        const float l = xAnchor == 0 ? x - w * 0.5f : xAnchor == 1 ? x - w : x;
        const float t = yAnchor == 0 ? y - h * 0.5f : yAnchor == 1 ? y - h : y;
        MenuDrawBlend(true);
        MenuDrawQuad(l, t, l + w, t + h, AL_MenuDepthToZ(depth), AL_SpriteColor, false, 0, 0, 0, 0);
        return;
    }
    AL_DrawSpriteQuad(frame, x, y, depth, xScale, yScale, xAnchor, yAnchor);
}

void AL_DrawSpriteSimple(int32_t yAnchor, int32_t xAnchor, const AL_SpriteFrame* frame, float x, float y, float depth) {
    AL_DrawSprite(frame, x, y, depth, 1.0f, 1.0f, xAnchor, yAnchor);
}

void AL_DrawSpriteQuad(const AL_SpriteFrame* frame, float x, float y, float depth, float xScale, float yScale,
                       int32_t xAnchor, int32_t yAnchor) {
    if (frame == nullptr) return;
    const float w = frame->width * xScale, h = frame->height * yScale;
    const float l = xAnchor == 0 ? x - w * 0.5f : xAnchor == 1 ? x - w : x;
    const float t = yAnchor == 0 ? y - h * 0.5f : yAnchor == 1 ? y - h : y;
    const float s = frame->coordinateMode != 0 ? 1.0f : 1.0f / 256.0f;
    MenuDrawBeginQuads();
    MenuDrawBlend(true);
    MenuDrawQuad(l, t, l + w, t + h, AL_MenuDepthToZ(depth), AL_SpriteColor, true, frame->ul * s, frame->vt * s,
                 frame->ur * s, frame->vb * s);
}

void AL_DrawSpriteRect(const AL_SpriteFrame* frame, float x0, float y0, float x1, float y1, float depth) {
    if (frame == nullptr) return;
    MenuDrawBeginQuads();
    const bool textured = MenuDrawBindFrame(frame);
    MenuDrawBlend(true);
    constexpr float s = 1.0f / 256.0f;
    MenuDrawQuad(x0, y0, x1, y1, AL_MenuDepthToZ(depth), AL_SpriteColor, textured, frame->ul * s, frame->vt * s,
                 frame->ur * s, frame->vb * s);
}

void AL_DrawColorRect(uint32_t colour, float x0, float y0, float x1, float y1, float depth) {
    MenuDrawBeginQuads();
    MenuDrawBlend((colour >> 24) < 0xFFu);
    MenuDrawQuad(x0, y0, x1, y1, AL_MenuDepthToZ(depth), colour, false, 0, 0, 0, 0);
}

void AL_DrawScreenMask(float depth) {
    using namespace Ostrel::RenderCore;
    float viewport[6];
    vxGetViewport(viewport);
    MenuDrawBeginQuads();
    vxSetBlendFactors(4, 5, 0);
    vxport::SetRenderState(kRsZEnable, 1);
    vxport::SetRenderState(kRsZWriteEnable, 1);
    vxport::SetRenderState(kRsZFunc, kCmpAlways);
    uint32_t writes = 0;
    vxport::GetRenderState(kRsColorWriteEnable, &writes);
    vxport::SetRenderState(kRsColorWriteEnable, writes & 8u);
    MenuDrawQuad(0.0f, 0.0f, viewport[2], viewport[3], depth, 0xFF000000u, false, 0, 0, 0, 0);
    vxport::SetRenderState(kRsColorWriteEnable, writes | 7u);
    // The depth mode is the port's own again at the next draw that sets one.
    vxReapplyZMode();
}

void AL_DrawNumber4(int32_t number, float x, float y, float alpha) {
    AL_SetSpriteColor(alpha, 1.0f, 1.0f, 1.0f);
    const int64_t whole = std::llabs(static_cast<int64_t>(number));
    const int32_t last = static_cast<int32_t>(whole % 10000);
    const int32_t digits[4] = {last / 1000, last / 100 % 10, last / 10 % 10, last % 10};
    const AL_SpriteFrame* frames = AL_MenuDigitFrames();
    for (int i = 0; i < 4; ++i) AL_DrawSprite(&frames[digits[i]], x + 14.0f * float(i), y, -1.2f, 1.0f, 1.0f, 2, 2);
}

int32_t AL_MenuGlyphOfCode(uint8_t code) {
    if (code >= 1 && code <= 94) return code - 1;
    if (code >= 96 && code <= 254) return code - 2;
    return -1;
}

void AL_DrawText(int32_t alignment, const uint8_t* bytes, float x, float y, float cellWidth, float cellHeight,
                 uint32_t colour, int32_t all) {
    if (bytes == nullptr) return;
    int32_t count = 0;
    while (bytes[count] != 0 && (all != 0 || count < 7)) ++count;
    const float advance = cellWidth - 1.0f;
    const float total = advance * float(count);
    const float start = alignment == -1 ? x : alignment == 0 ? x - total / 2.0f : x - total;
    AL_SpriteColor = colour;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t g = AL_MenuGlyphOfCode(bytes[j]);
        if (g < 0) continue;
        const int32_t col = g % kMenuGlyphsPerRow, row = g / kMenuGlyphsPerRow;
        const float cx = float(kMenuGlyphCell * col), cy = float(kMenuGlyphCell * row);
        const AL_SpriteFrame frame = {1,
                                      cellWidth,
                                      cellHeight,
                                      (cx + 0.1f) / float(kMenuGlyphAtlasWidth),
                                      (cy + 0.1f) / float(kMenuGlyphAtlasHeight),
                                      (cx + float(kMenuGlyphCell) - 0.1f) / float(kMenuGlyphAtlasWidth),
                                      (cy + float(kMenuGlyphCell) - 0.5f) / float(kMenuGlyphAtlasHeight),
                                      nullptr,
                                      kMenuTextureGlyphs};
        AL_DrawSprite(&frame, start + float(j) * advance, y, kMenuDrawTextDepth, cellWidth / 22.0f, cellHeight / 22.0f,
                      2, 2);
    }
}

void AL_DrawTextSimple(const uint8_t* bytes, float x, float y, float cellWidth, float cellHeight, int32_t alignment,
                       uint32_t colour) {
    AL_DrawText(alignment, bytes, x, y, cellWidth, cellHeight, colour, 0);
}

void AL_DrawLevelGauge(int32_t value, float x, float y, float width, float height, float alpha) {
    const int32_t v = value < 0 ? 0 : value;
    // The fill takes the next level's colour: level 10 would read past the
    // table, so it is drawn as level 9.
    const int32_t level = v / 1000 > 9 ? 9 : v / 1000;
    const int32_t progress = v % 1000;
    const uint32_t a = MenuDrawAlphaByte(alpha) << 24;
    AL_DrawColorRect(a, x, y, x + width, y + height, -1.2f);
    AL_DrawColorRect((kLevelGaugeColours[level] & 0x00FFFFFFu) | a, x + 2.0f, y + 2.0f, x + width - 2.0f,
                     y + height - 2.0f, -1.15f);
    AL_DrawColorRect((kLevelGaugeColours[level + 1] & 0x00FFFFFFu) | a, x + 2.0f, y + 2.0f,
                     x + 2.0f + float(progress) * (width - 4.0f) * 0.001f, y + height - 2.0f, -1.1f);
}

void AL_DrawCompareBar(int32_t count, int32_t n, float x, float y, float width, float height, float alpha) {
    const uint32_t a = MenuDrawAlphaByte(alpha) << 24;
    AL_DrawColorRect(a, x, y, x + width, y + height, -1.02f);
    for (int32_t i = 0; i < 10; ++i) {
        const bool inCount = i < count, inN = i < n;
        const uint32_t rgb = inCount && inN ? 0xFF5A5Au : inCount ? 0x0000FFu : inN ? 0x00FFFFu : 0x7F7F7Fu;
        AL_DrawColorRect(rgb | a, x + 2.0f + 9.0f * float(i), y + 2.0f, x + 9.0f + 9.0f * float(i), y + 6.0f, -1.01f);
    }
}

int32_t AL_GetKindIconIndex(Task* creature) {
    const PomuData* data = PomuDataOf(creature);
    if (data == nullptr) return -1;
    const int32_t kind = data->kind;
    if (kind == kPomuKindEgg) return 0;
    if (kind == kPomuKindChild) return 1;
    if ((kind >= 5 && kind <= 22) || kind > 25) return (kind - 5) / 3 + 2;
    return -1;
}

int32_t AL_HoldTiltForPlayer(float height) {
    const PlayerWork* player = PlayerWorks[0];
    if (player == nullptr) return 0;
    float base = 0.0f, factor = 0.0f;
    switch (player->characterId) {
        case 0:
        case 1:
        case 4:
        case 5:
            base = 3.5f;
            factor = -2304.0f;
            break;
        case 2:
            base = 3.0f;
            factor = -3072.0f;
            break;
        case 3:
            base = 3.2f;
            factor = 1792.0f;
            break;
        default: return 0;
    }
    return crt::FloatToInt((height * 0.5f - base) * factor);
}

int32_t& AL_MoveCarryAngle(MoveWork* move) { return *reinterpret_cast<int32_t*>(&move->owner8[0]); }
