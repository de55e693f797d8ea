#include "src/pomu/stg_race/race_results.h"

#include <cstring>

#include "port/byte_order.h"
#include "src/kernel/save_record.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"

const float kRacePodium[kRacePodiumPlaces][3] = {
    {-181.2f, -15.0f, -570.0f}, {-172.3f, -19.0f, -582.0f}, {-171.3f, -21.5f, -558.0f}, {-140.3f, -18.0f, -550.0f},
    {-138.3f, -18.0f, -560.0f}, {-137.3f, -18.0f, -570.0f}, {-138.3f, -18.0f, -580.0f}, {-140.3f, -18.0f, -590.0f},
};

namespace {

uint8_t* RaceDataBytes(PomuData* data) { return reinterpret_cast<uint8_t*>(data); }

void RaceSetPomuBits16(PomuData* data, int32_t offset, uint16_t bits) {
    uint8_t* p = RaceDataBytes(data) + offset;
    byte_order::WriteLe16(p, uint16_t(byte_order::ReadLe16(p) | bits));
}

// Every group of first..last has progress at least `at`.
bool RaceGroupsAtLeast(int32_t first, int32_t last, int32_t at) {
    for (int32_t g = first; g <= last; ++g)
        if (ALR_CourseProgress(g) < at) return false;
    return true;
}

// Sets an emblem byte of the main save that is still 0; the unlock follows
// the podium.
void RaceAwardEmblem(int32_t offset, bool earned) {
    if (!earned || SaveGameData[offset] != 0) return;
    SaveGameData[offset] = 1;
    RaceUnlockPending = 1;
}

void RaceSetMedal(PomuData* data, uint8_t medal, uint16_t bit) {
    RaceDataBytes(data)[kPomuLastMedalOffset] = medal;
    RaceSetPomuBits16(data, kPomuMedalBitsOffset, bit);
}

bool RaceTimeEmpty(const RaceTime& t) { return t.minutes == 0 && t.seconds == 0 && t.frames == 0; }

// The best time and the course record of a beginner or jewel race, won or lost.
void RaceWriteTimes(PomuData* player, Task* winner, int32_t group) {
    if (group < 0 || group >= kRaceRecordGroups) return;
    if (player != nullptr) {
        const RaceTime best = ALR_PomuBestTime(player, group);
        if (RaceTimeEmpty(best) || ALR_TimeFrames(RacePlayerTime) < ALR_TimeFrames(best)) {
            uint8_t* p = RaceDataBytes(player) + kPomuBestTimeOffset + 3 * group;
            p[0] = RacePlayerTime.minutes;
            p[1] = RacePlayerTime.seconds;
            p[2] = RacePlayerTime.frames;
        }
    }
    const PomuData* winnerData = PomuDataOf(winner);
    if (winnerData == nullptr) return;
    CourseRecord record;
    ALR_GetCourseRecord(group, &record);
    const RaceTime held = {record.minutes, record.seconds, record.frames};
    if (record.set == 0 || RaceTimeEmpty(held) || ALR_TimeFrames(RaceWinnerTime) < ALR_TimeFrames(held)) {
        record.set = 1;
        record.minutes = RaceWinnerTime.minutes;
        record.seconds = RaceWinnerTime.seconds;
        record.frames = RaceWinnerTime.frames;
        AL_PackPomuSummary(winnerData, &record.summary);
        ALR_PutCourseRecord(group, &record);
    }
}

}  // namespace

void ALR_SetCourseProgress(int32_t group, int32_t course) {
    if (group < 0 || group > 12 || course >= ALR_GroupCourseCount(group)) return;
    int8_t& progress = AL_RaceRecord.raceBlock.progress[group];
    if (course > progress) progress = int8_t(course);
}

int32_t ALR_CourseProgress(int32_t group) {
    if (group < 0 || group > 12) return -1;
    return AL_RaceRecord.raceBlock.progress[group];
}

int32_t ALR_GetCourseRecord(int32_t group, CourseRecord* out) {
    if (out == nullptr) return 0;
    if (group < 0 || group >= kRaceRecordGroups) {
        std::memset(out, 0, sizeof *out);
        return 0;
    }
    std::memcpy(out, &AL_RaceRecord.raceBlock.records[group], sizeof *out);
    return 1;
}

void ALR_PutCourseRecord(int32_t group, const CourseRecord* record) {
    if (record == nullptr || group < 0 || group >= kRaceRecordGroups) return;
    std::memcpy(&AL_RaceRecord.raceBlock.records[group], record, sizeof *record);
}

