#include "src/pomu/stg_odekake/odekake_menu.h"

#include <cstring>

#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_odekake/odekake_area.h"
#include "src/pomu/stg_odekake/odekake_windows.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/pomu/garden_input.h"

OdekakeMenu* OdekakeMenuRecord = nullptr;
int32_t OdekakeRowEnabled[2] = {};

namespace {

constexpr const char* kOdkMasterSource = "Pomu/stg_odekake/al_ode_master";

// The widgets follow the record through this controller while it exists.
MenuController g_odkController{};

// The warning window's rectangles and the box's place.
constexpr float kOdkTopWarnX = 80.0f, kOdkTopWarnY = 120.0f, kOdkTopWarnW = 480.0f, kOdkTopWarnH = 94.0f;
constexpr float kOdkByeWarnH = 96.0f;
constexpr float kOdkBoxX = 80.0f, kOdkBoxY = 240.0f, kOdkBoxW = 120.0f;

void OdkSound(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

// Pad 0's menu presses of this frame (the demo's during playback): the
// directions with the stick's repeat and the pressed buttons.
uint32_t OdkPresses() { return AL_MenuPresses0(); }

bool OdkPomuOut() { return AL_HandheldManagerGetSlots() != nullptr; }

// The warning window has finished when it has no queued item left.
bool OdkWarnDone() { return AL_MsgWarnBusy() == 0; }

// A wait for the last page: the square prompt of the message window.
void OdkWarnWaitLast() {
    const AL_MsgWarnRecord& r = AL_MsgWarnRecords[0];
    if (r.open != 0 && r.window != nullptr) AL_MsgWinWaitButton2(r.window);
}

void OdkPlayMusic(const char* name) {
    SetBgm(name);
    PlayBgm();
}

void OdkOpenBox() {
    AL_OpenChoiceBox(kOdkBoxX, kOdkBoxY, kOdkBoxW);
    ChoiceBoxes[0].answer = 1;  // the preset answer is no
}

// The up and down presses move the cursor over the two rows, each with the
// cursor sound; past an end it wraps round (`wraps`) or stops there.
void OdkMoveCursor(OdekakeMenu* m, uint32_t p, bool wraps) {
    if ((p & kOdekakeUp) != 0) {
        --m->cursor;
        OdkSound(kOdekakeCursorSound);
    }
    if ((p & kOdekakeDown) != 0) {
        ++m->cursor;
        OdkSound(kOdekakeCursorSound);
    }
    if (m->cursor < 0) m->cursor = wraps ? 1 : 0;
    if (m->cursor > 1) m->cursor = wraps ? 0 : 1;
}

// Back to the area the menu was entered from.
void OdkLeave() {
    AL_ChangeArea(AL_PreviousArea);
    OdkSound(kOdekakeLeaveSound);
}

// The goodbye dialogue closes back to the top menu with its music (`fade`:
// the music faded in).
void OdkGoodbyeClose(bool fade) {
    OdekakeMenuRequestClose();
    OdekakeMenuSetSubState(14);
    if (fade) FadeInBgm(0);
    OdkPlayMusic(kOdekakeMusic);
    OdkSound(kOdekakeLeaveSound);
}

// Sub-state 3 of the top menu.
void OdkTopInput(OdekakeMenu* m) {
    const uint32_t p = OdkPresses();
    OdkMoveCursor(m, p, true);
    if ((p & kOdekakeConfirm) != 0) {
        if (m->cursor == 1) {
            OdkLeave();
        } else if (OdekakeRowEnabled[0] != 0) {
            OdekakeMenuRequestClose();
            OdekakeMenuSetSubState(4);
            m->nextState = kOdekakeGoodbye;
            OdkSound(kOdekakeChooseSound);
        } else {
            AL_MsgWarnOpen(kOdkTopWarnX, kOdkTopWarnY, kOdkTopWarnW, kOdkTopWarnH);
            AL_MsgWarnShow();
            AL_MsgWarnPutMessage(7);
            AL_MsgWarnWaitButton();
            AL_MsgWarnPutMessage(OdkPomuOut() ? 9 : 8);
            AL_MsgWarnWaitButton();
            OdekakeMenuSetSubState(5);
        }
    }
    if ((p & kOdekakeCancel) != 0) {
        if (m->cursor == 1) {
            OdkLeave();
        } else {
            m->cursor = 1;
            OdkSound(kOdekakeCursorSound);
        }
    }
}

// Sub-state 2 of the goodbye dialogue: the cursor stops at both ends.
void OdkGoodbyeInput(OdekakeMenu* m) {
    const uint32_t p = OdkPresses();
    OdkMoveCursor(m, p, false);
    if ((p & kOdekakeConfirm) != 0) {
        if (m->cursor == 1) {
            OdkGoodbyeClose(false);
        } else {
            OdekakeMenuSetSubState(3);
            OdkSound(kOdekakeChooseSound);
        }
    } else if ((p & kOdekakeCancel) != 0) {
        OdkGoodbyeClose(true);
    }
}

// Once the window's pages are shown, the yes/no box opens.
void OdkAskWhenShown(int32_t boxSubState) {
    if (!OdkWarnDone()) return;
    OdkOpenBox();
    OdekakeMenuSetSubState(boxSubState);
}

// A box's answer: yes clears the window for the next page, anything else
// closes it and goes back to the rows.
void OdkAnswer(int32_t yesSubState) {
    if (ChoiceBoxes[0].open != 0) return;
    if (ChoiceBoxes[0].answer == 0) {
        AL_MsgWarnClear();
        OdekakeMenuSetSubState(yesSubState);
    } else {
        AL_MsgWarnClose();
        OdekakeMenuSetSubState(2);
    }
}

// Counts frames: true once the timer before the increment exceeded `frames`.
bool OdkCounted(OdekakeMenu* m, int32_t frames) { return m->timer++ > frames; }

}  // namespace

// ---- The record ----

void OdekakeMenuCommit() {
    OdekakeMenu* m = OdekakeMenuRecord;
    if (m == nullptr) return;
    m->previousState = m->state;
    m->state = m->nextState;
    m->subState = m->timer = m->secondCounter = m->busy = m->spare = m->cursor = m->closeRequest = 0;
}

int32_t OdekakeMenuGetSubState() { return OdekakeMenuRecord != nullptr ? OdekakeMenuRecord->subState : -1; }

void OdekakeMenuSetSubState(int32_t subState) {
    OdekakeMenu* m = OdekakeMenuRecord;
    if (m == nullptr) return;
    m->subState = subState;
    m->timer = 0;
    m->secondCounter = 0;
}

void OdekakeMenuRequestClose() {
    if (OdekakeMenuRecord != nullptr) OdekakeMenuRecord->closeRequest = 1;
}

int32_t OdekakeMenuIsBusy() { return OdekakeMenuRecord != nullptr ? OdekakeMenuRecord->busy : -1; }

// ---- The master ----

void AL_CreateOdekakeMenuMaster() {
    if (OdekakeMenuRecord != nullptr) return;
    auto* m = static_cast<OdekakeMenu*>(CallocTagged(1, sizeof(OdekakeMenu), kOdkMasterSource, 0));
    if (m == nullptr) return;
    OdekakeMenuRecord = m;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, AL_OdekakeMenuMaster, "AL_OdekakeMenuMaster");
    if (task == nullptr) return;  // the record stays without a task
    m->task = task;
    task->display = EmptyFunction;
    task->destructor = AL_OdekakeMenuMasterDestructor;
    g_odkController = MenuController{&m->busy, &m->closeRequest, &m->cursor, &m->subState};
    OdekakeMenuController = &g_odkController;
    AL_CreateOdekakeBG();
    AL_HandheldManagerReset();
}

