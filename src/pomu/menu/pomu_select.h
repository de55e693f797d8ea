// The creature select menu: before a race or a karate bout the players choose
// which of their creatures take part. The eligible creatures of the garden are
// shown in a grid of two rows of four, one page (tab) per garden kind; one
// player picks one creature, or up to four players pick one each (a creature
// received over the handheld link can take part too). The choice is left in
// the race slots (`RaceSlotData`) and the result in `PomuSelectState`, which
// the caller polls. The windows that show the grid, the chosen creatures and
// their parameters are pomu_select_windows.h's.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/pomu_data.h"

struct Task;

// The menu types.
enum PomuSelectType : int32_t {
    kPomuSelectKarate = 0,     // one player, karate
    kPomuSelectTwoKarate = 1,  // two players, karate
    kPomuSelectRace = 2,       // one player, race modes 0 to 4
    kPomuSelectFourRace = 3,   // up to four players, race mode 5
};
constexpr int32_t kPomuSelectPlayers = 4;

// `PomuSelectState`: 0 created, 1 taking input, 2 chosen (the windows close),
// then the result once the windows have closed.
constexpr int32_t kPomuSelectCreated = 0;
constexpr int32_t kPomuSelectTakingInput = 1;
constexpr int32_t kPomuSelectClosing = 2;
constexpr int32_t kPomuSelectCancelled = 3;
constexpr int32_t kPomuSelectChosen = 4;
extern int32_t PomuSelectState;
// The players of the four-player type holding an entry.
extern int32_t PomuChoiceCount;

// The row cursor's button row.
constexpr int32_t kPomuSelectButtonRow = 2;

struct PomuSelectPlayer {
    PomuData* entry;  // null: none
    int32_t changed;  // set whenever the entry changes; the player's entry port clears it
};

struct PomuSelectMenuRecord {
    int32_t type;  // PomuSelectType
    Task* manager;
    int32_t closeRequest;  // set when a choice is made: the windows close
    int32_t busy;          // windows set it on every frame on which they still move
    int32_t result;        // kPomuSelectCancelled or kPomuSelectChosen
    int32_t cursorShown;
    int32_t column;  // 0-3 in the one-player grid, 0-7 over the two pages of the others
    int32_t row;     // 0 and 1 the grid, 2 the button row
    int32_t leftTab;
    int32_t leftTabChanged;
    int32_t rightTab;
    int32_t rightTabChanged;
    PomuSelectPlayer players[kPomuSelectPlayers];
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuSelectMenuRecord) == 80, "the select menu record is 80 bytes");

// The menu record; null while no menu exists.
extern PomuSelectMenuRecord* PomuSelectMenu;

// With a menu: only the type's windows again. Otherwise the record, the
// manager task (level 2), the type, both tabs at 1, the cursor shown, the
// windows and `PomuSelectState` 0. Type 1 clears `SequenceControllerFlag`
// until the menu ends.
void AL_OpenPomuSelectMenu(int32_t type);
void PomuSelectMenuManager(Task* task);
void PomuSelectMenuDestructor(Task* task);

// The list entry of a grid cell: the current garden's part in the one-player
// types; in the others columns 0-3 the first buffer's part, 4-7 the second's
// (only while the other garden is available); then the page's tab, the row
// and the column within the page. Null for an empty cell or no menu.
PomuData* PomuSelectCellEntry(int32_t row, int32_t column);
// The same for a page (0 left, 1 right) of a garden part, its tab, row and
// column 0-3 (the windows' rebuild).
PomuData* PomuSelectPageEntry(int32_t part, int32_t tab, int32_t row, int32_t column);

// ---- The handheld link ----
// The link manager's transfer slots: a presence word and the received
// creature's record. There is no link device, so no slot ever fills by
// itself; the slots are null while no link manager exists (tests point them
// at slots filled by hand).
struct AL_HandheldTransferSlot {
    uint32_t present;
    PomuData creature;
    uint8_t rest[4228 - 4 - sizeof(PomuData)];
};
static_assert(sizeof(AL_HandheldTransferSlot) == 4228, "a transfer slot is 4,228 bytes");
extern AL_HandheldTransferSlot* AL_HandheldTransferSlots;  // four slots, or null
// Each player's link port state (3 while transferring).
constexpr int32_t kLinkPortTransferring = 3;
extern int32_t AL_LinkPortStates[kPomuSelectPlayers];

// The players' link copies: a received creature's record copied whole, the
// rest of the buffer zero. A copy becomes its player's entry.
constexpr size_t kPomuLinkCopySize = 2048;
extern uint8_t PomuSelectLinkCopies[kPomuSelectPlayers][kPomuLinkCopySize];
// One pass of the link copies for a player (the two- and four-player inputs
// run it every frame).
void PomuSelectLinkStep(int32_t player);
