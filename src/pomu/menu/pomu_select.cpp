#include "src/pomu/menu/pomu_select.h"

#include <cstring>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_race_pomu_list.h"
#include "src/pomu/menu/pomu_select_windows.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/sound/sound.h"

int32_t PomuSelectState = 0;
int32_t PomuChoiceCount = 0;
PomuSelectMenuRecord* PomuSelectMenu = nullptr;
AL_HandheldTransferSlot* AL_HandheldTransferSlots = nullptr;
int32_t AL_LinkPortStates[kPomuSelectPlayers] = {};
alignas(8) uint8_t PomuSelectLinkCopies[kPomuSelectPlayers][kPomuLinkCopySize] = {};

namespace {

constexpr const char* kPomuSelectSource = "Pomu/menu/al_menu_pomu_select";

// The manager's states (its ObjectWork action byte).
constexpr uint8_t kSelectManagerWait = 0;
constexpr uint8_t kSelectManagerStart = 5;
constexpr uint8_t kSelectManagerInput = 6;
constexpr uint8_t kSelectManagerChosen = 12;
constexpr uint8_t kSelectManagerClosing = 13;

// Menu press bits.
constexpr uint32_t kSelectConfirm = 0x4;
constexpr uint32_t kSelectBack = 0x2;
constexpr uint32_t kSelectSecondBack = 0x400;
constexpr uint32_t kSelectUp = 0x10, kSelectDown = 0x20, kSelectLeft = 0x40, kSelectRight = 0x80;
constexpr uint32_t kSelectPageHero = 0x20000;  // tab 1 -> 2 (hero garden open), 3 -> 1
constexpr uint32_t kSelectPageDark = 0x10000;  // tab 1 -> 3 (dark garden open), 2 -> 1

constexpr int32_t kSelectCursorEffect = 0x8000;
constexpr int32_t kSelectChooseEffect = 0x100E;
constexpr int32_t kSelectLeaveEffect = 0x8013;

// Whether each player's transfer slot held a creature on the last link step.
int32_t g_pomuSelectLinkHeld[kPomuSelectPlayers] = {};

void PomuSelectCursorSound() { PlaySoundEffectTimed(kSelectCursorEffect, StageFrameCounter, 1, 0, 50); }

void PomuSelectPlay(int32_t effect) { PlaySoundEffect(effect, 0, 1, 0); }

// A player's menu presses of this frame: the demo's during playback (players
// 0 and 1), else the port's.
uint32_t PomuSelectPresses(int32_t player) {
    if (player < 0 || player >= kPomuSelectPlayers) return 0;
    if (DemoMode == 1) return DemoMenuPressed(player);
    return MenuPressed[player];
}

bool PomuSelectOnePlayerType(int32_t type) { return type == kPomuSelectKarate || type == kPomuSelectRace; }

void PomuSelectCreateWindows(int32_t type) {
    switch (type) {
        case kPomuSelectKarate:
            AL_CreatePomuSelectWindow(0, 184, 280);
            AL_CreatePomuParamWindow(464, 248);
            break;
        case kPomuSelectTwoKarate:
            AL_CreatePomuSelectWindow(0, 320, 286);
            AL_CreateEntryPort(0, 140, 114);
            AL_CreateEntryPort(1, 284, 114);
            break;
        case kPomuSelectRace:
            AL_CreatePomuSelectWindow(0, 184, 288);
            AL_CreatePomuParamWindow(464, 250);
            break;
        case kPomuSelectFourRace:
            AL_CreatePomuSelectWindow(0, 320, 282);
            AL_CreateEntryPort(0, 104, 136);
            AL_CreateEntryPort(1, 536, 136);
            break;
        default: break;
    }
}

// A page's tab after the page buttons (one press of each at most).
bool PomuSelectStepTab(uint32_t pressed, int32_t* tab) {
    const int32_t before = *tab;
    if ((pressed & kSelectPageHero) != 0) {
        if (*tab == 1 && AL_TestGardenFlag(kGardenFlagHeroOpen)) *tab = 2;
        else if (*tab == 3) *tab = 1;
    }
    if ((pressed & kSelectPageDark) != 0) {
        if (*tab == 1 && AL_TestGardenFlag(kGardenFlagDarkOpen)) *tab = 3;
        else if (*tab == 2) *tab = 1;
    }
    return *tab != before;
}

void PomuSelectFinish(PomuSelectMenuRecord* menu, Task* task, int32_t result) {
    menu->result = result;
    task->objectWork->action = kSelectManagerChosen;
}

void PomuSelectCountChoices() {
    int32_t n = 0;
    for (const PomuSelectPlayer& p : PomuSelectMenu->players) n += p.entry != nullptr ? 1 : 0;
    PomuChoiceCount = n;
}

void PomuSelectOnePlayer(PomuSelectMenuRecord* menu, Task* task) {
    if (PlayerInputReady[0] == 0) return;
    uint32_t pressed = PomuSelectPresses(0);
    if (TwoPlayerMode != 0) pressed |= PomuSelectPresses(1);
    if (PomuSelectStepTab(pressed, &menu->leftTab)) {
        menu->leftTabChanged = 1;
        PomuSelectCursorSound();
    }
    if ((pressed & kSelectUp) != 0) {
        if (menu->row > 0) --menu->row;
        PomuSelectCursorSound();
    }
    if ((pressed & kSelectDown) != 0) {
        if (menu->row < kPomuSelectButtonRow && ++menu->row == kPomuSelectButtonRow) menu->column = 3;
        PomuSelectCursorSound();
    }
    if ((pressed & kSelectLeft) != 0) {
        if (menu->column > 0) --menu->column;
        PomuSelectCursorSound();
    }
    if ((pressed & kSelectRight) != 0) {
        if (menu->column < 3) ++menu->column;
        PomuSelectCursorSound();
    }
    if ((pressed & kSelectConfirm) != 0 && menu->row < kPomuSelectButtonRow) {
        PomuData* entry = PomuSelectCellEntry(menu->row, menu->column);
        if (entry == nullptr) return;
        RaceSlotData[0] = entry;
        PomuSelectPlay(kSelectChooseEffect);
        PomuSelectFinish(menu, task, kPomuSelectChosen);
        return;
    }
    if ((pressed & (kSelectConfirm | kSelectBack)) != 0) {
        PomuSelectPlay(kSelectLeaveEffect);
        PomuSelectFinish(menu, task, kPomuSelectCancelled);
    }
}

// Tabs and the shared cursor of the multi-player types; true when the cursor
// moved. The four-player type's button row has two cells (3 and 4).
bool PomuSelectMultiCursor(PomuSelectMenuRecord* menu, uint32_t pressed, bool fourPlayers) {
    bool moved = false;
    const bool rightPage = menu->column >= 4;
    if (menu->row < kPomuSelectButtonRow) {
        int32_t* tab = rightPage ? &menu->rightTab : &menu->leftTab;
        if (PomuSelectStepTab(pressed, tab)) {
            (rightPage ? menu->rightTabChanged : menu->leftTabChanged) = 1;
            PomuSelectCursorSound();
        }
    }
    if ((pressed & kSelectUp) != 0 && menu->row > 0) {
        --menu->row;
        moved = true;
    }
    if ((pressed & kSelectDown) != 0 && menu->row < kPomuSelectButtonRow) {
        if (++menu->row == kPomuSelectButtonRow) menu->column = fourPlayers ? (rightPage ? 4 : 3) : 1;
        moved = true;
    }
    if (menu->row < kPomuSelectButtonRow) {
        if ((pressed & kSelectLeft) != 0 && menu->column > 0) {
            --menu->column;
            moved = true;
        }
        if ((pressed & kSelectRight) != 0 && menu->column < 7) {
            ++menu->column;
            moved = true;
        }
    } else if (fourPlayers) {
        if ((pressed & kSelectLeft) != 0 && menu->column != 3) {
            menu->column = 3;
            moved = true;
        }
        if ((pressed & kSelectRight) != 0 && menu->column != 4) {
            menu->column = 4;
            moved = true;
        }
    }
    return moved;
}

void PomuSelectCancel(PomuSelectMenuRecord* menu, Task* task) {
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    PomuSelectPlay(kSelectLeaveEffect);
    PomuSelectFinish(menu, task, kPomuSelectCancelled);
}

void PomuSelectTwoPlayers(PomuSelectMenuRecord* menu, Task* task) {
    bool moved = false;
    for (int32_t p = 0; p < 2; ++p) {
        PomuSelectLinkStep(p);
        const uint32_t pressed = PomuSelectPresses(p);
        moved |= PomuSelectMultiCursor(menu, pressed, false);
        PomuSelectPlayer& self = menu->players[p];
        PomuSelectPlayer& other = menu->players[1 - p];
        if ((pressed & kSelectConfirm) != 0) {
            if (menu->row == kPomuSelectButtonRow) {
                PomuSelectCancel(menu, task);
                return;
            }
            PomuData* entry = PomuSelectCellEntry(menu->row, menu->column);
            if (entry != nullptr && entry != self.entry && entry != other.entry) {
                self.entry = entry;
                self.changed = 1;
                PomuSelectPlay(kSelectChooseEffect);
                if (other.entry != nullptr) {
                    RaceSlotData[0] = menu->players[0].entry;
                    RaceSlotData[1] = menu->players[1].entry;
                    PomuSelectFinish(menu, task, kPomuSelectChosen);
                    return;
                }
            }
        } else if ((pressed & (kSelectBack | kSelectSecondBack)) != 0) {
            if (self.entry != nullptr) {
                self.entry = nullptr;
                self.changed = 1;
                PomuSelectPlay(kSelectLeaveEffect);
            } else if (menu->row == kPomuSelectButtonRow && menu->column == 1) {
                PomuSelectCancel(menu, task);
                return;
            } else {
                menu->row = kPomuSelectButtonRow;
                menu->column = 1;
                moved = true;
            }
        }
    }
    if (moved) PomuSelectPlay(kSelectCursorEffect);
}

void PomuSelectFourPlayers(PomuSelectMenuRecord* menu, Task* task) {
    bool moved = false;
    for (int32_t p = 0; p < kPomuSelectPlayers; ++p) {
        PomuSelectLinkStep(p);
        PomuSelectCountChoices();
        const uint32_t pressed = PomuSelectPresses(p);
        moved |= PomuSelectMultiCursor(menu, pressed, true);
        PomuSelectPlayer& self = menu->players[p];
        if ((pressed & kSelectConfirm) != 0) {
            if (menu->row == kPomuSelectButtonRow) {
                if (menu->column != 4) {
                    PomuSelectCancel(menu, task);
                    return;
                }
                if (PomuChoiceCount < 2) continue;
                RaceSlotData[0] = RaceSlotData[1] = RaceSlotData[6] = RaceSlotData[7] = nullptr;
                for (int32_t i = 0; i < kPomuSelectPlayers; ++i) RaceSlotData[2 + i] = menu->players[i].entry;
                PomuSelectFinish(menu, task, kPomuSelectChosen);
                return;
            }
            if (AL_LinkPortStates[p] == kLinkPortTransferring) continue;
            PomuData* entry = PomuSelectCellEntry(menu->row, menu->column);
            bool held = entry == nullptr;
            for (const PomuSelectPlayer& q : menu->players) held |= q.entry == entry;
            if (held) continue;
            self.entry = entry;
            self.changed = 1;
            PomuSelectPlay(kSelectChooseEffect);
            PomuSelectCountChoices();
        } else if ((pressed & (kSelectBack | kSelectSecondBack)) != 0) {
            if (self.entry != nullptr) {
                self.entry = nullptr;
                self.changed = 1;
                PomuSelectPlay(kSelectLeaveEffect);
                PomuSelectCountChoices();
            } else if (PomuChoiceCount == 0) {
                PomuSelectCancel(menu, task);
                return;
            }
        }
    }
    if (moved) PomuSelectPlay(kSelectCursorEffect);
}

}  // namespace

