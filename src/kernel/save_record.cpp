#include "src/kernel/save_record.h"

#include "port/byte_order.h"

uint8_t SaveGameData[kSaveGameDataSize] = {};
uint32_t ProgressGateFlag = 0;

namespace {

// The play counters of a stage record: one s16 per mission.
constexpr size_t kPlayCounters = 6;

}  // namespace

uint8_t SavedEmblemCount() { return SaveGameData[save_offset::kEmblemCount]; }

uint32_t SaveOwnerAccount() { return byte_order::ReadLe32(SaveGameData + save_offset::kOwnerAccount); }

void CountStagePlay(int32_t stage, int32_t mission, int32_t character) {
    if (mission < 0 || mission > 4) return;
    int32_t record;
    if (stage >= 0 && stage < 60) record = stage;
    else if (stage == 70) record = character == 5 ? 61 : 60;
    else return;
    uint8_t* counter =
        SaveGameData + save_offset::kStageRecords + record * kStageRecordSize + kPlayCounters + 2 * mission;
    byte_order::WriteLe16(counter, static_cast<uint16_t>(byte_order::ReadLe16(counter) + 1));
}