void AL_OdekakeMenuMaster(Task*) {
    OdekakeMenu* m = OdekakeMenuRecord;
    if (m == nullptr) return;
    if (m->state == kOdekakeTopMenu) OdekakeTopMenuStep(m);
    else if (m->state == kOdekakeGoodbye) OdekakeGoodbyeStep(m);
    m->busy = 0;
}

void AL_OdekakeMenuMasterDestructor(Task* task) {
    OdekakeMenu* m = OdekakeMenuRecord;
    if (m != nullptr && (m->task == task || m->task == nullptr)) {
        FreeTagged(m, kOdkMasterSource, 0);
        OdekakeMenuRecord = nullptr;
    }
    if (OdekakeMenuController == &g_odkController) OdekakeMenuController = nullptr;
    g_odkController = MenuController{};
    // The transfer slots are reset again the next time the menu is made.
    if (AL_HandheldManagerRecord != nullptr) AL_HandheldManagerRecord->state = kHandheldStateIdle;
}

void OdekakeTopMenuStep(OdekakeMenu* m) {
    if (m == nullptr) return;
    switch (m->subState) {
        case 0:
            if (ScreenFadeToColour(0, 255, 255, 255) != 0) OdekakeMenuSetSubState(1);
            break;
        case 1:
            OdekakeRowEnabled[1] = 1;
            OdekakeRowEnabled[0] = OdkPomuOut() ? 1 : 0;
            LargeTitleBarExecutor(650.0f, 0, 66.0f);
            MainMenuBarExecutor(0, 320.0f, 38, 209.0f, &OdekakeRowEnabled[0]);
            MainMenuBarExecutor(1, 320.0f, 46, 265.0f, &OdekakeRowEnabled[1]);
            OdekakeMenuSetSubState(2);
            [[fallthrough]];
        case 2:
            if (m->busy == 0) OdekakeMenuSetSubState(3);
            break;
        case 3: OdkTopInput(m); break;
        case 4:
            if (OdkCounted(m, 60)) OdekakeMenuSetSubState(6);
            break;
        case 5:
            if (OdkWarnDone()) {
                AL_MsgWarnClose();
                OdekakeMenuSetSubState(3);
            }
            break;
        case 6:
            if (m->busy == 0) OdekakeMenuSetSubState(7);
            break;
        case 7: OdekakeMenuCommit(); break;
        default: break;
    }
}

