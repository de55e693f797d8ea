// The start gate and the retry prompt: the gate's countdown kinds 0-3 with
// effects 24 and 25, go for 600 frames, the new-lap and final-lap panels after
// the leader's laps and the goal after the finish; the start task releasing
// the karts; and the two-player prompt drawn off-screen (the winner's banner
// by rank, the question 300 frames after the finish with its highlighted
// choice), its choices and its idle end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/sound/sound.h"
#include "support/level_tasks.h"
#include "support/object_kernel_hooks.h"
#include "tests/support/screen_scene.h"

namespace {

SeEntry gGateSoundRows[64] = {};
SeTable gGateSoundTable = {64, gGateSoundRows};

// A kart the test owns behind a task (its user work).
struct GateTestKart {
    Task* task = nullptr;
    KartWork work{};
};

// The race state the gate and the prompt read, with a sound engine whose
// tables 0 (the kart effects) and 8 (the menu effects) play every id.
class GateRace {
public:
    void Start() {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitSound();
        for (SeEntry& e : gGateSoundRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        for (int slot : {0, 8}) {
            saved_[slot == 0 ? 0 : 1] = SoundEffectTables[slot];
            SoundEffectTables[slot] = &gGateSoundTable;
        }
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.courseType = 2;
        KartRace = KartRaceGlobals{};
        savedPath_ = KartCoursePath;
        savedInterrupt_ = PlayInterruptCode;
        PlayInterruptCode = 0;
        ControlRecords[0].pressed = ControlRecords[1].pressed = 0;
    }
    void Stop() {
        StopAllSoundEffects();
        SoundEffectTables[0] = saved_[0];
        SoundEffectTables[8] = saved_[1];
        ExitSound();
        for (auto& k : karts_)
            if (k->task != nullptr) k->task->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartCoursePath = savedPath_;
        PlayInterruptCode = savedInterrupt_;
        ControlRecords[0].pressed = ControlRecords[1].pressed = 0;
        SequenceControllerFlag = 1;
        hooks_.Restore();
    }
    static int Sounding(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    GateTestKart& Kart(int slot, bool player, VxVector at) {
        karts_.push_back(std::make_unique<GateTestKart>());
        GateTestKart& k = *karts_.back();
        k.task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        k.task->userWork = reinterpret_cast<TaskUserWork*>(&k.work);
        k.task->objectWork->pos = at;
        k.work.start = *k.task->objectWork;
        k.work.spawn.player = player ? 1 : 0;
        k.work.spawn.kind = 2 + slot;
        k.work.spawn.slot = k.work.slot = slot;
        k.work.rank = slot + 1;
        KartMode.karts[slot] = k.task;
        return k;
    }
    // A straight road of 20 nodes down -z, lanes at x -30 to 30.
    void Road() {
        nodes_.assign(20, KartPathNode{});
        for (int i = 0; i < 20; ++i)
            for (int l = 0; l < 4; ++l) {
                nodes_[size_t(i)].lane[l][0] = -30.0f + 20.0f * float(l);
                nodes_[size_t(i)].lane[l][1] = -100.0f * float(i);
            }
        KartCoursePath = KartCourse{nodes_.data(), 20, 1, -1000.0f};
    }
    std::vector<std::unique_ptr<GateTestKart>> karts_;

private:
    const SeTable* saved_[2] = {};
    std::vector<KartPathNode> nodes_;
    KartCourse savedPath_{};
    int16_t savedInterrupt_ = 0;
    sampletest::ObjectKernelHooks hooks_;
};

class GateTable : public ::testing::Test {
protected:
    void SetUp() override { race_.Start(); }
    void TearDown() override { race_.Stop(); }
    Task* PlaceGate(float scaleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, LoadKartGate, "GATE");
        EXPECT_NE(t, nullptr);
        t->objectWork->scale.x = scaleX;
        return t;
    }
    static int Kind(const Task* gate) { return gate->objectWork->kind; }
    static void Step(Task* gate, int frames = 1) {
        for (int i = 0; i < frames; ++i) gate->exec(gate);
    }
    GateRace race_;
};

TEST_F(GateTable, CountdownKindsWithTheirEffectsThenGoForSixHundredFramesThenTheLeadersLaps) {
    GateTestKart& leader = race_.Kart(0, true, {0, 0, 0});
    GateTestKart& other = race_.Kart(1, false, {0, 0, 0});
    KartMode.preStart = 1;
    KartMode.countdown = 3;
    Task* gate = PlaceGate(0.5f);
    Step(gate);
    EXPECT_EQ(Kind(gate), 0);
    EXPECT_EQ(gate->display, &DrawStartGate);
    EXPECT_EQ(GateRace::Sounding(24) + GateRace::Sounding(25), 0);
    // The camera counts 2, 1, 0: a number sound for each number, the go
    // sound for go, once each however long the kind stays.
    struct Beat {
        int countdown, kind, count24, count25;
    } const beats[] = {{2, 1, 1, 0}, {1, 2, 2, 0}, {0, 3, 2, 1}};
    for (const Beat& b : beats) {
        KartMode.countdown = b.countdown;
        Step(gate, 60);
        EXPECT_EQ(Kind(gate), b.kind) << b.countdown;
        EXPECT_EQ(GateRace::Sounding(24), b.count24) << b.countdown;
        EXPECT_EQ(GateRace::Sounding(25), b.count25) << b.countdown;
    }
    // The start task releases the karts when it goes (its first exec).
    StartKartRace();
    Task* start = stagetest::FindTask(2, "startExec");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(KartMode.preStart, 1);
    start->exec(start);
    EXPECT_EQ(KartMode.preStart, 0);
    // Go stays 600 racing frames, then the lap panel.
    Step(gate, 600);
    EXPECT_EQ(Kind(gate), 3);
    Step(gate);
    EXPECT_EQ(Kind(gate), 4);
    // A rival leads into lap 1: the new-lap panel for 600 frames more, then
    // the lap panel again.
    other.work.laps = 1;
    Step(gate);
    EXPECT_EQ(Kind(gate), 5);
    Step(gate, 600);
    EXPECT_EQ(Kind(gate), 5);
    Step(gate);
    EXPECT_EQ(Kind(gate), 4);
    // The leader's last lap: new lap first, then the final-lap panel.
    leader.work.laps = 2;
    Step(gate);
    EXPECT_EQ(Kind(gate), 5);
    Step(gate, 600);
    EXPECT_EQ(Kind(gate), 5);
    Step(gate);
    EXPECT_EQ(Kind(gate), 6);
    Step(gate, 100);
    EXPECT_EQ(Kind(gate), 6);
    // The finish: the goal.
    KartRace.finished = 1;
    Step(gate);
    EXPECT_EQ(Kind(gate), 7);
    // No countdown sound after the start.
    EXPECT_EQ(GateRace::Sounding(24), 2);
    EXPECT_EQ(GateRace::Sounding(25), 1);
}

TEST_F(GateTable, AGateOnACourseWithoutCountdownShowsTheLapKinds) {
    // Scale x 1 to 2 asks for the lap panel from the start.
    race_.Kart(0, true, {0, 0, 0});
    Task* gate = PlaceGate(1.5f);
    Step(gate);
    EXPECT_EQ(Kind(gate), 4);
    EXPECT_EQ(GateRace::Sounding(24) + GateRace::Sounding(25), 0);
}

// The prompt drawn on the 640 x 480 screen. Texture 0 of "resultCart" stands
// in as 4 x 4 texels of four colours by column, so each frame's texel
// rectangle shows in its own colour: the first choice's frames (texel columns
// 0 and 1 of 256: frame 3 red, frame 4 green), the second's (frame 5 blue,
// frame 6 white).
constexpr uint32_t kPromptR = 0xFFFF0000u, kPromptG = 0xFF00FF00u, kPromptB = 0xFF0000FFu, kPromptW = 0xFFFFFFFFu;
constexpr uint32_t kPromptColumns[16] = {kPromptR, kPromptG, kPromptB, kPromptW, kPromptR, kPromptG,
                                         kPromptB, kPromptW, kPromptR, kPromptG, kPromptB, kPromptW,
                                         kPromptR, kPromptG, kPromptB, kPromptW};

class RetryPrompt : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        race_.Start();
        texture_ = std::make_unique<screentest::SolidTexlist>(kPromptColumns, 3);
        savedList_ = KartResultTexlist;
        KartResultTexlist = texture_->list();
    }
    void TearDown() override {
        KartResultTexlist = savedList_;
        texture_.reset();
        race_.Stop();
        ScreenScene::TearDown();
    }
    // A two-player race whose `winner` (slot 0 or 1) crosses into its third
    // lap: the finish and the prompt.
    Task* Finish(int winner) {
        race_.Road();
        KartMode.playerCount = 2;
        for (int s = 0; s < 6; ++s) {
            GateTestKart& k = race_.Kart(s, s < 2, {5, 0, -150.0f - 10.0f * float(s)});
            k.work.progress = 1;
            k.work.laps = 2;
        }
        GateTestKart& w = *race_.karts_[size_t(winner)];
        w.work.progress = 19;
        w.work.start.pos = {5, 0, 10};
        w.task->objectWork->pos = {5, 0, -10};
        manager_ = CreateRaceManager();
        startGoalExec(manager_);
        return stagetest::FindTask(2, "cartResultExec");
    }
    // Which of the four colours a pixel shows (-1 black or unlike any).
    static int Hue(uint32_t p) {
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        if (r > 200 && g > 200 && b > 200) return 3;
        if (r > 160 && g < 96 && b < 96) return 0;
        if (g > 160 && r < 96 && b < 96) return 1;
        if (b > 160 && r < 96 && g < 96) return 2;
        return -1;
    }
    static bool Lit(uint32_t p) { return (p & 0x00FFFFFFu) != 0; }
    // One frame: the frame's viewport over the whole screen (as the frame
    // driver sets it), cleared, the prompt drawn.
    std::vector<uint8_t> Draw(Task* prompt) {
        ResetScreenViewport();
        ClearFrame();
        DrawRetryPrompt(prompt);
        return Frame();
    }
    GateRace race_;
    std::unique_ptr<screentest::SolidTexlist> texture_;
    VxTexlist* savedList_ = nullptr;
    Task* manager_ = nullptr;
};

