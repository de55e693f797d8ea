// The stadium's cave menu: the player picks the race entrance, karate or the
// way back to the neutral garden. One master task reads the menu presses of
// pad 0 and player 0's cancel button; the widgets around it (a back button, a
// welcome bar and two cave arrows) follow the menu's record: they set its busy
// word while they move and light up while its cursor names them.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

// The menu's rows.
enum CaveMenuRow : int32_t {
    kCaveRowEntrance = 0,
    kCaveRowKarate = 1,
    kCaveRowBack = 2,
};

struct CaveMenu {
    int32_t lead[4];  // cleared at creation
    int32_t busy;     // widgets set it while they move; the master clears it after every step
    int32_t spare[2];
    int32_t cursor;  // CaveMenuRow
    Task* task;      // the master
};
KORVALE_ASSERT_LAYOUT32(sizeof(CaveMenu) == 36, "CaveMenu is nine words");

// The menu's record, null while no cave menu runs.
extern CaveMenu* CaveMenuRecord;

// Makes the record and the master task (level 2, "AL_CaveMenuMaster") when no
// record exists, then, in every case, the four widgets.
void AL_CreateCaveMenuMaster();
// One frame of the menu (nothing without a record).
void AL_CaveMenuMaster(Task* task);
// Frees the record and clears the pointer.
void AL_CaveMenuMasterDestructor(Task* task);

// The widgets' places on the 640 x 480 screen.
constexpr float kCaveBackButtonPlace[2] = {320.0f, 400.0f};
constexpr float kCaveWelcomePlace[2] = {320.0f, 56.0f};
constexpr float kCaveArrowPlaces[2][2] = {{320.0f, 128.0f}, {320.0f, 184.0f}};

// The menu's sounds go through this player (PlaySoundEffect); tests may
// replace it to watch the calls.
extern void (*CaveMenuEffectPlayer)(int32_t effect);
// Sounds.
constexpr int32_t kCaveSoundCursor = 0x8000;
constexpr int32_t kCaveSoundChoose = 0x100E;
constexpr int32_t kCaveSoundLeave = 0x8013;
