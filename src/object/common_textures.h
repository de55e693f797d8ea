// The common effect textures: one texture pack that the play stages load
// ("efftex_common"), read into a list named entry by entry in the pack's order.
// The particle emitters' texture runs, the pedestal's melody and sparkle lists
// take their textures from it by name; releasing it leaves them all empty, so
// their draws are skipped again.
#pragma once
#include <cstdint>

struct VxTexlist;

inline constexpr const char* kCommonEffectPack = "efftex_common";
// The pack's textures in order: the particle runs, the pedestal's base, light
// and cover, the ground mark, the melody list, the sparkle list and the trail
// sparks' texture, then the lens flare's eight.
inline constexpr const char* kCommonEffectTextureNames[] = {
    "ring01",        "ring02",        "ring03",        "ring04",        "ring05",        "ring06",
    "ring07",        "ring08",        "dust01",        "dust02",        "dust03",        "dust04",
    "dust05",        "dust06",        "dust07",        "dust08",        "tsuchi_yama",   "exp01",
    "exp02",         "exp03",         "exp04",         "exp05",         "exp06",         "exp07",
    "exp08",         "roketthrust01", "roketthrust02", "roketthrust03", "roketthrust04", "roketthrust05",
    "roketthrust06", "roketthrust07", "roketthrust08", "snowp01",       "snowp02",       "snowp03",
    "snowp04",       "snowp05",       "snowp06",       "snowp07",       "snowp08",       "flame01",
    "flame02",       "flame03",       "flame04",       "flame05",       "flame06",       "flame07",
    "flame08",       "flame09",       "flame10",       "kiran01",       "kiran02",       "kiran03",
    "kiran04",       "sikake_37_32",  "bomb03",        "bomb04",        "bomb05",        "bomb06",
    "bomb07",        "bomb08",        "bomb09",        "bomb10",        "bomb11",        "bomb12",
    "bomb13",        "bomb14",        "sikake_22_64",  "sikake_23_64",  "sikake_24_64",  "kyotu32_marukage",
    "eff_melody00",  "eff_melody01",  "eff_melody02",  "eff_melody03",  "eff_melody04",  "eff_melody05",
    "eff_onpu0",     "eff_onpu1",     "thhikari01",    "thhikari02",    "thhikari03",    "thhikari04",
    "thhikari05",    "thhikari06",    "thhikari07",    "thhikari08",    "thtsubu01",     "thtsubu02",
    "thtsubu03",     "thtsubu04",     "thtsubu05",     "thtsubu06",     "thtsubu07",     "thtsubu08",
    "p_exp",  // the trail sparks
    "lens01",        "lens02",        "lens03",        "lens04",        "lens05",        "lens06",
    "lens07",        "panlight",  // the lens flare
};
inline constexpr uint32_t kCommonEffectTextureCount =
    sizeof(kCommonEffectTextureNames) / sizeof(kCommonEffectTextureNames[0]);

// The named list the pack loads into.
extern VxTexlist CommonEffectTexlist;

// Loads the pack and hands its textures to the lists that draw from it; loads
// the barrier, item box and water object packs alongside (each missing on its own). 1 when
// the pack was there; 0 when it is missing (said once in the debug output; the
// effects then stay undrawn). A second load without a release reloads.
int32_t LoadCommonEffectTextures();
// Forgets the textures in every list that took them and releases the pack
// (and the barrier, item box and water object packs).
void ReleaseCommonEffectTextures();
bool CommonEffectTexturesLoaded();
