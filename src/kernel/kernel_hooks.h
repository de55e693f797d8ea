// The calls the kernel makes into the folders above it. The kernel stands on the
// lowest floor and includes none of them: it calls through this table, which the
// top of the game fills (src/game_hooks.cpp, where every folder is in sight).
// The slots below the first six may be empty: an empty slot does what the game
// would do without that part (nothing is called; a query gives the answer noted
// with it).
// A test may put its own functions into a slot and restore it afterwards.
#pragma once
#include <cstdint>

struct Task;
struct ObjectWork;
struct LandTable;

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

    // ---- Sound (src/sound/) ----
    // Start-up: the audio engine, the sound layer (sound on) and the output's
    // mono setting.
    void (*startSound)();
    // Shut-down: the sound layer stopped and freed, the stream task freed and
    // the voice archive's language forgotten.
    void (*stopSound)();
    // Once a frame, before the frame's logic.
    void (*updateSound)();
    // The main state's start: a pending character choice taken, the random
    // sequence seeded.
    void (*initGameRandom)();
    // The stream task: freed (when there is one) and made again for a mode.
    void (*freeStreamTask)();
    void (*createStreamTask)();
    // A play session's start: the stream task made, the message pause cleared, a
    // playing stream of the second slot started over, the mono setting refreshed.
    void (*startSessionSound)();
    // A session's end: vibration, sound effects and voices stopped, the message
    // pause cleared.
    void (*stopSessionSound)();
    // A menu's sound effect.
    void (*playSoundEffect)(int32_t effect);
    // A window opened over play: the game sound paused, vibration stopped.
    void (*pauseGameSound)();
    void (*stopSoundEffects)();
    void (*stopVoices)();
    // The stage's music.
    void (*playStageMusic)();
    // The sound banks of the players' characters.
    void (*loadPlayerSoundBanks)();

    // ---- Land and collision (src/land/) ----
    // Start-up: the spline tables.
    void (*initSplineTables)();
    // The land manager on a table, with point lights (1 when it runs); stopped.
    int (*startLandManager)(LandTable* table);
    int (*stopLandManager)();
    // The land's visibility mask of a viewport (0 or 1); empty, every group.
    uint32_t (*landVisibilityMask)(int32_t viewport);
    // The land's lists and pool, made at a session's preparation and freed with
    // the session's Extra task.
    void (*initLandBuffers)();
    void (*freeLandBuffers)();
    void (*resetGravity)();
    // The polygon cache: emptied, and the land near the players gathered.
    void (*resetLandPolygonCache)();
    void (*updateLandPolygonCache)();
    // The collision system: every record reset; one pass over the records.
    void (*resetCollisions)();
    void (*collisionPass)();

    // ---- The players (src/player/) ----
    // Player n's task and object work; null when empty or absent.
    Task* (*playerTask)(int32_t player);
    ObjectWork* (*playerObject)(int32_t player);
    // Every player's task freed.
    void (*freePlayerTasks)();
    // The character's loader run for a player (nothing for a character without one).
    void (*loadCharacter)(int32_t player, int32_t character);
    // The players' common set-up and release of a stage.
    void (*initPlayerCommon)();
    void (*freePlayerCommon)();
    // The kart's stages (1) run without the characters.
    void (*setKartMode)(uint8_t on);
    // The players placed at the stage's start or restart point.
    void (*placePlayers)();
    // Whether a player's stick input is ignored (empty: false), and setting it so.
    bool (*playerHasNoControl)(int32_t player);
    void (*takePlayerControl)(int32_t player);
    // A player's restart point cleared.
    void (*clearRestartPoint)(int32_t player);
    // The pose effect: cleared at a stage's start; the two-player start pose.
    void (*clearPoseEffect)();
    void (*startTwoPlayerPose)();
    // The live-enemy counts by id (and their flag mask) cleared.
    void (*clearEnemyIdCounts)();

    // ---- The players' input (src/player/player_input.h) ----
    // The masks of a pad's record of this step (empty: 0).
    uint32_t (*padPressed)(int32_t pad);
    uint32_t (*padHeld)(int32_t pad);
    // The switch that lets the pads reach the players.
    void (*setPlayerInput)(uint8_t on);
    void (*updatePlayerInput)();
    void (*updateMenuInput)();
    // 1 when one pad serves both players (empty: 0).
    int32_t (*singlePadSession)();
    // The recorded demo written to a file: 0, or -1 when it cannot be written.
    int32_t (*writeDemoFile)(const char* name);
    // 1 when a return to the title is asked for (empty: 0).
    int32_t (*pollReturnToTitle)();
    void (*enablePlayerControl)(int32_t player);

    // ---- Score and the stage clock (src/player/score.h, stage_clear.h) ----
    void (*resetStageCounters)();
    // Player 0's or 1's lives (empty: 1, so a miss never ends a session).
    int32_t (*playerLives)(int32_t player);
    void (*resetRings)();
    // The stage timer from its start values.
    void (*resetStageTimer)();
    // The stage's logic-frame count back to 0; the mission timers set up.
    void (*resetStageLogicFrames)();
    void (*setUpStageTimers)();
    // One logic step of the counters.
    void (*scoreStep)();
    // The final chain's counters: reset, cleared and restored.
    void (*resetChainCounters)();
    void (*clearChainCounters)();
    void (*restoreChainCounters)();
    // The stage's rings counted; the ring mission's check of a frame.
    void (*countStageRings)();
    void (*checkRingMission)();

    // ---- The cameras (src/camera/) ----
    void (*startCamera)(int32_t count);
    void (*freeCamera)();
    // One full-screen viewport whatever the camera count (the garden, the
    // two-player poses).
    void (*setCameraSingleViewport)(uint8_t on);
    // True while that flag is set (empty: false).
    bool (*cameraSingleViewport)();
    // The stage camera files: the areas added at run time removed before a
    // load; after it, records naming what the camera does not have become
    // unused slots, and the answer is whether the common segment holds an
    // area (empty: true).
    void (*removeRuntimeCameraAreas)();
    bool (*checkCameraAreas)();

    // ---- The common objects (src/object/) ----
    // The session's Extra task with its work (null when it cannot be made),
    // and its destructor's part.
    Task* (*startExtraTask)();
    void (*freeExtraTask)(Task* task);
    void (*resetExtraDisplay)();
    // The stage's minimal objects, loaded and freed.
    void (*loadStageMinimals)();
    void (*freeStageMinimals)();
    // The placement's slots at a stage's start: all reset, or kept; and at the
    // start of play.
    void (*resetPlacement)(bool keepCounters);
    void (*resetPlacementAtStart)();
    // The upgrade pedestals' slots (kept through stages 34 to 38).
    void (*resetPedestalSlots)(int32_t stage);
    // The hunt piece's common model looked up again by the next piece.
    void (*forgetHuntPieceModel)();
    // The stage lights: the tables cleared before a stage module loads; the
    // slot numbers back to their defaults; a slot, or the default slot, made
    // light 0.
    void (*clearStageLightTables)();
    void (*resetStageLightState)();
    void (*setStageLight)(int32_t slot);
    void (*setDefaultStageLight)();
    // True while a stage fog file is in force (empty: false).
    bool (*stageFogActive)();
    // The mini-event state back to its start (src/event/).
    void (*resetMiniEvent)();

    // ---- Modes above the kernel (the mode table's rows) ----
    // Each selects its mode's descriptor. Empty, the golem and ghost rows select their
    // stand-ins and the event row selects nothing.
    void (*selectEventMode)();
    void (*selectBossGolem)();
    void (*selectBossGoleme)();
    void (*selectBossMurkane)();
    // The guard-robot arenas (stages 60, 61, 62); empty, their stand-ins.
    void (*selectBossTundrel)();
    void (*selectBossVorlesk)();
    void (*selectBossQuor)();
    // The first final boss arena (stage 65); empty, its stand-in.
    void (*selectBossLast1)();
    // The second final boss arena (stage 66); empty, its stand-in.
    void (*selectBossLast2)();
    // The kart mode (stages 70 and 71, src/cart/); empty, its stand-in.
    void (*selectKartMode)();
    // The garden's rows ("pomu_karate", "pomu_race", "POMUMAIN"): their
    // prologs and epilogs (src/pomu/). An empty prolog selects nothing; an
    // empty epilog does nothing.
    void (*gardenKarateProlog)();
    void (*gardenKarateEpilog)();
    void (*gardenRaceProlog)();
    void (*gardenRaceEpilog)();
    void (*gardenMainProlog)();
    void (*gardenMainEpilog)();
};

extern KernelHooks GameHooks;

// The world's gravity back to its default (an empty slot leaves it as it is).
inline void ResetWorldGravity() {
    if (GameHooks.resetGravity != nullptr) GameHooks.resetGravity();
}
