// The race's results: what a finished race writes into the racing creature's
// record (best time, medals, toys), into the garden's race block (progress and
// course records) and into the main save's race emblem bytes; the podium; and
// the race services kept with the garden core (course progress and records,
// the toy bits, the tree table).
#pragma once
#include <cstdint>

struct PomuData;
struct CourseRecord;
struct PomuSummary;

// Offsets within a creature's record that the race writes.
constexpr int32_t kPomuBestTimeOffset = 0xE0;  // groups 0-9: minutes, seconds, frames
constexpr int32_t kPomuLastMedalOffset = 0xD7;
constexpr int32_t kPomuMedalBitsOffset = 0x108;  // 16-bit
constexpr int32_t kPomuToyBitsOffset = 0x164;    // 16-bit
// The main save's race emblem bytes and the race-visited byte.
constexpr int32_t kRaceEmblemBeginner = 0x3224;
constexpr int32_t kRaceEmblemJewel = 0x3225;
constexpr int32_t kRaceEmblemChallenge = 0x3226;
constexpr int32_t kRaceEmblemDark = 0x3227;
constexpr int32_t kRaceEmblemHero = 0x3228;
constexpr int32_t kRaceVisitedByte = 0x3236;

// Raises the progress of the group to the course: only upwards, only for a
// group 0 to 12 and a course below the group's count.
void ALR_SetCourseProgress(int32_t group, int32_t course);
// The live race block's progress byte of a group (signed); -1 outside 0-12.
int32_t ALR_CourseProgress(int32_t group);
// Copies the course record of a group 0 to 9 into out and returns 1; any
// other group clears out and returns 0.
int32_t ALR_GetCourseRecord(int32_t group, CourseRecord* out);
// Writes a group's course record back into the live block (groups 0-9).
void ALR_PutCourseRecord(int32_t group, const CourseRecord* record);
// 1 when the creature's toy bit n (the 16-bit word at 0x164) is set.
int32_t AL_PomuHasToy(const PomuData* data, int32_t n);
// 1 when the current garden's toy bit n (the 32-bit word at 16) is set.
int32_t AL_GardenHasToy(int32_t n);
// The creature's 52-byte summary: its status record and a zero word.
void AL_PackPomuSummary(const PomuData* data, PomuSummary* out);

// A creature's best time of a group 0 to 9 (all zero: none).
struct RaceTime;
RaceTime ALR_PomuBestTime(const PomuData* data, int32_t group);

// The results of the finished race (the master's state 6): prize toy,
// congratulations or try-again, progress, medals, emblems, the best time and
// the course record; nothing in a multi-player race.
void ALR_WriteResults();
// The podium: the first three cheer, the others watch, each on its place.
constexpr int kRacePodiumPlaces = 8;
extern const float kRacePodium[kRacePodiumPlaces][3];
void ALR_PlacePodium();
