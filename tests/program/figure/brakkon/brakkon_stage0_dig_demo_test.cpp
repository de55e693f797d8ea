// The digger's own demo of the sample stage (see sample_stage0_dig.h), played
// the way demo playback runs it: the digger glides into the red box's wall,
// grabs it, climbs, leaps off onto the diggable patch and digs there, the
// find being the one the seeded roll gives; drawn off-screen on the wall, it
// shows in its colour against the box's red.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/frontend/advertise.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_brakkon.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sample_stage0_dig.h"
#include "tools/fixture/sample_stage0_redbox.h"
#include "tools/fixture/sample_stage0_road.h"
#include "tools/fixture/sample_tree.h"

namespace {

// The side camera of the picture: this far along +x from the climber.
constexpr float kSideDistance = 100.0f;

// One step of the replay, taken after the step.
struct StepRecord {
    uint8_t action = 0;
    int16_t motion = 0;
    VxVector pos{};
    uint32_t randBefore = 0, randAfter = 0;  // the generator word around the step
    int32_t rings = 0, lives = 0;
    uint16_t barriers = 0;
    int speedUps = 0;
    int32_t voice = -1;  // the voice asked for during the step, -1 none
};

// The generator word around player 0's own exec (the stage's enemies draw
// numbers of their own in the same step): the exec is wrapped for the replay.
TaskCallback gPlayerExec = nullptr;
uint32_t gPlayerRandBefore = 0, gPlayerRandAfter = 0;
void RecordedPlayerExec(Task* task) {
    gPlayerRandBefore = crt::RandState();
    task->exec = gPlayerExec;
    gPlayerExec(task);
    gPlayerRandAfter = crt::RandState();
    gPlayerExec = task->exec;  // the exec may hand over to another
    task->exec = &RecordedPlayerExec;
}

int BrakkonStage0DigDemoCountTasks(int level, TaskCallback exec) {
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    int n = 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != head && t != nullptr);
    return n;
}

class BrakkonStage0DigDemoTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        DemoOwnInputCharacter = -1;
        SampleTreeScene::TearDown();
    }

    // Plays the digger's own demo of stage 0 for `steps` logic steps as the
    // session does; draws the step `pictureStep` when it is reached.
    std::vector<StepRecord> Play(int steps, int pictureStep = -1, const VxVector* eye = nullptr,
                                 const VxVector* look = nullptr) {
        std::vector<StepRecord> run;
        SetNamedStageMode("stg00", 0);
        CurrentStage = 0;
        DemoMode = 1;
        DemoOwnInputCharacter = fixture::kStage0DiggerDemoCharacter;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        PlayerCharacter[0] = int8_t(fixture::kStage0DiggerDemoCharacter);
        PrepareGameSequence();
        const bool loaded = LoadStageMode();
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        InitStageMode();
        StartStageMode();
        for (int step = 0; step < steps; ++step) {
            StepRecord r;
            Task* player = PlayerTasks[0];
            if (player != nullptr && player->exec != &RecordedPlayerExec) {
                gPlayerExec = player->exec;
                player->exec = &RecordedPlayerExec;
            }
            gPlayerRandBefore = gPlayerRandAfter = crt::RandState();
            SetLastVoiceRequested(-1);
            stagetest::StageFrame();
            r.randBefore = gPlayerRandBefore;
            r.randAfter = gPlayerRandAfter;
            const ObjectWork* o = PlayerObjectWorks[0];
            const PlayerWork* w = PlayerWorks[0];
            if (o == nullptr || w == nullptr) break;
            r.action = o->action;
            r.motion = w->motion.requested;
            r.pos = o->pos;
            r.rings = LiveCounters.rings[0];
            r.lives = LiveCounters.lives[0];
            r.barriers = uint16_t(w->status & (kPlayerStatusNBarrier | kPlayerStatusTBarrier));
            r.speedUps = BrakkonStage0DigDemoCountTasks(2, PlayerSpeedUp);
            r.voice = LastVoiceRequested();
            run.push_back(r);
            if (step == pictureStep) {
                // Seen from the test's own camera: camera 0 is left out.
                const int32_t cameras = CameraCountInUse;
                CameraCountInUse = 0;
                pictureAt_ = o->pos;
                const VxVector e =
                    eye != nullptr ? *eye : VxVector{o->pos.x + kSideDistance, o->pos.y, o->pos.z + 4.0f};
                const VxVector l = look != nullptr ? *look : VxVector{-1.0f, 0.0f, 0.0f};
                pictureEye_ = e;
                pictureLook_ = l;
                PlaceTestCamera(e, l);
                ClearFrame();
                DisplayAllTasks();
                picture_ = Frame();
                CameraCountInUse = cameras;
            }
        }
        stagetest::LeaveStage();
        return run;
    }

    std::vector<uint8_t> picture_;
    VxVector pictureAt_{}, pictureEye_{}, pictureLook_{};
};

