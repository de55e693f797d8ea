#include "src/frontend/save_data.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "port/shell_state.h"
#include "port/byte_order.h"
#include "port/qtx_controller.h"
#include "port/qtx_platform.h"
#include "src/frontend/card.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/sound/sound.h"

uint8_t SaveGameSnapshot[kSaveGameDataSize] = {};
uint8_t SoundOutputOption = 0;
uint8_t MenuVoiceCharacter = 0;
uint32_t RingBank = 0;
uint32_t GameStamp = 0;
uint32_t SaveCount = 0;
uint8_t SequenceMenuOpen = 0;
int8_t MissionRank = 0;
UnlockNotices UnlockNoticeList = {};

namespace {

using byte_order::ReadLe16;
using byte_order::ReadLe32;
using byte_order::WriteLe16;
using byte_order::WriteLe32;

constexpr const char* kSavePathFormat = "./resource/gd_PC/SAVEDATA/QELVINX__S%02d";
char g_savePath[64] = "./resource/gd_PC/SAVEDATA/QELVINX__S01";

constexpr int32_t kAllEmblems = 180;

// The 29 story stages whose grades count as emblems, in the record's order.
constexpr int32_t kStoryStages[29] = {13, 10, 3, 28, 22, 30, 9,  17, 23, 24, 16, 5, 7,  25, 32,
                                      14, 4,  6, 40, 11, 21, 27, 12, 43, 18, 26, 8, 44, 34};

// Story-state bytes used by the unlock rules.
constexpr size_t kStoryPosition = 30;
constexpr size_t kStoryKind = 32;
constexpr size_t kEventSeenBits = 40;
constexpr size_t kAllEmblemsMarker = 98;
constexpr size_t kStoryWord100 = 100;

// Offsets inside a `StageRecord`.
constexpr size_t kBestEntries = 16;
constexpr size_t kMissionEntriesSize = 36;
constexpr size_t kEntrySize = 12;

uint8_t* Stage(int32_t record) { return SaveGameData + save_offset::kStageRecords + record * kStageRecordSize; }
uint8_t* Boss(int32_t index) { return SaveGameData + save_offset::kBossRecords + index * kStageRecordSize; }
uint8_t* Kart(int32_t type) { return SaveGameData + save_offset::kKartRecords + type * 13; }
uint8_t* Entry(uint8_t* record, int32_t mission, int32_t place) {
    return record + kBestEntries + mission * kMissionEntriesSize + place * kEntrySize;
}

bool AllGradesAre(const uint8_t* record, bool top) {
    for (int i = 0; i < 5; ++i) {
        if (top ? record[i] != 5 : record[i] == 0) return false;
    }
    return true;
}
bool Cleared(int32_t record) { return AllGradesAre(Stage(record), false); }
bool Top(int32_t record) { return AllGradesAre(Stage(record), true); }

template <size_t N>
bool AllOf(const int32_t (&records)[N], bool (*test)(int32_t)) {
    for (int32_t r : records) {
        if (!test(r)) return false;
    }
    return true;
}

void SetEventSeen(int32_t bit) { StoryStateBlock[kEventSeenBits + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8)); }

void SetAllEventsSeenBut111() {
    const bool keep = (StoryStateBlock[kEventSeenBits + 111 / 8] >> (111 % 8)) & 1;
    std::memset(StoryStateBlock + kEventSeenBits, 0xFF, 32);
    if (!keep) StoryStateBlock[kEventSeenBits + 111 / 8] &= static_cast<uint8_t>(~(1u << (111 % 8)));
}