TEST_F(RetryPrompt, TheWinnersBannerStandsByRankThenTheQuestionComesThreeHundredFramesAfterTheFinish) {
    struct Case {
        int winner;
        int bannerY, emptyY;
    } const cases[] = {{0, 160, 320}, {1, 320, 160}};
    for (const Case& c : cases) {
        Task* prompt = Finish(c.winner);
        ASSERT_NE(prompt, nullptr) << c.winner;
        EXPECT_EQ(KartRace.finished, 1);
        EXPECT_EQ(KartRace.prompt, 1);
        EXPECT_EQ(SequenceControllerFlag, 0);
        // The banner (frame 1, 209 x 29) centred at (320, y): x 216-424, y - 14 to y + 14.
        auto f = Draw(prompt);
        EXPECT_TRUE(Lit(Pixel(f, 320, c.bannerY))) << c.winner;
        EXPECT_TRUE(Lit(Pixel(f, 220, c.bannerY))) << c.winner;
        EXPECT_TRUE(Lit(Pixel(f, 420, c.bannerY))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 210, c.bannerY))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 430, c.bannerY))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 320, c.bannerY - 20))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 320, c.bannerY + 20))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 320, c.emptyY))) << c.winner;
        EXPECT_FALSE(Lit(Pixel(f, 240, 300))) << "no choices yet";
        // 299 frames of the banner, the question at the 300th.
        for (int i = 0; i < 299; ++i) prompt->exec(prompt);
        EXPECT_EQ(prompt->objectWork->action, 0);
        EXPECT_EQ(KartRace.hudOff, 0);
        prompt->exec(prompt);
        EXPECT_EQ(prompt->objectWork->action, 1);
        EXPECT_EQ(KartRace.hudOff, 1);
        // The question (frame 2, 255 x 28) at (320, 200), the second choice
        // selected: frame 4 (green) at 240, frame 5 (blue) at 400, y 300.
        f = Draw(prompt);
        EXPECT_TRUE(Lit(Pixel(f, 320, 200)));
        EXPECT_FALSE(Lit(Pixel(f, 320, c.bannerY))) << "the banner has gone";
        EXPECT_EQ(Hue(Pixel(f, 240, 300)), 1);
        EXPECT_EQ(Hue(Pixel(f, 400, 300)), 2);
        EXPECT_FALSE(Lit(Pixel(f, 320, 300))) << "between the choices";
        race_.Stop();
        race_.karts_.clear();
        race_.Start();
        KartResultTexlist = texture_->list();
    }
}

