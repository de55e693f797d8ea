// The karate area over the sample tree, headless and in process, with scripted
// presses: entered as area 10, the flow runs its menus, the first course's
// five bouts with the strong creature, the results written into its record,
// the course-clear award and the way back to the garden; each bout ends by a
// knock-out or on time within 90 seconds of its start. The course menu opens
// the fourth course only for a creature whose best progress is 15 or more,
// and its cursor never reaches the back button. Entered as area 11 the mode
// menu is skipped and a cancel ends the garden play. The name file of the text
// language loads with the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_platform.h"
#include "port/shell_state.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/save_record.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/menu/pomu_select.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_karate.h"

namespace {

void KarateFlowNoEffect(int32_t) {}

// The emblem award as the test's own hooks: counted, ended at once.
int32_t g_karateEmblemAwards = 0;
void KarateFlowStartEmblem() { ++g_karateEmblemAwards; }
Task* KarateFlowNoEmblemTask() { return nullptr; }

constexpr uint32_t kPressConfirm = 0x4, kPressBack = 0x2, kPressDown = 0x20, kPressRight = 0x80;

struct KarateRun {
    std::vector<int32_t> states;  // each change of state, in order
    int32_t frames = 0;
    std::vector<int32_t> boutFrames;  // frames from each bout's start to its end
    std::vector<int32_t> winners;
    int32_t courseCursorMax = -1;  // the highest cursor seen on the course menu
    bool leftArea = false;
};

class KarateFlowTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        AL_EffectPlayer = KarateFlowNoEffect;
        savedLanguage_ = TextLanguage;
        savedHooks_ = FrontEndCalls;
        FrontEndCalls.startEmblemGet = KarateFlowStartEmblem;
        FrontEndCalls.emblemGetTask = KarateFlowNoEmblemTask;
        FrontEndCalls.updateEmblemsAndUnlocks = nullptr;
        g_karateEmblemAwards = 0;
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        TextLanguage = savedLanguage_;
        FrontEndCalls = savedHooks_;
        PauseForbidden = 0;
        PlayInterruptCode = 0;
        MenuPressed[0] = 0;
        ControlRecords[0].pressed = 0;
        SampleTreeScene::TearDown();
    }
    // Enters the area through the garden mode with the karate garden.
    // `strongSlot` gets 3,000 in each ability word; `emblems` are the course
    // emblem bytes before.
    bool Enter(int32_t area, int strongSlot = 0, uint8_t emblems = 0) {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        CollisionResetAll();
        const fixture::GardenSaveFixture garden = fixture::SampleKarateGarden();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        std::memcpy(GardenSaveData, garden.data.data(), std::min(sizeof GardenSaveData, garden.data.size()));
        for (int stat = 0; stat < 7; ++stat) {
            const uint16_t strong = fixture::kSampleKarateStrong;
            std::memcpy(GardenSaveData + 2660 + size_t(strongSlot) * 2048 + 56 + size_t(stat) * 2, &strong, 2);
        }
        std::memset(SaveGameData + save_offset::kKarateEmblems, emblems, 4);
        SaveGameData[save_offset::kGardenProgress] = 0;
        SaveGameData[kKarateFourthWonProgressByte] = 0;
        crt::srand(11);
        gardenfile::ResetGardenMode();
        setenv("KORVALE_GARDEN_AREA", std::to_string(area).c_str(), 1);
        PlayInterruptCode = 0;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
        gardenfile::PlaceGardenRecord(GardenSaveData);
        if (gardenfile::RunGardenModeToPlay() == nullptr) return false;
        return AL_CurrentArea == area;
    }
    static void Frame(uint32_t press) {
        // As the input update leaves them.
        MenuPressed[0] = press;
        ControlRecords[0].pressed = press;
        PlayerInputReady[0] = PlayerInputReady[1] = 1;
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        SweepDeferredFree(0);
        MenuPressed[0] = 0;
        ControlRecords[0].pressed = 0;
    }
    static int32_t State() { return KarateMainTask != nullptr ? KarateMainTask->objectWork->action : -1; }
    static int32_t Sub() { return KarateMainTask != nullptr ? KarateMainTask->objectWork->nextAction : -1; }
    // Runs the flow: confirms on the menus every 40 frames (after `rights`
    // presses of right in the selection and `downs` presses of down on the
    // course menu), until the area is left, the play ends, the flow reaches
    // `stopState` or `limit` frames have passed.
    KarateRun Run(int rights, int downs, int32_t stopState, int32_t limit, uint32_t selectPress = kPressConfirm) {
        KarateRun run;
        int32_t boutStart = 0;
        uint8_t lastPhase = 0;
        int32_t waited = 0;
        int rightsLeft = rights, downsLeft = downs;
        for (int32_t frame = 0; frame < limit; ++frame) {
            const int32_t state = State();
            if (run.states.empty() || run.states.back() != state) {
                run.states.push_back(state);
                waited = 0;
            }
            if (state == stopState) break;
            if (AL_NextArea != AL_CurrentArea || PlayInterruptCode != 0) {
                run.leftArea = true;
                break;
            }
            uint32_t press = 0;
            ++waited;
            const bool menuReady = KarateMain != nullptr && Sub() >= 1 && waited % 40 == 0;
            if (menuReady) {
                switch (state) {
                    case kKarateStateModeMenu: press = kPressConfirm; break;
                    case kKarateStateSelectOne:
                    case kKarateStateSelectTwo:
                        if (Sub() < 3 || PomuSelectState != kPomuSelectTakingInput) break;
                        if (rightsLeft > 0) {
                            press = kPressRight;
                            --rightsLeft;
                        } else {
                            press = selectPress;
                        }
                        break;
                    case kKarateStateCourseMenu:
                        if (downsLeft > 0) {
                            press = kPressDown;
                            --downsLeft;
                        } else {
                            press = kPressConfirm;
                        }
                        break;
                    case kKarateStateConfirm: press = kPressConfirm; break;
                    default: break;
                }
            }
            if (state == kKarateStateCourseMenu && KarateMain != nullptr)
                run.courseCursorMax = std::max<int32_t>(run.courseCursorMax, KarateMain->cursor);
            // A bout runs from the frame its phase becomes 2 to the frame it
            // becomes 3 (knock-out) or 4 (time up).
            const uint8_t phase = KarateMain != nullptr ? KarateMain->boutPhase : 0;
            if (phase == kKarateBoutRunning && lastPhase != kKarateBoutRunning) boutStart = frame;
            if (lastPhase == kKarateBoutRunning && (phase == kKarateBoutKnockOut || phase == kKarateBoutTimeUp)) {
                run.boutFrames.push_back(frame - boutStart);
                run.winners.push_back(KarateMain->winner);
            }
            lastPhase = phase;
            Frame(press);
            run.frames = frame + 1;
        }
        return run;
    }
    static uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) {
        const uint8_t* p = frame.data() + (size_t(y) * 640 + size_t(x)) * 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // The pixels within 30 of the creature's projected position that change
    // when it is not drawn.
    int DrawnPixels(Task* creature, const VxVector& eye, const VxVector& look) {
        const std::vector<uint8_t> shown = ShootFromTestCamera(eye, look);
        const TaskCallback saved[5] = {creature->display, creature->display3, creature->sortedDisplay,
                                       creature->display4, creature->display5};
        creature->display = creature->display3 = creature->sortedDisplay = creature->display4 = creature->display5 =
            EmptyFunction;
        const std::vector<uint8_t> hidden = ShootFromTestCamera(eye, look);
        creature->display = saved[0];
        creature->display3 = saved[1];
        creature->sortedDisplay = saved[2];
        creature->display4 = saved[3];
        creature->display5 = saved[4];
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, creature->objectWork->pos, &px, &py);
        int changed = 0;
        for (int y = std::max(0, py - 30); y < std::min(480, py + 30); ++y)
            for (int x = std::max(0, px - 30); x < std::min(640, px + 30); ++x)
                if ((Pixel(shown, x, y) & 0xFFFFFFu) != (Pixel(hidden, x, y) & 0xFFFFFFu)) ++changed;
        return changed;
    }
    PomuData* Slot(int n) { return reinterpret_cast<PomuData*>(GardenSaveData + 2660 + size_t(n) * 2048); }
    ObjectWork player_{};
    int8_t savedLanguage_ = 0;
    FrontEndHooks savedHooks_{};
};

