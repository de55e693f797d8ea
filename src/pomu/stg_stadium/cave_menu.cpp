#include "src/pomu/stg_stadium/cave_menu.h"

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_util.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/sound/sound.h"
#include "src/pomu/garden_input.h"

CaveMenu* CaveMenuRecord = nullptr;
void (*CaveMenuEffectPlayer)(int32_t effect) = [](int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); };

namespace {

constexpr const char* kCaveMenuSource = "Pomu/stg_stadium/al_cave_menu";
constexpr uint32_t kCaveMenuUp = 0x10, kCaveMenuDown = 0x20, kCaveMenuConfirm = 0x04;
constexpr uint32_t kCaveMenuCancel = 0x02;

// The words of the record the widgets follow (the record's first leading word
// is its close request: the menu never asks its widgets to close, leaving the
// area frees them).
MenuController g_caveController = {};

void CaveMenuLinkController(CaveMenu* m) {
    g_caveController = MenuController{&m->busy, &m->lead[0], &m->cursor, nullptr};
    CaveMenuController = &g_caveController;
}

// Pad 0's menu presses (directions with the stick's repeat, and the pressed
// buttons); the demo's during playback.
uint32_t CaveMenuPresses() { return AL_MenuPresses0(); }
// Player 0's pressed buttons.
uint32_t CaveMenuPlayerPressed() { return DemoMode == 1 ? DemoMenuPressed(0) : AL_ActivityPressed0(); }

void CaveMenuSound(int32_t effect) {
    if (CaveMenuEffectPlayer != nullptr) CaveMenuEffectPlayer(effect);
}

// The debug output follows the cursor and the choice.
void CaveMenuSayRow(const CaveMenu* m, int32_t before) {
    if (m->cursor != before) AL_Say("cave menu: row %d\n", int(m->cursor));
}

void CaveMenuLeave() {
    AL_ChangeArea(kAreaNeutralGarden);
    CaveMenuSound(kCaveSoundLeave);
}

}  // namespace

void AL_CreateCaveMenuMaster() {
    if (CaveMenuRecord == nullptr) {
        auto* m = static_cast<CaveMenu*>(CallocTagged(1, sizeof(CaveMenu), kCaveMenuSource, __LINE__));
        if (m != nullptr) {
            Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, AL_CaveMenuMaster, "AL_CaveMenuMaster");
            if (task == nullptr) {
                FreeTagged(m, kCaveMenuSource, __LINE__);
                AL_Say("cave menu: no master task\n");
            } else {
                CaveMenuRecord = m;
                m->task = task;
                task->display = EmptyFunction;
                task->destructor = AL_CaveMenuMasterDestructor;
                CaveMenuLinkController(m);
            }
        } else {
            AL_Say("cave menu: no memory for the record\n");
        }
    }
    BackButtonExecutor(kCaveBackButtonPlace[0], kCaveBackButtonPlace[1]);
    WelcomeExecutor(kCaveWelcomePlace[0], kCaveWelcomePlace[1]);
    CaveArrowExecutor(kCaveArrowPlaces[0][0], kCaveArrowPlaces[0][1], 0);
    CaveArrowExecutor(kCaveArrowPlaces[1][0], kCaveArrowPlaces[1][1], 1);
}

void AL_CaveMenuMaster(Task*) {
    CaveMenu* m = CaveMenuRecord;
    if (m == nullptr) return;
    const uint32_t presses = CaveMenuPresses();
    const int32_t before = m->cursor;
    if ((presses & kCaveMenuUp) != 0) {
        if (m->cursor > kCaveRowEntrance) --m->cursor;
        CaveMenuSound(kCaveSoundCursor);
    }
    if ((presses & kCaveMenuDown) != 0) {
        if (m->cursor < kCaveRowBack) ++m->cursor;
        CaveMenuSound(kCaveSoundCursor);
    }
    CaveMenuSayRow(m, before);
    if ((presses & kCaveMenuConfirm) != 0) {
        AL_Say("cave menu: row %d chosen\n", int(m->cursor));
        switch (m->cursor) {
            case kCaveRowEntrance:
                AL_ChangeArea(kAreaRaceEntrance);
                CaveMenuSound(kCaveSoundChoose);
                break;
            case kCaveRowKarate:
                AL_ChangeArea(kAreaKarate);
                CaveMenuSound(kCaveSoundChoose);
                break;
            case kCaveRowBack: CaveMenuLeave(); break;
            default: break;
        }
    }
    if ((CaveMenuPlayerPressed() & kCaveMenuCancel) != 0) {
        if (m->cursor != kCaveRowBack) {
            m->cursor = kCaveRowBack;
            CaveMenuSayRow(m, before);
            CaveMenuSound(kCaveSoundCursor);
            return;
        }
        CaveMenuLeave();
    }
    m->busy = 0;
}

void AL_CaveMenuMasterDestructor(Task*) {
    if (CaveMenuController == &g_caveController) CaveMenuController = nullptr;
    g_caveController = MenuController{};
    if (CaveMenuRecord != nullptr) FreeTagged(CaveMenuRecord, kCaveMenuSource, __LINE__);
    CaveMenuRecord = nullptr;
}
