// The treasure hunt's manager: candidate places, the piece choice, finds, the
// radar's beeps, scores and bonuses, hint texts and the end of the hunt.
#include "src/figure/brakkon/hunt_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/pad.h"
#include "port/qtx_datadll.h"
#include "port/shell_state.h"
#include "src/frontend/advertise.h"
#include "src/frontend/card.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud_windows.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_hunt.h"

namespace {

using testtree::ResourceTree;

constexpr int16_t kHuntStage = 12;

// Effect table 1 (ids 0x1000-0x100F): the find and beep rows exist.
SeEntry kHuntManagerRows[16];
const SeTable kHuntManagerTable{16, kHuntManagerRows};

class HuntTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ResetStageClearState();
        InitSound();
        ResetSoundCallRecord();
        InitSaveData();
        for (SeEntry& e : kHuntManagerRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable = SoundEffectTables[1];
        SoundEffectTables[1] = &kHuntManagerTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        GameMainState = MainStatePlay;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        StoryNumber = 0;
        HuntVariantByte = 0;
        PlaySubModeByte = 0;
        DemoMode = 1;  // no discarded numbers: the choice repeats
        CurrentStage = kHuntStage;
        PlayInterruptCode = 0;
        ActiveSaveSlot = -1;
        SequenceState = 16;
        StageEnded = 0;
        PauseOwner = 0;
        StageLogicFrames = 0;
        SetObjectFirstPassDone = 0;
        LiveCounters.score = HudCounters.score = 0;
        HuntPieceSeenHook = nullptr;
        CommonObjectHooks[kHookHuntPieceFound] = nullptr;
        std::memset(objects, 0, sizeof objects);
        std::memset(static_cast<void*>(works), 0, sizeof works);
        for (int p = 0; p < 2; ++p) {
            works[p].playerNumber = int8_t(p);
            works[p].kind = 4;
            works[p].characterId = 4;
            objects[p].kind = 1;
            objects[p].character = 4;
        }
        PlayerObjectWorks[0] = &objects[0];
        PlayerWorks[0] = &works[0];
        PlayerObjectWorks[1] = nullptr;
        PlayerWorks[1] = nullptr;
        crt::srand(0xDEAD0CABu);
        TakeBeeps();
    }
    void TearDown() override {
        FreeAllTasks();
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable;
        ExitSound();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ReleaseDataModule();
        SetObjectFirstPassDone = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        HuntVariantByte = PlaySubModeByte = 0;
        PlayerInputWay[0] = 0;
        SweepDeferredFree(1);
    }

    // The manager in state 1, waiting for the placement's first pass.
    SearchGemstonesWork* Start() {
        StartTreasureHunt();
        EXPECT_NE(HuntManager, nullptr);
        if (HuntManager == nullptr) return nullptr;
        Step();
        EXPECT_EQ(HuntManager->state, 1);
        return HuntManager;
    }
    // The objects are placed: the choice runs; the manager is then in state 4.
    void Place() {
        SetObjectFirstPassDone = 1;
        Step();
        Step();
        ASSERT_EQ(HuntManager->state, 4);
    }
    static void Step() {
        ExecTaskLevel(1);
        SweepDeferredFree(0);
    }
    // Beeps started since the last call (their channels are then let go).
    static int TakeBeeps() {
        int n = 0;
        for (SoundChannel& c : SoundChannels) {
            if ((c.state & kChannelUsed) == 0) continue;
            if (c.effect == kHuntBeepEffect) ++n;
            c.state = 0;
            c.effect = 0;
        }
        return n;
    }
    static int CountEffect(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    static void Register(int32_t kind, int32_t sub, float x, float z = 0.0f) {
        const VxVector p{x, 0.0f, z};
        SearchGemstonesRegisterPoint(kind, sub, &p);
    }
    void TwoPlayers(uint8_t variant) {
        TwoPlayerMode = 1;
        HuntVariantByte = variant;
        PlayerObjectWorks[1] = &objects[1];
        PlayerWorks[1] = &works[1];
    }

    const SeTable* savedTable = nullptr;
    ObjectWork objects[2];
    PlayerWork works[2];
};

// ---- The piece choice on a record of our own

struct Lists {
    HuntCandidate a[48], b[48], c[48], d[128];
    SearchGemstonesWork w{};
    Lists() {
        std::memset(static_cast<void*>(&w), 0, sizeof w);
        w.lists[0] = a;
        w.lists[1] = b;
        w.lists[2] = c;
        w.lists[3] = d;
        for (HuntCandidate& s : w.slots) s.kind = kHuntEmpty;
    }
    void Add(int list, int8_t kind, int8_t sub, float x, float z = 0.0f) {
        w.lists[list][w.listCounts[list]++] = HuntCandidate{kind, sub, 0, {x, 0.0f, z}};
    }
};

TEST_F(HuntTest, WithTwoCandidatesTheSecondPieceIsTheFartherOne) {
    // k = trunc(2 - u) is 1 or 2, held to 1: whatever u, the farther place.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        crt::srand(seed * 7919u);
        Lists l;
        l.Add(kHuntListA, 1, 0, 0.0f);
        l.Add(kHuntListB, 0, 1, 10.0f);
        l.Add(kHuntListB, 0, 2, 0.0f, -50.0f);
        l.Add(kHuntListC, 4, 3, 5.0f, 5.0f);
        PickHuntPiecesOnePlayer(&l.w);
        EXPECT_EQ(l.w.slots[1].subKind, 2) << seed;
        EXPECT_EQ(l.w.remaining, 3) << seed;
    }
}

