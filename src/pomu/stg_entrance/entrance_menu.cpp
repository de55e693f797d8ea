#include "src/pomu/stg_entrance/entrance_menu.h"

#include <algorithm>

#include "port/qtx_log.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_race_pomu_list.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_entrance/entrance_objects.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

EntranceMenuRecord* EntranceMenu = nullptr;
int32_t EntranceRaceAreaAsked = 0;

namespace {

constexpr const char* kEntMenuSource = "Pomu/stg_entrance/al_ent_menu";
constexpr uint32_t kEntMenuUp = 0x10, kEntMenuDown = 0x20, kEntMenuLeft = 0x40, kEntMenuRight = 0x80;
constexpr uint32_t kEntMenuConfirm = 0x4, kEntMenuBack = 0x2;
constexpr int32_t kEntMenuRideFrames = 32;  // the ride's confirm counts from this frame on

// The race block's bytes the menu reads: the mode states (bytes 0 to 5), the
// highest course entered of groups 0 to 12 (6 to 18) and their progress.
uint8_t* EntMenuModeStates() { return AL_RaceRecord.raceBlock.entrance; }
int32_t EntMenuProgress(int32_t group) {
    return group >= 0 && group < kRaceProgressGroups ? AL_RaceRecord.raceBlock.progress[group] : -1;
}

// A player's menu presses this frame: the demo's during playback.
uint32_t EntMenuPresses(int32_t player) {
    if (DemoMode == 1) return DemoMenuPressed(player);
    return player >= 0 && player < kPadPorts ? MenuPressed[player] : 0u;
}
uint32_t EntMenuFirst() { return EntMenuPresses(0); }
// The first player's, and the second's too in two-player play.
uint32_t EntMenuBoth() { return EntMenuPresses(0) | (TwoPlayerMode != 0 ? EntMenuPresses(1) : 0u); }

void EntMenuSound(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

bool EntMenuModeOpen(int32_t mode) {
    const uint8_t state = EntMenuModeStates()[mode];
    return state >= 1 && state <= 3;
}

// Waits for the windows: true on a frame on which none of them moved; the
// flag is cleared on every frame of the waiting states.
bool EntMenuWindowsStill(EntranceMenuRecord* m) {
    const bool still = m->busy == 0;
    m->busy = 0;
    return still;
}

// Leaves the entrance from the exit row.
void EntMenuLeave(Task* task) {
    task->exec = FreeTask;
    if (GardenEntryKind == 1) {
        PlayInterruptCode = 1;
        return;
    }
    AL_ChangeArea(kAreaNeutralGarden);
    EntMenuSound(kEntranceSoundBack);
}

void EntMenuModeList(Task* task, ObjectWork* o, EntranceMenuRecord* m) {
    const uint32_t p = EntMenuBoth();
    if ((p & kEntMenuUp) != 0) {
        m->row = m->row <= 0 ? m->exitRow : m->row - 1;
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuDown) != 0) {
        m->row = m->row >= m->exitRow ? 0 : m->row + 1;
        AL_EntranceCursorSound(50);
    }
    if ((p & kEntMenuConfirm) != 0) {
        if (m->row == m->exitRow) {
            EntMenuLeave(task);
            return;
        }
        m->transition = kEntranceRequestForward;
        m->busy = 1;
        EntMenuSound(kEntranceSoundConfirm);
        o->action = kEntMenuModeChosen;
    } else if ((p & kEntMenuBack) != 0) {
        if (m->row == m->exitRow) {
            EntMenuLeave(task);
            return;
        }
        m->row = m->exitRow;
        AL_EntranceCursorSound(50);
    }
}

void EntMenuPomuOpen(Task* task, ObjectWork* o, EntranceMenuRecord* m) {
    m->level = kEntranceLevelPomu;
    AL_CreateEntranceTitleWindow(task);
    AL_CreateEntranceTitlePanel(task, 20);
    AL_OpenPomuSelectMenu(RaceMode == kRaceModeMulti ? kPomuSelectFourRace : kPomuSelectRace);
    AL_BuildRacePomuList(RaceMode == kRaceModeDark ? 1 : RaceMode == kRaceModeHero ? 2 : 0);
    MessageBarSpeed = kEntranceBarStandardSpeed;
    ShowMessageBar(27);
    o->action = kEntMenuPomuChoosing;
}

void EntMenuCourseOpen(Task* task, ObjectWork* o, EntranceMenuRecord* m) {
    m->level = kEntranceLevelCourse;
    m->column = m->row = 0;
    AL_CreateEntranceTitlePanel(task, 30);
    RaceCourseIndex = 0;
    switch (RaceMode) {
        case kRaceModeBeginner:
        case kRaceModeJewel: {
            const bool jewel = RaceMode == kRaceModeJewel;
            AL_CreateEntranceCourseList(task, RaceMode);
            m->courseColumns = jewel ? 5 : 3;
            RaceGroup = int8_t(jewel ? 4 : 0);
            m->backRow = m->courseRows;
            AL_CreateEntranceInfoWindow(task);
            break;
        }
        case kRaceModeChallenge:
            AL_CreateEntranceChallengePage(task, RaceMode);
            RaceGroup = 10;
            m->backRow = EntMenuProgress(10) >= 7 ? 3 : 2;
            AL_CreateEntranceInfoWindow(task);
            break;
        case kRaceModeDark:
        case kRaceModeHero:
            AL_CreateEntranceChallengePage(task, RaceMode);
            RaceGroup = int8_t(RaceMode == kRaceModeDark ? 11 : 12);
            m->backRow = 1;
            AL_CreateEntranceInfoWindow(task);
            break;
        case kRaceModeMulti:
            AL_CreateEntranceMultiList(task);
            m->backRow = std::max(m->leftCount, m->rightCount);
            RaceGroup = 0;
            AL_CreateEntranceInfoWindow(task);
            break;
        default: break;
    }
    m->busy = 1;
    o->action = kEntMenuCourseWait;
}

// Confirm and back of a course page (first player).
void EntMenuCourseButtons(ObjectWork* o, EntranceMenuRecord* m, uint32_t p) {
    if ((p & kEntMenuConfirm) != 0) {
        m->busy = 1;
        if (m->row == m->backRow) {
            m->transition = kEntranceRequestBack;
            EntMenuSound(kEntranceSoundBack);
        } else {
            m->transition = kEntranceRequestForward;
            EntMenuSound(kEntranceSoundConfirm);
            AL_RaiseRaceLevelA(RaceGroup, RaceCourseIndex);
        }
        o->action = kEntMenuCourseChosen;
    } else if ((p & kEntMenuBack) != 0) {
        m->transition = kEntranceRequestBack;
        EntMenuSound(kEntranceSoundBack);
        o->action = kEntMenuCourseChosen;
    }
}

void EntMenuCourseList(ObjectWork* o, EntranceMenuRecord* m) {
    const uint32_t p = EntMenuFirst();
    if ((p & kEntMenuLeft) != 0) {
        m->column = std::max(m->column - 1, 0);
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuRight) != 0) {
        m->column = std::min(m->column + 1, m->courseColumns - 1);
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuUp) != 0) {
        m->row = m->row <= 0 ? m->backRow : m->row - 1;
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuDown) != 0) {
        m->row = m->row >= m->backRow ? 0 : m->row + 1;
        AL_EntranceCursorSound(50);
    }
    if (m->row != m->backRow) {
        RaceGroup = int8_t(RaceMode == kRaceModeJewel ? m->row + 4 : m->row);
        m->column = std::min(m->column, std::max(EntMenuProgress(RaceGroup) + 1, 0));
        RaceCourseIndex = int8_t(m->column);
    }
    EntMenuCourseButtons(o, m, p);
}