void PomuSelectLinkStep(int32_t player) {
    if (PomuSelectMenu == nullptr || player < 0 || player >= kPomuSelectPlayers) return;
    PomuSelectPlayer& self = PomuSelectMenu->players[player];
    auto* copy = reinterpret_cast<PomuData*>(PomuSelectLinkCopies[player]);
    const AL_HandheldTransferSlot* slot =
        AL_HandheldTransferSlots != nullptr ? &AL_HandheldTransferSlots[player] : nullptr;
    const bool holds = slot != nullptr && slot->present != 0 && slot->creature.valid != 0xFF;
    if (holds && g_pomuSelectLinkHeld[player] == 0) {
        std::memset(PomuSelectLinkCopies[player], 0, kPomuLinkCopySize);
        std::memcpy(copy, &slot->creature, sizeof(PomuData));
        self.entry = copy;
        self.changed = 1;
    } else if (!holds && g_pomuSelectLinkHeld[player] != 0 && self.entry == copy) {
        self.entry = nullptr;
        self.changed = 1;
    }
    g_pomuSelectLinkHeld[player] = holds ? 1 : 0;
}

PomuData* PomuSelectPageEntry(int32_t part, int32_t tab, int32_t row, int32_t column) {
    if (PomuSelectMenu == nullptr || part < 0 || part > 1 || row < 0 || row > 1 || column < 0 || column > 3)
        return nullptr;
    int32_t buffer = part;
    if (PomuSelectOnePlayerType(PomuSelectMenu->type)) buffer = AL_GardenSelector == 1 ? 1 : 0;
    else if (part == 1 && OtherGardenAvailable == 0) return nullptr;
    return AL_RacePomuListEntry(buffer, tab, row * 4 + column);
}