TEST_F(HuntTest, AListDPickLeavesListDAndAListAPickLeavesListAWhole) {
    {
        Lists l;
        l.Add(kHuntListD, 10, 1, 100.0f);
        l.Add(kHuntListD, 10, 2, 200.0f);
        PickHuntPiecesOnePlayer(&l.w);
        ASSERT_EQ(l.w.slots[0].kind, 10);
        EXPECT_EQ(l.w.listCounts[kHuntListD], 1);
        // The other place remains, and slot 1 could only fall on it.
        EXPECT_NE(l.d[0].subKind, l.w.slots[0].subKind);
        EXPECT_EQ(l.w.slots[1].subKind, l.d[0].subKind);
        EXPECT_EQ(l.w.slots[2].kind, kHuntEmpty);  // no list-C place: no third piece
        EXPECT_EQ(l.w.remaining, 2);
    }
    {
        Lists l;
        l.Add(kHuntListA, 1, 1, 100.0f);
        l.Add(kHuntListA, 3, 2, 200.0f);
        PickHuntPiecesOnePlayer(&l.w);
        EXPECT_TRUE(l.w.slots[0].kind == 1 || l.w.slots[0].kind == 3);
        EXPECT_EQ(l.w.listCounts[kHuntListA], 2);
        EXPECT_EQ(l.a[0].subKind, 1);
        EXPECT_EQ(l.a[1].subKind, 2);
        EXPECT_EQ(l.w.remaining, 1);
    }
}

TEST_F(HuntTest, EmptyListsFillNoSlotAndFoundSlotsStay) {
    Lists l;
    PickHuntPiecesOnePlayer(&l.w);
    for (const HuntCandidate& s : l.w.slots) EXPECT_EQ(s.kind, kHuntEmpty);
    EXPECT_EQ(l.w.remaining, 0);
    // A found slot 0 keeps its state and still serves as the distance origin.
    Lists f;
    f.w.slots[0] = HuntCandidate{kHuntFound, 0, 0, {0.0f, 0.0f, 0.0f}};
    f.Add(kHuntListB, 0, 1, 5.0f);
    f.Add(kHuntListB, 0, 2, 80.0f);
    PickHuntPiecesOnePlayer(&f.w);
    EXPECT_EQ(f.w.slots[0].kind, kHuntFound);
    EXPECT_EQ(f.w.slots[1].subKind, 2);
    EXPECT_EQ(f.w.remaining, 1);
}

TEST_F(HuntTest, TheSpreadChoiceTakesThePickedPlaceOutOfBothLists) {
    Lists l;
    l.Add(kHuntListA, 1, 0, 0.0f);
    l.Add(kHuntListB, 0, 5, 300.0f);
    l.Add(kHuntListD, 0, 5, 300.0f);  // the same place announced twice
    l.Add(kHuntListB, 0, 6, 1.0f);
    PickHuntPiecesSpread(&l.w);
    EXPECT_EQ(l.w.listCounts[kHuntListA], 0);  // slot 0 leaves list A too
    EXPECT_EQ(l.w.slots[1].subKind, 5);        // the farther half of two
    EXPECT_EQ(l.w.listCounts[kHuntListB], 1);
    EXPECT_EQ(l.w.listCounts[kHuntListD], 0);
    EXPECT_EQ(l.w.slots[2].subKind, 6);  // the only candidate left
    EXPECT_EQ(l.w.remaining, 3);
}

// ---- The manager

TEST_F(HuntTest, NoHuntStartsOnExcludedStagesOrSubModes) {
    struct Case {
        int16_t stage;
        uint8_t subMode;
        bool starts;
    } cases[] = {{33, 0, false}, {37, 0, false}, {38, 0, false}, {61, 0, false}, {60, 0, true},
                 {12, 1, false}, {12, 2, false}, {12, 3, true},  {0, 0, true}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        PlaySubModeByte = c.subMode;
        StartTreasureHunt();
        EXPECT_EQ(HuntManager != nullptr, c.starts) << c.stage << " " << int(c.subMode);
        if (HuntManagerTask != nullptr) FreeTask(HuntManagerTask);
        EXPECT_EQ(HuntManager, nullptr);
    }
}

