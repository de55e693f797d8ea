#include "src/frontend/other_print.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "port/qtx_asyn.h"
#include "port/shell_state.h"
#include "port/vx_view.h"
#include "src/frontend/advertise.h"
#include "src/kernel/fade.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player_input.h"
#include "src/kernel/screen_sprites.h"
#include "src/sound/sound.h"
#include "src/frontend/staff_roll.h"
#include "src/kernel/task.h"

int32_t OtherPrintDone = 0;
uint8_t LicenceNoticeRequest = 0;
Task* LogoTask = nullptr;
Task* TentoEndingTask = nullptr;

ModeDescriptor OtherPrintMode = {
    {'O', 'T', 'H', 'E', 'R', 'P', 'R', 'I'}, ModeKindScreens, OtherPrintInit, OtherPrintFree, OtherPrintExec};

void OtherPrintProlog() { SetCurrentMode(&OtherPrintMode); }

int32_t ApproachFloat(float* value, float target, float step) {
    if (*value == target) return 0;
    if (*value < target) *value = (*value + step > target) ? target : *value + step;
    else *value = (*value - step < target) ? target : *value - step;
    return 1;
}

namespace {

constexpr float kFadeStep = 1.0f / 30.0f;
constexpr int32_t kHoldFrames = 120;
constexpr int32_t kTentoHoldFrames = 300;

// The logo task's work (the task's aux slot).
struct LogoWork {
    uint8_t state;
    uint8_t picture;
};

ScreenSprites gLogoSprites;
ScreenSprites gPrintRollSprites;
ScreenSprites gTentoSprites;
float gFade = 0.0f;
int32_t gCounter = 0;
int32_t gVisits = 0;
uint8_t gTentoState = 0;

LogoWork* WorkOf(Task* task) { return reinterpret_cast<LogoWork*>(task->auxWork); }

// One debug line per state: what the screen shows from now on (frame probe).
void ProbeLogoState(const LogoWork& w) {
    char line[96];
    if (w.state <= 11) std::snprintf(line, sizeof line, "Logo state %d: notice sprite 3 at (320, 400)\n", w.state);
    else std::snprintf(line, sizeof line, "Logo state %d: picture %d at (320, 240)\n", w.state, w.picture);
    win::OutputDebugString(line);
}

// The first logo has two regional forms.
uint8_t FirstLogo() { return MarketRegion != 0 ? 1 : 0; }

void SetLogoState(LogoWork* w, uint8_t state) {
    w->state = state;
    if (state == 12) w->picture = FirstLogo();
    ProbeLogoState(*w);
}

// Counts the hold frames of a state; true on the frame that completes them.
bool HoldDone(int32_t frames) { return ++gCounter >= frames; }

void LogoExec(Task* task) {
    LogoWork* w = WorkOf(task);
    switch (w->state) {
        case 9:
            if (ApproachFloat(&gFade, 1.0f, kFadeStep) == 0) {
                gCounter = 0;
                SetLogoState(w, 10);
            }
            break;
        case 10:
            if (HoldDone(kHoldFrames)) SetLogoState(w, 11);
            break;
        case 11:
            if (ApproachFloat(&gFade, 0.0f, kFadeStep) == 0) {
                w->picture = 2;
                SetLogoState(w, 12);
            }
            break;
        case 12:
            w->picture = FirstLogo();
            if (MenuPressed[0] & input_bits::kStart) gFade = 1.0f;
            if (ApproachFloat(&gFade, 1.0f, kFadeStep) == 0) {
                gCounter = 0;
                SetLogoState(w, 13);
            }
            break;
        case 13:
            if (HoldDone(kHoldFrames)) SetLogoState(w, 14);
            break;
        case 14:
            if (ApproachFloat(&gFade, 0.0f, kFadeStep) == 0) {
                w->picture = 2;
                SetLogoState(w, 15);
            }
            break;
        case 15:
            if (ApproachFloat(&gFade, 1.0f, kFadeStep) == 0) {
                // The second logo fully shown: the menu character says its line.
                PlayMenuCharacterVoice(17);
                gCounter = 0;
                SetLogoState(w, 16);
            }
            break;
        case 16:
            if (HoldDone(kHoldFrames)) SetLogoState(w, 17);
            break;
        default:  // 17
            if (ApproachFloat(&gFade, 0.0f, kFadeStep) == 0) {
                LoadLoadingTips(TextLanguage);
                FreeTask(task);
            }
            break;
    }
}

void LogoDisplay(Task* task) {
    const LogoWork* w = WorkOf(task);
    if (w->state <= 11) DrawScreenSprite(gLogoSprites, 3, 320.0f, 400.0f, gFade);
    else DrawScreenSprite(gLogoSprites, w->picture, 320.0f, 240.0f, gFade);
}

void LogoDestructor(Task*) {
    win::OutputDebugString("Logo screen done\n");
    ReleaseScreenSprites(&gLogoSprites);
    ReleaseScreenSprites(&gPrintRollSprites);
    LogoTask = nullptr;
    OtherPrintDone = 1;
}

void StartLogos() {
    LoadScreenSprites(&gLogoSprites, "novulogo");
    CentreScreenSprites(&gLogoSprites);
    gFade = 0.0f;
    gCounter = 0;
    // The roll's sprite list is kept from the second visit on.
    if (gVisits > 0) {
        LoadScreenSprites(&gPrintRollSprites, "staffRoll");
        CentreStaffRollPictures(&gPrintRollSprites);
    } else {
        ++gVisits;
    }
    Task* task = CreateTaskWithWorks(kTaskWorkAux, 2, LogoExec, "execNovulogo");
    if (task == nullptr) {
        OtherPrintDone = 1;
        return;
    }
    task->display = LogoDisplay;
    task->destructor = LogoDestructor;
    LogoTask = task;
    LogoWork* w = WorkOf(task);
    if (LicenceNoticeRequest != 0) {
        LicenceNoticeRequest = 0;
        SetLogoState(w, 9);
    } else {
        SetLogoState(w, 12);
    }
}

void TentoExec(Task* task) {
    switch (gTentoState) {
        case 0:
            if (ApproachFloat(&gFade, 1.0f, kFadeStep) == 0) {
                gCounter = 0;
                gTentoState = 1;
            }
            break;
        case 1:
            if (HoldDone(kTentoHoldFrames)) gTentoState = 2;
            break;
        default:
            if (ApproachFloat(&gFade, 0.0f, kFadeStep) == 0) FreeTask(task);
            break;
    }
}

void TentoDisplay(Task*) { DrawScreenSprite(gTentoSprites, 0, 320.0f, 240.0f, gFade); }

void TentoDestructor(Task*) {
    ReleaseScreenSprites(&gTentoSprites);
    TentoEndingTask = nullptr;
    OtherPrintDone = 1;
}

void StartTentoEnding() {
    LoadScreenSprites(&gTentoSprites, "tentoEnding");
    CentreScreenSprites(&gTentoSprites);
    gFade = 0.0f;
    gCounter = 0;
    gTentoState = 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, TentoExec, "execTentoEnding");
    if (task == nullptr) {
        OtherPrintDone = 1;
        return;
    }
    task->display = TentoDisplay;
    task->destructor = TentoDestructor;
    TentoEndingTask = task;
}

}  // namespace

void OtherPrintInit() {
    StartScreenModeTasks();
    FadeColour = 0;
    vxLockFogOff();
    vxUnlockFog();
    OtherPrintDone = 0;
    if (OtherPrintKind == 1) StartLogos();
    else if (OtherPrintKind == 2) StartTentoEnding();
    else OtherPrintDone = 1;  // no screen asked for
}

void OtherPrintFree() {
    StopAllSoundEffects();
    MessageSoundPause = 0;
    FreeObjectTasks();
    // Lists of a task that never ran its destructor.
    ReleaseScreenSprites(&gLogoSprites);
    ReleaseScreenSprites(&gPrintRollSprites);
    ReleaseScreenSprites(&gTentoSprites);
}

int32_t OtherPrintExec() {
    UpdatePlayerInput();
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    DisplayAllTasks();
    if (OtherPrintDone != 0) return 1;
    return PollReturnToTitleRequest() != 0 ? -2 : 0;
}

int32_t LogoState() { return LogoTask != nullptr ? WorkOf(LogoTask)->state : -1; }
int32_t LogoPicture() { return LogoTask != nullptr ? WorkOf(LogoTask)->picture : -1; }
float OtherPrintFadeValue() { return gFade; }
