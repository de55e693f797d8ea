#include "platform/win_msgbox.h"

#include "platform/win_window_sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace win {
namespace {

std::mutex g_lock;
int g_script = 0;
MessageBoxRecord g_last;

// The answer given by KORVALE_MSGBOX_ANSWER, or 0 when it is absent or unknown.
int EnvironmentAnswer() {
    const char* v = std::getenv("KORVALE_MSGBOX_ANSWER");
    if (!v || !*v) return 0;
    struct Word {
        const char* text;
        int id;
    };
    static const Word kWords[] = {{"yes", IdYes}, {"no", IdNo}, {"ok", IdOk}, {"cancel", IdCancel}};
    for (const Word& w : kWords)
        if (strcasecmp(v, w.text) == 0) return w.id;
    char* end = nullptr;
    const long id = std::strtol(v, &end, 10);
    return (end && *end == '\0' && id > 0 && id < 0x10000) ? static_cast<int>(id) : 0;
}

// Shows or scripts one box with the given buttons; the first button is the
// default answer when nothing is scripted.
int Ask(SDL_Window* owner, const char* text, const char* caption, uint32_t type, uint32_t sdlFlags,
        const std::vector<std::string>& labels, const std::vector<int>& ids) {
    MessageBoxRecord record;
    record.text = text ? text : "";
    record.caption = caption ? caption : "";
    record.labels = labels;
    record.ids = ids;
    record.type = type;

    int script;
    {
        std::lock_guard<std::mutex> g(g_lock);
        script = g_script;
    }
    if (script == 0 && IsHeadless()) {
        script = EnvironmentAnswer();
        if (script == 0) script = ids.empty() ? 0 : ids.front();
    }

    int result = 0;
    if (script != 0) {
        record.scripted = true;
        result = script;
    } else {
        std::vector<std::string> shown;
        shown.reserve(labels.size());
        for (const std::string& l : labels) shown.push_back(DisplayLabel(l.c_str()));
        std::vector<SDL_MessageBoxButtonData> buttons(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            buttons[i].flags = 0;
            if (i == 0) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (i + 1 == labels.size()) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons[i].buttonid = ids[i];
            buttons[i].text = shown[i].c_str();
        }
        SDL_MessageBoxData data{};
        data.flags = sdlFlags;
        data.window = owner;
        data.title = record.caption.c_str();
        data.message = record.text.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        // A box that cannot be shown answers 0: neither Yes nor No. Closing the box
        // without a button also gives -1 from SDL, taken as the escape button.
        if (SDL_ShowMessageBox(&data, &pressed) == 0) result = pressed >= 0 ? pressed : (ids.empty() ? 0 : ids.back());
    }
    record.result = result;
    std::lock_guard<std::mutex> g(g_lock);
    record.count = g_last.count + 1;
    g_last = record;
    return result;
}

}  // namespace

std::string DisplayLabel(const char* label) {
    std::string out;
    if (!label) return out;
    for (const char* p = label; *p; ++p) {
        if (*p == '&') {
            if (p[1] == '&') {
                out += '&';
                ++p;
            }
            continue;
        }
        out += *p;
    }
    return out;
}

int XMessageBox(WindowHandle owner, const char* text, const char* caption, const XMessageBoxParams* params) {
    XMessageBoxParams p = params ? *params : XMessageBoxParams{};
    p.options |= XmbNewLayout;  // the newer layout is the one on every system we run on
    std::vector<std::string> labels = {XmbLabelYes, XmbLabelNo};
    std::vector<int> ids = {IdYes, IdNo};
    if (p.reportLabel && *p.reportLabel) {
        labels.emplace_back(p.reportLabel);
        ids.push_back(IdReport);
    }
    // SDL places the buttons itself; the right-justify option is kept in the record only.
    return Ask(GetSdlWindow(owner), text, caption, 0x80000000u | p.options, SDL_MESSAGEBOX_INFORMATION, labels, ids);
}

int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t type) {
    std::vector<std::string> labels;
    std::vector<int> ids;
    switch (type & 0xF) {
        case MbOkCancel:
            labels = {"OK", "Cancel"};
            ids = {IdOk, IdCancel};
            break;
        case MbYesNo:
            labels = {XmbLabelYes, XmbLabelNo};
            ids = {IdYes, IdNo};
            break;
        default:
            labels = {"OK"};
            ids = {IdOk};
            break;
    }
    const uint32_t sdlFlags =
        (type & MbIconExclamation) == MbIconExclamation ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    return Ask(GetSdlWindow(owner), text, caption, type, sdlFlags, labels, ids);
}

void SetMessageBoxScript(int answer) {
    std::lock_guard<std::mutex> g(g_lock);
    g_script = answer > 0 ? answer : 0;
}

MessageBoxRecord LastMessageBox() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_last;
}

}  // namespace win