TEST_F(HuntTest, WithNoPlaceAnnouncedThereIsNoBeepAndNoClear) {
    ASSERT_NE(Start(), nullptr);
    Place();
    int beeps = 0;
    for (int i = 0; i < 200; ++i, ++StageLogicFrames) {
        Step();
        beeps += TakeBeeps();
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(HuntManager->state, 4);
    EXPECT_EQ(HuntManager->remaining, 0);
}

TEST_F(HuntTest, ARestartRequestInStateOneIsIgnored) {
    SearchGemstonesWork* w = Start();
    ASSERT_NE(w, nullptr);
    w->restartRequest = 1;
    Step();
    EXPECT_EQ(w->state, 1);
    EXPECT_EQ(w->restartRequest, 0);
    Register(1, 0, 50.0f);
    Place();
    EXPECT_EQ(w->slots[0].kind, 1);
    // In state 4 the request restarts the hunt: state 6 waits for play, then
    // everything is chosen anew.
    SequenceState = 20;
    w->restartRequest = 1;
    Step();
    EXPECT_EQ(w->state, 6);
    EXPECT_EQ(w->slots[0].kind, 1);
    SequenceState = 16;
    Step();
    EXPECT_EQ(w->state, 1);
    EXPECT_EQ(w->slots[0].kind, kHuntEmpty);
    EXPECT_EQ(w->listCounts[kHuntListA], 0);
}

TEST_F(HuntTest, FindPieceAnswersSlotPlusOneZeroOrFour) {
    const VxVector moved{7.0f, 8.0f, 9.0f};
    EXPECT_EQ(SearchGemstonesFindPiece(1, 0, nullptr), 4);
    ASSERT_NE(Start(), nullptr);
    Register(1, 3, 10.0f);
    Register(0, 4, 20.0f);
    Register(4, 5, 30.0f, 30.0f);
    Place();
    EXPECT_EQ(SearchGemstonesFindPiece(1, 3, nullptr), 1);
    EXPECT_EQ(SearchGemstonesFindPiece(0, 4, &moved), 2);
    EXPECT_EQ(HuntManager->slots[1].position.z, 9.0f);
    EXPECT_EQ(SearchGemstonesFindPiece(4, 5, nullptr), 3);
    EXPECT_EQ(SearchGemstonesFindPiece(4, 6, nullptr), 0);
    EXPECT_EQ(SearchGemstonesFindPiece(2, 3, nullptr), 0);
}

TEST_F(HuntTest, WithSlotTwoEmptyTheHuntEndsAfterTwoFinds) {
    ASSERT_NE(Start(), nullptr);
    Register(1, 0, 50.0f);
    Register(0, 1, 90.0f);
    Place();
    SearchGemstonesWork* w = HuntManager;
    EXPECT_EQ(w->slots[2].kind, kHuntEmpty);
    EXPECT_EQ(w->remaining, 2);
    SearchGemstonesCollectPiece(1, 0, 0, nullptr);
    Step();
    EXPECT_EQ(w->state, 4);
    SearchGemstonesCollectPiece(0, 1, 0, nullptr);
    Step();
    EXPECT_EQ(w->state, 5);
    Step();
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(w->state, 6);
}

TEST_F(HuntTest, VariantOneEndsAtTheFirstFindWonByItsFinder) {
    for (int finder : {0, 1}) {
        TearDown();
        SetUp();
        TwoPlayers(1);
        ASSERT_NE(Start(), nullptr);
        Register(1, 0, 50.0f);
        Register(0, 1, 90.0f);
        Register(4, 2, 10.0f, 40.0f);
        Place();
        EXPECT_EQ(HuntManager->remaining, 1);  // one piece only
        const HuntCandidate piece = HuntManager->slots[0];
        SearchGemstonesCollectPiece(piece.kind, piece.subKind, finder, nullptr);
        Step();
        Step();
        EXPECT_EQ(StageEnded, 1) << finder;
        EXPECT_EQ(RoundWins[finder], 1) << finder;
        EXPECT_EQ(RoundWins[1 - finder], 0) << finder;
    }
}

TEST_F(HuntTest, AResetKeepsFoundSlotsAndChoosesTheOthersAgain) {
    ASSERT_NE(Start(), nullptr);
    Register(1, 0, 50.0f);
    Register(0, 1, 90.0f);
    Register(4, 2, 10.0f, 40.0f);
    Place();
    SearchGemstonesWork* w = HuntManager;
    SearchGemstonesCollectPiece(1, 0, 0, nullptr);
    w->resetRequest = 1;
    Step();  // to state 7, then the reset at once: playing and not cleared
    EXPECT_EQ(w->state, 1);
    EXPECT_EQ(w->slots[0].kind, kHuntFound);
    EXPECT_EQ(w->slots[1].kind, kHuntEmpty);
    EXPECT_EQ(w->slots[2].kind, kHuntEmpty);
    EXPECT_EQ(w->listCounts[kHuntListB], 0);
    Register(0, 1, 90.0f);
    Register(4, 2, 10.0f, 40.0f);
    Step();
    Step();
    EXPECT_EQ(w->state, 4);
    EXPECT_EQ(w->slots[0].kind, kHuntFound);
    EXPECT_EQ(w->slots[1].subKind, 1);
    EXPECT_EQ(w->remaining, 2);
}

TEST_F(HuntTest, KindNineWithANegativeSubKindChangesNothing) {
    PlaySubModeByte = 4;
    SearchGemstonesWork* w = Start();
    ASSERT_NE(w, nullptr);
    SearchGemstonesWork before;
    std::memcpy(static_cast<void*>(&before), w, sizeof before);
    Register(9, -1, 5.0f);
    Register(9, -128, 5.0f);
    EXPECT_EQ(std::memcmp(static_cast<void*>(&before), w, sizeof before), 0);
    Register(9, 1, 5.0f);  // a sub-kind in range fills its slot
    EXPECT_EQ(w->slots[1].kind, 9);
    EXPECT_EQ(w->remaining, 1);
    Register(9, 4, 6.0f);  // 3 or more: the first pair record
    EXPECT_EQ(w->pairs[0].kind, 9);
    EXPECT_EQ(w->pairs[0].subKind, 4);
    EXPECT_EQ(std::memcmp(&w->slots[0], &before.slots[0], sizeof(HuntCandidate)), 0);
    EXPECT_EQ(std::memcmp(&w->slots[2], &before.slots[2], sizeof(HuntCandidate)), 0);
}

// ---- Radar, voices and scores

TEST_F(HuntTest, TheBeepPeriodFollowsTheDistance) {
    struct Case {
        float distance;
        uint32_t period;
        bool voice;
    } cases[] = {{300.0f, 32, false}, {300.5f, 64, false}, {100.0f, 16, true}, {500.5f, 0, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PlaySubModeByte = 4;
        ASSERT_NE(Start(), nullptr);
        Register(9, 0, c.distance);
        Place();
        SetLastVoiceRequested(-1);
        ResetSoundCallRecord();
        std::vector<uint32_t> frames;
        for (uint32_t f = 1; f <= 200; ++f) {
            StageLogicFrames = f;
            Step();
            if (TakeBeeps() > 0) frames.push_back(f);
        }
        std::vector<uint32_t> expected;
        for (uint32_t f = 1; c.period != 0 && f <= 200; ++f)
            if (f % c.period == 0) expected.push_back(f);
        EXPECT_EQ(frames, expected) << c.distance;
        EXPECT_EQ(SoundCallCount("PlayVoice"), c.voice ? 1 : 0) << c.distance;
        EXPECT_EQ(LastVoiceRequested(), c.voice ? 1286 : -1) << c.distance;
    }
}

TEST_F(HuntTest, NoBeepWhilePausedOrOutsidePlay) {
    PlaySubModeByte = 4;
    ASSERT_NE(Start(), nullptr);
    Register(9, 0, 50.0f);
    Place();
    struct Case {
        int16_t state;
        uint8_t pause;
        uint8_t ended;
    } cases[] = {{7, 0, 0}, {16, 1, 0}, {16, 0, 1}};
    for (const Case& c : cases) {
        SequenceState = c.state;
        PauseOwner = c.pause;
        StageEnded = c.ended;
        int beeps = 0;
        for (uint32_t f = 1; f <= 64; ++f) {
            StageLogicFrames = f;
            Step();
            beeps += TakeBeeps();
        }
        EXPECT_EQ(beeps, 0) << c.state;
    }
}

TEST_F(HuntTest, TwoPlayerRadarLevelsAndTheAlternativesFarBeep) {
    struct Case {
        float d0, d1;
        int8_t kind1;
        uint8_t level0, level1;
        uint32_t period;  // 0: no beep
    } cases[] = {{600.0f, 250.0f, 4, 0, 2, 32},
                 {600.0f, 350.0f, 15, 0, 1, 0},
                 {400.0f, 350.0f, 15, 1, 1, 64},
                 {600.0f, 250.0f, 15, 0, 2, 32},
                 {90.0f, 501.0f, 4, 3, 0, 16}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        TwoPlayers(2);
        works[1].kind = c.kind1;
        PlaySubModeByte = 4;
        ASSERT_NE(Start(), nullptr);
        Register(9, 0, 0.0f);
        Place();
        objects[0].pos = VxVector{c.d0, 0.0f, 0.0f};
        objects[1].pos = VxVector{0.0f, 0.0f, c.d1};
        std::vector<uint32_t> frames, expected;
        for (uint32_t f = 1; f <= 128; ++f) {
            StageLogicFrames = f;
            Step();
            if (TakeBeeps() > 0) frames.push_back(f);
            if (c.period != 0 && f % c.period == 0) expected.push_back(f);
        }
        EXPECT_EQ(frames, expected) << c.d0 << " " << c.d1;
        EXPECT_EQ(HuntManager->radarLevels[0], c.level0) << c.d0;
        EXPECT_EQ(HuntManager->radarLevels[1], c.level1) << c.d1;
        EXPECT_EQ(HuntManager->nearVoices, c.d0 < 100.0f ? 1 : 0) << c.d0;
    }
}

int32_t ShownTechniquePoints() {
    for (Task* t = TaskLevelHeads[3]; t != nullptr;) {
        if (t->name != nullptr && std::strcmp(t->name, "DispTechniqueScore") == 0 && t->userWork != nullptr) {
            TechniqueScoreWork s;
            std::memcpy(&s, t->userWork, sizeof s);
            return s.points;
        }
        t = t->next;
        if (t == TaskLevelHeads[3]) break;
    }
    return 0;
}

TEST_F(HuntTest, BonusesFollowTheHintLevelAndTheTimer) {
    struct Case {
        int32_t level;
        uint32_t timer;
        int32_t bonus;
    } cases[] = {{0, 3600, 2000}, {0, 3601, 1000}, {0, 18000, 1000}, {0, 18001, 200}, {1, 10800, 800},
                 {1, 18001, 100}, {2, 18000, 500}, {2, 18001, 0},    {3, 10800, 400}, {3, 10801, 300}};
    for (const Case& c : cases) EXPECT_EQ(HuntPieceBonus(c.level, c.timer), c.bonus) << c.level << " " << c.timer;
}

TEST_F(HuntTest, AFindScoresFiveHundredAndItsBonusAndOneThousandWhileInvincible) {
    struct Case {
        uint16_t status;
        int32_t score;
    } cases[] = {{0, 500}, {0x8000, 1000}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        works[0].status = c.status;
        ASSERT_NE(Start(), nullptr);
        Register(1, 0, 50.0f);
        Place();
        HuntManager->timer = 3601;
        ResetSoundCallRecord();
        SearchGemstonesCollectPiece(1, 0, 0, nullptr);
        EXPECT_EQ(LiveCounters.score, c.score);
        EXPECT_EQ(ShownTechniquePoints(), 1000);
        EXPECT_EQ(CountEffect(kHuntFindEffect), 1);
        EXPECT_EQ(LastVoiceRequested(), 1266);
        EXPECT_EQ(HuntManager->timer, 0u);
        EXPECT_EQ(HuntManager->slots[0].kind, kHuntFound);
        EXPECT_EQ(HuntManager->slots[0].subKind, 0);
        EXPECT_EQ(HuntManager->remaining, 0);
    }
}

TEST_F(HuntTest, ACollectorThatIsNoPlayerOnlyCallsTheSeenHook) {
    static VxVector seen;
    static int calls;
    calls = 0;
    HuntPieceSeenHook = [](const VxVector* p) {
        seen = *p;
        ++calls;
    };
    ASSERT_NE(Start(), nullptr);
    Register(1, 0, 50.0f);
    Place();
    SearchGemstonesCollectPiece(1, 0, 3, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.x, 50.0f);
    EXPECT_EQ(HuntManager->slots[0].kind, 1);
    EXPECT_EQ(HuntManager->remaining, 1);
    EXPECT_EQ(LiveCounters.score, 0);
}

// A test player runs along +x, 2 units a step, past three test objects that
// announce one place each (kinds 1, 0 and 4: lists A, B and C, a forced
// choice) and collect their piece when the player comes within 5 units.
struct PlaceObject {
    int8_t kind, sub;
    float x;
};
const PlaceObject kHuntManagerLine[3] = {{1, 0, 150.0f}, {0, 1, 400.0f}, {4, 2, 700.0f}};

void PlaceObjectExec(Task* task) {
    const PlaceObject& p = kHuntManagerLine[task->objectWork->kind];
    if (task->objectWork->action == 0) {
        const VxVector at{p.x, 0.0f, 0.0f};
        SearchGemstonesRegisterPoint(p.kind, p.sub, &at);
        task->objectWork->action = 1;
        return;
    }
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player != nullptr && std::fabs(player->pos.x - p.x) < 5.0f) {
        SearchGemstonesCollectPiece(p.kind, p.sub, 0, nullptr);
        task->exec = FreeTask;
    }
}

TEST_F(HuntTest, AHuntAlongALineFindsThreePiecesAndClearsTheStage) {
    ASSERT_NE(Start(), nullptr);
    for (int i = 0; i < 3; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, PlaceObjectExec, "PlaceObject");
        ASSERT_NE(t, nullptr);
        t->objectWork->kind = uint8_t(i);
    }
    ExecTaskLevel(2);  // the objects announce their places
    SetObjectFirstPassDone = 1;
    TechniqueCount = 0;
    SetLastVoiceRequested(-1);
    ResetSoundCallRecord();
    int target = 0, finds = 0;
    bool voiced = false;
    std::vector<uint32_t> beeps, expected, voices, expectedVoices;
    uint32_t clearFrame = 0;
    for (uint32_t f = 1; f <= 400 && clearFrame == 0; ++f) {
        objects[0].pos.x = 2.0f * float(f);
        StageLogicFrames = f;
        // What the one-player rule gives: the manager (level 1) runs before the
        // objects (level 2) collect, so it sees the target of the last step.
        if (f >= 3 && target < 3 && StageEnded == 0) {
            const float d = std::fabs(kHuntManagerLine[target].x - objects[0].pos.x);
            const uint32_t mask = d > 300.0f ? 0x3F : d > 100.0f ? 0x1F : 0x0F;
            if (d <= 500.0f && (f & mask) == 0) expected.push_back(f);
            if (d <= 100.0f && !voiced) {
                voiced = true;
                expectedVoices.push_back(f);
            }
        }
        const int findsBefore = CountEffect(kHuntFindEffect);
        SetLastVoiceRequested(-1);
        ExecTaskLevel(1);
        if (TakeBeeps() > 0) beeps.push_back(f);
        if (LastVoiceRequested() == 1286) voices.push_back(f);
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        if (CountEffect(kHuntFindEffect) > findsBefore) {
            ++finds;
            ++target;
            voiced = false;
            EXPECT_EQ(LiveCounters.score, 500 * finds) << f;
        }
        if (StageEnded != 0) clearFrame = f;
    }
    EXPECT_EQ(beeps, expected);
    EXPECT_EQ(voices, expectedVoices);
    EXPECT_EQ(expectedVoices.size(), 3u);
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(TechniqueCount, 3);  // each find within 3600 steps: a 2000 bonus
    EXPECT_NE(clearFrame, 0u);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(RoundWins[0] + RoundWins[1], 0);  // one-player: no rounds
}

