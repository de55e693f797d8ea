// Stage 26's fog radar with robot records of the test's own: a seen robot
// within 150 of the first player gives the fast green pulse with a beep
// every 30 frames, within 300 the slow one with a beep every 60; a pursuit
// or an alarm the fast red one however far; a cooling robot counts as 150
// away; robots in unseen rooms and robots that do not exist count for
// nothing; the beep is quieter (66 for 100) while the player hides. The tint
// is read back by pixels: at the pulse's top the colour times 0.333 added
// over the picture (alpha trunc(255 x 0.333) = 84), nothing once off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stg26/hiding.h"
#include "src/stg26/radar.h"
#include "src/stg26/robot.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/screen_scene.h"

namespace {

using namespace stg26;

// The robots, the player and the frame counter as the radar reads them.
class RadarWorld {
public:
    RadarWorld() {
        InstallAllocatorTable();
        savedPlayer_ = PlayerObjectWorks[0];
        savedFrame_ = StageFrameCounter;
        savedMission_ = MissionNumber;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        StageFrameCounter = 0;
        MissionNumber = 0;
        ClearPatrolRobots();
        ClearHideStates();
        radar_ = CreateFogRadar();
    }
    ~RadarWorld() {
        if (radar_ != nullptr) FreeTask(radar_);
        SweepDeferredFree(1);
        ClearPatrolRobots();
        ClearHideStates();
        PlayerObjectWorks[0] = savedPlayer_;
        StageFrameCounter = savedFrame_;
        MissionNumber = savedMission_;
    }
    // Robot i `distance` away along +x, in the state, seen or not, cooling
    // for `cooldown` frames.
    void Robot(int i, float distance, int32_t state = kRobotPatrol, bool visible = true, int32_t cooldown = 0) {
        robots_[i] = RobotWork{};
        robots_[i].index = i;
        robots_[i].state = state;
        robots_[i].visible = visible ? 1 : 0;
        robots_[i].cooldown = cooldown;
        PatrolRobots.robots[i] = &robots_[i];
        PatrolRobots.positions[i] = {player_.pos.x + distance, player_.pos.y, player_.pos.z};
    }
    void Frame() {
        ++StageFrameCounter;
        FogRaderExec(radar_);
    }
    Task* radar() const { return radar_; }

private:
    ObjectWork player_{};
    RobotWork robots_[2]{};
    Task* radar_ = nullptr;
    ObjectWork* savedPlayer_ = nullptr;
    uint32_t savedFrame_ = 0;
    uint8_t savedMission_ = 0;
};

struct ModeCase {
    const char* what;
    float d0;
    int32_t state0;
    bool visible0;
    int32_t cooldown0;
    bool robot1;
    float d1;
    int32_t state1;
    bool visible1;
    uint8_t mission;
    int on;
    uint32_t colour;
    float speed;
};

TEST(Stg26RadarTest, TheModeFollowsTheNearestSeenRobot) {
    const ModeCase cases[] = {
        {"near", 100.0f, kRobotPatrol, true, 0, false, 0, 0, false, 0, 1, kRadarGreen, 2.0f},
        {"just near", 149.9f, kRobotPatrol, true, 0, false, 0, 0, false, 0, 1, kRadarGreen, 2.0f},
        {"at 150", 150.0f, kRobotPatrol, true, 0, false, 0, 0, false, 0, 1, kRadarGreen, 1.0f},
        {"far", 299.0f, kRobotHalted, true, 0, false, 0, 0, false, 0, 1, kRadarGreen, 1.0f},
        {"at 300", 300.0f, kRobotPatrol, true, 0, false, 0, 0, false, 0, 0, 0, 0.0f},
        {"pursuit far off", 5000.0f, kRobotPursue, false, 0, false, 0, 0, false, 0, 1, kRadarRed, 2.0f},
        {"alarm far off", 5000.0f, kRobotAlarm, false, 0, false, 0, 0, false, 0, 1, kRadarRed, 2.0f},
        {"cooling", 50.0f, kRobotPatrol, true, 300, false, 0, 0, false, 0, 1, kRadarGreen, 1.0f},
        {"cooling, other near", 50.0f, kRobotPatrol, true, 300, true, 100.0f, kRobotPatrol, true, 0, 1, kRadarGreen,
         2.0f},
        {"unseen", 50.0f, kRobotPatrol, false, 0, false, 0, 0, false, 0, 0, 0, 0.0f},
        {"unseen and seen", 50.0f, kRobotPatrol, false, 0, true, 200.0f, kRobotPatrol, true, 0, 1, kRadarGreen, 1.0f},
        {"hard mission", 100.0f, kRobotPatrol, true, 0, false, 0, 0, false, 4, 0, 0, 0.0f},
        {"hard mission, pursuit", 100.0f, kRobotPursue, true, 0, false, 0, 0, false, 4, 1, kRadarRed, 2.0f},
    };
    for (const ModeCase& c : cases) {
        RadarWorld w;
        ASSERT_NE(w.radar(), nullptr);
        MissionNumber = c.mission;
        w.Robot(0, c.d0, c.state0, c.visible0, c.cooldown0);
        if (c.robot1) w.Robot(1, c.d1, c.state1, c.visible1);
        w.Frame();
        EXPECT_EQ(FogRadar.on, c.on) << c.what;
        if (c.on == 0) continue;
        EXPECT_EQ(FogRadar.colour, c.colour) << c.what;
        EXPECT_EQ(FogRadar.speed, c.speed) << c.what;
    }
}

// Robot 1 does not exist; its position entry still holds the player's own
// place. Only robot 0, 250 away, counts: the slow pulse.
TEST(Stg26RadarTest, AMissingRobotCountsForNothing) {
    RadarWorld w;
    w.Robot(0, 250.0f);
    PatrolRobots.robots[1] = nullptr;
    PatrolRobots.positions[1] = PlayerObjectWorks[0]->pos;
    w.Frame();
    EXPECT_EQ(FogRadar.on, 1);
    EXPECT_EQ(FogRadar.speed, 1.0f);
    // Neither exists: no tint.
    RadarWorld none;
    PatrolRobots.positions[0] = PatrolRobots.positions[1] = PlayerObjectWorks[0]->pos;
    none.Frame();
    EXPECT_EQ(FogRadar.on, 0);
}

// The frames of the beeps over 240 frames, their channel (the radar's key
// plus 3, effect 3, at the nearer robot) and volume offset (100, or 66 while
// the first player is in either kind of volume).
TEST(Stg26RadarTest, TheBeepComesEvery30Or60FramesQuieterWhileHiding) {
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    struct Case {
        float distance;
        int period;
        int hide;  // 0 none, 1 HIDELIGHT, 2 HIDECOLI
        int volume;
    } const cases[] = {{100.0f, 30, 0, 100}, {250.0f, 60, 0, 100}, {100.0f, 30, 1, 66}, {250.0f, 60, 2, 66}};
    for (const Case& c : cases) {
        StopAllSoundEffects();
        RadarWorld w;
        w.Robot(0, c.distance + 20.0f);
        w.Robot(1, c.distance);  // the nearer one
        if (c.hide == 1) HideLightStates.state[0] = 1;
        if (c.hide == 2) HideColiStates.state[0] = 1;
        std::vector<int> beeps;
        for (int f = 1; f <= 240; ++f) {
            ResetSoundCallRecord();
            w.Frame();
            const std::vector<std::string>& calls = SoundCallSequence();
            if (!calls.empty()) {
                EXPECT_EQ(calls, std::vector<std::string>{"PlaySoundEffectTimedAt"}) << f;
                beeps.push_back(int(StageFrameCounter));
            }
        }
        std::vector<int> expected;
        for (int f = c.period; f <= 240; f += c.period) expected.push_back(f);
        EXPECT_EQ(beeps, expected) << c.distance << " " << c.hide;
        const SoundChannel* beep = nullptr;
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.owner == SoundOwnerKey(w.radar()) + 3u && ch.effect == 3)
                beep = &ch;
        ASSERT_NE(beep, nullptr);
        EXPECT_EQ(beep->volumeOffset, c.volume) << c.hide;
        EXPECT_FLOAT_EQ(beep->position.x, PatrolRobots.positions[1].x);
    }
    sound.Stop();
}

