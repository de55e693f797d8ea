// The front end's own data in one place: the message escape syntax, labels,
// stage names, missions, credits, how-to-play pages, the HUD layout and the rank
// thresholds. English stands in where a language has no text of its own.
#pragma once
#include <cstdint>

// ---- Message escapes ----
// A line break.
constexpr uint8_t kEscNewLine = 0x0A;
// A page header: kEscPage, command letters 'A'-'Z', kEscPage. Not drawn.
constexpr uint8_t kEscPage = 0x0C;
// Language 0: kEscLead and the byte after it are one control pair (colours,
// highlights). Not drawn.
constexpr uint8_t kEscLead = 0xFF;
// Other languages: kEscOpen, control bytes, kEscClose. Not drawn.
constexpr uint8_t kEscOpen = 0x0E;
constexpr uint8_t kEscClose = 0x0F;
// Every other byte below 0x20 is a control byte and is not drawn.
