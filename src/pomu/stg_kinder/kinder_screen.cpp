#include "src/pomu/stg_kinder/kinder_screen.h"

#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

VxTexlist KinderScreenTexlist = {};
int32_t KinderRoomTitleIndex = 0;
uint32_t KinderRoomTitleColor = 0xFFFFFFFFu;
VxMatrix KinderScreenMatrix = {};

const KinderSpriteRect kKinderTitleBar[kKinderTitleBarPieces] = {
    {64, 575, 64, 102, 648, 1144, 376, 968},    // middle bar
    {32, 64, 49, 102, 136, 632, 136, 968},      // left end
    {575, 607, 64, 102, 1288, 1784, 376, 968},  // right end
    {35, 75, 51, 99, 1928, 2552, 136, 888},     // emblem (white)
};

namespace {

// The vertex layouts of the port's standard coloured and textured
// declarations.
struct KinScrColored {
    float x, y, z;
    uint32_t color;
};
struct KinScrTextured {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// The six pieces of the highlight bar (x and y moved by 32 and the given y).
const KinderSpriteRect kKinScrCursorBar[6] = {
    {0, 16, 0, 32, 136, 392, 1064, 1576},    {16, 272, 0, 32, 392, 520, 1064, 1576},
    {272, 288, 0, 32, 520, 776, 1064, 1576}, {288, 544, 0, 32, 392, 520, 1064, 1576},
    {544, 560, 0, 32, 520, 776, 1064, 1576}, {560, 576, 0, 32, 776, 1032, 1064, 1576},
};

// The title tables: six rows of {A rects, count, B rects, count}. In the
// language-0 table the A part stands at the left (from x 87), in the other
// table the B part does.
struct KinScrTitleRow {
    const KinderSpriteRect* a;
    int32_t countA;
    const KinderSpriteRect* b;
    int32_t countB;
};
// Row n's halves: the A texture is cut in rows of 512 texels, the B texture
// likewise; title 5's B part is two rects.
constexpr int16_t KinScrRowV0(int row) { return int16_t(8 + row * 680); }
constexpr int16_t KinScrRowV1(int row) { return int16_t(504 + row * 680); }

const KinderSpriteRect kKinScrTitleAJ[6] = {
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(0), KinScrRowV1(0)},
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(1), KinScrRowV1(1)},
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(2), KinScrRowV1(2)},
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(3), KinScrRowV1(3)},
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(4), KinScrRowV1(4)},
    {87, 249, 70, 102, 8, 2600, KinScrRowV0(5), KinScrRowV1(5)},
};
const KinderSpriteRect kKinScrTitleBJ[7] = {
    {433, 595, 74, 96, 8, 3000, KinScrRowV0(0), KinScrRowV1(0)},
    {433, 595, 74, 96, 8, 3000, KinScrRowV0(1), KinScrRowV1(1)},
    {433, 595, 74, 96, 8, 3000, KinScrRowV0(2), KinScrRowV1(2)},
    {433, 595, 74, 96, 8, 3000, KinScrRowV0(3), KinScrRowV1(3)},
    {433, 595, 74, 96, 8, 3000, KinScrRowV0(4), KinScrRowV1(4)},
    {433, 514, 74, 96, 8, 1504, KinScrRowV0(5), KinScrRowV1(5)},
    {514, 595, 74, 96, 1504, 3000, KinScrRowV0(5), KinScrRowV1(5)},
};
const KinderSpriteRect kKinScrTitleAE[6] = {
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(0), KinScrRowV1(0)},
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(1), KinScrRowV1(1)},
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(2), KinScrRowV1(2)},
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(3), KinScrRowV1(3)},
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(4), KinScrRowV1(4)},
    {529, 595, 74, 96, 8, 1528, KinScrRowV0(5), KinScrRowV1(5)},
};
const KinderSpriteRect kKinScrTitleBE[7] = {
    {87, 343, 70, 102, 8, 4088, KinScrRowV0(0), KinScrRowV1(0)},
    {87, 343, 70, 102, 8, 4088, KinScrRowV0(1), KinScrRowV1(1)},
    {87, 343, 70, 102, 8, 4088, KinScrRowV0(2), KinScrRowV1(2)},
    {87, 343, 70, 102, 8, 4088, KinScrRowV0(3), KinScrRowV1(3)},
    {87, 343, 70, 102, 8, 4088, KinScrRowV0(4), KinScrRowV1(4)},
    {87, 215, 70, 102, 8, 2048, KinScrRowV0(5), KinScrRowV1(5)},
    {215, 343, 70, 102, 2048, 4088, KinScrRowV0(5), KinScrRowV1(5)},
};
const KinScrTitleRow kKinScrTitlesJ[6] = {
    {&kKinScrTitleAJ[0], 1, &kKinScrTitleBJ[0], 1}, {&kKinScrTitleAJ[1], 1, &kKinScrTitleBJ[1], 1},
    {&kKinScrTitleAJ[2], 1, &kKinScrTitleBJ[2], 1}, {&kKinScrTitleAJ[3], 1, &kKinScrTitleBJ[3], 1},
    {&kKinScrTitleAJ[4], 1, &kKinScrTitleBJ[4], 1}, {&kKinScrTitleAJ[5], 1, &kKinScrTitleBJ[5], 2},
};
const KinScrTitleRow kKinScrTitlesE[6] = {
    {&kKinScrTitleAE[0], 1, &kKinScrTitleBE[0], 1}, {&kKinScrTitleAE[1], 1, &kKinScrTitleBE[1], 1},
    {&kKinScrTitleAE[2], 1, &kKinScrTitleBE[2], 1}, {&kKinScrTitleAE[3], 1, &kKinScrTitleBE[3], 1},
    {&kKinScrTitleAE[4], 1, &kKinScrTitleBE[4], 1}, {&kKinScrTitleAE[5], 1, &kKinScrTitleBE[5], 2},
};

