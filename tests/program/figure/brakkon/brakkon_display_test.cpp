// The digger family's display drawn off-screen from model and motion lists
// written here: the immunity blink, the glide bank, the sunglasses at rest,
// the bat's wing overlay (its shape motion, and the blend of two), the bat
// alternative's cycling body texture and its restoring, the carried object at
// the hands by member, and nothing of the family left after the stage.
// Expected places come from the written layout and the stated rules; colours
// from the written materials and textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_display.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/brakkon_display_fixture.h"

namespace {

constexpr float kBrakkonDisplayEyeZ = 5.0f;  // the scene's camera: (0, 0, 5) looking down -z

using namespace fixture::brakkon_display;

class BrakkonDisplayTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::error_code ec;
        std::filesystem::create_directories("resource/gd_PC", ec);
        std::string error;
        ASSERT_TRUE(WriteBrakkonDisplayMembers("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        TwoPlayerMode = 0;
        DemoMode = 0;
        TimeStopOwner = 0;
        CostumeBytes[0] = CostumeBytes[1] = 0;
    }
    void TearDown() override {
        TimeStopOwner = 0;
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    // Loads a member as player 0 facing the camera (its model axes are the
    // view's), its feet at (0, -8, -35), standing in row 0.
    Task* Load(int32_t kind) {
        Task* task = kind == kBrakkonKindDigger      ? LoadBrakkon(0)
                     : kind == kBrakkonKindBat       ? LoadVelisse(0)
                     : kind == kBrakkonKindDiggerAlt ? LoadBrakkonAlt(0)
                                                     : LoadVelisseAlt(0);
        if (task == nullptr) return nullptr;
        ObjectWork* o = task->objectWork;
        auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
        o->ang = {0, 0x8000, 0};
        PlaceFeet(o, b, {0.0f, -8.0f, -35.0f});
        b->player.upgrades = 0;
        b->player.motion.current = 0;
        b->player.motion.state = 3;
        b->player.motion.frame = 0.0f;
        return task;
    }
    // The body shape's centre half the body height above the feet.
    static void PlaceFeet(ObjectWork* o, BrakkonWork* b, const VxVector& feet) {
        o->pos = feet;
        ASSERT_NE(o->collision, nullptr);
        o->collision->shapes[0].centre = {feet.x, feet.y + b->player.physics.bodyHeight * 0.5f, feet.z};
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) const {
        const float depth = kBrakkonDisplayEyeZ - z;
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        BrakkonDisplay(task);
        return Frame();
    }
    static bool Is(uint32_t got, Colour want, int tolerance = 12) {
        return modeltest::Near(got, want.Rgb(), tolerance);
    }
};

// The body's front, a little above its middle, for feet at `o`.
VxVector BodyFront(const ObjectWork* o) { return {o->pos.x, o->pos.y + kBodyHeight * 0.6f, o->pos.z + kBodyHalf}; }

// Steps with bit 1 of the immunity timer set leave the body out, except while
// the player holds time still.
TEST_F(BrakkonDisplayTest, ImmuneDiggerShowsOnlyWithBitOneClear) {
    Task* task = Load(kBrakkonKindDigger);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    for (uint8_t owner : {0, 1}) {
        TimeStopOwner = owner;
        for (int16_t timer : {0, 1, 2, 3, 4, 5, 6, 7, 10}) {
            SCOPED_TRACE(testing::Message() << "owner " << int(owner) << " timer " << timer);
            PlayerImmunityTimer(o) = timer;
            const auto frame = Draw(task);
            const VxVector f = BodyFront(o);
            const bool shown = owner != 0 || (timer & 2) == 0;
            EXPECT_EQ(Is(At(frame, f.x, f.y, f.z), kDiggerColour), shown) << std::hex << At(frame, f.x, f.y, f.z);
        }
    }
}

// Where the head's middle shows for a body turned by Y and banked by `bank`
// about its own x (the matrix rules of the body, applied here directly).
VxVector HeadAt(const ObjectWork* o, int32_t bank) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(&m, 0x8000 - o->ang.y);
    vxRotateX(&m, bank);
    const VxVector local{0.0f, kHeadY + kHeadHeight * 0.5f, 0.0f};
    VxVector out;
    vxTransformPoint(&m, &out, &local);
    return out;
}

// Gliding (motion 105), the body banks toward the turn still to make (the
// facing less the target heading) by at most 2048 a frame; a small turn is
// reached at once. In motion 106 the bank fades with the frames left.
TEST_F(BrakkonDisplayTest, GlidingBodyBanksIntoTheTurnByAtMost2048AFrame) {
    Task* task = Load(kBrakkonKindDigger);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    // Facing +x / -x: the bank about the body's x tilts the head across the
    // view.
    o->ang.y = 0x4000;
    PlaceFeet(o, b, {0.0f, -6.0f, -30.0f});
    b->player.motion.current = 105;
    PlayerVelocity* velocity = PlayerVelocityOf(task->velocityWork);
    struct Step {
        int32_t target;  // the velocity work's heading
        int32_t bank;    // expected after this frame
    };
    const Step steps[] = {
        {0x4000 - 0x4000, 2048}, {0, 4096}, {0, 6144}, {0x4000, 4096}, {0x4000 + 0x300, 2048}, {0x4000 + 0x300, -0x300},
        {0x4000 - 0x100, 0x100}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "target " << std::hex << s.target << " bank " << s.bank);
        velocity->target.y = s.target;
        const auto frame = Draw(task);
        const VxVector want = HeadAt(o, s.bank);
        EXPECT_TRUE(Is(At(frame, want.x, want.y, want.z), kDiggerHead))
            << std::hex << At(frame, want.x, want.y, want.z);
        if (std::abs(s.bank) >= 2048) {
            const VxVector upright = HeadAt(o, 0);
            EXPECT_FALSE(Is(At(frame, upright.x, upright.y, upright.z), kDiggerHead));
        }
    }
    // Motion 106 (20 frames): the bank left times (1 - frame / 20).
    b->glideBank = 0x2000;
    b->player.motion.current = 106;
    for (float f : {0.0f, 10.0f, 15.0f}) {
        SCOPED_TRACE(f);
        b->player.motion.frame = f;
        const auto frame = Draw(task);
        const VxVector want = HeadAt(o, int32_t(0x2000 * (1.0f - f / 20.0f)));
        EXPECT_TRUE(Is(At(frame, want.x, want.y, want.z), kDiggerHead))
            << std::hex << At(frame, want.x, want.y, want.z);
        const VxVector full = HeadAt(o, 0x2000);
        if (f > 0.0f) {
            EXPECT_FALSE(Is(At(frame, full.x, full.y, full.z), kDiggerHead));
        }
    }
}

