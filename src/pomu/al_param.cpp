#include "src/pomu/al_param.h"

#include <algorithm>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_controller.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_relation.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/player/score.h"
#include "src/kernel/task.h"

// Words 0 and 1 of table A's rows are 1 and 0; table F's are kept as stored.
const int16_t AL_FoodTableA[kFoodTableARows][10] = {
    {1, 0, 36, 12, 8, -24, 0, 20, 20, 0}, {1, 0, 40, -16, 0, 8, 0, 20, 20, 0},
    {1, 0, 44, -4, 8, -16, 0, 20, 20, 0}, {1, 0, 0, 8, 40, -16, 0, 20, 20, 0},
    {1, 0, -8, -8, 40, 8, 0, 20, 20, 0},  {1, 0, -4, -12, 32, 16, 0, 20, 20, 0},
    {1, 0, 8, -16, 4, 36, 0, 20, 20, 0},  {1, 0, -8, -16, 20, 36, 0, 20, 20, 0},
    {1, 0, -4, -8, 4, 40, 0, 20, 20, 0},  {1, 0, 12, 48, -16, -12, 0, 20, 20, 0},
    {1, 0, 0, 48, -20, 4, 0, 20, 20, 0},  {1, 0, 20, 60, -24, 16, 0, 20, 20, 0},
    {1, 0, 8, 12, 16, 12, 0, 20, 20, 0},  {1, 0, 8, 8, 16, 16, 0, 20, 20, 0},
    {1, 0, 20, 16, 4, 8, 0, 20, 20, 0},   {1, 0, 32, 0, 8, 24, 0, 20, 20, 0},
    {1, 0, 8, 8, 32, 16, 0, 20, 20, 0},   {1, 0, 8, 40, 8, 8, 0, 20, 20, 0},
    {1, 0, 20, 4, 8, 32, 0, 20, 20, 0},   {1, 0, 16, 12, 36, 0, 0, 20, 20, 0},
    {1, 0, 12, 32, 4, 16, 0, 20, 20, 0},  {1, 0, 24, 0, 0, 0, 0, 40, 20, 0},
    {1, 0, 0, 0, 24, 0, 0, 40, 20, 0},    {1, 0, 0, 0, 0, 24, 0, 40, 20, 0},
    {1, 0, 0, 24, 0, 0, 0, 40, 20, 0},
};
const int16_t AL_FoodTableF[kFoodTableFRows][10] = {
    {1, 2, 0, 0, 0, 0, 40, 0, 0, 0},       {1, 2, 0, 0, 0, 0, 99, 0, 0, 0},       {1, 2, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 2, 0, 0, 0, 0, 50, 0, 0, 0},       {1, 1, 0, 0, 0, 0, 30, 0, 0, 0},       {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},       {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},       {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 40, 0, 0, 0},       {1, 0, 0, 0, 0, 0, 40, 0, 0, 0},       {1, 0, 50, 50, 50, 50, 50, 0, 0, 0},
    {1, 1, 0, 0, 0, 0, 0, 0, 50, 0},       {1, 2, 30, -20, -20, 30, 10, 0, 0, 0}, {0, 1, 20, 50, -10, -10, 30, 0, 0, 0},
    {2, 2, 40, -30, 40, -30, 20, 0, 0, 0}, {-1, 1, 0, -10, 30, 40, 20, 0, 0, 0},  {1, 2, -20, 30, 30, -20, 10, 0, 0, 0},
    {2, 2, -30, 40, -30, 40, 20, 0, 0, 0}, {-3, 0, 30, 10, 30, 20, -50, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 50, 50, 0, 0},
    {3, 0, 0, 0, 0, 0, 80, 100, 0, 0},     {0, 0, 0, 0, 0, 0, 40, 40, 0, 0},      {0, 0, 0, 0, 0, 0, 40, 40, 0, 0},
};

