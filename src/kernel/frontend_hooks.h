// The calls the game makes into the front end (menus, pause, the save data and
// the card, the story, the warnings and the result screens). The front end
// stands above every other folder of the game: the kernel and the folders
// above it include none of its headers and call through this table, which the
// top of the game fills (src/frontend_hooks.cpp, where every folder is in
// sight). An empty slot behaves as if the front end had nothing to do there.
// A test may put its own functions into a slot and restore it afterwards.
#pragma once
#include <cstdint>

struct Task;
struct VxTexlist;

struct FrontEndHooks {
    // ---- The frame driver (src/kernel/main_gc.h) ----
    // Game init: the read-error hooks and their state.
    void (*installReadErrorHooks)();
    // Before a frame's logic: the front-end script's effect, stage clear and
    // cut-scene skip, in that order.
    void (*stepScript)();
    // The main state machine's story state: runs the story's next command.
    void (*stepStory)();
    // The pause texts' textures go with the other textures of a mode.
    void (*freePauseResources)();
    // Start-up: the temporary files of save writes killed before their rename.
    void (*removeStaleSaveWrites)();
    // Shut-down: every queued save written at once, oldest first.
    void (*flushQueuedSaves)();

    // ---- The mode table (src/kernel/mode.h) ----
    // The screen modes' prologs (ENDING, EMBLEMGET, MCWARN, OTHERPRINT): each
    // selects its mode's descriptor. Empty, the row selects the mode's stand-in.
    void (*selectEnding)();
    void (*selectEmblemGet)();
    void (*selectCardWarning)();
    void (*selectOtherPrint)();
    // The attract and title rows' prologs (ADVERTISE, TITLE): each selects its
    // mode's descriptor. Empty, the row selects nothing.
    void (*selectAdvertise)();
    void (*selectTitle)();

    // ---- The play session and the in-game sequence ----
    // Builds the pause menu's texts and pictures for a session.
    void (*buildPauseResources)();
    // Opens the pause menu for a player (0 or 1); sets the sequence's state 17.
    void (*openPauseMenu)(int32_t player);
    // One frame of a sequence state of the pause: 17 the menu, 35-47 the
    // screens it opens.
    void (*pauseStep)(int16_t state);
    // The stage-name display before play: its task, or null; and its end when
    // it is still up.
    Task* (*createStageNameDisplay)();
    void (*endStageNameDisplay)();
    // The result screen after a cleared stage; and its end when it is still up
    // as the session ends.
    void (*startResultScreen)(int32_t player);
    void (*endResultScreen)();
    // Loads and starts the pending mini event of the current stage, if any.
    void (*startPendingMiniEvent)();
    // 1 while a mini event waits to be started for the current stage and player
    // 0's character (the music waits for it), else 0.
    int32_t (*miniEventPending)();

    // ---- The card and the save data ----
    // The card layer's status record of a slot (0 fine) and its reset (0 done);
    // empty, a card check finds no card.
    int32_t (*cardSlotStatus)(int32_t* out, int32_t slot);
    int32_t (*cardResetSlot)(int32_t slot);
    // The save indicator task: made once and kept (returned), freed, and its
    // mode (1 saving) shown at once.
    Task* (*startCardIndicator)();
    void (*freeCardIndicator)();
    void (*setCardIndicatorMode)(uint8_t mode);
    // Frees the indicator, writes the queued saves and unmounts the slots.
    void (*cardShutdown)();
    // The saves: the story's progress after an event queue, the upgrade
    // pedestal's; 1 when written or nothing had to be, 0 when the write failed.
    int32_t (*saveGameProgress)();
    int32_t (*saveAtUpgrade)();
    // The main save written at once (via a task when viaTask is non-zero); 1
    // when written or no save file is chosen, 0 when the write failed.
    int32_t (*saveGameLight)(int32_t viaTask);
    // The emblem count and the unlock rules brought up to date.
    void (*updateEmblemsAndUnlocks)();
    // The emblem-get screen inside a mode (the garden race's unlock): started,
    // and its task while it runs (null once it has ended). Empty, there is no
    // screen and nothing to wait for.
    void (*startEmblemGet)();
    Task* (*emblemGetTask)();
    // The banked ring total (at most 9,999,999) the garden's ring counter shows
    // and writes; empty, the counter keeps a total of its own.
    uint32_t* (*ringBank)();
    // The button prompts at the lower right (the first argument unused, the
    // texture list, then whether each of the three is shown); empty, none.
    void (*drawButtonGuide)(int32_t ignored, VxTexlist* texlist, int32_t first, int32_t second, int32_t third);

    // ---- Sound and the cut-scene events ----
    // While the voice archive loads: a failed read of a sound stream shows the
    // read-error screen.
    void (*checkReadError)();
    // The staff roll inside a cut-scene event: started (speed 0 keeps the roll's
    // own), and its task freed when the event ends.
    void (*startStaffRoll)(float speed);
    void (*freeStaffRollTask)();
};

extern FrontEndHooks FrontEndCalls;
