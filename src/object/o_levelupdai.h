// The upgrade pedestal "LEVUPDAI": a placed object that gives a character one
// permanent upgrade. Scale X chooses the row of the 28-row upgrade table; a
// touch records the upgrade for good (its flag in the obtained-upgrade bytes
// and its bit in the toucher's upgrade word), runs a short presentation (the
// player posed on the pedestal, the jingle, an orbiting camera and the
// description text) and saves the game. Pedestals of upgrades obtained before
// show only the empty base.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;
struct VxChunkModel;

using UpgradeDrawFn = void (*)(Task* pedestal);

struct UpgradeTableRow {
    int32_t character;  // 0 hero, 1 rival, 4 digger, 5 bat, 6 and 7 the walkers
    const char* name;
    uint32_t bit;    // 1 << number
    int32_t number;  // index into the obtained-upgrade bytes
    UpgradeDrawFn display;
    UpgradeDrawFn perFrame;  // EmptyFunction but for the melody rows
    VxObject* model;         // item model (data), or null
};
constexpr int kUpgradeRows = 28;
extern UpgradeTableRow UpgradeTable[kUpgradeRows];

// The obtained-upgrade bytes (29, one per number; 15 unused): the live story
// block's first bytes, copied into the save data by the saving code.
uint8_t* ObtainedUpgrades();
// The save made once per pickup.
int32_t SaveUpgradeProgress();

// The pedestal's record (the velocity-work slot).
struct LevUpDaiWork {
    const UpgradeTableRow* row;
    VxTexlist* texlist;   // the character's texture list, or null
    Task* messageWindow;  // written and cleared by the window itself
};

// States (the action byte).
constexpr uint8_t kPedestalWaiting = 0, kPedestalPresenting = 1, kPedestalTaken = 2;

// The row of a scale X: its integer part as an unsigned byte, modulo 28.
int32_t PedestalRowOf(float scaleX);

void LevUpDai(Task* task);  // the object-list row's load function
void LevUpDaiExec(Task* task);
void LevUpDaiDisplay(Task* task);
void LevUpDaiSortedDisplay(Task* task);
void LevUpDaiDestructor(Task* task);
LevUpDaiWork* LevUpDaiWorkOf(Task* task);

// The character's texture list when that player runs that character, else null.
VxTexlist* GetCharacterTexlist(int32_t character, int32_t player);

// Item displays.
void DrawUpgradeItemTree(Task* pedestal);
void DrawUpgradeShoes(Task* pedestal);
void DrawUpgradeItemModel(Task* pedestal);
void DrawUpgradeMelody(Task* pedestal);
void DrawUpgradeSparkle(Task* pedestal);
void EmitMelodyNotes(Task* pedestal);

// The melody texture list ("eff_melody00" to "eff_melody05", "eff_onpu0",
// "eff_onpu1"); counted as loaded while its first entry has a texture.
extern VxTexlist MelodyTexlist;
bool MelodyTexlistLoaded();
// The sparkle texture list ("thhikari01" to "thhikari08", then "thtsubu01" to
// "thtsubu08"); counted as loaded while its first entry has a texture.
extern VxTexlist SparkleTexlist;
bool SparkleTexlistLoaded();
// The four note emitters (A, B, the two note symbols) and their update.
struct ParticleEmitter;
struct ParticleNode;
ParticleEmitter* MelodyEmitter(int32_t which);
int32_t UpdateMelodyNote(ParticleEmitter* emitter, ParticleNode* p);
uint32_t RandomNoteColour();

// The pedestal's models (data): base, cover and light column; null draws nothing.
extern VxChunkModel* PedestalBaseModel;
extern VxChunkModel* PedestalCoverModel;
extern VxChunkModel* PedestalColumnModel;