void EntMenuChallengeGrid(ObjectWork* o, EntranceMenuRecord* m) {
    const int32_t group = RaceMode == kRaceModeChallenge ? 10 : RaceMode == kRaceModeDark ? 11 : 12;
    // Boxes 0 to n can be reached: f full rows and the columns 0 to r of row f.
    const int32_t n = EntMenuProgress(group) + 1;
    const int32_t f = n / 4, r = n % 4;
    const uint32_t p = EntMenuFirst();
    if ((p & kEntMenuLeft) != 0) {
        m->column = std::max(m->column - 1, 0);
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuRight) != 0) {
        const int32_t last = m->row < f ? 3 : r;
        m->column = std::max(std::min(m->column + 1, last), 0);
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuUp) != 0) {
        m->row = std::max(m->row - 1, 0);
        AL_EntranceCursorSound(50);
    } else if ((p & kEntMenuDown) != 0) {
        if (m->row >= m->backRow - 1) m->row = 0;
        else if (m->row + 1 < f || (m->row + 1 == f && m->column <= r)) ++m->row;
        AL_EntranceCursorSound(50);
    }
    RaceCourseIndex = int8_t(m->row * 4 + m->column);
    RaceGroup = int8_t(group);
    EntMenuCourseButtons(o, m, p);
}

