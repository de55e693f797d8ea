// The memory-card warning mode ("MCWARN  ", kind 1) and its small text library.
//
// The mode shows one warning chosen by `CardWarningLevel`: it blacks the screen,
// starts one executor task for the code and runs frames until the executor
// reports a result (1 done, -1 the question declined, -2 back to the title).
// The texts come from the current language's warning file (mcwarn_?.prs): 27
// big-endian offsets to NUL-terminated texts, kept loaded by the `ManTxt` task.
#pragma once
#include <cstddef>
#include <cstdint>

struct TextSurface;

struct Task;
struct ModeDescriptor;

extern int32_t MCWarnStep;
extern int32_t MCWarnResult;
extern Task* MCWarnWindow;
extern uint8_t MCWarnCatchUpCounter;
extern Task* MCWarnTextTask;

extern ModeDescriptor MCWarnMode;
void MCWarnProlog();
void MCWarnInit();
void MCWarnFree();
int32_t MCWarnExec();

// The text shown when a warning text cannot be had.
inline constexpr const char* kTextLoadError = "TEXT LOAD ERROR";
constexpr int32_t kWarningTextEntries = 27;
constexpr size_t kWarningTextBufferSize = 512;

// Entry `entry` of a loaded warning file of `size` bytes: the text its offset
// points at, or "TEXT LOAD ERROR" when the file is missing, the entry is out of
// the table, the offset is negative or at or past the end, or the text has no
// NUL before the end of the file.
const char* WarningFileText(const uint8_t* file, size_t size, int32_t entry);

// Formats a warning text into out (capacity bytes, always terminated): the
// first "%s" takes `letter` when one is given, the first "%d" takes `number`
// when `useNumber`; every other "%" sequence is copied as it stands.
void FormatWarningText(char* out, size_t capacity, const char* text, const char* letter, bool useNumber,
                       int32_t number);

void CreateMCWarnTextTask();
const char* GetMCWarnText(int32_t code);
// 0-9 from the connected pad ports and the voice language.
int32_t ChooseMCWarnVoice();

// The executors' state records.
struct MCWarnExecutorWork {
    int8_t state;
    uint8_t choice;
    int16_t slot;
    uint16_t counter;
    uint16_t pad;
    int32_t voice;
};

// What the running warning shows (for tests and diagnostics): the formatted
// text of the last window built, and the progressive question's state.
const char* MCWarnShownText();
int32_t MCWarnShownEntry();
// 1 once the question's answer switched the render mode to progressive scan.
extern uint8_t MCWarnProgressiveSelected;
// The progressive question's executor task (null when none).
extern Task* MCWarnQuestionTask;

// Centres a warning text on the 640 x 480 screen around the line y = centreY
// (x = 320 - width / 2, y and box y = centreY - height / 2) and gives it its
// text, backing and box colours (ARGB). Nothing for a null surface.
void CentreWarningSurface(TextSurface* surface, int32_t centreY, uint32_t text, uint32_t backing, uint32_t box);
