#include "src/frontend/message_window.h"

#include <cstdint>

#include "port/shell_state.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"

namespace {

// The card or save window (one at a time, apart from CurrentMessageWindow);
// the window clears it when it closes.
Task* g_cardWindow = nullptr;

// A save-error window's frames before state 22 closes it.
constexpr int16_t kSaveErrorFrames = 120;

void OpenCardWindow(int32_t text) {
    if (g_cardWindow != nullptr) CloseMessageWindow(g_cardWindow);
    g_cardWindow = OpenMessageWindow(3, CardWindowText(text, TextLanguage), 0, TextLanguage);
    if (MessageWindow* w = MessageWindowOf(g_cardWindow)) w->slot = &g_cardWindow;
}

}  // namespace

void OpenSaveErrorWindow() {
    OpenCardWindow(kCardTextSaveError);
    MessageTimer = kSaveErrorFrames;
    SequenceState = 22;
}

void OpenCardDuringSaveWindow() {
    OpenCardWindow(kCardTextDuringSave);
    SequenceState = 24;
}

void OpenCardWarningWindow() {
    const bool fault = CardWarningLevel >= 5;
    OpenCardWindow(fault ? kCardTextFault : kCardTextWarning);
    CardWarningActive = 1;
    SequenceState = fault ? 26 : 25;
}

void CloseCardWindow() {
    if (g_cardWindow != nullptr) CloseMessageWindow(g_cardWindow);
    MessageSoundPause = 0;
    if (PauseOwner == 1 || PauseOwner == 2) {
        SequenceState = 17;
    } else {
        SequenceState = 16;
        PauseOwner = 0;
        ResumeGameSound();
    }
}