// The pulse climbs by the speed to 60, falls back to 0 and climbs again;
// once no robot is near it runs down to 0 and the radar goes off.
TEST(Stg26RadarTest, ThePulseRisesTo60AndFadesOutAfterTheRobotLeaves) {
    RadarWorld w;
    w.Robot(0, 100.0f);
    std::vector<int> levels;
    for (int f = 0; f < 62; ++f) {
        w.Frame();
        levels.push_back(FogRadarLevel(w.radar()));
    }
    EXPECT_EQ(levels[0], 2);
    EXPECT_EQ(levels[28], 58);
    EXPECT_EQ(levels[29], 60);
    EXPECT_EQ(levels[30], 58);
    EXPECT_EQ(levels[58], 2);
    EXPECT_EQ(levels[59], 0);
    EXPECT_EQ(levels[60], 2);
    for (int l : levels) EXPECT_LE(l, 60);
    w.Robot(0, 1000.0f);
    int frames = 0;
    while (FogRadar.on != 0 && frames < 100) {
        w.Frame();
        ++frames;
    }
    EXPECT_EQ(FogRadar.on, 0);
    EXPECT_EQ(FogRadar.colour, 0u);
    EXPECT_LE(frames, 62);
}

class Stg26RadarPicture : public screentest::ScreenScene {
protected:
    // The radar's tint over a black picture at the pulse level.
    uint32_t TintAt(RadarWorld& w, int level, int x = 320, int y = 240) {
        FogRadarLevel(w.radar()) = uint16_t(level);
        ClearFrame();
        FogRadarDisplay(w.radar());
        return Pixel(Frame(), x, y) & 0x00FFFFFFu;
    }
};