int32_t AL_PomuHasToy(const PomuData* data, int32_t n) {
    if (data == nullptr || n < 0 || n > 15) return 0;
    const uint16_t bits = byte_order::ReadLe16(reinterpret_cast<const uint8_t*>(data) + kPomuToyBitsOffset);
    return (bits >> n) & 1;
}

int32_t AL_GardenHasToy(int32_t n) {
    if (n < 0 || n > 31) return 0;
    return int32_t((AL_GetCurrentGarden()->raceBits >> n) & 1u);
}

void AL_PackPomuSummary(const PomuData* data, PomuSummary* out) {
    if (out == nullptr) return;
    std::memset(out, 0, sizeof *out);
    if (data != nullptr) AL_StatusToRecord(data, &out->status);
}

RaceTime ALR_PomuBestTime(const PomuData* data, int32_t group) {
    if (data == nullptr || group < 0 || group >= kRaceRecordGroups) return RaceTime{};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data) + kPomuBestTimeOffset + 3 * group;
    return RaceTime{p[0], p[1], p[2]};
}

void ALR_WriteResults() {
    if (RaceMode == kRaceModeMulti) return;
    const RaceCourse* course = ALR_GetCourse();
    if (course == nullptr) return;
    Task* playerTask = RacerTable[0].task;
    PomuData* player = PomuDataOf(playerTask);
    Task* winner = RaceResults[0];
    const bool won = player != nullptr && winner == playerTask;
    const int32_t group = RaceGroup;
    const int32_t index = RaceCourseIndex;
    if (RaceMode == kRaceModeBeginner || RaceMode == kRaceModeJewel) {
        if (won) {
            const int32_t toy = course->prizeToy;
            if (toy != -1 && AL_PomuHasToy(player, toy) == 0) {
                ALR_StartToyPresenter(toy, 0);
                RaceSetPomuBits16(player, kPomuToyBitsOffset, uint16_t(1u << toy));
            }
            ALR_CreateCongratulations();
            ALR_SetCourseProgress(group, index);
            if (group >= 0 && group <= 3) {
                if (RaceGroupsAtLeast(0, 3, 2) && index == 2) RaceSetMedal(player, 7, 0x2);
            } else if (group >= 4 && group <= 9) {
                if (index == 4) RaceSetMedal(player, uint8_t(group - 3), uint16_t(1u << group));
            }
            RaceAwardEmblem(kRaceEmblemBeginner, RaceGroupsAtLeast(0, 3, 2));
            RaceAwardEmblem(kRaceEmblemJewel, RaceGroupsAtLeast(4, 9, 4));
        } else {
            ALR_CreateTryAgain();
        }
        RaceWriteTimes(player, winner, group);
        return;
    }
    // The challenge, dark and hero races.
    if (!won) {
        ALR_CreateTryAgain();
        return;
    }
    const int32_t toy = course->prizeToy;
    if (toy != -1 && AL_GardenHasToy(toy) == 0) {
        ALR_StartToyPresenter(toy, 1);
        AL_GetCurrentGarden()->raceBits |= 1u << toy;
    }
    ALR_CreateCongratulations();
    ALR_SetCourseProgress(group, index);
    if (group == 10 && index == 11) RaceSetMedal(player, 8, 0x1);
    if (group == 11 && index == 3) RaceSetMedal(player, 9, 0x4);
    if (group == 12 && index == 3) RaceSetMedal(player, 10, 0x8);
    RaceAwardEmblem(kRaceEmblemChallenge, ALR_CourseProgress(10) >= 11);
    RaceAwardEmblem(kRaceEmblemDark, ALR_CourseProgress(11) >= 3);
    RaceAwardEmblem(kRaceEmblemHero, ALR_CourseProgress(12) >= 3);
}

void ALR_PlacePodium() {
    for (int32_t place = 0; place < kRacePodiumPlaces; ++place) {
        Task* racer = RaceResults[place];
        PomuWork* pw = PomuWorkOf(racer);
        if (pw == nullptr) continue;
        if (place < 3) {
            AL_SetBehavior(racer, ALR_BhvPodiumWin, -1);
            pw->object.ang.y = 0x4000;
        } else {
            AL_SetBehavior(racer, ALR_BhvPodiumWatch, -1);
            pw->object.ang.y = -0x4000;
        }
        pw->flags &= ~(kPomuFlagCourseCollide | kPomuFlagCourseLand | kPomuFlagMove);
        pw->object.pos = {kRacePodium[place][0], kRacePodium[place][1], kRacePodium[place][2]};
        if (MoveWork* move = GetMoveWork(racer); move != nullptr) {
            move->velocity = {};
            move->acceleration = {};
        }
        AL_UpdateBodyPoints(racer);
    }
    ALR_CameraPodium();
}
