// Stage 8's security laser: the emitters at +-10 (scale x + 1) turned with
// the laser; the sweep sin(scale z x 182.04445 x frame) x scale y along the
// laser's own z, none for scale y 0; at frame 100,000,000 the sweep's angle
// is the exact one (where a single-precision product has long failed), and
// over the first minute it keeps within a unit of the single-precision one;
// the beam's collision child only with a player within 50, the hum within
// 200; a touch flashes once, sparks while the cooldown exceeds 5 and no new
// flash comes within 38 frames; neighbouring lasers draw their beams on
// opposite frames (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_flash.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg08/security_laser.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage8_object_draw.h"

namespace {

const SoundChannel* LazerHum(uint32_t owner) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == kLazerHumEffect && c.owner == owner) return &c;
    return nullptr;
}

class LazerScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 8;
        for (auto& o : LazerDataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({0});
    }
    void TearDown() override {
        sound_.Stop();
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    Task* Laser(VxVector pos, VxAngle3 ang, VxVector scale) {
        Task* t = Place(&LazerLoad, pos, ang, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        Step();
        return t;
    }
    static uint32_t Owner(const Task* t) { return uint32_t(reinterpret_cast<uintptr_t>(t)); }
    uint32_t savedFrame_ = 0;
    soundtest::PlainSoundTables sound_;
};

// Scale x 2 puts the emitters at +-30 along the laser's own x; a quarter
// turn about y takes +x to -z. With scale y 0 nothing moves, whatever the
// frame; with scale y 10 and scale z 3 both emitters and the centre move by
// sin(trunc(3 x 182.04445 x frame) 16-bit) x 10 along the laser's own z
// (here +x).
TEST_F(LazerScene, EmittersAndSweep) {
    SetPlayer(0, 0, {100.0f, 50.0f, 0.0f});
    Task* still = Laser({100, 50, 0}, {0, 0x4000, 0}, {2.0f, 0.0f, 3.0f});
    Task* swept = Laser({100, 50, 0}, {0, 0x4000, 0}, {2.0f, 10.0f, 3.0f});
    for (uint32_t frame : {0u, 7u, 100u, 1234u, 99999u}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        Step();
        const LazerWork* a = LazerWorkOf(still);
        EXPECT_NEAR(a->worldEnd[0].x, 100.0f, 1e-3);
        EXPECT_NEAR(a->worldEnd[0].z, -30.0f, 1e-3);
        EXPECT_NEAR(a->worldEnd[1].x, 100.0f, 1e-3);
        EXPECT_NEAR(a->worldEnd[1].z, 30.0f, 1e-3);
        EXPECT_EQ(a->worldEnd[0].y, 50.0f);
        EXPECT_EQ(LazerSweep(still), 0.0f);
        const double turn = std::floor(3.0 * double(kDegreesToAngleF) * double(frame));
        const double angle = std::fmod(turn, 65536.0);
        const double s = std::sin(angle * 2.0 * 3.14159265358979 / 65536.0) * 10.0;
        const LazerWork* b = LazerWorkOf(swept);
        EXPECT_NEAR(LazerSweep(swept), s, 0.02);
        EXPECT_NEAR(b->worldEnd[0].x, 100.0 + s, 0.02);
        EXPECT_NEAR(b->worldEnd[1].x, 100.0 + s, 0.02);
        EXPECT_NEAR(b->centre.x, 100.0 + s, 0.02);
        EXPECT_NEAR(b->worldEnd[0].z, -30.0f, 1e-3);
        EXPECT_NEAR(b->centre.z, 0.0f, 1e-3);
    }
}

// At frame 100,000,000 (some 19 days of play) the angle is the product's
// exact value modulo 65,536. The factor 182.04445 in single precision is
// 11,930,465 / 65,536, so 1.5 x it x 10^8 is 3 x 11,930,465 x 10^8 / 131,072
// (and 0.75 x it x 10^8 the same over 262,144), taken whole here. A
// single-precision product is past the integer range there.
TEST_F(LazerScene, SweepExactAfterLongPlay) {
    const uint32_t frame = 100000000u;
    const int64_t numerator = int64_t(3) * 11930465 * 100000000;
    const int64_t products[2] = {numerator / 131072, numerator / 262144};
    const float scales[2] = {1.5f, 0.75f};
    for (int i = 0; i < 2; ++i) {
        const int32_t exact = int32_t(products[i] % 65536);
        EXPECT_EQ(LazerSweepAngle(scales[i], frame), exact) << i;
        EXPECT_EQ(crt::FloatToInt(scales[i] * kDegreesToAngleF * float(frame)), INT32_MIN) << i;
    }
    EXPECT_EQ(int32_t(products[0] % 65536), 44351);
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    Task* t = Laser({0, 0, 0}, {0, 0, 0}, {1.0f, 8.0f, 1.5f});
    StageFrameCounter = frame;
    Step();
    EXPECT_EQ(LazerSweep(t), vxSin(44351) * 8.0f);
    EXPECT_LT(LazerSweep(t), -7.0f);  // 44,351 units: some 244 degrees
    // Over the first minute the angle keeps within a unit of the
    // single-precision product's.
    for (uint32_t f = 0; f < 3600; ++f) {
        const int32_t single = int32_t(uint16_t(crt::FloatToInt(2.5f * kDegreesToAngleF * float(f))));
        const int32_t ours = LazerSweepAngle(2.5f, f);
        const int32_t diff = int32_t(int16_t(uint16_t(ours - single)));
        ASSERT_LE(std::abs(diff), 1) << f;
    }
}

// The beam's collision child exists only while the nearer player is within
// 50 of the beam (the segment between the emitters), at the beam's centre
// and as long as the beam; the hum (effect 0x00, 10 frames, at the nearest
// point of the beam) plays within 200.
TEST_F(LazerScene, CollisionWithin50HumWithin200) {
    MakePlayer(1);
    struct Case {
        VxVector p0, p1;
        bool child, hum;
        VxVector at;
    } const cases[] = {
        {{0, 10, 0}, {0, 5000, 0}, true, true, {0, 0, 0}},
        {{20, 0, 49.9f}, {0, 5000, 0}, true, true, {20, 0, 0}},
        {{20, 0, 50.0f}, {0, 5000, 0}, false, true, {20, 0, 0}},
        {{80, 0, 0}, {0, 5000, 0}, true, true, {50, 0, 0}},  // 30 beyond an emitter
        {{0, 120, 0}, {0, 5000, 0}, false, true, {0, 0, 0}},
        {{-30, 0, 199}, {0, 5000, 0}, false, true, {-30, 0, 0}},
        {{0, 0, 201}, {0, 5000, 0}, false, false, {0, 0, 0}},
        {{0, 0, 300}, {10, 0, 30}, true, true, {10, 0, 0}},  // player 2 nearer
    };
    SetPlayer(0, 0, {0, 0, 0});
    Task* t = Laser({0, 0, 0}, {0, 0, 0}, {4.0f, 0.0f, 0.0f});
    ASSERT_EQ(t->exec, &LazerExec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p0.z + c.p0.x + c.p0.y);
        StopAllSoundEffects();
        SetPlayer(0, 0, c.p0);
        SetPlayer(0, 0, c.p1, 1);
        Step();
        const LazerWork* w = LazerWorkOf(t);
        EXPECT_EQ(w->beam != nullptr, c.child);
        EXPECT_EQ(t->child == nullptr, !c.child);
        if (w->beam != nullptr) {
            const ObjectWork* b = w->beam->objectWork;
            EXPECT_EQ(b->pos.x, 0.0f);
            ASSERT_NE(b->collision, nullptr);
            ASSERT_EQ(b->collision->shapeCount, 3);
            EXPECT_FLOAT_EQ(b->collision->shapes[kLazerBeamShape].b, 50.0f);
            EXPECT_FLOAT_EQ(b->collision->shapes[0].centre.x, 50.0f);
            EXPECT_FLOAT_EQ(b->collision->shapes[1].centre.x, -50.0f);
            EXPECT_EQ(b->collision->shapes[kLazerBeamShape].angleZ, 0x4000);
        }
        const SoundChannel* hum = LazerHum(Owner(t));
        ASSERT_EQ(hum != nullptr, c.hum);
        if (hum != nullptr) {
            EXPECT_NEAR(hum->position.x, c.at.x, 1e-3);
            EXPECT_NEAR(hum->position.y, c.at.y, 1e-3);
            EXPECT_NEAR(hum->position.z, c.at.z, 1e-3);
            EXPECT_LE(hum->life, kLazerHumFrames);
            EXPECT_GT(hum->life, 0);
        }
    }
}

