// The live race record: loading clears all 17,000 bytes and takes the saved
// 592-byte block into its start; storing gives exactly those 592 bytes back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/pomu/stg_race/race_record.h"

namespace {

TEST(RaceRecordTest, LoadClearsTheRecordAndTakesTheBlockStoreGivesBackOnlyTheBlock) {
    std::memset(&AL_RaceRecord, 0xAB, sizeof AL_RaceRecord);
    std::vector<uint8_t> block(592);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + 1);
    AL_LoadRaceRecord(block.data());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&AL_RaceRecord);
    EXPECT_EQ(std::memcmp(bytes, block.data(), 592), 0);
    for (size_t i = 592; i < 17000; ++i) ASSERT_EQ(bytes[i], 0) << i;
    // The race runs: its timer (minutes, seconds, frames at 592) and its
    // block change.
    AL_RaceRecord.timerMinutes = 99;
    AL_RaceRecord.timerSeconds = 59;
    AL_RaceRecord.timerFrames = 59;
    EXPECT_EQ(bytes[592], 99);
    EXPECT_EQ(bytes[594], 59);
    AL_RaceRecord.block[5] = 2;
    std::vector<uint8_t> saved(600, 0xEE);
    AL_StoreRaceRecord(saved.data());
    EXPECT_EQ(saved[5], 2);
    EXPECT_EQ(saved[6], block[6]);
    EXPECT_EQ(saved[591], block[591]);
    EXPECT_EQ(saved[592], 0xEE);  // nothing past the block
    // No block: the start stays cleared.
    AL_LoadRaceRecord(nullptr);
    for (size_t i = 0; i < 17000; ++i) ASSERT_EQ(bytes[i], 0) << i;
    AL_StoreRaceRecord(nullptr);  // nothing to write into
    EXPECT_EQ(AL_RaceCourseEdges.count, 0);
}

}  // namespace