namespace {

// The clocks kept in the emotion block's head (record offsets 294, 296, 298).
constexpr int kMoodClock = 2;
constexpr int kConditionClock = 4;
constexpr int kDriveClock = 6;
// Drive words by record offset (308 + 2n).
constexpr int DriveIndex(int offset) { return (offset - 308) / 2; }
// Personality bytes by record offset (330 + n).
constexpr int Pers(int offset) { return offset - 330; }
// Mood bytes by record offset (300 + n).
constexpr int MoodIndex(int offset) { return offset - 300; }

float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint16_t HeadWord(const PomuData* d, int at) {
    uint16_t v;
    std::memcpy(&v, d->emotion.head + at, sizeof v);
    return v;
}
void SetHeadWord(PomuData* d, int at, uint16_t v) { std::memcpy(d->emotion.head + at, &v, sizeof v); }

// Increments a clock word; true (and the clock back to 0) when it had reached
// the period before the increment.
bool TickClock(PomuData* d, int at, uint16_t period) {
    const uint16_t old = HeadWord(d, at);
    if (old >= period) {
        SetHeadWord(d, at, 0);
        return true;
    }
    SetHeadWord(d, at, static_cast<uint16_t>(old + 1));
    return false;
}

void MarkAxesChanged(Task* task) {
    if (PomuWork* work = PomuWorkOf(task)) work->shape.changeFlags |= 0x2;
}

// (300 + p) x k / 300 in whole numbers.
int32_t Scaled(int32_t p, int32_t k) { return (300 + p) * k / 300; }

void MoodFall(PomuData* d, int offset, int32_t fall) {
    uint8_t& m = d->emotion.moods[MoodIndex(offset)];
    m = static_cast<uint8_t>(std::clamp<int32_t>(static_cast<int32_t>(m) - fall, 0, 200));
}

void AgeingStep(Task* task, PomuData* d) {
    ++d->age;
    if (d->kind == kPomuKindChild) {
        AL_AddEvolution(task, kParamChildEvolutionStep);
        if (AL_CurrentArea == kAreaHeroGarden) AL_AddAlignment(task, kParamChildAlignmentStep);
        if (AL_CurrentArea == kAreaDarkGarden) AL_AddAlignment(task, -kParamChildAlignmentStep);
    } else {
        ++d->adultAge;
        if (d->kind < kPomuKindSpecialFirst) {
            const int32_t loss = (static_cast<int32_t>(d->adultAge) + 100) / 15;
            d->life = static_cast<uint16_t>(std::clamp<int32_t>(static_cast<int32_t>(d->life) - loss, 0, 9999));
        }
        if (d->life < d->lowestLife) d->lowestLife = d->life;
        AL_AddEvolution(task, kParamAdultEvolutionStep);
        if (AL_CurrentArea == kAreaHeroGarden) AL_AddEvolution(task, kParamAdultGardenStep);
        if (AL_CurrentArea == kAreaDarkGarden) AL_AddEvolution(task, -kParamAdultGardenStep);
    }
    if (crt::Rand01() < kParamConditionChance) {
        const int32_t c = crt::FloatToInt(crt::Rand01() * 5.9999f);
        if (c != 3 && d->condition[c] == 0) d->condition[c] = -100;
    }
}

void MoodStep(PomuData* d) {
    const int8_t* p = d->emotion.personality;
    auto fall = [&](int32_t signedP) { return kParamMoodFactor * (300 + signedP) / 300; };
    MoodFall(d, 300, kParamMoodFactor);
    MoodFall(d, 301, fall(-p[Pers(332)]));
    MoodFall(d, 301, fall(p[Pers(331)]));
    MoodFall(d, 301, fall(p[Pers(341)]));
    MoodFall(d, 302, fall(p[Pers(332)]));
    MoodFall(d, 302, fall(p[Pers(341)]));
    MoodFall(d, 303, fall(p[Pers(332)]));
    MoodFall(d, 303, fall(p[Pers(341)]));
    MoodFall(d, 304, fall(p[Pers(341)]));
    MoodFall(d, 305, fall(p[Pers(337)]));
    MoodFall(d, 306, fall(p[Pers(330)]));
    MoodFall(d, 306, fall(p[Pers(342)]));
}

void DriveStep(PomuData* d) {
    const int8_t* p = d->emotion.personality;
    uint16_t* w = d->emotion.drives;
    // Hunger grows faster the higher drive 320 stands (1.6 times at 10,000).
    // The factor is a double: in single precision 90 x 1.6 truncates to 143.
    const double speed = 1.0 + 0.00006 * static_cast<double>(w[DriveIndex(320)]);
    AL_AddDrive(d, 308, crt::DoubleToInt(static_cast<double>(Scaled(p[Pers(333)], 90)) * speed));
    AL_AddDrive(d, 312, Scaled(p[Pers(336)], 70));
    if (d->kind >= kPomuKindChildShapeA && d->kind <= kPomuKindAdultLast) AL_AddDrive(d, 314, Scaled(p[Pers(335)], 12));
    AL_AddDrive(d, 316, Scaled(p[Pers(330)], 60));
    AL_AddDrive(d, 316, Scaled(p[Pers(332)], 30));
    AL_AddDrive(d, 316, Scaled(-p[Pers(341)], 30));
    if (w[DriveIndex(316)] >= 10000 && crt::Rand01() < 0.1f) w[DriveIndex(316)] = 6000;
    AL_AddDrive(d, 318, Scaled(-p[Pers(334)], 60));
    AL_AddDrive(d, 320, Scaled(-p[Pers(335)], 10));
    AL_AddDrive(d, 324, -36);
    if (w[DriveIndex(324)] > 9000) AL_AddDrive(d, 326, 80);
    if (w[DriveIndex(324)] < 1000) AL_AddDrive(d, 326, -120);
    if (w[DriveIndex(322)] > 8000) AL_AddDrive(d, 326, -60);
    if (d->emotion.moods[MoodIndex(305)] > 100) AL_AddDrive(d, 326, -300);
    AL_AddDrive(d, 328, 150);
}

void ConditionStep(PomuData* d) {
    for (int8_t& c : d->condition) {
        if (c < 0) ++c;
        else if (c > 0) --c;
    }
}

// The platform's achievement for stats 0-4 all at level 10.
void CheckStatAchievement(const PomuData* d) {
    for (int i = 0; i < 5; ++i) {
        if (d->statLevel[i] < 10) return;
    }
    UnlockAchievement(2, QTXControllerManager::GetInstance()->preferredSlot);
}

}  // namespace

