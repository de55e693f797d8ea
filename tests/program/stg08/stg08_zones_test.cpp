// Stage 8's smaller objects: the updrafts' zones and their push of 0.4 for 9
// frames with a buzz only when the timer had run out; the fog zones choosing
// fog B for the stage background while player 0 is inside (the last zone run
// deciding, unloading giving fog A back); the fan's spin and whir; the
// lights' pulse and the lamp queue drawn by pixels (the first 256 lights of a
// frame, each viewport its own lights, the fog off); the panel's colour
// choice; the pickable object's value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_fog.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg08/stg08.h"
#include "src/stg08/stg08_data.h"
#include "src/stg08/zones.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"

namespace {

// ---- The logic: stand-in players with velocity records

class Stg08ZonesTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 8;
        for (auto& o : Stg08DataOverride) o = nullptr;
        for (int p = 0; p < 2; ++p) velocity_[p] = PlayerVelocityWork{};
        PlayerVelocityWorks[0] = &velocity_[0];
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 100;
        StageEnded = 0;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) PlayerVelocityWorks[p] = nullptr;
        for (auto& o : Stg08DataOverride) o = nullptr;
        Stg08BgTask = nullptr;
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    PlayerVelocity& Velocity(int p) { return *PlayerVelocityOf(&velocity_[p]); }
    // Clears what a push leaves on player p (the push and the request).
    void ClearPush(int p) {
        Velocity(p).push = {0.0f, 0.0f, 0.0f};
        players_[p]->objectWork->nextAction = 0;
        players_[p]->objectWork->flags = 0;
    }
    bool Pushed(int p) {
        return Velocity(p).push.y == 0.4f && Velocity(p).push.x == 0.0f && players_[p]->objectWork->nextAction == 8;
    }
    void MovePlayer(int p, VxVector at) { players_[p]->objectWork->pos = at; }

    PlayerVelocityWork velocity_[2]{};
    uint32_t savedFrame_ = 0;
};

// "WIND"'s zone is fixed (|x| < 165, |z| < 90, y < 20, no floor), "WIND2"'s
// the placement's scales (|x| < 30, |y| < 40, |z| < 50 here), both in the
// object's frame: the point less the position, turned back by the Y angle.
// Turned a quarter, the frame's x runs along the world's -z and its z along
// the world's x.
TEST_F(Stg08ZonesTest, TheUpdraftZonesLieInTheObjectsFrame) {
    const VxVector at = {100.0f, 50.0f, -30.0f};
    Task* wind = Place(&WindLoad, at, {0, 0x4000, 0});
    Task* wind2 = Place(&Wind2Load, at, {0, 0x4000, 0});
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind2, nullptr);
    wind->exec(wind);
    wind2->objectWork->scale = {30.0f, 40.0f, 50.0f};
    wind2->exec(wind2);
    ASSERT_EQ(wind->exec, &WindExec);
    EXPECT_EQ(wind->objectWork->nextAction, 0);
    EXPECT_EQ(wind2->objectWork->nextAction, 1);
    struct Case {
        float dx, dy, dz;
        bool inWind, inWind2;
    } const cases[] = {
        {0, 0, 0, true, true},     {89, 0, 0, true, false},    {91, 0, 0, false, false}, {-89, 0, 0, true, false},
        {0, 0, 164, true, false},  {0, 0, -166, false, false}, {0, 19, 0, true, true},   {0, 21, 0, false, true},
        {0, -500, 0, true, false}, {49, 0, 29, true, true},    {51, 0, 29, true, false}, {49, -39, -29, true, true},
        {49, 0, 31, true, false},  {0, -41, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + "," + std::to_string(c.dz));
        const VxVector p = {at.x + c.dx, at.y + c.dy, at.z + c.dz};
        EXPECT_EQ(WindZoneTest(wind->objectWork, &p), c.inWind ? 1 : 0);
        EXPECT_EQ(WindZoneTest(wind2->objectWork, &p), c.inWind2 ? 1 : 0);
    }
}