// The stage's found hook hears (player, code): code 2 for slot 0 and 1 for
// slot 2 on stage 8, and on stages 25 and 26 in one-player play; else 0.
int g_hookPlayer = -1, g_hookCode = -1;
void FoundHook(int32_t player, int32_t code) {
    g_hookPlayer = player;
    g_hookCode = code;
}

TEST_F(HuntTest, TheFoundHookHearsTheStagesCode) {
    struct Case {
        int16_t stage;
        bool twoPlayers;
        int slot;
        int code;
    } cases[] = {{8, false, 0, 2},  {8, false, 1, 0}, {8, false, 2, 1}, {25, false, 0, 2},
                 {26, false, 2, 1}, {25, true, 0, 0}, {8, true, 2, 1},  {12, false, 0, 0}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (c.twoPlayers) TwoPlayers(3);  // variant 3: the one-player choice
        CurrentStage = c.stage;
        CommonObjectHooks[kHookHuntPieceFound] = reinterpret_cast<CommonObjectHook>(&FoundHook);
        ASSERT_NE(Start(), nullptr);
        Register(1, 0, 50.0f);
        Register(0, 1, 90.0f);
        Register(4, 2, 10.0f, 40.0f);
        Place();
        const HuntCandidate piece = HuntManager->slots[c.slot];
        g_hookPlayer = g_hookCode = -1;
        SearchGemstonesCollectPiece(piece.kind, piece.subKind, c.twoPlayers ? 1 : 0, nullptr);
        EXPECT_EQ(g_hookPlayer, c.twoPlayers ? 1 : 0) << c.stage << " " << c.slot;
        EXPECT_EQ(g_hookCode, c.code) << c.stage << " " << c.slot;
        CommonObjectHooks[kHookHuntPieceFound] = nullptr;
    }
}

