#include "src/frontend/emblem_get.h"

#include <cstdio>

#include "platform/win_debug.h"

#include "src/sound/adx.h"
#include "src/kernel/fade.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/particlecore.h"
#include "src/player/player_input.h"
#include "src/kernel/screen_sprites.h"
#include "src/frontend/save_data.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

int32_t EmblemGetActive = 0;
int32_t EmblemGetFrame = 0;
uint32_t EmblemLeadFrames = 120;
Task* EmblemGetTask = nullptr;

ModeDescriptor EmblemGetMode = {
    {'E', 'M', 'B', 'L', 'E', 'M', '_', 'G'}, ModeKindEmblem, EmblemGetInit, EmblemGetFree, EmblemGetExec};

void EmblemGetProlog() { SetCurrentMode(&EmblemGetMode); }

namespace {

constexpr int32_t kEmblemSound = 0x8006;
constexpr float kDigitY = 300.0f;
int32_t gShownNumber = 0;
int32_t gProbedNumber = -1;
ScreenSprites gDigits;  // "eGet": digit sprites 0-9

// The counter in the digit sprites; a debug line whenever the number changes
// (frame probe).
void DrawEmblemNumber(int32_t number) {
    if (number != gProbedNumber) {
        char line[48];
        std::snprintf(line, sizeof line, "Emblem count %d\n", static_cast<int>(number));
        win::OutputDebugString(line);
        gProbedNumber = number;
    }
    int32_t xs[3];
    const int32_t n = EmblemDigitPositions(number, xs);
    int32_t rest = number;
    for (int32_t i = n - 1; i >= 0; --i) {
        DrawScreenSprite(gDigits, rest % 10, static_cast<float>(xs[i]), kDigitY, 1.0f);
        rest /= 10;
    }
}

int32_t Lead() { return int32_t(EmblemLeadFrames); }

void GetEmblemDestructor(Task*) {
    ReleaseScreenSprites(&gDigits);
    EmblemGetTask = nullptr;
    EmblemGetFrame = 0;
    ShownEmblemCount = SavedEmblemCount();
}

// The screen fade and the counter by the frame: fade in, the new number and
// its sound at lead + 60, fade out from lead + 180.
void GetEmblemDisplay(Task*) {
    const int32_t frame = EmblemGetFrame;
    if (frame < Lead() + 60) {
        ScreenFadeIn();
        gShownNumber = ShownEmblemCount;
    } else {
        gShownNumber = SavedEmblemCount();
    }
    if (frame >= Lead() + 180 && frame < Lead() + 240) ScreenFadeOut();
    DrawEmblemNumber(gShownNumber);
}

void GetEmblemExec(Task* task) {
    if (task->display == nullptr) {
        task->display = GetEmblemDisplay;
        task->destructor = GetEmblemDestructor;
    }
    if (EmblemGetFrame < 300 + Lead() && ShownEmblemCount != SavedEmblemCount()) {
        if (EmblemGetFrame == Lead() + 60) PlaySoundEffect(kEmblemSound, 0, 0, 0);
        ++EmblemGetFrame;
        return;
    }
    // No congratulation list exists yet (the unlock messages come with the menus).
    KillTaskNextStep(task);
    EmblemGetActive = 0;
    ++EmblemGetFrame;
}

}  // namespace

void StartGetEmblem() {
    LoadScreenSprites(&gDigits, "eGet");
    gProbedNumber = -1;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, GetEmblemExec, "getEmblemExec");
    if (task != nullptr) {
        task->display = nullptr;
        EmblemGetTask = task;
    }
    EmblemGetActive = 1;
    gShownNumber = ShownEmblemCount;
}

void EmblemGetInit() {
    StartScreenModeTasks();
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    FadeColour = 0;
    EmblemGetFrame = 0;
    StartGetEmblem();
}

void EmblemGetFree() {
    FreeParticleCoreTask();
    StopAllSoundEffects();
    FreeObjectTasks();
    ReleaseScreenSprites(&gDigits);  // when the task was never made
    EmblemGetTask = nullptr;
    // The stream task this mode made goes with it.
    if (AdxTask != nullptr) FreeTask(AdxTask);
}

int32_t EmblemGetExec() {
    UpdatePlayerInput();
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    DisplayAllTasks();
    if (EmblemGetActive == 1) return PollReturnToTitleRequest() != 0 ? -2 : 0;
    return 1;
}

int32_t EmblemShownNumber() { return gShownNumber; }

int32_t EmblemDigitPositions(int32_t count, int32_t* xs) {
    if (count < 10) {
        xs[0] = 295;
        return 1;
    }
    if (count < 100) {
        xs[0] = 270;
        xs[1] = 320;
        return 2;
    }
    xs[0] = 250;
    xs[1] = 294;
    xs[2] = 338;
    return 3;
}