// The steps of the demo's presses, found in its frames: the three jump
// presses (the jump, the glide's, the leap off the wall), the select press
// and the action press.
struct DemoPresses {
    std::vector<int> jumps;
    int select = -1, action = -1;
};
DemoPresses FindPresses(const std::vector<fixture::DemoFrameValues>& frames) {
    DemoPresses p;
    for (size_t i = 0; i < frames.size(); ++i) {
        if ((frames[i].pressed[0] & fixture::kDemoJump) != 0) p.jumps.push_back(int(i));
        if ((frames[i].pressed[0] & fixture::kDemoSelect) != 0 && p.select < 0) p.select = int(i);
        if ((frames[i].pressed[0] & fixture::kDemoAction) != 0 && p.action < 0) p.action = int(i);
    }
    return p;
}

int First(const std::vector<StepRecord>& run, uint8_t action, int from = 0) {
    for (size_t i = size_t(from); i < run.size(); ++i)
        if (run[i].action == action) return int(i);
    return -1;
}

// The 15-bit generator: word = word x 214013 + 2531011, the draw bits 16-30.
uint32_t NextWord(uint32_t w) { return w * 214013u + 2531011u; }
constexpr uint32_t kDemoSeed = 0xDEAD0CABu;

// The one-player find table: the chances of finds 1 to 9.
constexpr float kOnePlayerChances[10] = {0.0f, 0.2f, 0.08f, 0.05f, 0.12f, 0.03f, 0.02f, 0.02f, 0.02f, 0.01f};

// What a find gives in one-player play: rings, lives, barrier bits, speed-ups
// and the voice (-1: none of the find voices).
struct Outcome {
    int rings, lives;
    uint16_t barriers;
    int speedUps;
    int32_t voice;
};
Outcome OutcomeOf(int find) {
    switch (find) {
        case 2: return {10, 0, 0, 0, 1276};
        case 3: return {20, 0, 0, 0, 1278};
        case 4: return {5, 0, 0, 0, 1276};
        case 5: return {0, 0, kPlayerStatusNBarrier, 0, -1};
        case 6: return {0, 0, 0, 0, 1278};
        case 7: return {0, 0, kPlayerStatusTBarrier, 0, -1};
        case 8: return {0, 0, 0, 1, -1};
        case 9: return {0, 1, 0, 0, 1278};
        default: return {0, 0, 0, 0, 1274};  // 0 and 1: nothing, the empty voice
    }
}