void OdekakeGoodbyeStep(OdekakeMenu* m) {
    if (m == nullptr) return;
    switch (m->subState) {
        case 0:
            LargeTitleBarExecutor(650.0f, 1, 66.0f);
            PomuParamWindowExecutor(160, 248);
            SayounaraWindowExecutor(480, 248);
            OdekakeMenuSetSubState(1);
            OdkPlayMusic(kOdekakeGoodbyeMusic);
            [[fallthrough]];
        case 1:
            if (m->busy == 0) OdekakeMenuSetSubState(2);
            break;
        case 2: OdkGoodbyeInput(m); break;
        case 3:
            AL_MsgWarnOpen(kOdkTopWarnX, kOdkTopWarnY, kOdkTopWarnW, kOdkByeWarnH);
            AL_MsgWarnShow();
            AL_MsgWarnPutMessage(40);
            AL_MsgWarnWaitButton();
            AL_MsgWarnPutMessage(41);
            OdekakeMenuSetSubState(4);
            break;
        case 4: OdkAskWhenShown(5); break;
        case 5: OdkAnswer(6); break;
        case 6:
            AL_MsgWarnPutMessage(42);
            AL_MsgWarnWaitButton();
            AL_MsgWarnPutMessage(43);
            OdekakeMenuSetSubState(7);
            break;
        case 7: OdkAskWhenShown(8); break;
        case 8: OdkAnswer(9); break;
        case 9:
            for (int32_t n = 44; n < 48; ++n) {
                AL_MsgWarnPutMessage(n);
                AL_MsgWarnWaitButton();
            }
            AL_MsgWarnPutMessage(48);
            OdkWarnWaitLast();
            OdekakeMenuSetSubState(10);
            break;
        case 10:
            if (!OdkWarnDone()) break;
            AL_MsgWarnClose();
            if (PomuData* sent = AL_HandheldManagerGetSlots(); sent != nullptr) {
                AL_OdekakeErasePomu(sent);
                // The pointer is dropped either way: it no longer names a creature.
                AL_HandheldManagerSetSent(nullptr);
            }
            AL_ChangeArea(AL_PreviousArea);
            OdekakeMenuSetSubState(18);
            break;
        case 14:
            if (OdkCounted(m, 30)) OdekakeMenuSetSubState(15);
            break;
        case 15:
            if (m->busy == 0) OdekakeMenuSetSubState(16);
            break;
        case 16:
            m->nextState = kOdekakeTopMenu;
            OdekakeMenuCommit();
            break;
        default: break;  // 18: the area change is under way
    }
}

bool AL_OdekakeErasePomu(PomuData* data) {
    if (data == nullptr) return false;
    for (int32_t b = 0; b < 2; ++b) {
        GardenRecord* g = AL_GardenBuffer(b);
        if (g == nullptr) continue;
        for (PomuSlot& slot : g->slots) {
            if (&slot.data != data) continue;
            std::memset(&slot.data, 0, sizeof(PomuData));
            return true;
        }
    }
    AL_Say("going out: the sent creature is not a garden slot: nothing erased\n");
    return false;
}