// The lenses hang at the head at their own place, upright exactly when the
// sunglasses angle is 0x2000; any other angle turns them about z by the
// distance left. Without the upgrade they are not drawn.
TEST_F(BrakkonDisplayTest, SunglassesRestUprightAtAngle0x2000) {
    Task* task = Load(kBrakkonKindDigger);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    struct Case {
        uint32_t upgrades;
        int32_t angle;
        bool upright;
    };
    const Case cases[] = {{kPlayerUpgradeDiggerSunglasses, 0x2000, true},
                          {kPlayerUpgradeDiggerSunglasses, 0x1000, false},
                          {kPlayerUpgradeDiggerSunglasses, 0, false},
                          {kPlayerUpgradeDiggerSunglasses, 0x3000, false},
                          {0, 0x2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.upgrades << " " << c.angle);
        b->player.upgrades = c.upgrades;
        b->sunglassesAngle = c.angle;
        const auto frame = Draw(task);
        // Near the bar's top, on its front.
        const float x = o->pos.x + kLensPos[0];
        const float y = o->pos.y + kHeadY + kLensPos[1] + kLensHeight - 0.4f;
        const float z = o->pos.z + kLensPos[2] + kLensHalf;
        EXPECT_EQ(Is(At(frame, x, y, z), kLensColour), c.upright) << std::hex << At(frame, x, y, z);
        // The bar's foot stays at its place whatever the turn.
        const float foot = o->pos.y + kHeadY + kLensPos[1] + 0.2f;
        EXPECT_EQ(Is(At(frame, x, foot, z), kLensColour), c.upgrades != 0) << std::hex << At(frame, x, foot, z);
    }
}

// The claws sit at the hands' nodes, and none are drawn in motion 30.
TEST_F(BrakkonDisplayTest, ClawsSitAtTheHandsExceptInMotionThirty) {
    Task* task = Load(kBrakkonKindDigger);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    b->player.upgrades = kPlayerUpgradeDiggerClaws;
    for (int16_t motion : {0, 30}) {
        SCOPED_TRACE(motion);
        b->player.motion.current = motion;
        const auto frame = Draw(task);
        for (const auto& hand : kHand) {
            const uint32_t got = At(frame, o->pos.x + hand[0], o->pos.y + hand[1] + 0.6f, o->pos.z + hand[2] + 0.6f);
            EXPECT_EQ(Is(got, kClawColour), motion != 30) << std::hex << got;
        }
    }
}