// A player standing in the beam: the first counted touch flashes at the
// beam's centre with effect 0x01; sparks fly (four draws each) while the
// cooldown exceeds 5, that is the 33 frames after the flash; the next flash
// comes 39 frames after the first, none within 38.
TEST_F(LazerScene, NoNewFlashWithin38Frames) {
    SetPlayer(0, 0, {0, 0, 0});
    Task* t = Laser({10, 0, 0}, {0, 0, 0}, {2.0f, 0.0f, 0.0f});
    SetPlayer(0, 0, {12, 0, 0});
    std::vector<int> flashes;
    std::vector<int> drawing;
    const int32_t flashesBefore = FlashCallCount;
    for (int f = 0; f < 100; ++f) {
        const int32_t before = FlashCallCount;
        const uint32_t randBefore = crt::RandState();
        ResetSoundCallRecord();
        Step();
        if (FlashCallCount != before) {
            flashes.push_back(f);
            EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 1);
            EXPECT_EQ(LastFlashCall.position.x, 10.0f);
            EXPECT_EQ(LastFlashCall.size, kLazerFlashSize);
            EXPECT_EQ(LastFlashCall.kind, kLazerFlashSparks);
            EXPECT_EQ(LazerWorkOf(t)->touch.x, 10.0f);
        }
        if (crt::RandState() != randBefore) drawing.push_back(f);
    }
    ASSERT_GE(flashes.size(), 2u);
    EXPECT_EQ(FlashCallCount - flashesBefore, int32_t(flashes.size()));
    for (size_t i = 1; i < flashes.size(); ++i) EXPECT_EQ(flashes[i] - flashes[i - 1], 39) << i;
    // Sparks in the 33 frames after each flash, none in the 5 before the next.
    std::vector<int> expected;
    for (int f0 : flashes)
        for (int f = f0 + 1; f <= f0 + 33 && f < 100; ++f) expected.push_back(f);
    EXPECT_EQ(drawing, expected);
}