// A player in the zone, not rising faster than 1.0, is pushed up by 0.4
// (action 8) on that frame and the eight after it; the controller buzzes
// (38, 1 frame, strength 2) only when the timer had run out. A player rising
// faster is not caught, one rising at exactly 1.0 is.
TEST_F(Stg08ZonesTest, AnUpdraftPushesForNineFramesAndBuzzesWhenItsTimerHadRunOut) {
    Task* wind = Place(&WindLoad, {0, 0, 0});
    ASSERT_NE(wind, nullptr);
    wind->exec(wind);
    const VxVector inside = {0.0f, 5.0f, 0.0f}, outside = {0.0f, 30.0f, 0.0f};
    // Step f (1-based) and whether the player stands in the zone then; a push
    // is due while fewer than nine steps have passed since he last stood in
    // it, a buzz when he enters after the pushes have run out.
    std::vector<bool> in(31, false);
    in[1] = true;
    in[5] = true;  // back in while the timer runs: no buzz
    in[20] = in[21] = in[22] = true;
    int last = -100, buzzes = 0;
    for (int f = 1; f <= 30; ++f) {
        SCOPED_TRACE(f);
        MovePlayer(0, in[size_t(f)] ? inside : outside);
        ClearPush(0);
        const int before = SoundCallCount("Vibrate");
        wind->exec(wind);
        const bool due = in[size_t(f)] || f - last < 9;
        const bool buzz = in[size_t(f)] && f - last >= 9;
        if (buzz) ++buzzes;
        if (in[size_t(f)]) last = f;
        EXPECT_EQ(Pushed(0), due);
        EXPECT_EQ(SoundCallCount("Vibrate") - before, buzz ? 1 : 0);
        EXPECT_EQ(WindTimerOf(wind->objectWork, 0), due ? 8 - (f - last) : 0);
    }
    EXPECT_EQ(buzzes, 2);

    // Rising faster than 1.0: not caught; at 1.0 exactly: caught.
    for (int f = 0; f < 10; ++f) wind->exec(wind);
    ASSERT_EQ(WindTimerOf(wind->objectWork, 0), 0);
    MovePlayer(0, inside);
    Velocity(0).velocity = {0.0f, 1.25f, 0.0f};
    ClearPush(0);
    wind->exec(wind);
    EXPECT_FALSE(Pushed(0));
    Velocity(0).velocity = {0.0f, 1.0f, 0.0f};
    wind->exec(wind);
    EXPECT_TRUE(Pushed(0));
}

// Player 1's timer is the fourth byte of the work; player 0's the word after
// the flags; each player is pushed by his own.
TEST_F(Stg08ZonesTest, EachPlayerHasHisOwnUpdraftTimer) {
    MakePlayer(1);
    PlayerVelocityWorks[1] = &velocity_[1];
    Task* wind = Place(&WindLoad, {0, 0, 0});
    wind->exec(wind);
    MovePlayer(0, {0.0f, 30.0f, 0.0f});
    MovePlayer(1, {10.0f, 0.0f, 10.0f});
    ClearPush(0);
    ClearPush(1);
    wind->exec(wind);
    EXPECT_FALSE(Pushed(0));
    EXPECT_TRUE(Pushed(1));
    EXPECT_EQ(wind->objectWork->spare, 0);
    EXPECT_EQ(wind->objectWork->character, 8);
}

// While player 0 stands in a fog zone bit 0 of the background's next-action
// byte is set and the background gives the fog manager fog B; outside it is
// cleared (fog A). Unloading the zone clears it too. Of two zones the last
// one run decides.
TEST_F(Stg08ZonesTest, AFogZoneChoosesFogBWhilePlayerZeroIsInside) {
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &Stg08BgExec, "BgExec");
    ASSERT_NE(bg, nullptr);
    Stg08BgTask = bg;
    bg->objectWork->nextAction = 0x4;  // other bits are left alone
    Task* zone = Place(&FogSwitchLoad, {200.0f, 0.0f, 0.0f}, {0, 0x2000, 0});
    zone->objectWork->scale = {50.0f, 20.0f, 30.0f};
    zone->exec(zone);
    ASSERT_EQ(zone->exec, &FogSwitchExec);
    struct Case {
        VxVector at;
        bool inside;
    } const cases[] = {
        {{200.0f, 0.0f, 0.0f}, true},
        {{200.0f, 19.0f, 0.0f}, true},
        {{200.0f, 21.0f, 0.0f}, false},
        // 40 along the zone's own x (turned an eighth): inside; 60: outside.
        {{200.0f + 40.0f * 0.70710678f, 0.0f, -40.0f * 0.70710678f}, true},
        {{200.0f + 60.0f * 0.70710678f, 0.0f, -60.0f * 0.70710678f}, false},
        {{0.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + "," + std::to_string(c.at.z));
        MovePlayer(0, c.at);
        EXPECT_EQ(FogZoneTest(zone->objectWork), c.inside ? 1 : 0);
        zone->exec(zone);
        EXPECT_EQ(bg->objectWork->nextAction, c.inside ? 0x5 : 0x4);
        Stg08BgExec(bg);
        EXPECT_EQ(FogControl.a, c.inside ? Stg08FogB() : Stg08FogA());
    }
    // Two zones, the player in the first only: the second, run after it, clears the bit.
    Task* other = Place(&FogSwitchLoad, {0.0f, 0.0f, 300.0f});
    other->objectWork->scale = {10.0f, 10.0f, 10.0f};
    other->exec(other);
    MovePlayer(0, {200.0f, 0.0f, 0.0f});
    zone->exec(zone);
    other->exec(other);
    EXPECT_EQ(bg->objectWork->nextAction, 0x4);
    // Unloaded while he is inside: fog A again.
    zone->exec(zone);
    ASSERT_EQ(bg->objectWork->nextAction, 0x5);
    FreeTask(zone);
    SweepDeferredFree(1);
    EXPECT_EQ(bg->objectWork->nextAction, 0x4);
    Stg08BgExec(bg);
    EXPECT_EQ(FogControl.a, Stg08FogA());
}