void EntMenuMultiList(ObjectWork* o, EntranceMenuRecord* m) {
    const uint32_t p = EntMenuBoth();
    if ((p & kEntMenuLeft) != 0) {
        if (m->row >= m->leftCount || m->row < m->rightCount) m->column = 0;
        if (m->leftCount == 0) m->column = 1;
        AL_EntranceCursorSound(5);
    } else if ((p & kEntMenuRight) != 0) {
        if (m->row >= m->rightCount || m->row < m->leftCount) m->column = 1;
        if (m->rightCount == 0) m->column = 0;
        AL_EntranceCursorSound(5);
    } else if ((p & (kEntMenuUp | kEntMenuDown)) != 0) {
        const int32_t count = m->column == 0 ? m->leftCount : m->rightCount;
        if (count > 0) {
            if ((p & kEntMenuUp) != 0) m->row = m->row > count - 1 ? count - 1 : std::max(m->row - 1, 0);
            else if (m->row < count - 1) ++m->row;
        }
        AL_EntranceCursorSound(m->column == 0 ? 5 : 50);
    }
    RaceGroup = int8_t(m->column == 0 ? m->row : m->row + 4);
    RaceCourseIndex = 0;
    if ((p & kEntMenuConfirm) != 0) {
        m->busy = 1;
        const bool back = m->row == std::max(m->leftCount, m->rightCount);
        m->transition = back ? kEntranceRequestBack : kEntranceRequestForward;
        EntMenuSound(back ? kEntranceSoundBack : kEntranceSoundConfirm);
        o->action = kEntMenuCourseChosen;
    } else if ((p & kEntMenuBack) != 0) {
        m->transition = kEntranceRequestBack;
        EntMenuSound(kEntranceSoundBack);
        o->action = kEntMenuCourseChosen;
    }
}

void EntMenuRaceStart(ObjectWork* o, EntranceMenuRecord* m) {
    MenuBackPromptHidden = 1;
    AL_PrepareRaceEntrants();
    AL_StartEntranceElevator();
    MessageBarSpeed = kEntranceBarStandardSpeed;
    o->action = kEntMenuRide;
    o->spare = 0;
    o->character = 0;
    m->transition = kEntranceRequestRaceStart;
    ShowMessageBar(53, 2);
}

}  // namespace

void AL_EntranceCursorSound(int32_t frames) {
    PlaySoundEffectTimed(kEntranceSoundCursor, StageFrameCounter, 1, 0, frames);
}

void AL_EntranceUnlockModes() {
    uint8_t* states = EntMenuModeStates();
    for (int32_t group = 0; group < 4; ++group)
        if (EntMenuProgress(group) < 2) return;
    for (int32_t mode : {1, 2})
        if (states[mode] == 0) states[mode] = 2;
    if (AL_TestGardenFlag(0x30) && AL_TestGardenFlag(0xC0))
        for (int32_t mode : {3, 4})
            if (states[mode] == 0) states[mode] = 2;
}

int32_t AL_EntranceExitRow() {
    if (GardenEntryKind == 1) return 1;
    if (GardenEntryKind != 0 && GardenEntryKind != 3) return 0;
    int32_t rows = 0;
    for (int32_t mode = 0; mode <= 4; ++mode) rows += EntMenuModeOpen(mode) ? 1 : 0;
    return rows;
}

int32_t AL_EntranceModeOfRow(int32_t row) {
    if (row < 0) return 7;
    if (GardenEntryKind == 1) return row == 0 ? kRaceModeMulti : 7;
    if (GardenEntryKind != 0 && GardenEntryKind != 3) return 7;
    for (int32_t mode = 0; mode <= 4; ++mode) {
        if (!EntMenuModeOpen(mode)) continue;
        if (row == 0) return mode;
        --row;
    }
    return 7;
}

void AL_CreateEntranceMenu() {
    if (EntranceMenu != nullptr) return;
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject, 2, AL_EntranceMenuManagerExecutor, "AL_EntranceMenuManagerExecutor");
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        task = nullptr;
    }
    auto* m =
        task != nullptr
            ? static_cast<EntranceMenuRecord*>(CallocTagged(1, sizeof(EntranceMenuRecord), kEntMenuSource, __LINE__))
            : nullptr;
    if (m == nullptr) {
        // Without a manager the entrance has no way on: the intro camera
        // asks again on its next frame.
        if (task != nullptr) FreeTask(task);
        QTX_DebugPrint("entrance: no memory for the entrance menu: tried again next frame\n");
        return;
    }
    m->managerTask = task;
    m->one = 1;
    task->userWork = reinterpret_cast<TaskUserWork*>(m);
    task->destructor = AL_EntranceMenuManagerDestructor;
    task->display3 = EmptyFunction;
    EntranceMenu = m;
    EntranceRaceAreaAsked = 0;
    AL_EntranceUnlockModes();
    m->exitRow = AL_EntranceExitRow();
}

void AL_EntranceMenuManagerDestructor(Task* task) {
    FreeTaskWhenChildless(task);
    if (task == nullptr) return;
    auto* m = reinterpret_cast<EntranceMenuRecord*>(task->userWork);
    if (m != nullptr) {
        task->userWork = nullptr;
        FreeTagged(m, kEntMenuSource, __LINE__);
    }
    if (EntranceMenu == m) EntranceMenu = nullptr;
}

