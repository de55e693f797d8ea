#include "port/vx_sprite.h"

#include <cmath>
#include <utility>

#include "platform/crt.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

namespace {

struct SpriteVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

uint32_t SpriteColor(int32_t flags) {
    if (!(flags & kVxSpriteColorOverride)) return 0xFFFFFFFFu;
    uint32_t c = 0;
    const int shifts[4] = {24, 16, 8, 0};  // alpha, red, green, blue
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = static_cast<uint32_t>(crt::FloatToInt(VxColorOverride[i] * 255.0f)) & 0xFFu;
        c |= byte << shifts[i];
    }
    return c;
}

// The smaller of z and -1.0; a NaN gives -1.0.
float ClampDepth(float z) { return z < -1.0f ? z : -1.0f; }

// Corners A (left, top), B (left, bottom), C (right, top), D (right, bottom)
// around (px, py), rotated with flag 0x01, with their texture coordinates.
void WriteSprite(const VxSprite* s, const VxSpriteFrame* f, float px, float py, float z, float left, float right,
                 float top, float bottom, int32_t flags) {
    const float dx[4] = {left, left, right, right};
    const float dy[4] = {top, bottom, top, bottom};
    float ua = f->uLeft / 256.0f, ub = f->uRight / 256.0f;
    float va = f->vTop / 256.0f, vb = f->vBottom / 256.0f;
    if (flags & kVxSpriteMirrorU) std::swap(ua, ub);
    if (flags & kVxSpriteMirrorV) std::swap(va, vb);
    const float us[4] = {ua, ua, ub, ub};
    const float vs[4] = {va, vb, va, vb};
    const uint32_t color = SpriteColor(flags);
    float sn = 0.0f, cs = 1.0f;
    const bool rotate = (flags & kVxSpriteRotate) != 0;
    if (rotate) {
        sn = vxSin(s->angle);
        cs = vxCos(s->angle);
    }
    SpriteVertex v[4];
    for (int i = 0; i < 4; ++i) {
        float X, Y;
        if (rotate) {
            X = px + dx[i] * cs - dy[i] * sn;
            Y = py + dx[i] * sn + dy[i] * cs;
        } else {
            X = px + dx[i];
            Y = py + dy[i];
        }
        v[i] = {X * z, Y * z, z, color, us[i], vs[i]};
    }
    vxWritePrimitive(kVxPrimStrip, v, 4, static_cast<int32_t>(sizeof(SpriteVertex)));
}

void SelectFrameTexture(const VxSprite* s, const VxSpriteFrame* f) {
    vxSetTexlist(s->texlist);
    vxSetTextureNum(f->textureNum);
}

}  // namespace

void vxDrawSprite2D(int32_t frame, const VxSprite* sprite, float depth, int32_t flags) {
    if (!sprite || !sprite->frames || frame < 0) return;
    const VxSpriteFrame* f = &sprite->frames[frame];
    const int32_t savedMode = CurrentShaderMode;
    SelectFrameTexture(sprite, f);
    vxBegin2D();
    vxTexBindingOverride.control = 3;
    vxTexBindingOverride.wrapS = kVxWrapClamp;
    vxTexBindingOverride.wrapT = kVxWrapClamp;
    if (flags & (kVxSpriteTranslucent | kVxSpriteTranslucent2D)) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
    } else {
        vxPrepareTexturedDraw();
    }
    vxTexBindingOverride.control = 0;
    const float z = ClampDepth(depth);
    const float kx = vxScreen.xfactor, ky = vxScreen.yfactor;
    const float left = kx * (-f->centerX * sprite->scaleX);
    const float right = kx * ((f->width - f->centerX) * sprite->scaleX);
    const float top = ky * (-f->centerY * sprite->scaleY);
    const float bottom = ky * ((f->height - f->centerY) * sprite->scaleY);
    WriteSprite(sprite, f, sprite->x, sprite->y, z, left, right, top, bottom, flags);
    vxSetShaderMode(savedMode);
}

void vxDrawSprite3D(int32_t frame, const VxSprite* sprite, int32_t flags) {
    if (!sprite || !sprite->frames || frame < 0) return;
    const VxSpriteFrame* f = &sprite->frames[frame];
    SelectFrameTexture(sprite, f);
    vxBegin2D();
    if (flags & kVxSpriteTranslucent) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
    } else {
        vxPrepareTexturedDraw();
    }
    VxVector in{sprite->x, sprite->y, sprite->z}, view{};
    vxMatrixTransform(nullptr, &view, &in, 0);
    const float z = ClampDepth(view.z);
    const float p = vxScreen.dist / -z;
    const float kx = vxScreen.xfactor, ky = vxScreen.yfactor;
    const float px = view.x * kx * p + 320.0f;
    const float py = 240.0f - view.y * ky * p;
    const float left = p * (-f->centerX * sprite->scaleX);
    const float right = p * ((f->width - f->centerX) * sprite->scaleX);
    const float top = p * (-f->centerY * sprite->scaleY);
    const float bottom = p * ((f->height - f->centerY) * sprite->scaleY);
    WriteSprite(sprite, f, px, py, z, left, right, top, bottom, flags);
}

void vxDrawSpriteNoAspect(const VxSpriteDrawRecord* record) {
    if (!record) return;
    VxSprite s{record->x,     record->y,       0.0f,          record->scaleX, record->scaleY,
               record->angle, record->texlist, record->frames};
    const float saved = vxScreen.xfactor;
    vxScreen.xfactor = 1.0f;
    vxDrawSprite2D(record->frame, &s, record->depth, record->flags);
    vxScreen.xfactor = saved;
}

void vxDrawTiledPicture(VxTexlist* texlist, int32_t firstTexture, float x, float y, float depth) {
    static const float kOffsets[8][2] = {{0, 0},   {0, 256},   {256, 0},   {256, 256},
                                         {512, 0}, {512, 128}, {512, 256}, {512, 384}};
    for (int i = 0; i < 8; ++i) {
        const int16_t size = i < 4 ? 256 : 128;
        const VxSpriteFrame frame{size, size, 0, 0, 0, 0, 255, 255, static_cast<int16_t>(firstTexture + i), 0};
        const VxSprite s{x + kOffsets[i][0], y + kOffsets[i][1], 0.0f, 1.0f, 1.0f, 0, texlist, &frame};
        vxDrawSprite2D(0, &s, depth, kVxSpriteColorOverride | kVxSpriteTranslucent);
    }
}
