#include "src/kernel/screen_sprites.h"

#include "port/vx_chunk.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"

void LoadScreenSprites(ScreenSprites* sprites, const char* name) {
    ReleaseScreenSprites(sprites);
    sprites->list = CreateTexlistFromFile(name);
    uint32_t count = 0;
    const void* rows = FindCountedTable(ScreenSpriteTableName(name), kScreenSpriteCapacity, &count);
    // The rows live in the data module's writable section; centring edits them there.
    sprites->frames = static_cast<VxSpriteFrame*>(const_cast<void*>(rows));
    sprites->count = count;
}

void ReleaseScreenSprites(ScreenSprites* sprites) {
    if (sprites->list != nullptr) {
        vxReleaseTexlist(sprites->list);
        FreeTexlistBlock(sprites->list);
    }
    *sprites = ScreenSprites{};
}

void CentreScreenSprites(ScreenSprites* sprites) {
    for (uint32_t i = 0; i < sprites->count; ++i) {
        sprites->frames[i].centerX = static_cast<int16_t>(sprites->frames[i].width / 2);
        sprites->frames[i].centerY = static_cast<int16_t>(sprites->frames[i].height / 2);
    }
}

bool DrawScreenSprite(const ScreenSprites& sprites, int32_t n, float x, float y, float value) {
    if (sprites.list == nullptr || n < 0 || static_cast<uint32_t>(n) >= sprites.count) return false;
    const int16_t texture = sprites.frames[n].textureNum;
    if (texture < 0 || static_cast<uint32_t>(texture) >= sprites.list->count) return false;
    const VxSprite sprite{x, y, 0.0f, 1.0f, 1.0f, 0, sprites.list, sprites.frames};
    // The override colour is shared with the model drawing: put back after use.
    float saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = VxColorOverride[i];
        VxColorOverride[i] = value;
    }
    vxDrawSprite2D(n, &sprite, -1.0f, kVxSpriteColorOverride | kVxSpriteTranslucent);
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved[i];
    return true;
}
