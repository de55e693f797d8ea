// Mini events: short in-engine scenes at the start of some story stages, with
// their own subtitles, sounds, music, fades and vibration cues. The scene file
// "EVENT/me%04d.prs" expands into the shared scene buffer (the demo buffer); the
// cue file "EVENT/me%04d_%1d.scr" (language digit) holds the timed cues; the
// subtitle texts come from "EVENT/evmes[HDL]%1d.prs".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Task;

constexpr size_t kMiniEventSceneCapacity = 917488;
constexpr size_t kMiniEventCueCapacity = 12288;
constexpr int32_t kMiniEventCastSlots = 9;

struct MiniEventSubtitleCue {
    int32_t frame;
    int32_t text;
};
struct MiniEventTimelineCue {
    int32_t frame;
    int8_t fade;  // 1 fade in from opaque black, 2 fade out, else none
    int8_t effect[2];
    int16_t voiceCue;
    std::string music;   // "" none, "-" the stage's own music
    std::string jingle;  // "" none
    int32_t vibration;   // 0 or below: none
};

// The loaded mini event.
struct MiniEventState {
    int32_t number = -1;
    int32_t length = 0;  // frames
    int32_t frame = 0;
    int32_t fade = 0;  // fade running: 1 in, 2 out
    uint32_t castMask = 0;
    std::vector<MiniEventSubtitleCue> subtitles;
    std::vector<MiniEventTimelineCue> timeline;
    std::vector<std::string> texts;  // the event's subtitle texts
};
const MiniEventState& CurrentMiniEvent();

extern Task* MiniEventTask;
extern uint8_t MiniEventFinished;

// Reads mini event n. False, and nothing of it kept, when the scene is missing
// or damaged or a file is larger than its buffer.
bool LoadMiniEvent(int32_t n);
// 0, or -1 when the task cannot be made.
int32_t StartMiniEvent();
void MiniEventExec(Task* task);
void ResetMiniEventState();

void PlayMiniEventVoice(int32_t cue);
void PlayVibrationCode(int32_t code);
// The four arguments of a vibration code: true for the decaying vibration (codes
// above 9,999,999, taken mod 10,000,000), false for the simple one.
bool VibrationArguments(int32_t code, int32_t* args);

// Parsers of the cue and subtitle files, for the loader and for tests. Both
// refuse (false) data that does not fit its stated layout.
bool ParseMiniEventCues(const uint8_t* data, size_t size, MiniEventState* out);
bool FindEventTexts(const uint8_t* file, size_t size, int32_t event, std::vector<std::string>* texts);
