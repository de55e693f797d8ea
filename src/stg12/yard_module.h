// The pieces the yard's two modules (stage 12 and its split-screen battle,
// stage 15) share: the object loads under stage 12's names, the object hooks
// they fill, the effect table, the sky and sea they take from the stage
// data, the sky's draw at the camera and the walkers' smoke.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/object/objects.h"
#include "src/kernel/stage_module.h"
#include "src/stg12/stg12_data.h"

struct SeTable;
struct Task;
struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// The yard's object loads: the objects both modules know, then stage 12's two
// of its own ("FIG_QY2", "G LIGHT SW"). `stage12` picks the whole table, else
// the shared rows; the count goes to `count`.
const StageObjectLoad* YardObjectLoads(bool stage12, int32_t* count);

// The object hooks a module filled (null: the slot was taken).
struct YardHooks {
    CommonObjectHook splash = nullptr;
    void (*fireball)(float, float) = nullptr;
};
// The water-surface splash and the walkers' fireball core into the empty
// slots (kept in `hooks`), and the splash textures loaded.
void InstallYardHooks(YardHooks* hooks);
// The slots `hooks` filled emptied while they still hold its functions, and
// the splash textures released.
void ReleaseYardHooks(YardHooks* hooks);

// Stage 12's effect table, copied into `keep` only when its counted rows lie
// in the data module (else `tooBig` is said once and the bank loads without
// one).
const SeTable* TakeYardSeTable(SeTable* keep, const char* tooBig);

// The sea and sky a module takes from the stage data.
struct YardSkyAndSea {
    VxChunkModel* seaModel = nullptr;
    VxVector seaOffset{0.0f, 0.0f, 0.0f};
    VxTexlist* seaTexlist = nullptr;
    VxObject* sky = nullptr;
    VxTexlist* skyTexlist = nullptr;
};
// The stage data's sea model, its offset, its list, the sky and its list
// under the given items; a list that took no picture gives way to
// `background` (the background archive's, or null), as a list of its own
// whose textures never loaded would draw in whatever was bound before.
YardSkyAndSea TakeYardSkyAndSea(Stg12Data sea, Stg12Data seaOffset, Stg12Data seaTexlist, Stg12Data sky,
                                Stg12Data skyTexlist, VxTexlist* background);

// `list` when it holds textures, else null.
VxTexlist* YardLoadedList(VxTexlist* list);

// The fog off for the background's draw (unless locked), and on again.
void YardFogOff();
void YardFogOn();
// The camera eye of the view being drawn, on the ground.
VxVector YardGroundEye();
// The sky (when there is one) at the ground eye with its list, fog off.
void DrawYardSky(VxObject* sky, VxTexlist* skyTexlist);

// The walker's smoke task of `player`: the one running, else (when `start`)
// a new one.
Task* KeepYardWalkerSmoke(int32_t player, bool start);
