// The pause menu's panel: the item and question texts of the current language
// as text surfaces, the panel and box pictures of /QTX/PauseMenu.pak, built when
// a play session is prepared, and their drawing over the frozen frame.
#pragma once
#include <cstdint>

struct TextSurface;

// Texts of a language: ten items (each beginning with the byte 0x07 and a
// blank), then the quit question, the restart question, "Yes" and "No".
constexpr int32_t kPauseTextCount = 14;
enum : int32_t { kPauseQuitQuestion = 10, kPauseRestartQuestion = 11, kPauseYes = 12, kPauseNo = 13 };
// The text of a language (0-5; any other reads as 0).
const char* PauseText(int32_t language, int32_t index);
// The picture set of a language: 1 for languages 0 and 1, 3 for 3 and 5, else 2.
int32_t PausePictureSet(int32_t language);

// Frees what an earlier session built, then builds the texts in TextLanguage
// and loads the pictures (a missing pack or member leaves that picture out).
void BuildPauseMenuResources();
void FreePauseMenuResources();
// The surface of a text (null before the build or when no font slot was free).
const TextSurface* PauseTextSurface(int32_t index);

// The panel for the pause variables of src/pause_menu: the level's panel
// picture and items, the cursor row in the highlight colour, and the open
// confirm box with its question and the chosen answer highlighted. A debug
// line says what it shows whenever that changes (frame probe).
void DrawPausePanel();

// Text colours of the panel.
constexpr uint32_t kPauseTextColour = 0xFFFFFFFFu;
constexpr uint32_t kPauseHighlightColour = 0xFFFFD040u;
constexpr uint32_t kPauseBackingColour = 0xFF000000u;
