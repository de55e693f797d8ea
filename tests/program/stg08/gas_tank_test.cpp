// Stage 8's gas tank and crate with a stand-in hero: two attacks within 5
// frames count once; the first counted hit makes the tank wobble (speed y
// 1.5), blink (white to 0xFFFF5050 in 20 frames, then 30 down to 0xFF803838
// and 20 back up) and sound 0x1011; the second bursts it the next frame (20
// points, six pieces, 0x1022, its placement gone for good); a tank hit once,
// unloaded and placed again, keeps its damage (a hit in its first 5 frames
// does not count) and bursts on the next counted hit; the smoke points; the
// crate bursts at the first attack (20 points, six pieces, the break sound of
// kind 9) and never returns, a walk into it only collides; the tank's part
// drawn in its tint, at the wobble's shift, and the plain boxes standing in
// for missing models at their heights (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg08/gas_tank.h"
#include "src/stg08/props_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

int TankPieceCount() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// The channels now playing an effect.
int TankEffectsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

class GasTankTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (int i = 0; i < 6; ++i) {
            rows_[i].model = &pieceModel_.model;
            rows_[i].offset = {float(i), 2.0f, 0.0f};
        }
        pieces_ = {6, rows_};
        Stg08PropDataOverride[int(Stg08PropItem::TankPieces)] = &pieces_;
        Stg08PropDataOverride[int(Stg08PropItem::BombePieces)] = &pieces_;
        sound_.Start({0, 1}, 64);
    }
    void TearDown() override {
        sound_.Stop();
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    // The hero beside the object (touching its cylinder), attacking or not;
    // or far away.
    void Hero(bool attacking, bool near = true) {
        SetPlayer(0, attacking ? 64 : 0, near ? VxVector{0.0f, 10.0f, reach_} : VxVector{0.0f, 20.0f, 300.0f});
        players_[0]->objectWork->flags = attacking ? kPlayerFlagAttacking : 0;
    }
    // Frames with the hero where he is: each reads the last pass's touch.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // One attack: a frame touching it while attacking, then the exec that
    // reads the touch while he still attacks; he leaves after it.
    void Attack() {
        Hero(true);
        Step();
        ExecTaskLevel(2);
        Hero(false, false);
    }
    Task* Tank() {
        Task* t = Place(&TankLoad, {0.0f, 0.0f, 0.0f});
        Step();  // the load
        return t;
    }

    modeltest::ColourQuad pieceModel_{200, 200, 200};
    CrashPiece rows_[6]{};
    Stg08PieceTable pieces_{};
    soundtest::PlainSoundTables sound_;
    float reach_ = 17.0f;  // the tank's radius is 15, the hero's 4
};

// Two attacks within 5 frames count once; after a longer gap the second
// counts, and the tank bursts the frame after: 20 points, six pieces, sound
// 0x1022 and its placement gone for good.
TEST_F(GasTankTest, SecondCountedHitBursts) {
    Task* t = Tank();
    ASSERT_EQ(t->exec, &TankExec);
    Hero(false, false);
    Frames(10);
    Attack();
    EXPECT_EQ(t->objectWork->nextAction, 1);
    EXPECT_EQ(TankEffectsPlaying(kTankHitEffect), 1);
    // The wobble: speed y 1.5 at the hit, then the spring of that frame.
    const TankWobble* w = TankWobbleOf(t);
    EXPECT_FLOAT_EQ(w->offset.y, 1.5f);
    EXPECT_FLOAT_EQ(w->speed.y, 1.5f * 0.8f - 1.5f * 0.62f);
    Frames(3);
    Attack();  // within 5 frames of the last counted one: not counted
    EXPECT_EQ(t->objectWork->nextAction, 1);
    Frames(3);
    Attack();  // the gap restarted at the uncounted hit: not counted either
    EXPECT_EQ(t->objectWork->nextAction, 1);
    Frames(6);
    EXPECT_EQ(LiveCounters.score, 0);
    Attack();  // counts the second hit
    EXPECT_EQ(t->objectWork->nextAction, 2);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(TankPieceCount(), 0);
    SetObjectSlot* slot = t->setEntry;
    ExecTaskLevel(2);  // bursts
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(TankPieceCount(), 6);
    EXPECT_EQ(TankEffectsPlaying(kTankBurstEffect), 1);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(t));
    EXPECT_EQ(LiveCounters.score, 20);
}

// Walking into the tank only collides; it counts nothing.
TEST_F(GasTankTest, WalkIntoItCountsNothing) {
    Task* t = Tank();
    Hero(false);
    Frames(40);
    EXPECT_GT(player_->objectWork->collision->hitCount, 0);
    EXPECT_EQ(t->objectWork->nextAction, 0);
    EXPECT_EQ(TankTint(t), kTankWhite);
}