// Two players, spread pieces: the finder's voice tells whether the rival has
// one already; the bat (kind 5) has its own; a second piece ends the hunt.
TEST_F(HuntTest, TwoPlayerFindVoicesAndTheSecondPieceWins) {
    TwoPlayers(2);
    works[1].kind = 5;
    ASSERT_NE(Start(), nullptr);
    Register(1, 0, 50.0f);
    Register(0, 1, 900.0f);
    Register(4, 2, 10.0f, 400.0f);
    Place();
    SearchGemstonesWork* w = HuntManager;
    ASSERT_EQ(w->remaining, 3);
    struct Find {
        int slot, player, voice;
    } finds[] = {{0, 1, 1263}, {1, 0, 1264}, {2, 1, -1}};
    for (const Find& f : finds) {
        SetLastVoiceRequested(-1);
        const HuntCandidate piece = w->slots[f.slot];
        SearchGemstonesCollectPiece(piece.kind, piece.subKind, f.player, nullptr);
        EXPECT_EQ(LastVoiceRequested(), f.voice) << f.slot;
        Step();
    }
    Step();
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(RoundWins[1], 1);
    EXPECT_EQ(RoundWins[0], 0);
}

// ---- Hints

// A data module with stage 12's hint rows and hint-file name, and hint files
// for the pad ("Message/") and the keyboard ("MessageK/") in English.
class HuntHintTest : public HuntTest {
protected:
    void SetUp() override {
        HuntTest::SetUp();
        fixture::PeDataModuleBuilder b;
        std::vector<uint8_t> rows;
        auto row = [&rows](int8_t kind, int8_t sub, int16_t m1, int16_t m2, int16_t m3) {
            const int16_t m[3] = {m1, m2, m3};
            rows.push_back(uint8_t(kind));
            rows.push_back(uint8_t(sub));
            for (int16_t v : m) {
                rows.push_back(uint8_t(v & 0xFF));
                rows.push_back(uint8_t((v >> 8) & 0xFF));
            }
        };
        row(1, 0, 0, 1, 2);
        row(0, 1, 3, 4, 5);
        row(4, 2, 7, 0, 9);  // 9 lies past the file's messages
        row(-1, 0, 0, 0, 0);
        b.Export("korvaleHuntHints0012", b.Add(rows));
        b.Export("korvaleHuntHintFile0012", b.AddString("hunt12"));
        tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        const std::vector<std::string> pad = {
            "\x0C"
            "D\x0C"
            "first",
            "second",
            "third",
            "\x0C"
            "D\x0C"
            "B one",
            "B two",
            "B three",
            "spare",
            "\x0C"
            "C\x0C"
            "no D"};
        std::vector<std::string> keys = pad;
        for (std::string& s : keys) s += " (keys)";
        tree.WriteData("Message/hunt12e.prs", PrsCompress(fixture::HintFileBytes(pad)));
        tree.WriteData("MessageK/hunt12e.prs", PrsCompress(fixture::HintFileBytes(keys)));
        TextLanguage = 1;
    }
    void TearDown() override {
        TextLanguage = 0;
        HuntTest::TearDown();
    }
    ResourceTree tree;
};