std::vector<int32_t> FirstSeen(const std::vector<int32_t>& states) {
    std::vector<int32_t> seen;
    for (int32_t s : states)
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    return seen;
}

TEST_F(KarateFlowTest, TheStrongCreatureWinsTheFirstCourseAndTheFlowGoesBackToTheGarden) {
    TextLanguage = 1;
    ASSERT_TRUE(Enter(kAreaKarate));
    Frame(0);  // the loader
    EXPECT_EQ(SaveGameData[kKarateVisitedProgressByte], 1);
    ASSERT_NE(KarateNameFile, nullptr);
    int32_t length = 0;
    const char* name = KarateGetOpponentName(2, &length);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Stonefist");
    const KarateRun run = Run(0, 0, -2, 60000);
    ASSERT_FALSE(run.states.empty());
    // The first bout's states in order, then the next bouts and the award.
    const std::vector<int32_t> first(run.states.begin(),
                                     std::find(run.states.begin(), run.states.end(), int32_t(kKarateStateNext)));
    const std::vector<int32_t> want = {-1, 0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(FirstSeen(first), want);
    EXPECT_TRUE(run.leftArea) << run.frames << " frames";
    EXPECT_EQ(AL_NextArea, kAreaNeutralGarden);
    ASSERT_EQ(run.winners.size(), 5u);
    for (size_t i = 0; i < run.winners.size(); ++i) {
        EXPECT_EQ(run.winners[i], kKarateLeftWon) << i;
        EXPECT_LE(run.boutFrames[i], 5400) << i;
    }
    const std::vector<int32_t> seen = FirstSeen(run.states);
    EXPECT_NE(std::find(seen.begin(), seen.end(), int32_t(kKarateStateCourseClear)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), int32_t(kKarateStateLeft)), seen.end());
    // The strong creature's record: five bouts won on course 0 at class 0.
    uint8_t* p = reinterpret_cast<uint8_t*>(Slot(0));
    uint16_t bouts = 0, wins = 0;
    std::memcpy(&bouts, p + kKarateBoutsOffset, 2);
    std::memcpy(&wins, p + kKarateWinsOffset, 2);
    EXPECT_EQ(bouts, 5);
    EXPECT_EQ(wins, 5);
    EXPECT_EQ(p[kKarateClassOffset], 1);
    EXPECT_EQ(p[kKarateClassWinsOffset], 0);
    EXPECT_EQ(p[kKarateBestProgressOffset], 5);
    EXPECT_EQ(SaveGameData[kKarateEmblemProgressByte], 1);
    EXPECT_EQ(SaveGameData[kKarateEmblemProgressByte + 1], 0);
    EXPECT_EQ(SaveGameData[kKarateFourthWonProgressByte], 0);
}