// The bat's wings: the overlay row's shape at the overlay frame (row 208
// rises from y 3 to 13 over its 40 frames), at the body root; while the
// overlay blends, the old and new shapes mixed by the blend factor.
TEST_F(BrakkonDisplayTest, BatWingsFollowTheOverlayShapeAndItsBlend) {
    Task* task = Load(kBrakkonKindBat);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    ASSERT_NE(CharacterModelTable[kWingSlot].object, nullptr);
    auto wingShows = [&](const std::vector<uint8_t>& frame, float x, float y) {
        return Is(At(frame, o->pos.x + x, o->pos.y + y, o->pos.z + kWingZ), kWingColour);
    };
    // Playing row 207 at frames 0 and 19.5 (a quarter of the way up is 3 +
    // 10 x 19.5 / 39).
    b->overlayState = 3;
    b->overlayMotion = 207;
    for (float f : {0.0f, 19.5f}) {
        SCOPED_TRACE(f);
        b->overlayFrame = f;
        const auto frame = Draw(task);
        const float y = kNewWingFirst[1] + (kNewWingLast[1] - kNewWingFirst[1]) * f / float(kNewFrames - 1);
        EXPECT_TRUE(wingShows(frame, kNewWingFirst[0], y));
        EXPECT_FALSE(wingShows(frame, kOldWing[0], kOldWing[1]));
        if (f > 0.0f) {
            EXPECT_FALSE(wingShows(frame, kNewWingFirst[0], kNewWingFirst[1]));
        }
    }
    // Blending from rows 205/206 (frame 0) to 207/208 (frame 0).
    b->overlayState = 2;
    b->overlayBlend[0] = {CharacterMotionTable[205].motion, CharacterMotionTable[207].motion, 0.0f, 0.0f};
    b->overlayBlend[1] = {CharacterMotionTable[206].motion, CharacterMotionTable[208].motion, 0.0f, 0.0f};
    for (float ratio : {0.0f, 0.5f, 0.75f}) {
        SCOPED_TRACE(ratio);
        b->overlayFrame = ratio;
        const auto frame = Draw(task);
        const float x = kOldWing[0] + (kNewWingFirst[0] - kOldWing[0]) * ratio;
        EXPECT_TRUE(wingShows(frame, x, kOldWing[1]));
        if (ratio > 0.0f) {
            EXPECT_FALSE(wingShows(frame, kOldWing[0], kOldWing[1]));
        }
        EXPECT_FALSE(wingShows(frame, kNewWingFirst[0], kNewWingFirst[1]));
    }
}

// The bat alternative's body shows texture (cycle / 2) + 2 of its list for
// each of the 14 cycle steps, and the model holds its own texture again after
// every draw: drawn alone it shows texture 0.
TEST_F(BrakkonDisplayTest, BatAlternativeCyclesTexturesTwoToEightAndRestoresThem) {
    Task* task = Load(kBrakkonKindBatAlt);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    VxObject* body = CharacterModelTable[kAltBodySlot].object;
    ASSERT_NE(body, nullptr);
    for (int16_t cycle = 0; cycle < 14; ++cycle) {
        SCOPED_TRACE(cycle);
        b->overlayState = cycle;
        const int texture = cycle / 2 + 2;
        const auto frame = Draw(task);
        const VxVector f = BodyFront(o);
        EXPECT_TRUE(Is(At(frame, f.x, f.y, f.z), TextureColour(texture), 16)) << std::hex << At(frame, f.x, f.y, f.z);
        // The model alone, after the draw, with the family's list current.
        ClearFrame();
        ASSERT_NE(b->texlist, nullptr);
        vxSetTexlist(b->texlist);
        ASSERT_NE(vxPushMatrix(), 0);
        vxTranslate(vxCurrentMatrix(), 0.0f, -8.0f, -35.0f);
        vxDrawChunkObject(body);
        vxPopMatrix();
        const auto alone = Frame();
        EXPECT_TRUE(Is(At(alone, f.x, f.y, f.z), TextureColour(0), 16)) << std::hex << At(alone, f.x, f.y, f.z);
    }
    // Motion 180 draws no body.
    b->player.motion.current = 180;
    b->overlayState = 4;
    const auto frame = Draw(task);
    const VxVector f = BodyFront(o);
    EXPECT_FALSE(Is(At(frame, f.x, f.y, f.z), TextureColour(4), 16));
}