TEST_F(HuntHintTest, HintsRiseFromLevelOneToThreeAndStayAtThree) {
    for (int32_t way : {1, 0}) {
        TearDown();
        SetUp();
        PlayerInputWay[0] = way;
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(HuntHintRowCount, 3);
        Register(1, 0, 50.0f);
        Place();
        const std::string tail = way != 0 ? "" : " (keys)";
        const char* expected[4] = {"first", "second", "third", "third"};
        for (int i = 0; i < 4; ++i) {
            const char* text = GetNextHintMessage();
            ASSERT_NE(text, nullptr) << way << " " << i;
            const std::string got(text);
            // The first text opens with a page header holding 'D'.
            const std::string body = got.rfind('\x0C') != std::string::npos ? got.substr(got.rfind('\x0C') + 1) : got;
            EXPECT_EQ(body, expected[i] + tail) << way << " " << i;
        }
        EXPECT_EQ(HuntManager->hintLevel, 3);
        // A find of the target starts the next piece's hints from level 1.
        SearchGemstonesCollectPiece(1, 0, 0, nullptr);
        EXPECT_EQ(HuntManager->hintLevel, 0);
    }
}

TEST_F(HuntHintTest, AMessageIndexPastTheFileGivesNoMessage) {
    ASSERT_NE(Start(), nullptr);
    EXPECT_NE(FindHintMessage(1, 0), nullptr);
    EXPECT_EQ(HuntHintText(-1), nullptr);
    EXPECT_EQ(HuntHintText(8), nullptr);  // the file holds 8 messages
    EXPECT_NE(HuntHintText(7), nullptr);
    PlaySubModeByte = 4;
    Register(9, 0, 1.0f);
    HuntManager->slots[0] = HuntCandidate{4, 2, 0, {1.0f, 0.0f, 0.0f}};
    EXPECT_NE(GetNextHintMessage(), nullptr);  // message 7
    EXPECT_NE(GetNextHintMessage(), nullptr);  // message 0
    EXPECT_EQ(GetNextHintMessage(), nullptr);  // message 9: none
}