int32_t AL_EntranceMenuState() {
    if (EntranceMenu == nullptr || EntranceMenu->managerTask == nullptr) return -1;
    const ObjectWork* o = EntranceMenu->managerTask->objectWork;
    return o != nullptr ? o->action : -1;
}

void AL_EntranceMenuManagerExecutor(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    auto* m = task != nullptr ? reinterpret_cast<EntranceMenuRecord*>(task->userWork) : nullptr;
    if (o == nullptr || m == nullptr) return;
    m->previousColumn = m->column;
    m->previousRow = m->row;
    switch (o->action) {
        case kEntMenuOpen:
            AL_CreateEntranceMessageBar(task);
            AL_CreateEntranceBackdrop(task);
            o->action = kEntMenuModeListOpen;
            break;
        case kEntMenuModeListOpen:
            m->level = kEntranceLevelModes;
            m->column = m->row = 0;
            AL_CreateEntranceTitleWindow(task);
            AL_CreateEntranceModeList(task);
            AL_BuildRacePomuList(0);
            m->busy = 1;
            o->action = kEntMenuModeListWait;
            break;
        case kEntMenuModeListWait:
            if (EntMenuWindowsStill(m)) o->action = kEntMenuModeList;
            break;
        case kEntMenuModeList: EntMenuModeList(task, o, m); break;
        case kEntMenuModeChosen:
            if (m->busy == 0) {
                o->action = kEntMenuPomuOpen;
                m->transition = kEntranceRequestNone;
            }
            m->busy = 0;
            break;
        case kEntMenuPomuOpen: EntMenuPomuOpen(task, o, m); break;
        case kEntMenuPomuChoosing:
            if (PomuSelectState == kPomuSelectClosing) {
                m->busy = 1;
                const bool cancelled = PomuSelectMenu != nullptr && PomuSelectMenu->result == kPomuSelectCancelled;
                m->transition = cancelled ? kEntranceRequestBack : kEntranceRequestForward;
                o->action = kEntMenuPomuClosing;
            }
            break;
        case kEntMenuPomuClosing:
            if (m->busy == 0) {
                if (PomuSelectState == kPomuSelectCancelled) {
                    o->action = kEntMenuModeListOpen;
                    m->transition = kEntranceRequestNone;
                } else if (PomuSelectState == kPomuSelectChosen) {
                    o->action = kEntMenuCourseOpen;
                    m->transition = kEntranceRequestNone;
                }
            }
            m->busy = 0;
            break;
        case kEntMenuCourseOpen: EntMenuCourseOpen(task, o, m); break;
        case kEntMenuCourseWait:
            if (m->busy == 0) {
                o->action = RaceMode == kRaceModeMulti       ? kEntMenuMultiList
                            : RaceMode >= kRaceModeChallenge ? kEntMenuChallengeGrid
                                                             : kEntMenuCourseList;
            }
            m->busy = 0;
            break;
        case kEntMenuMultiList: EntMenuMultiList(o, m); break;
        case kEntMenuCourseList: EntMenuCourseList(o, m); break;
        case kEntMenuChallengeGrid: EntMenuChallengeGrid(o, m); break;
        case kEntMenuCourseChosen:
            m->busy = 1;
            if (RaceMode >= 0 && RaceMode <= kRaceModeMulti) EntMenuModeStates()[RaceMode] = 3;
            o->action = kEntMenuCourseClosing;
            break;
        case kEntMenuCourseClosing:
            if (m->busy == 0) {
                if (m->transition == kEntranceRequestForward) {
                    EntMenuRaceStart(o, m);
                } else if (m->transition == kEntranceRequestBack) {
                    o->action = kEntMenuPomuOpen;
                    m->transition = kEntranceRequestNone;
                    m->busy = 0;
                }
            }
            if (o->action == kEntMenuCourseClosing) m->busy = 0;
            break;
        case kEntMenuRide: {
            const uint16_t frame = uint16_t(o->spare < 0xFFFF ? o->spare + 1 : o->spare);
            o->spare = frame;
            const uint32_t confirm = EntMenuFirst() | (TwoPlayerMode != 0 ? EntMenuPresses(1) : 0u);
            if (frame >= kEntMenuRideFrames && (confirm & kEntMenuConfirm) != 0) {
                AL_EntranceStartRaceArea();
                o->action = kEntMenuRaceAreaAsked;
            }
            break;
        }
        default: break;  // 6 to 11, 14 and the rest after the race area was asked for
    }
}

void AL_EntranceStartRaceArea() {
    if (EntranceRaceAreaAsked != 0) return;
    EntranceRaceAreaAsked = 1;
    ALR_LeaveForArea(kAreaRace);
    ClearAllParticles();
}