// The fan turns by 0x600 a frame and renews its whir (effect 0x05, 10
// frames, at its position, owned by its work) every frame; the light's pulse
// grows by 512 a frame.
TEST_F(Stg08ZonesTest, TheFanTurnsAndWhirsAndTheLightPulses) {
    Task* fan = Place(&FunLoad, {10.0f, 20.0f, 30.0f});
    Task* light = Place(&LightLoad, {-10.0f, 20.0f, 30.0f});
    fan->exec(fan);
    light->exec(light);
    ASSERT_EQ(fan->exec, &FunExec);
    ASSERT_EQ(light->exec, &LightExec);
    fan->objectWork->spare = 0xFC00;
    light->objectWork->spare = 0xFF00;
    ResetSoundCallRecord();
    for (int f = 1; f <= 3; ++f) {
        fan->exec(fan);
        light->exec(light);
        EXPECT_EQ(fan->objectWork->spare, uint16_t(0xFC00 + 0x600 * f));
        EXPECT_EQ(light->objectWork->spare, uint16_t(0xFF00 + 512 * f));
        EXPECT_EQ(SoundCallCount("PlaySoundEffectTimedAt"), f);
    }
}

// The panel's colour choice from its X angle's low byte: ((x >> 4) & 15) mod 3
// plus (x & 15) mod 3, mod 3.
TEST(Stg08ZonesChoiceTest, ThePanelsColourComesFromItsXAngle) {
    const std::pair<int32_t, int32_t> cases[] = {{0x00, 0}, {0x01, 1}, {0x02, 2}, {0x03, 0}, {0x10, 1}, {0x12, 0},
                                                 {0x22, 1}, {0x2F, 2}, {0xF0, 0}, {0xFF, 0}, {0x4E, 0}, {0x7D, 2}};
    for (const auto& [angle, want] : cases) EXPECT_EQ(PanelColourOf(angle), want) << std::hex << angle;
}

// The glow's colour: white with alpha |sin(phase)|: none at 0 and half a
// turn, full at a quarter and three quarters, about 180 at an eighth.
TEST(Stg08ZonesChoiceTest, TheGlowPulsesWithTheSineOfItsPhase) {
    EXPECT_EQ(LampGlowColour(0), 0x00FFFFFFu);
    EXPECT_EQ(LampGlowColour(0x8000), 0x00FFFFFFu);
    EXPECT_EQ(LampGlowColour(0x4000), 0xFFFFFFFFu);
    EXPECT_EQ(LampGlowColour(0xC000), 0xFFFFFFFFu);
    const uint32_t eighth = LampGlowColour(0x2000);
    EXPECT_EQ(eighth & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_NEAR(double(eighth >> 24), 255.0 * std::sqrt(0.5), 1.0);
}

// The pickable object takes the stage's model and list, the value 512 and
// flags 4 (range checked).
TEST_F(Stg08ZonesTest, ThePickableObjectTakesItsValue) {
    Task* pick = Place(&PicLoad, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject | kTaskWorkVelocity);
    ASSERT_NE(pick, nullptr);
    pick->exec(pick);
    EXPECT_EQ(pick->objectWork->action, kPickFlags);
    int32_t value = 0;
    ASSERT_NE(pick->velocityWork, nullptr);
    std::memcpy(&value, pick->velocityWork->data + 4 * 12, sizeof value);
    EXPECT_EQ(value, kPickValue);
}

// ---- The lamp queue, by pixels

class Stg08LampDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        CurrentViewportIndex = 0;
        for (auto& o : Stg08DataOverride) o = nullptr;
        lampNode_.model = &lamp_.model;
        lampNode_.scl[0] = lampNode_.scl[1] = lampNode_.scl[2] = 1.0f;
        Stg08DataOverride[int(Stg08Data::LightLamp)] = &lampNode_;
        savedFog_ = vxFogSettings;
    }
    void TearDown() override {
        for (auto& o : Stg08DataOverride) o = nullptr;
        CurrentViewportIndex = 0;
        vxFogSettings = savedFog_;
        vxApplyFog();
        FreeAllTasks();
        SweepDeferredFree(1);
        EffectDrawScene::TearDown();
    }
    // A light's task at (x, y, z): only its work is read by the queue.
    Task* Light(float x, float y, float z = 0.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stage 8 light");
        t->objectWork->pos = {x, y, z};
        return t;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // The queue drawn as the "ManDraw" task's display does.
    std::vector<uint8_t> DrawQueue() {
        EXPECT_NE(ManDrawTask, nullptr);
        if (ManDrawTask != nullptr) ManDrawTask->display(ManDrawTask);
        return Frame();
    }

    modeltest::ColourMeshQuad lamp_{-0.1f, 0.1f, -0.1f, 0.1f, 255, 0, 0};
    lowtest::LowObject<VxObject> lampRecord_;
    VxObject& lampNode_ = *lampRecord_;
    VxFogSettings savedFog_{};
};