TEST_F(HuntHintTest, DamagedHintFilesGiveNoMessageAndKeepTheOldTexts) {
    PlayerInputWay[0] = 1;
    ASSERT_NE(Start(), nullptr);
    ASSERT_NE(HuntHintText(1), nullptr);
    const std::vector<std::string> texts = {"alpha", "beta", "gamma"};
    // Without the terminator: refused, the stage's texts stay.
    tree.WriteData("Message/brokene.prs", PrsCompress(fixture::HintFileWithoutTerminator(texts)));
    LoadHintMessages("broken");
    ASSERT_NE(HuntHintText(1), nullptr);
    EXPECT_STREQ(HuntHintText(1), "second");
    // An offset past the end: that message is none, the others read.
    for (uint32_t beyond : {0u, 1u, 4096u}) {
        tree.WriteData("Message/pastende.prs", PrsCompress(fixture::HintFileOffsetPastEnd(texts, 1, beyond)));
        LoadHintMessages("pastend");
        EXPECT_STREQ(HuntHintText(0), "alpha") << beyond;
        EXPECT_EQ(HuntHintText(1), nullptr) << beyond;
        EXPECT_STREQ(HuntHintText(2), "gamma") << beyond;
        EXPECT_EQ(HuntHintText(3), nullptr) << beyond;
    }
}