bool g_kinScrTextured = false;

float KinScrWiden(float width, float height) {
    if (!(width > 0.0f) || !(height > 0.0f)) return 0.0f;
    const float r = (width / 640.0f) / (height / 480.0f);
    return r > 1.0f ? 320.0f * (r - 1.0f) : 0.0f;
}

void KinScrEnterMode(bool textured) {
    // The scene's projection (a screen pass before may have loaded one of
    // its own), under the screen matrix that undoes it.
    vxLoadProjectionMatrix(&vxProjection.proj);
    VxMatrix m;
    vxBuild2DMatrix(&m);
    vxLoadPosMatrix(&m, 0);
    KinderScreenMatrix = m;
    vxSetShaderMode(0);
    vxDisableChannelLighting();
    // The quads face the eye either way round.
    vxSetCullMode(0);
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    vxSetZModeTranslucent();
    // Source alpha over the inverse (whatever the current material's codes).
    vxSetBlendFactors(4, 5, 1);
    g_kinScrTextured = textured;
    if (textured) {
        if (KinderScreenTexlist.count > 0) vxSetTexlist(&KinderScreenTexlist);
        vxUseStandardDeclaration(kVxDeclTextured);
        vxport::SetVertexFloat(155, 1.0f);
        vxPrepareTextureStage();
    } else {
        vxUseStandardDeclaration(kVxDeclColored);
        vxport::SetVertexFloat(155, 0.0f);
        vxport::SetPixelFloat(0, 5.0f);
    }
}

void KinScrWriteSprite(const KinderSpriteRect& r, uint32_t color, float dx, float dy) {
    if (!g_kinScrTextured) KinScrEnterMode(true);
    const float d = -1.0f;
    const uint32_t c = KinderVertexColor(color);
    const float x0 = (float(r.x0) + dx) * d, x1 = (float(r.x1) + dx) * d;
    const float y0 = (float(r.y0) + dy) * d, y1 = (float(r.y1) + dy) * d;
    const float u0 = float(r.u0) / 4096.0f, u1 = float(r.u1) / 4096.0f;
    const float v0 = float(r.v0) / 4096.0f, v1 = float(r.v1) / 4096.0f;
    const KinScrTextured v[4] = {
        {x0, y1, d, c, u0, v1}, {x0, y0, d, c, u0, v0}, {x1, y0, d, c, u1, v0}, {x1, y1, d, c, u1, v1}};
    vxWritePrimitive(kVxPrimFan, v, 4, int32_t(sizeof(KinScrTextured)));
}

}  // namespace

void KinderSetRoomTitle(int32_t index, uint32_t color) {
    KinderRoomTitleIndex = index;
    KinderRoomTitleColor = color;
}

float KinderScreenLeftFor(float width, float height) { return -KinScrWiden(width, height); }
float KinderScreenRightFor(float width, float height) { return 640.0f + KinScrWiden(width, height); }
float KinderScreenLeft() { return KinderScreenLeftFor(ScreenWidth, ScreenHeight); }
float KinderScreenRight() { return KinderScreenRightFor(ScreenWidth, ScreenHeight); }

void KinderBegin2D() {
    if (vxRenderState == nullptr) return;
    KinScrEnterMode(true);
}

void KinderBegin2DNoTexture() {
    if (vxRenderState == nullptr) return;
    KinScrEnterMode(false);
}

void KinderBindTexture(int32_t texture) {
    if (KinderScreenTexlist.count == 0 || texture < 0 || uint32_t(texture) >= KinderScreenTexlist.count) return;
    vxSetTexlist(&KinderScreenTexlist);
    vxSetTextureNum(texture);
    if (g_kinScrTextured && vxRenderState != nullptr) vxPrepareTextureStage();
}

void KinderDrawRect(uint32_t color, float left, float right, float top, float bottom, float depth) {
    if (vxRenderState == nullptr) return;
    // The untextured strip of the screen mode: the texture stage is left out.
    if (g_kinScrTextured) KinScrEnterMode(false);
    const uint32_t c = KinderVertexColor(color);
    const float d = depth;
    const KinScrColored v[4] = {{left * d, bottom * d, d, c},
                                {left * d, top * d, d, c},
                                {right * d, bottom * d, d, c},
                                {right * d, top * d, d, c}};
    vxWritePrimitive(kVxPrimStrip, v, 4, int32_t(sizeof(KinScrColored)));
}

