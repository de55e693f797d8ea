// The program's message boxes over SDL: the system-style box for fatal start-up
// errors and the Yes/No question box used by the quit confirmation. Texts are
// UTF-8. Both are modal: they return only once the user has answered.
//
// In headless runs (no DISPLAY and no WAYLAND_DISPLAY, or KORVALE_HEADLESS=1) and
// whenever a scripted answer is set, nothing is shown and the scripted answer is
// returned: SetMessageBoxScript, else the environment variable
// KORVALE_MSGBOX_ANSWER ("yes", "no", "ok", "cancel" or a button id), else the
// box's first button (Yes for the question, OK for the error box).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_window.h"

namespace win {

// Button ids (the results).
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdYes = 6;
constexpr int IdNo = 7;
constexpr int IdReport = 301;

// System-style box types.
constexpr uint32_t MbOk = 0x00000000;
constexpr uint32_t MbOkCancel = 0x00000001;
constexpr uint32_t MbYesNo = 0x00000004;
constexpr uint32_t MbIconExclamation = 0x00000030;

// The question box's options. Zero-filled means: buttons centred, default layout.
struct XMessageBoxParams {
    uint32_t options = 0;               // bit 0: right-justified buttons; bit 1: the newer layout
    const char* reportLabel = nullptr;  // when set, a report button (id 301) is added
};
constexpr uint32_t XmbRightJustify = 0x1;
constexpr uint32_t XmbNewLayout = 0x2;

// The button labels of the question box, as the program stores them ("&" marks
// the key letter; "&&" is a plain ampersand).
constexpr const char* XmbLabelYes = "&Yes";
constexpr const char* XmbLabelNo = "&No";

// Shows the Yes/No question: returns IdYes, IdNo, IdReport, or 0 when the box
// could not be shown (then the answer is neither Yes nor No).
int XMessageBox(WindowHandle owner, const char* text, const char* caption, const XMessageBoxParams* params = nullptr);

// System-style box (MbOk, MbOkCancel or MbYesNo, with icon bits): the pressed
// button's id, or 0 when the box could not be shown.
int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type);

// The label as it appears on screen: key-letter markers removed, "&&" kept as "&".
std::string DisplayLabel(const char* label);

// Scripted answer for headless runs and tests: answer > 0 is returned by every
// box from now on without showing anything; 0 removes the script.
void SetMessageBoxScript(int answer);

// What the last box asked, shown or scripted, for tests and diagnostics.
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    std::vector<std::string> labels;  // as stored ("&Yes"), in button order
    std::vector<int> ids;             // the id of each button
    uint32_t type = 0;                // system-style type, or 0x80000000 | options for the question box
    bool scripted = false;            // true when no box was shown
    int result = 0;
    int count = 0;  // boxes asked since start
};
MessageBoxRecord LastMessageBox();

}  // namespace win