TEST_F(RetryPrompt, ChoosingTheFirstChoiceRestartsTheOtherLetsTheStageEnd) {
    Task* prompt = Finish(1);
    ASSERT_NE(prompt, nullptr);
    for (int i = 0; i < 300; ++i) prompt->exec(prompt);
    // The end counter waits at 199 while the prompt lives.
    for (int i = 0; i < 250; ++i) startGoalExec(manager_);
    EXPECT_EQ(KartRace.endCounter, 199);
    EXPECT_EQ(PlayInterruptCode, 0);
    // Left (pad 0) moves to the first choice with the cursor sound; again, nothing.
    ControlRecords[0].pressed = 0x40;
    prompt->exec(prompt);
    EXPECT_EQ(prompt->objectWork->nextAction, 0);
    EXPECT_EQ(GateRace::Sounding(0x8000), 1);
    prompt->exec(prompt);
    EXPECT_EQ(GateRace::Sounding(0x8000), 1);
    ControlRecords[0].pressed = 0;
    auto f = Draw(prompt);
    EXPECT_EQ(Hue(Pixel(f, 240, 300)), 0);  // frame 3: the first choice lit
    EXPECT_EQ(Hue(Pixel(f, 400, 300)), 3);  // frame 6: the second not
    // Right on pad 1, and back; then confirm (A) on pad 1: the restart.
    ControlRecords[1].pressed = 0x80;
    prompt->exec(prompt);
    EXPECT_EQ(prompt->objectWork->nextAction, 1);
    EXPECT_EQ(GateRace::Sounding(0x8000), 2);
    ControlRecords[1].pressed = 0x40;
    prompt->exec(prompt);
    ControlRecords[1].pressed = 0x04;
    prompt->exec(prompt);
    EXPECT_EQ(GateRace::Sounding(0x8001), 1);
    EXPECT_EQ(PlayInterruptCode, 4);
    EXPECT_EQ(prompt->objectWork->action, 2);
    f = Draw(prompt);
    EXPECT_FALSE(Lit(Pixel(f, 320, 200)));
    EXPECT_FALSE(Lit(Pixel(f, 240, 300)));
}