// A tank hit once keeps its damage in its slot: unloaded and placed again it
// blinks and smokes from the start, a hit in its first 5 frames does not
// count, and the next counted hit bursts it.
TEST_F(GasTankTest, DamageSurvivesAReload) {
    Task* t = Tank();
    Hero(false, false);
    Frames(10);
    Attack();
    ASSERT_EQ(t->objectWork->nextAction, 1);
    SetObjectSlot* slot = t->setEntry;
    FreeTask(t);
    EXPECT_EQ(slot->savedByte, 1);
    // Placed again on the same slot.
    Task* again = CreateTaskWithWorks(kTaskWorkObject, 2, &TankLoad, "tank again");
    again->setEntry = slot;
    slot->task = again;
    slot->flags |= kSetSlotLoaded;
    Step();  // the load
    EXPECT_EQ(again->objectWork->nextAction, 1);
    Attack();  // in its first frames: not counted
    EXPECT_EQ(again->objectWork->nextAction, 1);
    EXPECT_NE(TankTint(again), kTankWhite);
    Frames(8);
    Attack();
    EXPECT_EQ(again->objectWork->nextAction, 2);
    Step();  // bursts
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(TankPieceCount(), 6);
    EXPECT_EQ(slot->flags & kSetSlotActive, 0);
}

// The blink after the first counted hit, frame by frame: white to 0xFFFF5050
// over 20 frames, down to 0xFF803838 over 30, back up over 20, and so on.
TEST_F(GasTankTest, BlinkColours) {
    Task* t = Tank();
    t->objectWork->nextAction = 1;
    // The expected tints from the rule's fractions.
    std::vector<uint32_t> expected;
    expected.push_back(kTankWhite);  // phase 0 -> 1
    float f = 0.0f;
    int phase = 1;
    while (expected.size() < 200) {
        const float step = phase == 2 ? 1.0f / 30.0f : 0.05f;
        f += step;
        const uint32_t from = phase == 1 ? kTankWhite : (phase == 2 ? kTankRed : kTankDarkRed);
        const uint32_t to = phase == 2 ? kTankDarkRed : kTankRed;
        if (f >= 1.0f) {
            expected.push_back(to);
            f = 0.0f;
            phase = phase == 2 ? 3 : 2;
        } else {
            expected.push_back(LerpColor(from, to, f));
        }
    }
    Hero(false, false);
    for (size_t i = 0; i < expected.size(); ++i) {
        Step();
        ASSERT_EQ(TankTint(t), expected[i]) << i;
    }
    // The phase changes after 20 frames, then every 30 and 20.
    EXPECT_EQ(expected[20], kTankRed);
    EXPECT_EQ(expected[50], kTankDarkRed);
    EXPECT_EQ(expected[70], kTankRed);
}

// Where each damage level smokes from: 15 from the axis and 21.5 higher a
// level, every other level on the opposite side, turned by the Y angle.
TEST_F(GasTankTest, SmokePoints) {
    struct Case {
        int32_t yaw, level;
        VxVector point;
    } const cases[] = {
        {0, 0, {15.0f, 0.0f, 0.0f}},
        {0, 1, {-15.0f, 21.5f, 0.0f}},
        {0x4000, 0, {0.0f, 0.0f, -15.0f}},
        {0x4000, 1, {0.0f, 21.5f, 15.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Task* t = Place(&TankLoad, {100.0f, 5.0f, -20.0f}, {0, c.yaw, 0});
        const VxVector p = TankSmokePoint(t, c.level);
        EXPECT_NEAR(p.x, 100.0f + c.point.x, 1e-4f);
        EXPECT_NEAR(p.y, 5.0f + c.point.y, 1e-4f);
        EXPECT_NEAR(p.z, -20.0f + c.point.z, 1e-4f);
        FreeTask(t);
    }
}

// The crate: a walk into it only collides; an attack bursts it at once for
// good (20 points, six pieces, the break sound of kind 9).
TEST_F(GasTankTest, CrateBurstsAtTheFirstAttack) {
    reach_ = 10.0f;  // the crate's radius is 8
    Task* t = Place(&BombeLoad, {0.0f, 0.0f, 0.0f});
    Step();
    ASSERT_EQ(t->exec, &BombeExec);
    Hero(false);
    Frames(10);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(t->exec, &BombeExec);
    Hero(false, false);
    Step();
    SetObjectSlot* slot = t->setEntry;
    Attack();
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(TankPieceCount(), 6);
    EXPECT_EQ(TankEffectsPlaying(BreakSoundEffect(kBombeBreakKind)), 1);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    ExecTaskLevel(2);
    EXPECT_FALSE(TaskAlive(t));
}

// ---- Drawn ----

struct TankQuadNode {
    modeltest::ColourMeshQuad quad;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    TankQuadNode(float y0, float y1) : quad(-0.5f, 0.5f, y0, y1, 255, 255, 255) {
        node.model = &quad.model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class GasTankDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        VxMeshPassMask = 3;
        // The tinted draw takes its colours from the sorted queue's scratch.
        ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        Stg08PropDataOverride[int(Stg08PropItem::TankBody)] = &body_.node;
        Stg08PropDataOverride[int(Stg08PropItem::TankPart)] = &part_.node;
    }
    void TearDown() override {
        for (auto& o : Stg08PropDataOverride) o = nullptr;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // The colour where a world point lands (the camera at (0, 0, 5) looking
    // down -z): the point is brought to depth 5 along its ray.
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float toFive = 5.0f / (5.0f - p.z);
        return At(frame, p.x * toFive, p.y * toFive);
    }
    Task* Loaded(VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &TankLoad, "tank");
        t->objectWork->pos = at;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        return Frame();
    }
    TankQuadNode body_{-1.0f, -0.2f};
    TankQuadNode part_{0.2f, 1.0f};
    std::list<SetObjectSlot> slots_;
};

// The body in its own colours, the part in the tank's tint.
TEST_F(GasTankDrawTest, PartDrawnInTheTint) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &TankLoad, "tank");
    SetObjectSlot& slot = slots_.emplace_back();
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    t->setEntry = &slot;
    t->exec(t);
    ASSERT_EQ(t->display, &TankDisplay);
    for (uint32_t tint : {kTankWhite, kTankRed, kTankDarkRed}) {
        SCOPED_TRACE(tint);
        std::memcpy(&t->objectWork->scale.z, &tint, sizeof tint);
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, -0.6f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), tint & 0xFFFFFFu, 8)) << std::hex << At(frame, 0.0f, 0.6f);
    }
}