PomuData* PomuSelectCellEntry(int32_t row, int32_t column) {
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (menu == nullptr || column < 0 || column > 7) return nullptr;
    if (column >= 4 && PomuSelectOnePlayerType(menu->type)) return nullptr;
    const int32_t part = column >= 4 ? 1 : 0;
    return PomuSelectPageEntry(part, part == 1 ? menu->rightTab : menu->leftTab, row, column % 4);
}

void AL_OpenPomuSelectMenu(int32_t type) {
    if (PomuSelectMenu != nullptr) {
        PomuSelectCreateWindows(type);
        return;
    }
    auto* menu =
        static_cast<PomuSelectMenuRecord*>(CallocTagged(1, sizeof(PomuSelectMenuRecord), kPomuSelectSource, 0));
    Task* task = menu != nullptr
                     ? CreateTaskWithWorks(kTaskWorkObject, 2, PomuSelectMenuManager, "PomuSelectMenuManager")
                     : nullptr;
    if (task == nullptr) {
        // Without the menu its caller would wait for ever: it reads as cancelled.
        if (menu != nullptr) FreeTagged(menu, kPomuSelectSource, 0);
        PomuSelectState = kPomuSelectCancelled;
        return;
    }
    task->destructor = PomuSelectMenuDestructor;
    PomuSelectMenu = menu;
    menu->type = type;
    menu->manager = task;
    menu->leftTab = menu->rightTab = 1;
    menu->cursorShown = 1;
    PomuChoiceCount = 0;
    std::memset(g_pomuSelectLinkHeld, 0, sizeof g_pomuSelectLinkHeld);
    if (type == kPomuSelectTwoKarate) SequenceControllerFlag = 0;
    PomuSelectCreateWindows(type);
    PomuSelectState = kPomuSelectCreated;
}