TEST_F(RetryPrompt, TheSecondChoiceOrThirtySixHundredIdleFramesFreeThePromptAndTheStageEnds) {
    struct Case {
        bool confirm;
    } const cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        Task* prompt = Finish(0);
        ASSERT_NE(prompt, nullptr);
        for (int i = 0; i < 300; ++i) prompt->exec(prompt);
        if (c.confirm) {
            ControlRecords[0].pressed = 0x08;  // start confirms too; the second choice is selected
            prompt->exec(prompt);
            ControlRecords[0].pressed = 0;
            EXPECT_EQ(GateRace::Sounding(0x8001), 1);
        } else {
            for (int i = 0; i < 3599; ++i) prompt->exec(prompt);
            EXPECT_EQ(KartRace.prompt, 1) << "3,599 idle frames";
            prompt->exec(prompt);
        }
        EXPECT_EQ(KartRace.prompt, 0) << c.confirm;
        EXPECT_EQ(SequenceControllerFlag, 1) << c.confirm;
        EXPECT_EQ(PlayInterruptCode, 0);
        // The stage ends at end counter 300 as a race does.
        for (int i = 0; i < 300; ++i) startGoalExec(manager_);
        EXPECT_EQ(PlayInterruptCode, 8) << c.confirm;
        race_.Stop();
        race_.karts_.clear();
        race_.Start();
        KartResultTexlist = texture_->list();
    }
}

}  // namespace
