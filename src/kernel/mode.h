// Game modes and mode loading.
//
// Every mode of the game (front end, title, stages, bosses, kart, garden,
// cut-scene events, ending, emblem screen, card warning, logo screens) is a
// ModeDescriptor. A mode is selected by name through ModeTable: the row's
// prolog makes its descriptor current. Selecting a mode also reads the mode's
// data file ("<ROW>D.REL") into the static module buffer (or, for EVENT, into
// two heap blocks) and lays out a 32-byte-aligned work area behind it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"

struct ModeDescriptor {
    char name[8];       // upper case, blank padded, not terminated ("STG13   ")
    int32_t kind;       // see ModeKind
    void (*init)();     // sets the mode up
    void (*free)();     // releases what init made
    int32_t (*exec)();  // one frame: 0 continue, 1/-1 finished, -2 back to title
};
KORVALE_ASSERT_LAYOUT32(sizeof(ModeDescriptor) == 24, "ModeDescriptor keeps its 24-byte layout");

enum ModeKind : int32_t {
    ModeKindPlay = 0,      // stage, boss, kart or garden
    ModeKindTitle = 1,     // title and memory-card warning
    ModeKindEvent = 2,     // cut-scene event
    ModeKindFrontEnd = 3,  // front end
    ModeKindScreens = 4,   // ending and logo/credits screens
    ModeKindEmblem = 5,    // emblem screen
};

struct ModeTableRow {
    const char* name;  // searched with an exact, case-sensitive compare
    void (*prolog)();  // selects the mode (normally stores its descriptor)
    void (*epilog)();  // runs when the mode is freed
};
KORVALE_ASSERT_LAYOUT32(sizeof(ModeTableRow) == 12, "ModeTableRow keeps its 12-byte layout");

// The mode table: a row for every mode of the game. A stage's row here is a
// stand-in; a stage that has a module is found in the stage list instead
// (src/kernel/stage_module.h), and FindModeRow looks there first.
constexpr int ModeTableRowCount = 77;
extern const ModeTableRow ModeTable[ModeTableRowCount];

// The row that selects the mode named `name` (exact, case-sensitive): the
// stage list's, else the mode table's; null when neither has it.
const ModeTableRow* FindModeRow(const char* name);

// The epilog of a mode that has nothing to release: one shared empty function.
void (*NoModeEpilog())();

// Module-loading state.
extern ModeDescriptor* CurrentMode;         // the selected mode (kept after FreeCurrentMode)
extern const ModeTableRow* CurrentModeRow;  // row whose prolog ran; null when none
extern int32_t ModeInHeap;                  // 1 when the module lives in heap blocks
extern uint8_t* ModuleBase;                 // where the module file was loaded
extern uint8_t* ModuleWork;                 // 32-byte-aligned work area after the module
extern void* ModuleBlock;                   // heap block behind ModuleBase (heap loads)
extern void* ModuleWorkBlock;               // heap block behind ModuleWork (heap loads)
extern uint8_t* ModuleWorkEnd;              // end of the garden module's work area

// The static module buffer, shared with the event loader as its file buffer.
constexpr size_t ModuleBufferSize = 0x5C0000;
uint8_t* ModuleBuffer();  // 32-byte aligned, ModuleBufferSize bytes

// Reads the mode's data file and runs the row's prolog. EVENT is loaded with
// intoHeap = 1, every other mode with 0. Returns true when the mode was
// selected. A missing or unreadable file returns false and leaves the previous
// selection unchanged: the caller must then skip the mode's init and exec.
bool LoadModeByName(const char* name, int32_t intoHeap);

// The garden's load: expands "POMUMAIN.prs" into the static module buffer and
// runs the "POMUMAIN" row. A failed read or expansion selects nothing (false).
bool LoadGardenMode();

void SetCurrentMode(ModeDescriptor* descriptor);

// Calls the current mode's free, the row's epilog, and releases heap blocks.
void FreeCurrentMode();

// Story progress cleared by the title screens.
constexpr size_t StoryFlagCount = 610;
constexpr size_t StoryStateBlockSize = 512;
extern uint8_t StoryFlags[StoryFlagCount];
extern uint8_t StoryStateBlock[StoryStateBlockSize];
void ClearStoryProgress();

// The common start of the screen modes (ending, emblem, card warning, logos):
// one logic step per frame, the level lists emptied and a fresh stream task.
// A stream task left by the previous mode is freed first, while it is still
// linked: clearing the lists would otherwise leave it unreachable and stopped.
void StartScreenModeTasks();
