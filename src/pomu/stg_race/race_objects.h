// The race course's objects the racers deal with: the fruit trees (placed by
// the set files, listed in the race tree table), the race fruit, the pitfalls
// of the neutral course, the puzzle (question board, four answer panels and
// eight toys of the puzzle courses) and the falling object a wrong answer
// brings down. Also the race's object list: the rows of the course set files.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct ObjectList;
class StageDataFinds;

// ---- The models of the objects and props (our stage-data items,
// src/kernel/stage_data.h): one set of finds; a missing model is drawn as a
// built-in shape, said once. Tests put models of their own in place of the
// finds here (race_object_data::kCount entries).
StageDataFinds& ALR_RaceObjectFinds();
extern const void* RaceObjectModelOverride[];

// ---- Shape kinds the objects carry or look for
constexpr uint8_t kRaceKindRacerBody = 129;  // a racer's body shape (its shape 1)
constexpr uint8_t kRaceKindFruit = 131;
constexpr uint8_t kRaceKindTreeTrunk = 137;
constexpr uint8_t kRaceKindFallObject = 195;
constexpr uint8_t kRaceKindPanel = 198;

// ---- The race tree table (cleared by the loader)
constexpr int32_t kRaceTreeSlots = 8;
struct RaceTreeEntry {
    Task* tree;
    Task* fruit;  // the fruit the tree dropped last, null before
    int32_t taken;
};
struct RaceTreeTable {
    RaceTreeEntry entries[kRaceTreeSlots];
    int32_t count;  // trees listed
};
KORVALE_ASSERT_LAYOUT32(sizeof(RaceTreeTable) == 100, "the race tree table is 100 bytes");
extern RaceTreeTable RaceTrees;
void ALR_ClearTreeTable();
// A listed tree no racer has taken yet, drawn at random among the untaken
// ones and marked taken; null when every listed tree is taken (or none is).
Task* ALR_PickFreeTree();
// The fruit of the tree the racer targets, null when the racer has no target
// or its target is no listed tree.
Task* ALR_GetTreeFruit(Task* racer);
// The "OBJ TREE" row's load function.
void ALO_RaceTree(Task* task);
// The shake delay in frames for a creature of power ability A (x 3 already):
// (13,000 - A) / 18.
int32_t ALR_TreeShakeDelay(int32_t power);

// ---- The race fruit ("ALO_RaceFruit", level 4; four bites)
constexpr int32_t kRaceFruitBites = 4;
Task* ALR_CreateRaceFruit(const VxVector* position, const VxVector* velocity);
// The fruit's bites left (0 for anything else).
int32_t ALR_RaceFruitBites(Task* fruit);

// ---- The pitfalls (neutral course): eight tasks, live on kinds 8 and 9
constexpr int32_t kRacePitfalls = 8;
void ALR_CreatePitfalls();
extern Task* RacePitfallTasks[kRacePitfalls];
// Pitfall states: 0 waiting, 1 passed, 2 a racer fell in.
enum : uint8_t { kRacePitfallWaiting = 0, kRacePitfallPassed = 1, kRacePitfallTaken = 2 };

// ---- The puzzle (course kinds 8 and 9)
constexpr int32_t kRacePanelSlots = 4;
constexpr int32_t kRaceToySlots = 8;
struct RacePanelSlot {
    Task* racer;    // the racer at the panel
    Task* waiting;  // the racer waiting its turn
    Task* second;   // the second waiting place
};
struct RacePuzzleTables {
    RacePanelSlot panels[kRacePanelSlots];
    Task* toys[kRaceToySlots];  // a toy resting on its shelf place, null once taken
    int32_t delivered[kRacePanelSlots];
};
extern int32_t RaceAnswer;  // the asked toy, 0 to 3
extern RacePuzzleTables RacePuzzle;
// Makes the question board, the four answer panels and the eight toys and
// draws the answer.
void ALR_CreatePuzzle();
// A toy of a shelf slot ("ALO_RaceKariToy", level 4): its item the answer
// with probability 0.6, else one of the three others.
Task* ALR_CreateKariToy(int32_t slot, const VxVector* position, int32_t angle, const VxVector* velocity);
// A new toy of the slot at the slot's home.
void ALR_RespawnKariToy(int32_t slot);
// A toy's item (0 to 3) and slot, -1 for anything else.
int32_t ALR_KariToyItem(Task* toy);
int32_t ALR_KariToySlot(Task* toy);
// A carrying racer arrives: the first empty panel slot takes it (1), else
// the first empty waiting place (0); -1 when all are full. The racer's panel
// slot (ALR_PanelSlotOf) is set and its movement target becomes the panel.
int32_t ALR_TakePanelSlot(Task* racer);
// The panel slot a racer was given, -1 when none.
int32_t ALR_PanelSlotOf(Task* racer);
// The home of a panel (0 to 3).
VxVector ALR_PanelPosition(int32_t panel);
extern Task* RacePanelTasks[kRacePanelSlots];

// ---- The falling object ("FallObjectExecutor", level 4)
Task* ALR_CreateFallObject(const VxVector* position);

// ---- The race's object list: 12 rows in the set files' order
constexpr int kRaceObjectRows = 12;
ObjectList* ALR_RaceObjectList();
