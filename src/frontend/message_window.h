// The card and save windows: message windows (src/kernel/message_window.h) of
// type 3 that move the in-game sequence to their states.
#pragma once
#include <cstdint>

#include "src/kernel/message_window.h"

// Each opens its message and sets the sequence state (save error 22, card
// during save 24, card warning 25, or 26 for a card fault).
void OpenSaveErrorWindow();
void OpenCardDuringSaveWindow();
void OpenCardWarningWindow();
// Closes the card or save window: state 17 when a player paused (PauseOwner 1
// or 2), else state 16 with PauseOwner 0 and the game sound resumed; the
// message sound-pause byte is cleared.
void CloseCardWindow();
