// The common effect textures: see common_textures.h.
#include "src/object/common_textures.h"

#include "port/vx_texlist.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/ef_water.h"
#include "src/object/o_barrier.h"
#include "src/object/o_itembox.h"
#include "src/object/o_lens_flare.h"
#include "src/object/o_levelupdai.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

namespace {

VxTexName g_names[kCommonEffectTextureCount];
bool g_loaded = false;

void ResetNames() {
    for (uint32_t i = 0; i < kCommonEffectTextureCount; ++i) {
        g_names[i].name = kCommonEffectTextureNames[i];
        g_names[i].attributes = 0;
        g_names[i].entry = nullptr;
    }
}

void ForgetTextures(VxTexlist* list) {
    if (!list || !list->textures) return;
    for (uint32_t i = 0; i < list->count; ++i) {
        list->textures[i].attributes = 0;
        list->textures[i].entry = nullptr;
    }
}

}  // namespace

VxTexlist CommonEffectTexlist = {g_names, kCommonEffectTextureCount};

int32_t LoadCommonEffectTextures() {
    if (g_loaded) ReleaseCommonEffectTextures();
    // The barrier and item box packs belong to the same group of object
    // textures: loaded and released with it, each on its own.
    LoadBarrierTextures();
    LoadItemBoxTextures();
    LoadWaterObjectTextures();
    ResetNames();
    if (LoadTexlistFile(kCommonEffectPack, &CommonEffectTexlist) != 1) {
        ResetNames();
        static bool said = false;
        SayOnce(said, "the common effect textures (efftex_common) are missing\n");
        return 0;
    }
    g_loaded = true;
    AssignCommonEffectTextures(&CommonEffectTexlist);
    AssignTexturesByName(&MelodyTexlist, &CommonEffectTexlist);
    AssignTexturesByName(&SparkleTexlist, &CommonEffectTexlist);
    AssignTrailSparkTexture(&CommonEffectTexlist);
    AssignLensFlareTextures(&CommonEffectTexlist);
    return 1;
}

void ReleaseCommonEffectTextures() {
    ReleaseBarrierTextures();
    ReleaseItemBoxTextures();
    ReleaseWaterObjectTextures();
    ClearCommonEffectTextures();
    ForgetTextures(&MelodyTexlist);
    ForgetTextures(&SparkleTexlist);
    ClearTrailSparkTexture();
    ClearLensFlareTextures();
    if (g_loaded) vxReleaseTexlist(&CommonEffectTexlist);
    g_loaded = false;
    ResetNames();
}

bool CommonEffectTexturesLoaded() { return g_loaded; }