TEST_F(KarateFlowTest, TheFourthCourseWonOnceAwardsItsEmblemTheFlagAndTheAchievement) {
    struct Case {
        uint8_t emblemsBefore;
        int32_t awards;
    };
    // The first win of the course awards its emblem; a later one does not.
    const Case cases[] = {{0, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.emblemsBefore));
        TextLanguage = 1;
        g_karateEmblemAwards = 0;
        // Slot 2 (best progress 15) made strong; course 4 (down pressed more than
        // enough: the cursor stays there).
        ASSERT_TRUE(Enter(kAreaKarate, 2, c.emblemsBefore));
        Frame(0);
        const size_t queued = QTXWAchievement::GetInstance()->Pending();
        const KarateRun run = Run(2, 6, -2, 60000);
        EXPECT_TRUE(run.leftArea);
        ASSERT_EQ(run.winners.size(), 5u);
        for (int32_t w : run.winners) EXPECT_EQ(w, kKarateLeftWon);
        EXPECT_EQ(SaveGameData[kKarateFourthWonProgressByte], 1);
        EXPECT_EQ(SaveGameData[kKarateEmblemProgressByte + 3], 1);
        EXPECT_EQ(g_karateEmblemAwards, c.awards);
        if (SaveOwnerAccount() == PlatformAccountNumber)
            EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), queued + 1);
        // Best progress 15 stays: 5 x 3 + 5 = 20 is larger.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(Slot(2))[kKarateBestProgressOffset], 20);
    }
}

