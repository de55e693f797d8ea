// A creature's parameters: the eight stats, age and life, the four float axes
// and the emotion block of its `PomuData`. They change by themselves through the
// periodic update (one creature every third frame, driven by the registry's
// control task), grow from food and items, and are moved by the small setters
// the behaviours, garden objects and menus call.
#pragma once
#include <cstdint>

struct Task;
struct PomuData;

// Tuning constants of the garden core's parameter table.
constexpr int32_t kParamUpdateSpacing = 3;     // frames between two creature updates
constexpr int32_t kParamCreatureEntries = 32;  // registry category 0's capacity
constexpr uint32_t kParamAgeingPeriod = 120;
constexpr uint16_t kParamMoodPeriod = 7;
constexpr uint16_t kParamDrivePeriod = 10;
constexpr uint16_t kParamConditionPeriod = 80;
constexpr int32_t kParamMemoryPeriod = 10;
constexpr float kParamChildEvolutionStep = 0.016667f;
constexpr float kParamChildAlignmentStep = 0.008333f;
constexpr float kParamAdultEvolutionStep = 0.004167f;
constexpr float kParamAdultGardenStep = 0.004167f;
constexpr float kParamConditionChance = 0.00016667f;
constexpr int32_t kParamMoodFactor = 4;
constexpr int32_t kParamMemoryStep = 16;
constexpr int32_t kParamMemoryCap = 50000;

// Food and item tables: ten signed words a row, words 2-9 the progress gains
// of stats 0-7. Table A serves item type 2 (small animals, then the four
// drives), table F every other type (fruit kinds).
constexpr int kFoodTableARows = 25;
constexpr int kFoodTableFRows = 24;
extern const int16_t AL_FoodTableA[kFoodTableARows][10];
extern const int16_t AL_FoodTableF[kFoodTableFRows][10];
constexpr int32_t kItemTypeAnimal = 2;
constexpr int32_t kItemTypeFruitBite = 3;

// Called once a frame by the registry's control task: every third frame the
// next of the 32 creature entries (in turn, around again) gets one update; an
// empty entry still uses its turn, so each entry comes every 96 frames. The
// counters are the registry's (ALW_ScheduleFrame, ALW_ScheduleEntry).
void AL_ParameterSchedule();

// One update of one creature: ageing, moods, drives, conditions, memories.
// Does nothing unless the creature takes part (kPomuFlagParamUpdate).
void AL_ParameterUpdate(Task* task);
// The memory step of the update: every 10th call ages the time since the last
// meeting of each relationship and acquaintance record.
void AL_AgeMemories(PomuData* data);

// Stat growth from food (type 3: a fruit bite; the flag marks the last bite,
// which adds the remainders too) or an item. A row outside its table changes
// nothing and gives 0; otherwise 1.
int32_t AL_ParamFeedItem(Task* task, int32_t row, int32_t type, int32_t flag);
// The points one level-up of stat i gives (grade x 3 + 11 + 0..4, capped).
void AL_StatLevelPoints(int32_t stat, PomuData* data);
// Keeps the stats before a change in the work record (the parameter display).
void AL_SaveShownStats(Task* task);

// The axis setters; each marks the axes changed in the shape block.
void AL_AddEvolution(Task* task, float x);  // 0.0 .. 1.2
void AL_AddAxisA(Task* task, float x);      // -1.0 .. 1.0
void AL_AddAxisB(Task* task, float x);
void AL_AddAlignment(Task* task, float x);
// Remaining life += n within 0..9999, the lowest life follows; the new life.
int32_t AL_AddLife(Task* task, int32_t n);
// The player's petting (n > 0) or scolding: attitude, alignment by player 0's
// character (x), the liking of that character, and the emotion icon.
void AL_ChangeAttitude(Task* task, int32_t n, float x);
// 1 the first time the drive clock is found at 0 (it is then set to 1), else 0.
int32_t AL_TakeDriveClockOnce(Task* task);
// The drive word at record offset `offset` (308 + 2n) changed by delta and
// kept within 0 to 10,000.
void AL_AddDrive(PomuData* d, int32_t offset, int32_t delta);
// Stat n's points (stat 0 for n outside 0-7), three times the stored value
// outside the kindergarten and the karate areas.
int32_t AL_GetStatPoints(int32_t stat, Task* task);

int32_t AL_IsVariant1(Task* task);  // kinds 6, 9, 12, 15, 18, 21
int32_t AL_IsVariant2(Task* task);  // kinds 7, 10, 13, 16, 19, 22
int32_t AL_GetVariant(Task* task);  // 1, 2 or 0
