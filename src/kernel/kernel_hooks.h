// The calls the kernel makes into the folders above it. The kernel stands on the
// lowest floor and includes none of them: it calls through this table, which the
// top of the game fills (src/game_hooks.cpp, where every folder is in sight).
// A test may put its own functions into a slot and restore it afterwards.
#pragma once

struct Task;

struct KernelHooks {
    // A task's collision record goes with its object work (the collision system).
    void (*freeCollision)(Task* task);
    // A freed task's placement (its set entry) is no longer loaded (the placement manager).
    void (*releasePlacement)(Task* task);
    // The infinite-rings debug switch: keeps the first player's rings full (the score).
    void (*applyDebugRings)();
    // True while a player's pose effect holds the screen: it is shown in the
    // first viewport only (the player's effects).
    bool (*poseEffectActive)();
    // Once a frame: the hero family's platform client (the characters).
    void (*updateCharacterClient)();
    // At shut-down, after the tasks are freed: the hero family's stage textures.
    void (*releaseCharacterTextures)();
};

extern KernelHooks GameHooks;