// The frame and entry counters belong to the registry, which resets them when
// its control task is made.
void AL_ParameterSchedule() {
    if (++ALW_ScheduleFrame < kParamUpdateSpacing) return;
    ALW_ScheduleFrame = 0;
    const int32_t entry = ALW_ScheduleEntry;
    ALW_ScheduleEntry = (ALW_ScheduleEntry + 1) % kParamCreatureEntries;
    if (Task* task = ALW_GetTask(kAlwPomu, entry)) AL_ParameterUpdate(task);
}

void AL_ParameterUpdate(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || (work->flags & kPomuFlagParamUpdate) == 0) return;
    PomuData* d = work->data;
    const uint32_t ageing = d->ageingCounter++;
    if (ageing >= kParamAgeingPeriod) {
        d->ageingCounter = 0;
        AgeingStep(task, d);
    }
    if (TickClock(d, kMoodClock, kParamMoodPeriod)) MoodStep(d);
    if (TickClock(d, kDriveClock, kParamDrivePeriod)) DriveStep(d);
    if (TickClock(d, kConditionClock, kParamConditionPeriod)) ConditionStep(d);
    AL_AgeMemories(d);
}

void AL_AgeMemories(PomuData* d) {
    if (d == nullptr) return;
    if (d->memoryCounter++ < kParamMemoryPeriod) return;
    d->memoryCounter = 0;
    auto age = [](uint16_t& w) {
        w = static_cast<uint16_t>(std::clamp<int32_t>(w + kParamMemoryStep, 0, kParamMemoryCap));
    };
    for (PomuRelation& r : d->relations) age(r.absence);
    for (PomuAcquaintance& a : d->acquaintances) age(a.absence);
}

void AL_SaveShownStats(Task* task) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    std::memcpy(work->prevProgress, work->data->statProgress, sizeof work->prevProgress);
    std::memcpy(work->prevLevel, work->data->statLevel, sizeof work->prevLevel);
    std::memcpy(work->prevPoints, work->data->statPoints, sizeof work->prevPoints);
}

void AL_StatLevelPoints(int32_t stat, PomuData* data) {
    if (data == nullptr || stat < 0 || stat >= 8) return;
    const int32_t gain = data->statGrade[stat] * 3 + 11 + crt::FloatToInt(crt::Rand01() * 4.9999f);
    data->statPoints[stat] = static_cast<uint16_t>(std::clamp<int32_t>(data->statPoints[stat] + gain, 0, 4000));
}