// The part is drawn moved by the wobble's shift, its height always down by
// the shift's size: its middle, (0, 0.6, 0) unshifted, lands at (x, 0.6 -
// |y|, z), and nothing of it stays where it stands still.
TEST_F(GasTankDrawTest, PartDrawnAtTheWobbleShift) {
    const VxVector shifts[] = {{0.9f, 0.5f, 0.0f}, {-0.9f, -0.5f, 0.0f}, {1.0f, 0.3f, 1.2f}};
    for (const VxVector& s : shifts) {
        SCOPED_TRACE(testing::Message() << s.x << " " << s.y << " " << s.z);
        Task* t = Loaded({0.0f, 0.0f, 0.0f});
        ASSERT_EQ(t->display, &TankDisplay);
        TankWobbleOf(t)->offset = s;
        const uint32_t tint = kTankRed;
        std::memcpy(&t->objectWork->scale.z, &tint, sizeof tint);
        const auto frame = Drawn(t);
        const uint32_t background = At(frame, 2.6f, 1.9f);
        const uint32_t moved = At(frame, {s.x, 0.6f - std::fabs(s.y), s.z});
        EXPECT_TRUE(modeltest::Near(moved, tint & 0xFFFFFFu, 8)) << std::hex << moved;
        EXPECT_EQ(At(frame, 0.0f, 0.6f), background);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -0.6f), 0xFFFFFFu, 8));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Without models, plain boxes in the plain colour stand in: the body 15 wide
// and 20 high from the tank's foot (y 0 to 40), the part 10 wide and 8 high
// from 40 above it (y 40 to 56) in the colour times the tint. The tank stands
// far down the view so that both show whole.
TEST_F(GasTankDrawTest, PlainBoxesStandAtTheirHeights) {
    Stg08PropDataOverride[int(Stg08PropItem::TankBody)] = nullptr;
    Stg08PropDataOverride[int(Stg08PropItem::TankPart)] = nullptr;
    const VxVector at = {0.0f, -30.0f, -150.0f};
    Task* t = Loaded(at);
    ASSERT_EQ(t->display, &TankDisplay);
    const uint32_t tint = kTankRed;
    std::memcpy(&t->objectWork->scale.z, &tint, sizeof tint);
    // The plain colour times the tint, channel by channel.
    uint32_t part = 0;
    for (int shift = 0; shift < 24; shift += 8)
        part |= uint32_t(std::lround(((kTankPlainColour >> shift) & 0xFF) * ((tint >> shift) & 0xFF) / 255.0)) << shift;
    const auto frame = Drawn(t);
    const uint32_t background = At(frame, 2.6f, 1.9f);
    // The part's front face (z 10 nearer) from 42 to 54 high; the body's (z 15
    // nearer) at 5 and 35.
    for (float y : {42.0f, 48.0f, 54.0f}) {
        const uint32_t c = At(frame, {at.x, at.y + y, at.z + 10.0f});
        EXPECT_TRUE(modeltest::Near(c, part, 8)) << y << " " << std::hex << c;
    }
    for (float y : {5.0f, 35.0f}) {
        const uint32_t c = At(frame, {at.x, at.y + y, at.z + 15.0f});
        EXPECT_TRUE(modeltest::Near(c, kTankPlainColour & 0xFFFFFFu, 8)) << y << " " << std::hex << c;
    }
    // Above the part's top: nothing.
    EXPECT_EQ(At(frame, {at.x, at.y + 59.0f, at.z + 10.0f}), background);
}

}  // namespace