// Step by step: the jump, the second press gliding (59, motion 105) toward the
// red box, the grab of its front wall (69, motion 106), the climb at 0.8 a step
// with the stick full up, the leap off (6) onto the diggable patch, no punch at
// the select press, the dig at the action press (61, motion 90, voice 1270),
// the find at the bottom, 11 steps out at +2 and the hop (6, motion 92). The
// find is the one the seeded generator's draw picks from the one-player table.
// Drawn off-screen on the wall, the digger shows there.
TEST_F(BrakkonStage0DigDemoTest, TheDiggerGlidesGrabsTheBoxClimbsLeapsOffAndDigsOnThePatch) {
    const std::vector<fixture::DemoFrameValues> frames = fixture::Stage0DiggerDemo();
    EXPECT_LE(frames.size(), 400u);
    const DemoPresses presses = FindPresses(frames);
    ASSERT_EQ(presses.jumps.size(), 3u);
    ASSERT_GT(presses.select, presses.jumps[2]);
    ASSERT_GT(presses.action, presses.select);
    const int pictureStep = presses.jumps[2] - 5;  // late in the climb
    const std::vector<StepRecord> run = Play(int(frames.size()), pictureStep);
    ASSERT_EQ(run.size(), frames.size());
    const fixture::Stage0Box& red = fixture::kStage0Boxes[0];
    const float wallZ = red.z + red.half;

    // The jump, then the glide from the second press on, each step nearer the box.
    EXPECT_EQ(run[size_t(presses.jumps[0])].action, 6);
    EXPECT_EQ(run[size_t(presses.jumps[1] - 1)].action, 6);
    const int glide = presses.jumps[1];
    ASSERT_EQ(run[size_t(glide)].action, 59);
    EXPECT_EQ(run[size_t(glide)].motion, 105);
    const int grab = First(run, 69, glide);
    ASSERT_GT(grab, glide + 10);
    for (int i = glide + 1; i < grab; ++i) {
        ASSERT_EQ(run[size_t(i)].action, 59) << i;
        EXPECT_LT(run[size_t(i)].pos.z, run[size_t(i - 1)].pos.z) << i;
        EXPECT_GT(run[size_t(i)].pos.y, 0.0f) << i;
    }
    // The grab: on the box's front wall, between the floor and its top.
    EXPECT_EQ(run[size_t(grab)].motion, 106);
    EXPECT_NEAR(run[size_t(grab)].pos.z, wallZ, 0.5f);
    EXPECT_GT(run[size_t(grab)].pos.y, 0.0f);
    EXPECT_LT(run[size_t(grab)].pos.y, red.height);
    EXPECT_LT(std::fabs(run[size_t(grab)].pos.x - red.x), red.half);

    // The grab over, the climb: 0.8 up a step (the raw stick full up), in place
    // across the wall, until the leap.
    const int leap = presses.jumps[2];
    int climbing = 0;
    for (int i = grab + 1; i < leap; ++i) {
        const StepRecord& a = run[size_t(i - 1)];
        const StepRecord& b = run[size_t(i)];
        ASSERT_EQ(b.action, 69) << i;
        if (a.motion != 102 || b.motion != 102) continue;
        ++climbing;
        EXPECT_NEAR(b.pos.y - a.pos.y, 0.8f, 0.01f) << i;
        EXPECT_NEAR(b.pos.z, wallZ, 0.01f) << i;
        EXPECT_EQ(b.pos.x, a.pos.x) << i;
    }
    EXPECT_GT(climbing, 25);
    EXPECT_LT(run[size_t(leap - 1)].pos.y, red.height);

    // Drawn late in the climb from beside the box (the test's own camera, along
    // -x just in front of the wall): the digger shows in its colour in front of
    // the wall at its place, nothing of that colour in front of the wall
    // higher up, and the box's side face behind the wall's plane.
    ASSERT_EQ(run[size_t(pictureStep)].action, 69);
    ASSERT_EQ(picture_.size(), size_t(640 * 480 * 4));
    ASSERT_NEAR(pictureAt_.z, wallZ, 0.5f);
    // The digger's colour (kBrakkonColour): red well over green and blue.
    auto isDigger = [](uint32_t px) {
        const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
        return r > g + 0x60 && r > b + 0x60;
    };
    // In front of the wall (z above the wall's), around the climber's height.
    auto count = [&](float dy) {
        int hits = 0;
        for (float dz = 1.0f; dz <= 9.0f; dz += 1.0f)
            for (float h = -3.0f; h <= 3.0f; h += 1.0f) {
                int px = 0, py = 0;
                ProjectWorldPoint(pictureEye_, pictureLook_, {pictureAt_.x, pictureAt_.y + dy + h, wallZ + dz}, &px,
                                  &py);
                if (px < 0 || px >= 640 || py < 0 || py >= 480) continue;
                hits += isDigger(Pixel(picture_, px, py)) ? 1 : 0;
            }
        return hits;
    };
    EXPECT_GT(count(0.0f), 20);
    EXPECT_EQ(count(30.0f), 0);
    // The box itself shows beside, behind the wall's plane: its side face, a
    // darker red (lit from above).
    int px = 0, py = 0;
    ProjectWorldPoint(pictureEye_, pictureLook_, {red.x + red.half, pictureAt_.y + 5.0f, wallZ - 10.0f}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const uint32_t side = Pixel(picture_, px, py);
    EXPECT_GT(int((side >> 16) & 0xFF), int((side >> 8) & 0xFF) + 0x40) << std::hex << side;

    // The leap off the wall, and the landing on the patch.
    EXPECT_EQ(run[size_t(leap)].action, 6);
    EXPECT_GT(run[size_t(leap)].pos.z, wallZ + 2.0f);
    const int land = First(run, 0, leap);
    ASSERT_GT(land, leap);
    ASSERT_LT(land, presses.select);
    const VxVector spot = run[size_t(land)].pos;
    EXPECT_NEAR(spot.y, 0.0f, 0.001f);
    EXPECT_GT(spot.x, fixture::kStage0DigPatch[0]);
    EXPECT_LT(spot.x, fixture::kStage0DigPatch[2]);
    EXPECT_GT(spot.z, fixture::kStage0DigPatch[1]);
    EXPECT_LT(spot.z, fixture::kStage0DigPatch[3]);

    // The select press moves the window's choice to the dig and starts nothing;
    // the action press digs. No blow is thrown anywhere.
    for (int i = land; i < presses.action; ++i) EXPECT_EQ(run[size_t(i)].action, 0) << i;
    const StepRecord& dig = run[size_t(presses.action)];
    ASSERT_EQ(dig.action, 61);
    EXPECT_EQ(dig.motion, 90);
    EXPECT_EQ(dig.voice, 1270);
    EXPECT_EQ(First(run, 71), -1);

    // Down (at least the 51 depth steps), the find, 11 steps out and the hop.
    const int found = First(run, 62, presses.action);
    ASSERT_GT(found, presses.action + 51);
    for (int i = presses.action; i < found; ++i) ASSERT_EQ(run[size_t(i)].action, 61) << i;
    for (int i = found; i < found + 11; ++i) ASSERT_EQ(run[size_t(i)].action, 62) << i;
    const int hop = found + 11;
    ASSERT_LT(hop + 3, int(run.size()));
    EXPECT_EQ(run[size_t(hop)].action, 6);
    EXPECT_EQ(run[size_t(hop)].motion, 92);
    EXPECT_GT(run[size_t(hop + 3)].pos.y, run[size_t(hop)].pos.y + 1.0f);
    for (int i = presses.action; i < hop; ++i) {
        EXPECT_EQ(run[size_t(i)].pos.x, spot.x) << i;
        EXPECT_EQ(run[size_t(i)].pos.z, spot.z) << i;
    }

    // The roll: the generator, seeded for demo playback, reaches the word
    // before the find's step, and the step draws once: r = draw / 32768.
    const StepRecord& f = run[size_t(found)];
    uint32_t word = kDemoSeed;
    for (int n = 0; n < 10000000 && word != f.randBefore; ++n) word = NextWord(word);
    ASSERT_EQ(word, f.randBefore);
    ASSERT_EQ(NextWord(f.randBefore), f.randAfter);
    const float r = float((f.randAfter >> 16) & 0x7FFFu) / 32768.0f;
    int find = 0;
    float sum = 0.0f;
    for (int k = 9; k >= 1 && find == 0; --k) {
        sum += kOnePlayerChances[k];
        if (!(r > sum)) find = k;
    }
    SCOPED_TRACE(testing::Message() << "r " << r << " find " << find);
    const Outcome want = OutcomeOf(find);
    const StepRecord& before = run[size_t(found - 1)];
    EXPECT_EQ(f.rings - before.rings, want.rings);
    EXPECT_EQ(f.lives - before.lives, want.lives);
    EXPECT_EQ(f.barriers & ~before.barriers, want.barriers);
    EXPECT_EQ(f.speedUps - before.speedUps, want.speedUps);
    if (want.voice >= 0) EXPECT_EQ(f.voice, want.voice);
}

// The digger's own demo file is read when asked for, in one-player play only;
// otherwise the stage's shared one.
TEST_F(BrakkonStage0DigDemoTest, TheOwnDemoFileIsReadOnlyWhenAskedForInOnePlayerPlay) {
    const std::vector<fixture::DemoFrameValues> own = fixture::Stage0DiggerDemo();
    const std::vector<fixture::DemoFrameValues> shared = fixture::Stage0RoadDemo();
    const DemoPresses presses = FindPresses(own);
    ASSERT_FALSE(presses.jumps.empty());
    const size_t at = size_t(presses.jumps[0]);
    ASSERT_NE(own[at].pressed[0], shared[at].pressed[0]);
    struct Case {
        int32_t character;
        uint8_t twoPlayer;
        bool loaded;
        const std::vector<fixture::DemoFrameValues>* frames;
    };
    // Character 6's own is his run into the red box; the tree has no file of
    // a character 8, who gets the shared one.
    const std::vector<fixture::DemoFrameValues> sixth = fixture::Stage0RedBoxDemo(6);
    ASSERT_GT(sixth.size(), at);
    ASSERT_NE(sixth[at].stickY[0], shared[at].stickY[0]);
    for (const Case& c : {Case{fixture::kStage0DiggerDemoCharacter, 0, true, &own}, Case{-1, 0, true, &shared},
                          Case{6, 0, true, &sixth}, Case{8, 0, true, &shared},
                          Case{fixture::kStage0DiggerDemoCharacter, 1, false, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.character << " " << int(c.twoPlayer));
        CurrentStage = 0;
        DemoMode = 1;
        TwoPlayerMode = c.twoPlayer;
        DemoOwnInputCharacter = c.character;
        EXPECT_EQ(LoadDemoInput(), c.loaded);
        if (c.frames != nullptr) {
            EXPECT_EQ(DemoInputBuffer[at].pressed[0], (*c.frames)[at].pressed[0]);
            EXPECT_EQ(DemoInputBuffer[at].stickY[0], (*c.frames)[at].stickY[0]);
            EXPECT_EQ(DemoInputBuffer[c.frames->size()].pressed[0], 0u);
        }
    }
    TwoPlayerMode = 0;
}

// The front end's "own" flag: only for a demo that names its character.
TEST(BrakkonStage0DigDemoScriptTest, OwnAsksForTheNamedCharactersDemoFile) {
    struct Case {
        const char* text;
        bool ok, own;
        int32_t character, after;
    };
    const Case cases[] = {
        {"demo:stg00:c4:own", true, true, 4, 60}, {"demo:stg00:5:c4:own", true, true, 4, 5},
        {"demo:stg00:c4", true, false, 4, 60},    {"demo:stg00:own", false, false, 0, 0},
        {"demo:stg00:own:c4", true, true, 4, 60}, {"demo:stg00:c4:own:own", false, false, 0, 0},
        {"mode:stg00:own", false, false, 0, 0},   {"stage:3:4:own", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        FrontEndScript s;
        const bool ok = ParseFrontEndScript(c.text, &s);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok) continue;
        EXPECT_EQ(s.ownDemo, c.own) << c.text;
        EXPECT_EQ(s.character, c.character) << c.text;
        EXPECT_EQ(s.afterFrames, c.after) << c.text;
    }
}

}  // namespace
