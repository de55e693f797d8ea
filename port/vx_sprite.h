// Sprites: textured rectangles taken from a frame table and drawn at a point of
// the 640 x 480 virtual screen or at a point of the 3D scene projected to the
// screen, each one four-vertex strip through the screen-space programs. Also a
// sprite drawn without the wide-screen factor and a picture made of eight tiles.
#pragma once
#include <cstdint>
#include "platform/layout.h"

struct VxTexlist;

// 20 bytes.
struct VxSpriteFrame {
    int16_t width, height;
    int16_t centerX, centerY;              // pivot from the top-left corner
    int16_t uLeft, vTop, uRight, vBottom;  // 1/256 of the texture
    int16_t textureNum;
    int16_t attributes;
};
static_assert(sizeof(VxSpriteFrame) == 20, "sprite frame is 20 bytes");

struct VxSprite {
    float x, y, z;
    float scaleX, scaleY;
    int32_t angle;
    VxTexlist* texlist;
    const VxSpriteFrame* frames;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxSprite) == 32, "VxSprite is 32 bytes");

// Draw flags.
enum : int32_t {
    kVxSpriteRotate = 0x01,
    kVxSpriteColorOverride = 0x02,
    kVxSpriteMirrorU = 0x04,
    kVxSpriteMirrorV = 0x08,
    kVxSpriteTranslucent = 0x20,
    kVxSpriteTranslucent2D = 0x40,
};

// Draw record of vxDrawSpriteNoAspect.
struct VxSpriteDrawRecord {
    VxTexlist* texlist;
    const VxSpriteFrame* frames;
    int32_t frame;
    float x, y;
    float depth;
    float scaleX, scaleY;
    int32_t angle;
    int32_t flags;
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxSpriteDrawRecord) == 40, "sprite draw record is 40 bytes");

void vxDrawSprite2D(int32_t frame, const VxSprite* sprite, float depth, int32_t flags);
void vxDrawSprite3D(int32_t frame, const VxSprite* sprite, int32_t flags);
void vxDrawSpriteNoAspect(const VxSpriteDrawRecord* record);
void vxDrawTiledPicture(VxTexlist* texlist, int32_t firstTexture, float x, float y, float depth);
