// The calls the common objects and the enemies make into the folders above
// them: the treasure hunt of the digger family's stages, the characters' powder,
// the hero family's texture list and the walkers' lock-on. The objects stand below the characters
// and include none of their headers: they call through this table, which the
// top of the game fills (src/world_hooks.cpp, where every folder is in sight).
// An empty slot does what the game would do without that part: no hunt runs,
// no powder flies, no list is found.
// A test may put its own functions into a slot and restore it afterwards.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct ObjectWork;
struct Task;
struct VxTexlist;

struct ObjectHooks {
    // ---- The treasure hunt (src/figure/brakkon/hunt_manager.h): a piece's
    // place announced, the piece asked after (1 to 3: its slot + 1 while it is
    // hunted, 0: not hunted, 4: no hunt runs; a position moves the hunted
    // piece's place), the piece collected by a player (any other number: seen
    // by a collector that is not a player), and the next hint of the current
    // target (null when there is none).
    void (*registerHuntPiece)(int32_t kind, int32_t subKind, const VxVector* position);
    int32_t (*findHuntPiece)(int32_t kind, int32_t subKind, const VxVector* position);
    void (*collectHuntPiece)(int32_t kind, int32_t subKind, int32_t player, const VxVector* position);
    const char* (*nextHuntHint)();

    // ---- The characters (src/figure/)
    // `count` powder puffs at the position (the characters' dust).
    void (*createPowder)(const VxVector* position, int32_t count, const VxVector* velocity, int32_t owner);
    // The hero family's texture list of a player whose task is that family's
    // (null for any other body).
    VxTexlist* (*heroTexlist)(int32_t player);

    // ---- The walkers' lock-on (src/figure/walker/walker_gun.h)
    // A destroyed enemy's held lock marker let go (the holder's pointer
    // cleared), and the enemy credited to the walker blast that hit it last.
    void (*releaseHeldObject)(Task** holder);
    void (*countBlastKill)(ObjectWork* enemy);

    // ---- The enemies' explosion (src/enemy/explosion/explosion.h): one of
    // kind 0-9 at a point, and its texture list kept loaded for the stage
    // (the dynamite's). Empty: nothing is shown.
    Task* (*createExplosion)(const VxVector* position, int32_t kind);
    void (*loadExplosionTextures)();

    // ---- The characters' muzzle flash (src/figure/commoneffect/powder.h):
    // a short flash at the position pointed along the direction, as the
    // gunship's shots show it. Empty: no flash.
    void (*gunfireFlash)(const VxVector* direction, const VxVector* position);
};

extern ObjectHooks ObjectCalls;

// The hunt calls as the objects and the enemies make them: without the hunt's
// slots the answers are those of a stage where no hunt runs.
inline void HuntRegisterPiece(int32_t kind, int32_t subKind, const VxVector* position) {
    if (ObjectCalls.registerHuntPiece != nullptr) ObjectCalls.registerHuntPiece(kind, subKind, position);
}
inline int32_t HuntFindPiece(int32_t kind, int32_t subKind, const VxVector* position) {
    return ObjectCalls.findHuntPiece != nullptr ? ObjectCalls.findHuntPiece(kind, subKind, position) : 4;
}
inline void HuntCollectPiece(int32_t kind, int32_t subKind, int32_t player, const VxVector* position) {
    if (ObjectCalls.collectHuntPiece != nullptr) ObjectCalls.collectHuntPiece(kind, subKind, player, position);
}
inline const char* HuntNextHint() { return ObjectCalls.nextHuntHint != nullptr ? ObjectCalls.nextHuntHint() : nullptr; }