TEST_F(HuntHintTest, TwoPlayerSpreadRefusesPlacesWhoseHintHasNoD) {
    TwoPlayers(2);
    PlayerInputWay[0] = 1;
    ASSERT_NE(Start(), nullptr);
    Register(1, 0, 10.0f);  // hint 0 holds 'D'
    Register(0, 1, 20.0f);  // hint 3 holds 'D'
    Register(4, 2, 30.0f);  // hint 7 has no 'D'
    Register(4, 3, 40.0f);  // no row: taken
    EXPECT_EQ(HuntManager->listCounts[kHuntListA], 1);
    EXPECT_EQ(HuntManager->listCounts[kHuntListB], 1);
    ASSERT_EQ(HuntManager->listCounts[kHuntListC], 1);
    EXPECT_EQ(HuntManager->lists[kHuntListC][0].subKind, 3);
}

// A stage that compiles its own hint table and loads its own texts (stage 5
// does) has no rows in the stage data: the manager's start keeps that table,
// and the manager's end leaves table and texts to the stage's release. Rows of
// the stage data (stage 12 here) replace a table in use and go with the manager.
TEST_F(HuntHintTest, AStagesOwnHintTableOutlivesTheManagerWhenTheStageDataHasNoRows) {
    static const HuntHintRow kOwn[] = {{1, 0, {2, 1, 0}}, {-1, 0, {0, 0, 0}}};
    PlayerInputWay[0] = 1;
    tree.WriteData("Message/own05e.prs", PrsCompress(fixture::HintFileBytes({"own zero", "own one", "own two"})));
    CurrentStage = 5;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {  // the stage's init ran first
            HuntHintRows = kOwn;
            HuntHintRowCount = 1;
            LoadHintMessages("own05");
        }
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(HuntHintRows, kOwn);
        EXPECT_EQ(HuntHintRowCount, 1);
        Register(1, 0, 50.0f);
        Place();
        const char* first = GetNextHintMessage();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, "own two");
        const char* second = GetNextHintMessage();
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(second, "own one");
        // The manager ends (a restart frees the stage's tasks): the stage's
        // table and texts stay for the next manager.
        FreeAllTasks();
        SweepDeferredFree(1);
        ASSERT_EQ(HuntManager, nullptr);
        EXPECT_EQ(HuntHintRows, kOwn);
        ASSERT_NE(HuntHintText(1), nullptr);
        EXPECT_STREQ(HuntHintText(1), "own one");
    }
    // The stage's release.
    HuntHintRows = nullptr;
    HuntHintRowCount = 0;
    FreeHintMessages();

    CurrentStage = kHuntStage;
    HuntHintRows = kOwn;
    HuntHintRowCount = 1;
    ASSERT_NE(Start(), nullptr);
    EXPECT_NE(HuntHintRows, kOwn);
    EXPECT_EQ(HuntHintRowCount, 3);
    Register(1, 0, 50.0f);
    Place();
    const char* text = GetNextHintMessage();
    ASSERT_NE(text, nullptr);
    const std::string got(text);
    EXPECT_EQ(got.substr(got.rfind('\x0C') + 1), "first");
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, 0);
    EXPECT_EQ(HuntHintText(0), nullptr);
}

TEST(HuntStageData, HintRowsWithoutAnEndRowAreRefused) {
    ResourceTree tree;
    InstallAllocatorTable();
    fixture::PeDataModuleBuilder b;
    std::vector<uint8_t> good = {2, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    b.Export("korvaleHuntHints0014", b.Add(good));
    // Rows of kind 1 to the end of the data: no row of kind -1 inside the image.
    std::vector<uint8_t> rows(8 * 8, 0);
    for (size_t i = 0; i < rows.size(); i += 8) rows[i] = 1;
    b.Export("korvaleHuntHints0013", b.Add(rows));
    // Fill the rest of the section's page with kind-1 rows.
    std::vector<uint8_t>& data = b.Data();
    while (data.size() % 4096 != 0) data.push_back(data.size() % 8 == 0 ? 1 : 0);
    tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    int32_t count = -1;
    EXPECT_EQ(FindStageHuntHintRows(13, &count), nullptr);
    EXPECT_EQ(count, 0);
    const HuntHintRow* r = FindStageHuntHintRows(14, &count);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(r[0].kind, 2);
    EXPECT_EQ(FindStageHuntHintRows(15, &count), nullptr);  // not in the module
    ReleaseDataModule();
}

}  // namespace
