// The plain sound tables of object tests: see plain_sound_table.h.
#include "tests/support/plain_sound_table.h"

#include <algorithm>

namespace soundtest {
namespace {

constexpr uint32_t kMostRows = 64;
// Static storage: a table's rows are a data record's reference, which the
// 64-bit build keeps below 4 GiB.
SeEntry gPlainRows[kMostRows];
SeTable gPlainTable{0, gPlainRows};

}  // namespace

void PlainSoundTables::Start(std::initializer_list<int> slots, uint32_t rows) {
    InitSound();
    for (SeEntry& e : gPlainRows) e = SeEntry{0, 10, 0, 0, 1, 0};
    gPlainTable.count = std::min(rows, kMostRows);
    saved_.clear();
    for (int slot : slots) {
        saved_.emplace_back(slot, SoundEffectTables[slot]);
        SoundEffectTables[slot] = &gPlainTable;
    }
    SoundReady = 1;
    SoundOffFlag = 0;
    SoundPauseFlag = 0;
}

void PlainSoundTables::Stop() {
    StopAllSoundEffects();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SoundEffectTables[it->first] = it->second;
    saved_.clear();
    ExitSound();
}

}  // namespace soundtest
