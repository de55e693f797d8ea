// Reading back what a message window shows: the characters of its glyphs
// (their codes; cells without a glyph, such as spaces, are left out).
#pragma once
#include <cstdint>
#include <string>

#include "src/pomu/al_font.h"
#include "src/pomu/al_msgwin.h"

namespace kindertest {

// The characters of a text holder's glyphs (empty for none).
inline std::string KinderHolderText(const AL_MsgTextHolder* holder) {
    std::string text;
    if (holder == nullptr || holder->text.glyphs == nullptr) return text;
    for (int32_t i = 0; i < holder->text.count; ++i) {
        const int16_t cell = holder->text.glyphs[i].cell;
        if (cell >= 0) text.push_back(char(AL_MsgGlyphCache[cell].code & 0x7F));
    }
    return text;
}

// Calls `text` with the characters of each line the window shows, then of
// each text it has queued, in order, and `clear` for each queued clear.
template <class Text, class Clear>
void KinderWindowTexts(const AL_MsgWin* w, Text text, Clear clear) {
    if (w == nullptr) return;
    for (int32_t i = 0; w->lines != nullptr && i < w->lineCount; ++i) text(KinderHolderText(w->lines[i].text));
    for (int32_t i = 0; w->items != nullptr && i < w->itemCount; ++i) {
        if (w->items[i].type == kAL_MsgItemClear) clear();
        if (w->items[i].type == kAL_MsgItemText) text(KinderHolderText(w->items[i].text.text));
    }
}

}  // namespace kindertest
