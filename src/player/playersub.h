// The characters' numbered models and motions and the player motion controller.
//
// Model and motion numbers are global: two tables map them to loaded data, and
// the model list and motion list files fill them. Releasing a list clears
// exactly the table slots that still point into it.
//
// Every character animates through one `PlayerMotionControl` (in its
// `PlayerWork`): game code writes the wanted row into `requested`, and
// `PlayerMotionControlExec`, run once per step, blends into it, advances the
// frame, and moves on to the row that follows.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/player/player.h"

struct VxObject;
struct VxMotion;

constexpr int kCharacterModelCount = 532;
constexpr int kCharacterMotionCount = 300;

struct CharacterModelEntry {
    int32_t id;  // the entry's own index
    VxObject* object;
};
struct CharacterMotionEntry {
    int16_t id;
    int16_t nodeCount;
    VxMotion* motion;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CharacterModelEntry) == 8, "model entry is two words");
KORVALE_ASSERT_LAYOUT32(sizeof(CharacterMotionEntry) == 8, "motion entry is two words");

extern CharacterModelEntry CharacterModelTable[kCharacterModelCount];
extern CharacterMotionEntry CharacterMotionTable[kCharacterMotionCount];
// A row's object or motion; null for a row outside the tables.
inline VxObject* CharacterModelAt(int32_t row) {
    return row >= 0 && row < kCharacterModelCount ? CharacterModelTable[row].object : nullptr;
}
inline VxMotion* CharacterMotionAt(int32_t row) {
    return row >= 0 && row < kCharacterMotionCount ? CharacterMotionTable[row].motion : nullptr;
}

// Every object/motion null, every id its index, every node count 0.
void ResetCharacterTables();

// Loads a list file and enters its rows. Null when the file cannot be read, or
// when the list is refused: no end row within the expanded data, or a row whose
// data does not lie inside it (nothing is then entered or converted).
void* LoadCharacterModelList(const char* name);
void ReleaseCharacterModelList(void* list);
void* LoadCharacterMotionList(const char* name);
void ReleaseCharacterMotionList(void* list);
// The same on data already in memory (a tagged block of `size` bytes, owned by
// the list from then on; freed when refused).
void* EnterCharacterModelList(void* data, uint32_t size);
void* EnterCharacterMotionList(void* data, uint32_t size);

// ---- Motion controller ----

// Controller flags.
constexpr uint16_t kMotionEnded = 0x1;
constexpr uint16_t kMotionEndsNextStep = 0x2;
constexpr uint16_t kMotionSkipBlend = 0x4;

// The blend motion's node capacity; a motion of more nodes is never blended.
constexpr int kMotionBlendNodes = 111;

void PlayerMotionControlExec(PlayerMotionControl* control);
PlayerMotionControl* ResetPlayerMotionFrame(PlayerMotionControl* control);
void FinishPlayerMotionBlend(PlayerMotionControl* control);
void FreePlayerMotionBlend(PlayerMotionControl* control);
// Returns the element count (2 or 3).
int32_t BuildPlayerMotionBlend(PlayerMotionControl* control);
