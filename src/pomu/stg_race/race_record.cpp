#include "src/pomu/stg_race/race_record.h"

#include <cstring>

AL_RaceRecordData AL_RaceRecord = {};

void AL_LoadRaceRecord(const uint8_t* savedBlock) {
    std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
    if (savedBlock != nullptr) std::memcpy(AL_RaceRecord.block, savedBlock, kRaceRecordBlockSize);
}

void AL_StoreRaceRecord(uint8_t* savedBlock) {
    if (savedBlock != nullptr) std::memcpy(savedBlock, AL_RaceRecord.block, kRaceRecordBlockSize);
}

AL_RaceCourseEdgeLists AL_RaceCourseEdges = {0, nullptr, nullptr, 0};