void PomuSelectMenuManager(Task* task) {
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (menu == nullptr || task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* work = task->objectWork;
    switch (work->action) {
        case kSelectManagerWait:
            if (menu->busy == 0) work->action = kSelectManagerStart;
            menu->busy = 0;
            break;
        case kSelectManagerStart: {
            menu->leftTabChanged = menu->rightTabChanged = 1;
            int32_t kind = 0;
            if (menu->type == kPomuSelectRace || menu->type == kPomuSelectFourRace)
                kind = RaceMode == kRaceModeDark ? 1 : RaceMode == kRaceModeHero ? 2 : 0;
            AL_BuildRacePomuList(kind);
            work->action = kSelectManagerInput;
            PomuSelectState = kPomuSelectTakingInput;
            [[fallthrough]];
        }
        case kSelectManagerInput:
            switch (menu->type) {
                case kPomuSelectKarate:
                case kPomuSelectRace: PomuSelectOnePlayer(menu, task); break;
                case kPomuSelectTwoKarate: PomuSelectTwoPlayers(menu, task); break;
                case kPomuSelectFourRace: PomuSelectFourPlayers(menu, task); break;
                default: break;
            }
            break;
        case kSelectManagerChosen:
            work->action = kSelectManagerClosing;
            menu->closeRequest = 1;
            menu->busy = 1;
            PomuSelectState = kPomuSelectClosing;
            break;
        case kSelectManagerClosing:
            if (menu->busy == 0) {
                task->exec = FreeTask;
                PomuSelectState = menu->result;
            }
            menu->busy = 0;
            break;
        default: break;
    }
}

void PomuSelectMenuDestructor(Task* task) {
    PomuSelectMenuRecord* menu = PomuSelectMenu;
    if (menu == nullptr || menu->manager != task) return;
    if (menu->type == kPomuSelectTwoKarate) SequenceControllerFlag = 1;
    PomuSelectMenu = nullptr;
    FreeTagged(menu, kPomuSelectSource, 0);
}