int32_t AL_ParamFeedItem(Task* task, int32_t row, int32_t type, int32_t flag) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    const bool tableA = type == kItemTypeAnimal;
    // The row comes from an item's saved kind: one outside its table is refused.
    if (row < 0 || row >= (tableA ? kFoodTableARows : kFoodTableFRows)) return 0;
    AL_SaveShownStats(task);
    const int16_t* gains = (tableA ? AL_FoodTableA[row] : AL_FoodTableF[row]) + 2;
    for (int i = 0; i < 8; ++i) {
        int32_t g = gains[i];
        if (type == kItemTypeFruitBite) g = flag != 0 ? g / 4 + g % 4 : g / 4;
        d->statProgress[i] = static_cast<uint8_t>(std::clamp<int32_t>(d->statProgress[i] + g, 0, 255));
    }
    for (int i = 0; i < 8; ++i) {
        if (d->statProgress[i] <= 99) continue;
        if (d->statLevel[i] < 99) {
            d->statProgress[i] = static_cast<uint8_t>(d->statProgress[i] - 100);
            ++d->statLevel[i];
            AL_StatLevelPoints(i, d);
        } else {
            d->statProgress[i] = 99;
        }
    }
    CheckStatAchievement(d);
    return 1;
}

namespace {
// Adds to one of the record's axes within its range and marks the shape's axes changed.
void AddToAxis(Task* task, float PomuData::*axis, float x, float low, float high) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return;
    d->*axis = Clampf(d->*axis + x, low, high);
    MarkAxesChanged(task);
}
}  // namespace

void AL_AddEvolution(Task* task, float x) { AddToAxis(task, &PomuData::evolution, x, 0.0f, 1.2f); }
void AL_AddAxisA(Task* task, float x) { AddToAxis(task, &PomuData::axisA, x, -1.0f, 1.0f); }
void AL_AddAxisB(Task* task, float x) { AddToAxis(task, &PomuData::axisB, x, -1.0f, 1.0f); }
void AL_AddAlignment(Task* task, float x) { AddToAxis(task, &PomuData::alignment, x, -1.0f, 1.0f); }

int32_t AL_AddLife(Task* task, int32_t n) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    d->life = static_cast<uint16_t>(std::clamp<int32_t>(static_cast<int32_t>(d->life) + n, 0, 9999));
    if (d->life < d->lowestLife) d->lowestLife = d->life;
    return d->life;
}

void AL_ChangeAttitude(Task* task, int32_t n, float x) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr) return;
    d->attitude = static_cast<int16_t>(std::clamp<int32_t>(d->attitude + n, -100, 100));
    if (const PlayerWork* player = PlayerWorks[0]) {
        switch (player->characterId) {
            case 0:
            case 2:
            case 4:
            case 8: AL_AddAlignment(task, x); break;
            case 1:
            case 3:
            case 5: AL_AddAlignment(task, -x); break;
            default: break;
        }
    }
    AL_ChangeLiking(task, n);
    AL_SetEmotion(task, n > 0 ? 4 : 5, 180);
}

int32_t AL_TakeDriveClockOnce(Task* task) {
    PomuData* d = PomuDataOf(task);
    if (d == nullptr || HeadWord(d, kDriveClock) != 0) return 0;
    SetHeadWord(d, kDriveClock, 1);
    return 1;
}

int32_t AL_GetStatPoints(int32_t stat, Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    if (stat < 0 || stat >= 8) stat = 0;
    const int32_t points = d->statPoints[stat];
    const bool raw =
        AL_CurrentArea == kAreaKindergarten || AL_CurrentArea == kAreaKarate || AL_CurrentArea == kAreaKarateDirect;
    return raw ? points : points * 3;
}

int32_t AL_IsVariant1(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    switch (d->kind) {
        case 6:
        case 9:
        case 12:
        case 15:
        case 18:
        case 21: return 1;
        default: return 0;
    }
}

int32_t AL_IsVariant2(Task* task) {
    const PomuData* d = PomuDataOf(task);
    if (d == nullptr) return 0;
    switch (d->kind) {
        case 7:
        case 10:
        case 13:
        case 16:
        case 19:
        case 22: return 1;
        default: return 0;
    }
}

int32_t AL_GetVariant(Task* task) {
    if (AL_IsVariant1(task)) return 1;
    return AL_IsVariant2(task) ? 2 : 0;
}

void AL_AddDrive(PomuData* d, int32_t offset, int32_t delta) {
    uint16_t& w = d->emotion.drives[DriveIndex(offset)];
    w = static_cast<uint16_t>(std::clamp<int32_t>(static_cast<int32_t>(w) + delta, 0, 10000));
}
