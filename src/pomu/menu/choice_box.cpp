#include "src/pomu/menu/choice_box.h"

#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"

ChoiceBox ChoiceBoxes[kChoiceBoxCount] = {};
int32_t ChoiceBoxUsers = 0;
Task* ChoiceBoxTask = nullptr;

namespace {

void ChoiceBoxDefaultEffect(int32_t effect) { PlaySoundEffect(effect, 0, 1, 0); }

}  // namespace

void (*ChoiceBoxEffectPlayer)(int32_t effect) = ChoiceBoxDefaultEffect;

void AL_OpenChoiceBox(float x, float y, float width) {
    ChoiceBox& box = ChoiceBoxes[0];
    box.x = x;
    box.y = y;
    box.width = width;
    box.open = box.shown = box.input = 1;
    box.answer = 0;
}

bool AL_ChoiceBoxAcquire() {
    if (ChoiceBoxUsers <= 0 || ChoiceBoxTask == nullptr) {
        Task* task = CreateTask(2, FExec, "FExec");
        if (task == nullptr) return false;
        ChoiceBoxTask = task;
        if (ChoiceBoxUsers < 0) ChoiceBoxUsers = 0;
    }
    ++ChoiceBoxUsers;
    return true;
}

void AL_ChoiceBoxRelease() {
    if (ChoiceBoxUsers <= 0) return;
    if (--ChoiceBoxUsers > 0) return;
    if (ChoiceBoxTask != nullptr) ChoiceBoxTask->exec = FreeTask;
    ChoiceBoxTask = nullptr;
}

void FExec(Task* task) {
    if (task == nullptr) return;
    if (task->destructor == nullptr) {
        task->destructor = EmptyFunction;
        task->display3 = FExecDisplay;
    }
    // A demo being played stands for the pads: pad 0's presses are its frame of player 0.
    const uint32_t pressed = DemoMode == 1 ? DemoMenuPressed(0) : MenuPressed[0];
    for (ChoiceBox& box : ChoiceBoxes) {
        if (box.open == 0 || box.input == 0) continue;
        if ((pressed & kChoiceBoxUp) != 0 && box.answer > 0) {
            --box.answer;
            ChoiceBoxEffectPlayer(kChoiceBoxMoveEffect);
        }
        if ((pressed & kChoiceBoxDown) != 0 && box.answer < 1) {
            ++box.answer;
            ChoiceBoxEffectPlayer(kChoiceBoxMoveEffect);
        }
        if ((pressed & kChoiceBoxConfirm) != 0) {
            box.open = 0;
            ChoiceBoxEffectPlayer(kChoiceBoxConfirmEffect);
        }
    }
}

// Not drawn yet: the garden's menu drawing draws the frame, the bars and the
// two row texts.
void FExecDisplay(Task*) {}