void PackStoryFlags() {
    std::memset(SaveGameData + save_offset::kPackedFlags, 0, 84);
    for (size_t i = 0; i < StoryFlagCount; ++i) {
        if (StoryFlags[i] != 0) SaveGameData[save_offset::kPackedFlags + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}

void UnpackStoryFlags(const uint8_t* record) {
    for (size_t i = 0; i < StoryFlagCount; ++i)
        StoryFlags[i] = (record[save_offset::kPackedFlags + i / 8] >> (i % 8)) & 1;
}

// Packing steps shared by the saves: story block, flags, options and counters.
void PackLiveState() {
    std::memcpy(SaveGameData + save_offset::kStoryState, StoryStateBlock, StoryStateBlockSize);
    PackStoryFlags();
    SaveGameData[save_offset::kSoundOutput] = SoundOutputOption;
    SaveGameData[save_offset::kTextLanguage] = static_cast<uint8_t>(TextLanguage);
    SaveGameData[save_offset::kVoiceLanguage] = static_cast<uint8_t>(VoiceLanguage);
    SaveGameData[save_offset::kVibration] = VibrationEnabled;
    SaveGameData[save_offset::kMenuVoiceCharacter] = MenuVoiceCharacter;
    for (int p = 0; p < 2; ++p) {
        WriteLe16(SaveGameData + save_offset::kLives + 2 * p, static_cast<uint16_t>(LiveCounters.lives[p]));
        WriteLe16(SaveGameData + save_offset::kWinCounters + 2 * p, static_cast<uint16_t>(MatchWins[p]));
    }
    WriteLe32(SaveGameData + save_offset::kRingBank, RingBank);
    WriteLe32(SaveGameData + save_offset::kSaveCount, SaveCount);
}

void UnpackCounters(const uint8_t* record) {
    SoundOutputOption = record[save_offset::kSoundOutput];
    VoiceLanguage = static_cast<int8_t>(record[save_offset::kVoiceLanguage]);
    GameStamp = ReadLe32(record + save_offset::kGameStamp);
    for (int p = 0; p < 2; ++p) {
        LiveCounters.lives[p] = static_cast<int16_t>(ReadLe16(record + save_offset::kLives + 2 * p));
        HudCounters.lives[p] = LiveCounters.lives[p];
        MatchWins[p] = static_cast<int16_t>(ReadLe16(record + save_offset::kWinCounters + 2 * p));
    }
    RingBank = ReadLe32(record + save_offset::kRingBank);
    SaveCount = ReadLe32(record + save_offset::kSaveCount);
    MenuVoiceCharacter = record[save_offset::kMenuVoiceCharacter];
}

void StoreChecksum() { WriteLe32(SaveGameData + save_offset::kChecksum, SaveChecksum(SaveGameData)); }

int32_t UserNumber() { return QTXControllerManager::GetInstance()->preferredSlot; }
bool OwnerMatches() { return SaveOwnerAccount() == PlatformAccountNumber; }

void Report(int32_t index) {
    if (OwnerMatches()) QTXWAchievement::GetInstance()->QueueUnlock(UserNumber(), index);
}

bool VersusComplete() {
    for (int i = 0; i < 3; ++i) {
        if ((SaveGameData[save_offset::kVersusFlags + i] & 0x11) != 0x11) return false;
    }
    return true;
}

bool AnyBossRecordAtDefaults() {
    for (int b = 0; b < 3; ++b) {
        uint8_t* r = Boss(b);
        if (Entry(r, 0, 0)[8] == 60 && Entry(r, 0, 1)[8] == 70 && Entry(r, 0, 2)[8] == 80) return true;
    }
    return false;
}

constexpr int32_t kScoredRecords[31] = {13, 10, 3,  28, 22, 30, 9,  17, 23, 24, 16, 5,  7,  25, 32, 14,
                                        4,  6,  40, 11, 21, 27, 12, 43, 18, 26, 8,  44, 34, 60, 61};

// The achievement rows applied by the saves (check = false) or by the check
// (check = true, all rows).
void ApplyAchievementRules(bool check) {
    // Index 0 for stage 13's first grade, and once more for stage 11's.
    if (Stage(13)[0] != 0) Report(0);
    if (Stage(11)[0] != 0) Report(0);
    if (SaveGameData[save_offset::kUnlocks + 6] != 0) Report(3);
    if (SaveGameData[save_offset::kUnlocks + 7] != 0) Report(4);
    if (!AnyBossRecordAtDefaults()) Report(5);
    if (SaveGameData[save_offset::kUnlocks + 8] != 0) Report(8);
    bool anyTop = false, allTop = true;
    for (int32_t r : kScoredRecords) {
        if (Top(r)) anyTop = true;
        else allTop = false;
    }
    if (anyTop) Report(6);
    const uint8_t emblems = SaveGameData[save_offset::kEmblemCount];
    if (emblems >= 90) Report(10);
    if (allTop) UnlockAchievement(12, UserNumber());
    if (check && VersusComplete()) Report(12);
    if (check && Stage(1)[0] == 1) Report(13);
    if (emblems == kAllEmblems) Report(14);
}

void AddNotice(int32_t& count, int32_t notice) {
    if (count < 4) UnlockNoticeList.notice[count] = notice;
    ++count;
}

// Inserts a value into a list of three places at the first place it beats,
// shifting the places below down one.
template <class Beats, class Move>
void InsertPlace(Beats beats, Move move) {
    for (int place = 0; place < 3; ++place) {
        if (!beats(place)) continue;
        for (int below = 2; below > place; --below) move(below - 1, below);
        move(-1, place);
        return;
    }
}

}  // namespace

const char* CurrentSavePath() { return g_savePath; }

void SetSaveFileNumber(int32_t n) { std::snprintf(g_savePath, sizeof g_savePath, kSavePathFormat, n); }

uint32_t SaveChecksum(const uint8_t* record) {
    uint32_t sum = 0;
    for (size_t i = 4; i < kSaveGameDataSize; ++i) sum += record[i];
    return sum;
}

uint8_t* StageRecordOf(int32_t record) { return record >= 0 && record < kStageRecordCount ? Stage(record) : nullptr; }

void InitSaveData() {
    std::memset(SaveGameData, 0, sizeof SaveGameData);
    GameStamp = GlobalFrameCounter;
    WriteLe32(SaveGameData + save_offset::kGameStamp, GameStamp);
    SaveCount = 0;
    ResetStageCounters();
    std::memset(StoryStateBlock, 0, StoryStateBlockSize);
    std::memset(StoryFlags, 0, StoryFlagCount);
    for (int32_t bit : {27, 59, 60, 61, 67, 34, 66, 134, 147, 146, 133, 145, 148, 144}) SetEventSeen(bit);
    for (int32_t r = 0; r < kStageRecordCount; ++r) {
        for (int m = 0; m < 5; ++m) {
            for (int p = 0; p < 3; ++p) Entry(Stage(r), m, p)[8] = static_cast<uint8_t>(30 + 10 * p);
        }
    }
    for (int b = 0; b < 3; ++b) {
        for (int p = 0; p < 3; ++p) Entry(Boss(b), 0, p)[8] = static_cast<uint8_t>(60 + 10 * p);
    }
    for (int k = 0; k < 3; ++k) {
        for (int p = 0; p < 3; ++p) Kart(k)[4 * p] = static_cast<uint8_t>(30 + 10 * p);
    }
    ShownEmblemCount = 0;
    WriteLe32(SaveGameData + save_offset::kOwnerAccount, PlatformAccountNumber);
    LiveCounters.lives[0] = LiveCounters.lives[1] = 4;
    HudCounters.lives[0] = HudCounters.lives[1] = 4;
    MenuVoiceCharacter = 0;
    RingBank = 0;
}

void StoreProgressToSaveData() {
    PackLiveState();
    WriteLe32(SaveGameData + save_offset::kGameStamp, GameStamp);
    std::memcpy(SaveGameSnapshot, SaveGameData, kSaveGameDataSize);
}

void RestoreProgressFromBackup() {
    std::memcpy(SaveGameData, SaveGameSnapshot, kSaveGameDataSize);
    std::memcpy(StoryStateBlock, SaveGameData + save_offset::kStoryState, StoryStateBlockSize);
    UnpackStoryFlags(SaveGameData);
    TextLanguage = static_cast<int8_t>(SaveGameData[save_offset::kTextLanguage]);
    UnpackCounters(SaveGameData);
    ShownEmblemCount = SaveGameData[save_offset::kEmblemCount];
}

namespace {

// Checksum, snapshot and the write (through the waiting task or at once).
int32_t WriteRecord(bool viaTask) {
    StoreChecksum();
    std::memcpy(SaveGameSnapshot, SaveGameData, kSaveGameDataSize);
    const int32_t slot = ActiveSaveSlot;
    const int32_t result =
        viaTask ? CardWriteSaveWithTask(SaveGameData, g_savePath, slot) : CardWriteSave(SaveGameData, g_savePath, slot);
    return result == -1 ? 0 : 1;
}

}  // namespace

int32_t SaveGameProgress() {
    const uint8_t kind = StoryStateBlock[kStoryKind];
    if (kind >= 1 && kind <= 3) {
        uint8_t& progress = SaveGameData[save_offset::kStoryProgress + kind - 1];
        const uint8_t position = StoryStateBlock[kStoryPosition];
        if (position >= progress && SequenceMenuOpen == 0) progress = static_cast<uint8_t>(position + 1);
    }
    ++SaveCount;
    PackLiveState();
    UpdateEmblemsAndUnlocks();
    ApplyAchievementRules(false);
    if (ActiveSaveSlot < 0) return 1;
    if (PomuKeyTaken != 0 && PlayerObjectWorks[0] != nullptr && PlayerCharacter[0] >= 0 && PlayerCharacter[0] < 8)
        SaveGameData[save_offset::kGardenKeys + PlayerCharacter[0]] = 1;
    StopAllVibration();
    return WriteRecord(GameMainState == MainStatePlay && SequenceMenuOpen == 0);
}

int32_t SaveGameLight(int32_t viaTask) {
    WriteLe32(SaveGameData + save_offset::kRingBank, RingBank);
    for (int p = 0; p < 2; ++p)
        WriteLe16(SaveGameData + save_offset::kWinCounters + 2 * p, static_cast<uint16_t>(MatchWins[p]));
    std::memcpy(SaveGameData + save_offset::kStoryState + kStoryWord100, StoryStateBlock + kStoryWord100, 4);
    UpdateEmblemsAndUnlocks();
    if (TwoPlayerMode != 0) {
        switch (CurrentStage) {
            case 30: SaveGameData[save_offset::kVersusFlags + 0] |= 0x01; break;
            case 40: SaveGameData[save_offset::kVersusFlags + 0] |= 0x10; break;
            case 59: SaveGameData[save_offset::kVersusFlags + 1] |= 0x01; break;
            case 44: SaveGameData[save_offset::kVersusFlags + 1] |= 0x10; break;
            case 55: SaveGameData[save_offset::kVersusFlags + 2] |= 0x01; break;
            case 56: SaveGameData[save_offset::kVersusFlags + 2] |= 0x10; break;
            default: break;
        }
    }
    CheckSaveAchievements();
    if (ActiveSaveSlot < 0) return 1;
    ++SaveCount;
    WriteLe32(SaveGameData + save_offset::kSaveCount, SaveCount);
    return WriteRecord(viaTask != 0);
}

int32_t SaveGameAtUpgrade() {
    std::memcpy(SaveGameData + save_offset::kStoryState, StoryStateBlock, 29);
    ++SaveCount;
    WriteLe32(SaveGameData + save_offset::kSaveCount, SaveCount);
    ApplyAchievementRules(false);
    if (ActiveSaveSlot < 0) return 1;
    return WriteRecord(true);
}

// The file's record is checked on a staging copy: a damaged save is reported
// and never becomes live.
int32_t LoadGameProgress(uint8_t skipFlags) {
    static uint8_t staging[kSaveGameDataSize];
    if (CardReadSave(ActiveSaveSlot, g_savePath, staging) != 0) return 0;
    if (SaveChecksum(staging) != ReadLe32(staging + save_offset::kChecksum)) {
        char line[128];
        std::snprintf(line, sizeof line, "Save data check failed: %s\n", g_savePath);
        win::OutputDebugString(line);
        return 2;
    }
    std::memcpy(SaveGameData, staging, kSaveGameDataSize);
    if ((skipFlags & 2) == 0) {
        std::memcpy(StoryStateBlock, SaveGameData + save_offset::kStoryState, StoryStateBlockSize);
        if (SaveGameData[save_offset::kUnlocks + 8] != 0) SetAllEventsSeenBut111();
    }
    if ((skipFlags & 4) == 0) UnpackStoryFlags(SaveGameData);
    if ((skipFlags & 1) == 0) {
        UnpackCounters(SaveGameData);
        VibrationEnabled = SaveGameData[save_offset::kVibration];
    }
    if (ResultPoseActive == 0 && !(GameMainState == MainStatePlay && CurrentStage == 90))
        ShownEmblemCount = SaveGameData[save_offset::kEmblemCount];
    return 1;
}

void CompleteAllProgress() {
    for (int32_t r : kScoredRecords) std::memset(Stage(r), 5, 5);
    std::memset(SaveGameData + save_offset::kRaceEmblems, 5, 5);
    std::memset(SaveGameData + save_offset::kKarateEmblems, 5, 4);
    for (int k = 0; k < 3; ++k) Kart(k)[12] = 5;
    std::memset(SaveGameData + save_offset::kUnlocks, 5, 13);
}

void UpdateEmblemsAndUnlocks() {
    if (DebugCompleteAll != 0) CompleteAllProgress();
    if (UnlockNoticeList.pending != 0) return;
    std::memset(UnlockNoticeList.notice, 0, sizeof UnlockNoticeList.notice);
    int32_t count = 0;
    auto rule = [&](bool condition, uint8_t& marker, std::initializer_list<int32_t> notices) {
        if (!condition || marker != 0) return false;
        marker = 1;
        UnlockNoticeList.pending = 1;
        for (int32_t n : notices) AddNotice(count, n);
        return true;
    };
    static constexpr int32_t kGroupA[] = {13, 10, 3, 28, 22, 30};
    static constexpr int32_t kGroupB[] = {14, 4, 6, 40};
    static constexpr int32_t kGroupC[] = {9, 17, 60, 23, 24};
    static constexpr int32_t kGroupD[] = {16, 5, 7, 25, 32};
    static constexpr int32_t kGroupE[] = {11, 21, 27, 12, 43};
    static constexpr int32_t kGroupF[] = {18, 26, 8, 61, 44};
    uint8_t* ss = StoryStateBlock;
    rule(AllOf(kGroupA, Cleared), ss[92], {6});
    rule(AllOf(kGroupB, Cleared), ss[95], {9});
    rule(AllOf(kGroupC, Cleared), ss[93], {7});
    rule(AllOf(kGroupD, Cleared), ss[94], {8});
    rule(AllOf(kGroupE, Cleared), ss[96], {10});
    rule(AllOf(kGroupF, Cleared), ss[97], {11});
    rule(Stage(60)[0] != 0 || Stage(61)[0] != 0, ss[90], {4});
    rule(Stage(60)[0] != 0 && Stage(61)[0] != 0, ss[91], {5});

    uint8_t* unlock = SaveGameData + save_offset::kUnlocks;
    rule(AllOf(kGroupA, Top), unlock[0], {12});
    rule(AllOf(kGroupB, Top), unlock[1], {15});
    rule(AllOf(kGroupC, Top), unlock[2], {13});
    rule(AllOf(kGroupE, Top), unlock[3], {16});
    rule(AllOf(kGroupD, Top), unlock[4], {14});
    rule(AllOf(kGroupF, Top), unlock[5], {17});
    rule(StoryFlags[28] != 0, unlock[6], {1, 19});
    if (StoryFlags[28] != 0) UnlockAchievement(4, UserNumber());
    rule(StoryFlags[131] != 0, unlock[7], {2, 19});
    if (StoryFlags[131] != 0) UnlockAchievement(5, UserNumber());
    if (rule(StoryFlags[210] != 0, unlock[8], {3})) SetAllEventsSeenBut111();
    if (StoryFlags[210] != 0) Report(8);
    if (Top(34) && unlock[12] == 0) unlock[12] = 1;

    int32_t emblems = 0;
    for (int32_t r : kScoredRecords) {
        for (int i = 0; i < 5; ++i) emblems += Stage(r)[i] != 0;
    }
    for (int i = 0; i < 5; ++i) emblems += SaveGameData[save_offset::kRaceEmblems + i] != 0;
    for (int i = 0; i < 4; ++i) emblems += SaveGameData[save_offset::kKarateEmblems + i] != 0;
    for (int k = 0; k < 3; ++k) emblems += Kart(k)[12] != 0;
    for (int i = 0; i < 13; ++i) emblems += unlock[i] != 0;
    SaveGameData[save_offset::kEmblemCount] = static_cast<uint8_t>(emblems);
    if (emblems == kAllEmblems && ss[kAllEmblemsMarker] == 0) {
        ss[kAllEmblemsMarker] = 1;
        UnlockNoticeList.pending = 1;
        AddNotice(count, 18);
        Stage(31)[0] = 1;
    }
}

void CheckSaveAchievements() { ApplyAchievementRules(true); }

void ReportVersusAchievement() {
    if (VersusComplete()) UnlockAchievement(13, UserNumber());
}

int32_t RecordStageResult(int32_t score) {
    int32_t record;
    const int32_t stage = CurrentStage;
    if (stage >= 0 && stage < 60) record = (stage >= 33 && stage <= 38) ? 34 : stage;
    else if (stage == 70) record = PlayerCharacter[0] == 5 ? 61 : 60;
    else return 0;
    uint8_t* r = Stage(record);
    const int32_t m = MissionNumber < 5 ? MissionNumber : 0;

    auto scoreOf = [&](int p) { return static_cast<int32_t>(ReadLe32(Entry(r, m, p) + 4)); };
    InsertPlace([&](int p) { return score > scoreOf(p); },
                [&](int from, int to) {
                    WriteLe32(Entry(r, m, to) + 4, static_cast<uint32_t>(from < 0 ? score : scoreOf(from)));
                });
    const int16_t rings = static_cast<int16_t>(LiveCounters.rings[0]);
    auto ringsOf = [&](int p) { return static_cast<int16_t>(ReadLe16(Entry(r, m, p))); };
    InsertPlace(
        [&](int p) { return rings > ringsOf(p); },
        [&](int from, int to) { WriteLe16(Entry(r, m, to), static_cast<uint16_t>(from < 0 ? rings : ringsOf(from))); });
    // Hundredths from the frame part of the timer, in single precision, rounded up.
    float h = static_cast<float>(LiveCounters.frames) * 100.0f * 0.01666f;
    int32_t hundredths = static_cast<int32_t>(h);
    if (static_cast<float>(hundredths) < h) ++hundredths;
    const uint8_t t[3] = {LiveCounters.minutes, LiveCounters.seconds, static_cast<uint8_t>(hundredths)};
    const int32_t time = (t[0] * 100 + t[1]) * 100 + t[2];
    auto timeOf = [&](int p) {
        const int8_t* e = reinterpret_cast<const int8_t*>(Entry(r, m, p) + 8);
        return (e[0] * 100 + e[1]) * 100 + e[2];
    };
    InsertPlace([&](int p) { return time < timeOf(p); },
                [&](int from, int to) { std::memcpy(Entry(r, m, to) + 8, from < 0 ? t : Entry(r, m, from) + 8, 3); });
    if (stage != 31) {
        const uint8_t grade = static_cast<uint8_t>(MissionRank + 1);
        if (r[m] < grade) r[m] = grade;
    }
    UpdateEmblemsAndUnlocks();
    SaveGameData[save_offset::kLastStage] = static_cast<uint8_t>(stage);
    SaveGameData[save_offset::kLastCharacter] = static_cast<uint8_t>(PlayerCharacter[0]);
    return 1;
}

void RecordKartTime(int32_t minutes, int32_t seconds, int32_t hundredths) {
    if (KartCourseType < 0 || KartCourseType > 2) return;
    uint8_t* k = Kart(KartCourseType);
    const int32_t time = (minutes * 60 + seconds) * 100 + hundredths;
    auto timeOf = [&](int p) {
        const int8_t* e = reinterpret_cast<const int8_t*>(k + 4 * p);
        return (e[0] * 60 + e[1]) * 100 + e[2];
    };
    const uint8_t fresh[4] = {static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                              static_cast<uint8_t>(hundredths), KartRacerByte};
    InsertPlace([&](int p) { return time < timeOf(p); },
                [&](int from, int to) { std::memcpy(k + 4 * to, from < 0 ? fresh : k + 4 * from, 4); });
}

void RecordBossAttackTime(int32_t index, int32_t minutes, int32_t seconds, int32_t hundredths) {
    if (index < 0 || index > 2) return;
    uint8_t* b = Boss(index);
    const int32_t time = (minutes * 100 + seconds) * 100 + hundredths;
    auto timeOf = [&](int p) {
        const int8_t* e = reinterpret_cast<const int8_t*>(Entry(b, 0, p) + 8);
        return (e[0] * 100 + e[1]) * 100 + e[2];
    };
    const uint8_t fresh[3] = {static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                              static_cast<uint8_t>(hundredths)};
    InsertPlace(
        [&](int p) { return time < timeOf(p); },
        [&](int from, int to) { std::memcpy(Entry(b, 0, to) + 8, from < 0 ? fresh : Entry(b, 0, from) + 8, 3); });
    b[0] = 1;
}

int32_t IsStageAllTopGrade(int32_t stage) { return StageRecordOf(stage) && Top(stage) ? 1 : 0; }
int32_t IsStageAllCleared(int32_t stage) { return StageRecordOf(stage) && Cleared(stage) ? 1 : 0; }
int32_t IsKartStageAllTopGrade(int32_t which) { return Top(which == 5 ? 61 : 60) ? 1 : 0; }

void ResetSaveDataState() {
    std::memset(SaveGameData, 0, sizeof SaveGameData);
    std::memset(SaveGameSnapshot, 0, sizeof SaveGameSnapshot);
    SoundOutputOption = 0;
    MenuVoiceCharacter = 0;
    MatchWins[0] = MatchWins[1] = 0;
    RingBank = 0;
    GameStamp = 0;
    SaveCount = 0;
    SequenceMenuOpen = 0;
    MissionRank = 0;
    UnlockNoticeList = {};
    SetSaveFileNumber(1);
}