bool Stg08LampRed(uint32_t c) { return modeltest::Near(c, 0xFF0000u, 8); }
bool Stg08LampBlack(uint32_t c) { return modeltest::Near(c, 0u, 8); }

// In a frame the first 256 lights queued are drawn, the 257th not; the
// queue is empty after the draw. A light more than 25 behind the eye is not
// queued; one 20 behind is.
TEST_F(Stg08LampDrawTest, OnlyTheFirst256LightsOfAFrameAreDrawn) {
    for (const int count : {256, 257}) {
        SCOPED_TRACE(count);
        ClearFrame();
        // The others at one spot, the last at its own.
        for (int i = 0; i < count - 1; ++i) LightQueue(Light(-1.0f, 0.0f));
        LightQueue(Light(1.0f, 0.5f));
        EXPECT_EQ(LampQueueCount(), 256);
        const auto frame = DrawQueue();
        EXPECT_EQ(LampQueueCount(), 0);
        EXPECT_TRUE(Stg08LampRed(At(frame, -1.0f, 0.0f))) << std::hex << At(frame, -1.0f, 0.0f);
        EXPECT_EQ(Stg08LampRed(At(frame, 1.0f, 0.5f)), count == 256) << std::hex << At(frame, 1.0f, 0.5f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // The camera stands at z = 5 looking along -z.
    LightQueue(Light(0.0f, 0.0f, 5.0f + 30.0f));
    EXPECT_EQ(LampQueueCount(), 0);
    LightQueue(Light(0.0f, 0.0f, 5.0f + 20.0f));
    EXPECT_EQ(LampQueueCount(), 1);
    DrawQueue();
}

// Each viewport draws the lights it queued, once: the second viewport's
// draw shows its own light and not the first viewport's, and a light queued
// in both shows the same in both.
TEST_F(Stg08LampDrawTest, EachViewportDrawsItsOwnLightsOnce) {
    Task* left = Light(-1.0f, 0.0f);
    Task* right = Light(1.0f, 0.0f);
    CurrentViewportIndex = 0;
    ClearFrame();
    LightQueue(left);
    const auto first = DrawQueue();
    EXPECT_EQ(LampQueueCount(), 0);
    CurrentViewportIndex = 1;
    ClearFrame();
    LightQueue(right);
    const auto second = DrawQueue();
    EXPECT_TRUE(Stg08LampRed(At(first, -1.0f, 0.0f)));
    EXPECT_TRUE(Stg08LampBlack(At(first, 1.0f, 0.0f)));
    EXPECT_TRUE(Stg08LampBlack(At(second, -1.0f, 0.0f))) << std::hex << At(second, -1.0f, 0.0f);
    EXPECT_TRUE(Stg08LampRed(At(second, 1.0f, 0.0f)));
    // The same light in both viewports.
    CurrentViewportIndex = 0;
    ClearFrame();
    LightQueue(right);
    const auto a = DrawQueue();
    CurrentViewportIndex = 1;
    ClearFrame();
    LightQueue(right);
    const auto b = DrawQueue();
    EXPECT_EQ(At(a, 1.0f, 0.0f), At(b, 1.0f, 0.0f));
}

// The lights are drawn with the fog off, whatever fog the stage has (the
// same model drawn under that fog takes the fog's green), and the fog is as
// it was afterwards.
TEST_F(Stg08LampDrawTest, LightsAreDrawnWithTheFogOff) {
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFF00FF00u;
    vxApplyFog();
    ClearFrame();
    vxDrawMeshModel(&lamp_.model);
    const auto fogged = Frame();
    EXPECT_FALSE(Stg08LampRed(At(fogged, 0.0f, 0.0f))) << std::hex << At(fogged, 0.0f, 0.0f);
    ClearFrame();
    LightQueue(Light(0.0f, 0.0f));
    const auto frame = DrawQueue();
    EXPECT_TRUE(Stg08LampRed(At(frame, 0.0f, 0.0f))) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_EQ(vxFogSettings.enable, 1);
}

}  // namespace