TEST_F(KarateFlowTest, WithoutTheAreaFilesTheFlowStillRunsItsBouts) {
    for (const char* name :
         {"MsgPomuKarateName_e.bin", "ADX/c_btl_sl.adx", "ADX/c_btl_gm.adx", "ADX/c_btl_wn.adx", "ADX/c_btl_ch.adx"})
        tree_->Remove(std::string("resource/gd_PC/") + name);
    for (const char* folder : {"Message", "MessageK"})
        tree_->Remove(std::string("resource/gd_PC/") + folder + "/msgPomuKarate_e.prs");
    TextLanguage = 1;
    ASSERT_TRUE(Enter(kAreaKarate));
    Frame(0);
    EXPECT_EQ(KarateNameFile, nullptr);
    const KarateRun run = Run(0, 0, -2, 60000);
    EXPECT_TRUE(run.leftArea);
    EXPECT_EQ(run.winners.size(), 5u);
}

TEST_F(KarateFlowTest, TheFightersStandInTheRingAndAreDrawnThere) {
    TextLanguage = 1;
    ASSERT_TRUE(Enter(kAreaKarate));
    Frame(0);
    Run(0, 0, kKarateStateBout, 4000);
    ASSERT_EQ(State(), kKarateStateBout);
    for (int i = 0; i < 30; ++i) Frame(0);
    ASSERT_NE(KarateMain, nullptr);
    // From in front of the ring, 30 back and 10 up, looking at its middle.
    const VxVector eye{0.0f, 18.0f, 49.0f};
    const VxVector look{0.0f, -8.0f, -30.0f};
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const KarateFighterWork* f = KarateFighterWorkOf(KarateMain->fighter[side]);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->pomuTask, nullptr);
        const VxVector& p = f->pomuTask->objectWork->pos;
        // On the ring's floor (height 8), inside its 15 to each side.
        EXPECT_NEAR(p.y, fixture::kSampleKarateRingHeight, 0.5f);
        EXPECT_LT(std::fabs(p.x), fixture::kSampleKarateRingHalf);
        EXPECT_LT(std::fabs(p.z - fixture::kSampleKarateRingZ), fixture::kSampleKarateRingHalf);
        EXPECT_GT(DrawnPixels(f->pomuTask, eye, look), 40);
    }
}

TEST_F(KarateFlowTest, TheFourthCourseOpensAtBestProgress15AndTheBackButtonIsNeverReached) {
    struct Case {
        int rights;  // the creature's cell
        int32_t cursorMax;
    };
    // Slot 1: best progress 14; slot 2: 15. Six presses of down each.
    const Case cases[] = {{1, 2}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        TextLanguage = 1;
        ASSERT_TRUE(Enter(kAreaKarate));
        Frame(0);
        const KarateRun run = Run(c.rights, 6, kKarateStateConfirm, 4000);
        ASSERT_EQ(State(), kKarateStateConfirm);
        EXPECT_EQ(run.courseCursorMax, c.cursorMax);
        EXPECT_EQ(KarateMain->course, c.cursorMax);
        EXPECT_EQ(KarateMain->pomu[0], Slot(c.rights));
    }
}

TEST_F(KarateFlowTest, EnteredAsArea11TheModeMenuIsSkippedAndACancelEndsThePlay) {
    TextLanguage = 0;
    ASSERT_TRUE(Enter(kAreaKarateDirect));
    Frame(0);
    const KarateRun run = Run(0, 0, -2, 3000, kPressBack);
    EXPECT_EQ(FirstSeen(run.states), (std::vector<int32_t>{-1, 0, 2, 6, 15, 16}));
    EXPECT_EQ(PlayInterruptCode, 1);
    EXPECT_EQ(KarateMain != nullptr ? KarateMain->twoPlayer : 0, 1);
}

TEST_F(KarateFlowTest, TheNameFileOfTheTextLanguage) {
    struct Case {
        int8_t language;
        const char* name2;  // null: no file
    };
    const Case cases[] = {{0, "Ishiken09"}, {1, "Stonefist"}, {5, "Stonefist"}, {6, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        ASSERT_TRUE(Enter(kAreaKarate));
        Frame(0);
        const char* name = KarateGetOpponentName(2, nullptr);
        if (c.name2 == nullptr) {
            EXPECT_EQ(KarateNameFile, nullptr);
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name2);
        }
    }
}

}  // namespace