// A carried object sits D in front of the hands (their middle plus D along
// the hands' summed down axes): 1.2 for the digger and its alternative, 1.5
// for the bat, 2.0 for the bat's alternative; in the throw motions at hand 1 +
// 2.5 along its first axis (+z) + D along its down axis.
TEST_F(BrakkonDisplayTest, CarriedObjectSitsAtTheHandsByMember) {
    struct Case {
        int8_t kind;
        float d;
    };
    const Case cases[] = {
        {kBrakkonKindDigger, 1.2f}, {kBrakkonKindDiggerAlt, 1.2f}, {kBrakkonKindBat, 1.5f}, {kBrakkonKindBatAlt, 2.0f}};
    static const CollisionShape kBox[1] = {
        {0, kShapeSphere, 0x07, 0xE0, 0x420, {0.0f, 0.0f, 0.0f}, 2.0f, 0.0f, 0.0f, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Task* task = Load(c.kind);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
        Task* box = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, EmptyFunction, "CarriedBox");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(CollisionInit(box, kBox, 1, 0), 1);
        box->objectWork->kind = 10;  // carried in the hands (contact 0x200)
        b->player.carriedObject = box;
        o->flags = uint16_t(o->flags | kPlayerFlagCarrying);
        for (int16_t requested : {0, 49}) {
            SCOPED_TRACE(requested);
            b->player.motion.requested = requested;
            box->objectWork->pos = {99.0f, 99.0f, 99.0f};
            Draw(task);
            VxVector want;
            if (requested == 49)
                want = {o->pos.x + kHand[0][0], o->pos.y + kHand[0][1] - c.d, o->pos.z + kHand[0][2] + 2.5f};
            else want = {o->pos.x, o->pos.y + kHand[0][1] - c.d, o->pos.z};
            EXPECT_NEAR(box->objectWork->pos.x, want.x, 1e-3f);
            EXPECT_NEAR(box->objectWork->pos.y, want.y, 1e-3f);
            EXPECT_NEAR(box->objectWork->pos.z, want.z, 1e-3f);
        }
        b->player.carriedObject = nullptr;
        FreeTask(box);
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// The body draw records the feet (the written foot nodes 2 to the left and
// right of the root, turned upside down) and raises the footstep bit, which
// the end-of-frame reset keeps; a draw that leaves the body out (blinking)
// records nothing and lowers it.
TEST_F(BrakkonDisplayTest, TheBodyDrawRecordsTheFeetAndRaisesTheFootstepBit) {
    for (int8_t kind : {kBrakkonKindDigger, kBrakkonKindBat, kBrakkonKindDiggerAlt, kBrakkonKindBatAlt}) {
        SCOPED_TRACE(int(kind));
        Task* task = Load(kind);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork& w = reinterpret_cast<BrakkonWork*>(task->userWork)->player;
        w.frameWord = 0;
        Draw(task);
        EXPECT_NE(w.frameWord & kPlayerFootstepFlag, 0u);
        // Loaded with its model axes the world's: the written +2 and -2 in x.
        const float side[2] = {2.0f, -2.0f};
        for (int foot = 0; foot < 2; ++foot) {
            const VxVector& p = w.draw.nodes[2 + foot];
            EXPECT_NEAR(p.x, o->pos.x + side[foot], 1e-3f) << foot;
            EXPECT_NEAR(p.y, o->pos.y, 1e-3f) << foot;
            EXPECT_NEAR(p.z, o->pos.z, 1e-3f) << foot;
            const VxVector& up = w.draw.nodes[BodyPointDirection(2 + foot)];
            EXPECT_NEAR(up.y, 1.0f, 1e-3f) << foot;
        }
        ResetPlayerFrameState(task->velocityWork, o, &w);
        EXPECT_EQ(w.frameWord, kPlayerFootstepFlag);
        PlayerImmunityTimer(o) = 2;
        Draw(task);
        EXPECT_EQ(w.frameWord & kPlayerFootstepFlag, 0u);
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// Loaded, drawn in every pass and freed with the stage: no block of the
// family is left.
TEST_F(BrakkonDisplayTest, NoFamilyBlockOutlivesTheStage) {
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    for (int8_t kind : {kBrakkonKindDigger, kBrakkonKindBat, kBrakkonKindDiggerAlt, kBrakkonKindBatAlt}) {
        SCOPED_TRACE(int(kind));
        Task* task = Load(kind);
        ASSERT_NE(task, nullptr);
        EXPECT_GT(GameBlocksHeld(), before);
        if (task->preDisplay != nullptr) task->preDisplay(task);
        Draw(task);
        if (task->display3 != nullptr) task->display3(task);
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
        const int32_t bodySlot = kind == kBrakkonKindDigger      ? 142
                                 : kind == kBrakkonKindBat       ? 171
                                 : kind == kBrakkonKindDiggerAlt ? 483
                                                                 : 504;
        EXPECT_EQ(CharacterModelTable[bodySlot].object, nullptr);
    }
}

}  // namespace
