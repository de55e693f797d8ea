// The screens the pause menu opens (states 35-47 of the in-game sequence) and
// the menu text drawing they share with the front end: options, the credits
// roll, how to play, the control map and the leaderboards (which the offline
// platform client never has). Pad 0 drives them: up and down, left and right to
// change, A or START to confirm, B to leave.
#pragma once
#include <cstdint>

#include <string>

// ---- Menu text: cached text surfaces of the labels on the screen ----
// The text centred on x 320 at y, with a shadow 2 pixels right and down.
void DrawCentredText(const std::string& text, float y, uint32_t color, float scale = 1.0f);
// Lines separated by '\n', 28 pixels apart from y, the first one yellow.
void DrawTextLines(const char* text, float y);
// Frees the cached texts (a page change).
void ClearMenuTexts();

// ---- Options ----
// The saved option bytes the screen edits: sound output, vibration, voice
// language and menu voice character.
int32_t OptionValueCount(int32_t row);
int32_t OptionValue(int32_t row);
// Writes the option (wrapping round its values) and applies it.
void SetOption(int32_t row, int32_t value);
void OpenOptionsScreen();  // state 36
void StepOptionsScreen();  // sets state 37 when closed
void DrawOptionsScreen();
void CloseOptionsScreen();

// ---- Credits ----
void OpenCreditsRoll();
int32_t StepCreditsRoll();  // 1 at the end
void DrawCreditsRoll();
void CloseCreditsRoll();

// ---- How to play ----
void OpenHowToPlay();
void StepHowToPlay();
void DrawHowToPlay();
bool HowToPlayDone();
void CloseHowToPlay();

// ---- Control map ----
void LoadControlMap(int32_t language);
void LoadTitleMenuTextures(int32_t language);
void StartMenuEffect();
void StepControlMap();
bool ControlMapDone();
void FreeControlMap();

// ---- Leaderboards ----
// Asks the platform client for the boards; false when the service is unavailable.
bool GetLeaderboards();
bool LeaderboardUnavailable();
// The service's error message, in a message window for two seconds.
constexpr int32_t kLeaderboardErrorFrames = 120;
void ShowLeaderboardError();
int32_t StepLeaderboardScreen(int32_t board);  // 1 when closed
void DrawLeaderboardScreen();
// The achievements page: a local page of the unlocks the client holds (the
// platform overlay is not available).
void ShowAchievementsOverlay(int32_t page);