void KinderDrawFullScreenRect(uint32_t color, float depth) {
    KinderDrawRect(color, KinderScreenLeft(), KinderScreenRight(), 0.0f, 480.0f, depth);
}

void KinderDrawSprite(const KinderSpriteRect* rect, uint32_t color) {
    if (rect == nullptr || vxRenderState == nullptr) return;
    KinScrWriteSprite(*rect, color, 0.0f, 0.0f);
}

void KinderDrawSpriteAt(const KinderSpriteRect* rect, uint32_t color, int32_t dx, int32_t dy) {
    if (rect == nullptr || vxRenderState == nullptr) return;
    KinScrWriteSprite(*rect, color, float(dx), float(dy));
}

void KinderDrawSpriteTiled(int32_t rows, const KinderSpriteRect* rects, int32_t columns, int32_t repeats) {
    if (rects == nullptr || vxRenderState == nullptr) return;
    for (int32_t r = 0; r < rows; ++r) {
        const KinderSpriteRect& rect = rects[r];
        const int32_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
        for (int32_t down = 0; down < repeats; ++down)
            for (int32_t c = 0; c < columns; ++c) KinScrWriteSprite(rect, 0xFFFFFFFFu, float(c * w), float(down * h));
    }
}

void KinderDrawCursorBar(float y, uint32_t color) {
    if (vxRenderState == nullptr) return;
    for (const KinderSpriteRect& r : kKinScrCursorBar) KinScrWriteSprite(r, color, 32.0f, y);
}

void KinderDrawCursorFrame(float y, const KinderSpriteRect* rect) {
    if (rect == nullptr || vxRenderState == nullptr) return;
    const float h = float(rect->y1 - rect->y0);
    for (int i = 0; i < 5; ++i) KinScrWriteSprite(*rect, 0xFFFFFF80u, 32.0f, y + h * float(i));
}

KinderSpriteRect KinderLerpRect(const KinderSpriteRect& offset, const KinderSpriteRect& base, int32_t t) {
    auto at = [t](int16_t o, int16_t b) { return int16_t(b + int32_t(o) * t / 16); };
    return KinderSpriteRect{at(offset.x0, base.x0), at(offset.x1, base.x1), at(offset.y0, base.y0),
                            at(offset.y1, base.y1), at(offset.u0, base.u0), at(offset.u1, base.u1),
                            at(offset.v0, base.v0), at(offset.v1, base.v1)};
}

void KinderDrawSpriteLerp(const KinderSpriteRect* offsets, const KinderSpriteRect* bases, int32_t t, int32_t count,
                          uint32_t color) {
    if (offsets == nullptr || bases == nullptr || vxRenderState == nullptr) return;
    for (int32_t i = 0; i < count; ++i) KinScrWriteSprite(KinderLerpRect(offsets[i], bases[i], t), color, 0.0f, 0.0f);
}

void KinderSetScreenMatrix(float x, float y, float depth) {
    vxPushMatrix();
    VxMatrix m;
    vxBuild2DMatrix(&m);
    // The view-space point the screen mode sends (x d, y d, d) to.
    const float in[3] = {x * depth, y * depth, depth};
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = m.m[i][0] * in[0] + m.m[i][1] * in[1] + m.m[i][2] * in[2] + m.m[i][3];
    VxMatrix* top = vxCurrentMatrix();
    vxIdentityMatrix(top);
    vxTranslate(top, p[0], p[1], p[2]);
}

void KinderGlyphRect(int32_t code, KinderSpriteRect* rect) {
    if (rect == nullptr) return;
    if (code <= 0 || code == 95 || code >= 255) {
        rect->u0 = rect->u1 = rect->v0 = rect->v1 = 0;
        return;
    }
    const int32_t i = (code >= 96 ? code - 1 : code) - 1;
    const int32_t column = i % 23, row = i / 23;
    rect->u0 = int16_t(column * 176 + 4);
    rect->u1 = int16_t(rect->u0 + 168);
    rect->v0 = int16_t(row * 352 + 8);
    rect->v1 = int16_t(rect->v0 + 336);
}

void KinderDrawRoomTitle() {
    if (vxRenderState == nullptr) return;
    vxSetZModeTranslucent();
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2D();
    KinderBindTexture(kKinderTexFrames);
    for (int i = 0; i < 3; ++i) KinderDrawSprite(&kKinderTitleBar[i], KinderRoomTitleColor);
    KinderDrawSprite(&kKinderTitleBar[3], 0xFFFFFFFFu);
    if (KinderRoomTitleIndex < 0 || KinderRoomTitleIndex > 5) return;
    const KinScrTitleRow& row = (TextLanguage == 0 ? kKinScrTitlesJ : kKinScrTitlesE)[KinderRoomTitleIndex];
    KinderBindTexture(kKinderTexTitleA);
    for (int32_t i = 0; i < row.countA; ++i) KinderDrawSprite(&row.a[i], 0xFFFFFFFFu);
    KinderBindTexture(kKinderTexTitleB);
    for (int32_t i = 0; i < row.countB; ++i) KinderDrawSprite(&row.b[i], 0xFFFFFFFFu);
}