// Green at the top: (0x10, 0xA0, 0x20) x 0.333, truncated, added over black
// (5, 53, 10); half way (level 30, x 0.1665): (2, 26, 5); red (0xA0, 0x20,
// 0x10) at the top: (53, 10, 5). The whole screen takes it.
TEST_F(Stg26RadarPicture, TheTintIsTheColourTimesAThirdAtThePulseTop) {
    RadarWorld w;
    w.Robot(0, 100.0f);
    w.Frame();
    ASSERT_EQ(FogRadar.on, 1);
    EXPECT_TRUE(screentest::NearColor(TintAt(w, 60), 0x05350Au, 1)) << std::hex << TintAt(w, 60);
    EXPECT_TRUE(screentest::NearColor(TintAt(w, 30), 0x021A05u, 1)) << std::hex << TintAt(w, 30);
    for (const int x : {1, 638})
        for (const int y : {1, 478}) EXPECT_TRUE(screentest::NearColor(TintAt(w, 60, x, y), 0x05350Au, 1));
    w.Robot(0, 100.0f, kRobotPursue);
    w.Frame();
    EXPECT_TRUE(screentest::NearColor(TintAt(w, 60), 0x350A05u, 1)) << std::hex << TintAt(w, 60);
}

// Over a grey picture the tint adds: grey 100 plus (5, 53, 10).
TEST_F(Stg26RadarPicture, TheTintAddsToThePicture) {
    RadarWorld w;
    w.Robot(0, 100.0f);
    w.Frame();
    FogRadarLevel(w.radar()) = 60;
    ClearFrame(0xFF646464u);
    FogRadarDisplay(w.radar());
    EXPECT_TRUE(screentest::NearColor(Pixel(Frame(), 320, 240) & 0x00FFFFFFu, 0x69996Eu, 2));
}

// Robots only in rooms the first player cannot see: however near, after a
// second of frames the picture is untouched.
TEST_F(Stg26RadarPicture, RobotsInUnseenRoomsTintNothing) {
    RadarWorld w;
    w.Robot(0, 20.0f, kRobotPatrol, false);
    w.Robot(1, 60.0f, kRobotHalted, false);
    for (int f = 0; f < 60; ++f) w.Frame();
    ClearFrame();
    FogRadarDisplay(w.radar());
    EXPECT_EQ(Pixel(Frame(), 320, 240) & 0x00FFFFFFu, 0u);
}

}  // namespace
