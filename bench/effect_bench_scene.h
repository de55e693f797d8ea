// The off-screen scene the effect benchmarks share: the drawing scene with a
// 60-degree perspective and an identity view, a fresh texture table and pool,
// one 16 x 16 white raw texture loaded and given to every name of a list, that
// list handed to the effects, and the allocator installed.
#pragma once
#include <cstdint>

#include "bench/offscreen_scene.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"

namespace effectbench {

constexpr uint32_t kMaxEffectNames = 8;

// Sets the scene up once in a folder made from `folderTemplate`: `names`
// (`count` of them, at most kMaxEffectNames) all name the raw texture, loaded
// under `globalIndex`, and `assign` gets the list. False when the scene cannot
// start or the names do not fit.
inline bool StartEffectBenchScene(char* folderTemplate, const char* const* names, uint32_t count, int32_t globalIndex,
                                  void (*assign)(const VxTexlist*)) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    static uint32_t pixels[16 * 16];
    static VxRawTexture raw{pixels, 6, {0, 0}, 16, 16};
    static VxTexName listNames[kMaxEffectNames];
    static VxTexlist list{listNames, 0};
    if (count > kMaxEffectNames) return false;
    if (!StartOffscreenBenchScene(folderTemplate)) return false;
    vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
    vxIdentityMatrix(nullptr);
    for (auto& px : pixels) px = 0xFFFFFFFFu;
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    // Static, as the lists refer to their names by 32-bit data references.
    static VxTexName loaded;
    loaded = VxTexName{&raw, kVxTexAttrRaw, {}};
    loaded.globalIndex = globalIndex;
    static VxTexlist one;
    one = VxTexlist{&loaded, 1};
    vxLoadTexlist(&one);
    for (uint32_t i = 0; i < count; ++i) {
        listNames[i].name = names[i];
        listNames[i].attributes = loaded.attributes;
        listNames[i].entry = loaded.entry;
    }
    list.count = count;
    assign(&list);
    InstallAllocatorTable();
    return true;
}

}  // namespace effectbench