// ---- Drawing ----

class LazerDrawScene : public stage8test::ObjectDrawScene {
protected:
    void SetUp() override {
        ObjectDrawScene::SetUp();
        for (auto& o : LazerDataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : LazerDataOverride) o = nullptr;
        ObjectDrawScene::TearDown();
    }
    Task* Load(VxVector pos, VxVector scale) { return ObjectDrawScene::Load(&LazerLoad, pos, {0, 0, 0}, scale); }
};

// Two lasers loaded one after the other take opposite flicker phases, so on
// any frame exactly one of them draws its beam (a green bar of 2 x 0.4,
// scaled by scale x + 1 = 0.05 to 0.1 x 0.4).
TEST_F(LazerDrawScene, NeighboursDrawBeamsOnOppositeFrames) {
    stage8test::QuadNode bar(-10.0f, 10.0f, -0.2f, 0.2f, 0, 255, 0);
    LazerDataOverride[int(LazerItem::Beam)] = &bar.node;
    Task* upper = Load({0.0f, 0.6f, 0.0f}, {-0.95f, 0.0f, 0.0f});
    Task* lower = Load({0.0f, -0.6f, 0.0f}, {-0.95f, 0.0f, 0.0f});
    ASSERT_EQ(upper->sortedDisplay, &LazerBeamDisplay);
    EXPECT_NE(upper->objectWork->action, lower->objectWork->action);
    int upperShown = 0;
    for (uint32_t frame : {10u, 11u, 12u, 4001u}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        ClearFrame();
        upper->sortedDisplay(upper);
        lower->sortedDisplay(lower);
        const auto picture = Frame();
        const bool upperLit = modeltest::Near(At(picture, 0.0f, 0.6f), 0x00FF00u, 12);
        const bool lowerLit = modeltest::Near(At(picture, 0.0f, -0.6f), 0x00FF00u, 12);
        EXPECT_NE(upperLit, lowerLit);
        EXPECT_TRUE(upperLit || modeltest::Near(At(picture, 0.0f, 0.6f), 0u, 4));
        EXPECT_EQ(upperLit, LazerBeamShown(upper->objectWork->action, frame));
        // Only 0.05 x 10 wide: nothing at 0.7 along x.
        EXPECT_TRUE(modeltest::Near(At(picture, 0.7f, 0.6f), 0u, 4));
        upperShown += upperLit;
    }
    EXPECT_EQ(upperShown, 2);
}

// The emitters stand at +-10 (scale x + 1) along the laser's x, moved along
// its z by the sweep: scale x -0.9 puts emitter A (red) at x 1 and B (blue)
// at x -1.
TEST_F(LazerDrawScene, EmittersAtTheirEnds) {
    stage8test::QuadNode red(-0.15f, 0.15f, -0.15f, 0.15f, 255, 0, 0);
    stage8test::QuadNode blue(-0.15f, 0.15f, -0.15f, 0.15f, 0, 0, 255);
    LazerDataOverride[int(LazerItem::EmitterA)] = &red.node;
    LazerDataOverride[int(LazerItem::EmitterB)] = &blue.node;
    Task* t = Load({0.0f, 0.3f, 0.0f}, {-0.9f, 0.0f, 0.0f});
    ASSERT_EQ(t->display, &LazerDisplay);
    ClearFrame();
    t->display(t);
    const auto picture = Frame();
    EXPECT_TRUE(modeltest::Near(At(picture, 1.0f, 0.3f), 0xFF0000u, 12)) << std::hex << At(picture, 1.0f, 0.3f);
    EXPECT_TRUE(modeltest::Near(At(picture, -1.0f, 0.3f), 0x0000FFu, 12)) << std::hex << At(picture, -1.0f, 0.3f);
    EXPECT_TRUE(modeltest::Near(At(picture, 0.0f, 0.3f), 0u, 4));
}

}  // namespace
