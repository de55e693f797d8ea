// Stage 43's targets over the task kernel: "VULCAN" counts a hit of the
// walker's attacks only once its two-frame cool-down has run out, and at the
// fourth it throws its 9 pieces, scores 20 and is gone for good; a twin
// "LOCKON" bobs sin((z & 0xFFF) x F) x amplitude until both its parts are
// gone (losing one plays the break sound), then throws the twin form's 4 + 3
// pieces and scores 20; and by pixels, a "GATE" scrolls its field forward
// for cart 0 and the other way for cart 1, drawn with list A while its cart
// moves and list B while it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_break.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/stg43_data.h"
#include "src/stg43/targets43.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/model_writer.h"

namespace stg43_targets_test {

using namespace Ostrel::RenderCore;

using D = Stg43Data;

int CountTargetDebris() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

bool EffectPlaying(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
    return false;
}

// A counted piece table of `rows` rows of the one chunk model.
struct TargetPieceTable {
    lowtest::LowVector<uint8_t> bytes;
    TargetPieceTable(uint32_t rows, VxChunkModel* model) : bytes(4 + rows * sizeof(CrashPiece)) {
        std::memcpy(bytes.data(), &rows, 4);
        for (uint32_t i = 0; i < rows; ++i) {
            CrashPiece p{};
            p.model = model;
            std::memcpy(bytes.data() + 4 + i * sizeof(CrashPiece), &p, sizeof p);
        }
    }
};

class Stg43TargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        sound_.Start({0, 1, 8}, 64);
        crt::srand(43);
        ResetSoundCallRecord();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        CurrentStage = 43;
        FreezeByte = 0;
        StageFrameCounter = 0;
        for (const void*& o : Stg43DataOverride) o = nullptr;
        Stg43DataOverride[int(D::VulcanPieces)] = vulcanPieces_.bytes.data();
        for (uint32_t r = 0; r < stg43::kLockOnDebrisRows; ++r) {
            debris_[r].model = piece_.get();
            debris_[r].count = r % 2 == 0 ? 4 : 3;
        }
        debris_[0].count = 2;  // the small form's rows differ from the twin's
        Stg43DataOverride[int(D::LockOnDebris)] = debris_.data();
        // An attack of the walker: a task whose collision is of class 1.
        attack_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "attack");
        const CollisionShape s = {0, kShapeSphere, 0, 0, 0, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};
        CollisionInit(attack_, &s, 1, 1);
        attack_->objectWork->pos = {0.0f, 5000.0f, 0.0f};
        score0_ = LiveCounters.score;
    }
    void TearDown() override {
        StopAllSoundEffects();
        sound_.Stop();
        for (const void*& o : Stg43DataOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = 0;
        StageFrameCounter = 0;
    }
    Task* Place(TaskCallback load, VxVector pos, VxVector scale, int32_t angleZ = 0) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placement");
        t->objectWork->pos = pos;
        t->objectWork->scale = scale;
        t->objectWork->ang.z = angleZ;
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    void Hit(Task* t) { t->objectWork->collision->hits[0] = {0, 0, 0, attack_}; }
    void Step() {
        ExecTaskLevel(2);
        for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
            if (t->objectWork != nullptr && t->objectWork->collision != nullptr)
                for (CollisionHit& h : t->objectWork->collision->hits) h = {0xFF, 0xFF, 0, nullptr};
            t = t->next;
            if (t == TaskLevelHeads[2]) break;
        }
        SweepDeferredFree(1);
        ++StageFrameCounter;
    }
    soundtest::PlainSoundTables sound_;
    std::list<SetObjectSlot> slots_;
    Task* attack_ = nullptr;
    int32_t score0_ = 0;
    lowtest::LowObject<VxChunkModel> piece_;
    TargetPieceTable vulcanPieces_{9, piece_.get()};
    lowtest::LowVector<stg43::LockOnDebrisRow> debris_{stg43::kLockOnDebrisRows};
};

// Hits on the frames listed (1 = the first step); the count they make.
TEST_F(Stg43TargetsTest, AVulcanCountsAHitOnceItsCoolDownHasRunOut) {
    const struct {
        std::vector<int> frames;
        int counted;
    } cases[] = {
        {{1}, 1}, {{1, 2}, 1}, {{1, 3}, 2}, {{1, 2, 3}, 2}, {{1, 4}, 2}, {{2, 3, 5}, 2},
    };
    for (const auto& c : cases) {
        Task* v = Place(&stg43::ObjectVulcan, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
        ASSERT_EQ(v->exec, &stg43::VulcanExec);
        for (int f = 1; f <= 6; ++f) {
            for (int h : c.frames)
                if (h == f) Hit(v);
            Step();
        }
        EXPECT_EQ(int16_t(v->objectWork->spare), c.counted) << c.frames.size() << " hits from " << c.frames[0];
        FreeTask(v);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg43TargetsTest, FourHitsBreakAVulcanIntoNinePiecesForTwentyPoints) {
    Task* v = Place(&stg43::ObjectVulcan, {0.0f, 0.0f, 0.0f}, {0, 0, 0});
    SetObjectSlot& slot = slots_.back();
    for (int k = 0; k < 3; ++k) {
        Hit(v);
        Step();
        Step();
        Step();
    }
    EXPECT_EQ(int16_t(v->objectWork->spare), 3);
    EXPECT_TRUE(EffectPlaying(BreakSoundEffect(2))) << "each hit's sound";
    EXPECT_EQ(CountTargetDebris(), 0);
    EXPECT_EQ(LiveCounters.score, score0_);
    EXPECT_NE(slot.flags & kSetSlotActive, 0);
    StopAllSoundEffects();
    Hit(v);
    ExecTaskLevel(2);
    EXPECT_EQ(CountTargetDebris(), 9);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_TRUE(EffectPlaying(BreakSoundEffect(3))) << "the break's sound";
    EXPECT_EQ(v->exec, &FreeTask);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0) << "gone for good";
}

// The bob of a lock-on at frame F: sin((z & 0xFFF) x F, in 65,536 a turn) x
// the amplitude.
double LockOnBob(int32_t angleZ, uint32_t frame, float amplitude) {
    const uint32_t a = (uint32_t(angleZ & 0xFFF) * frame) & 0xFFFFu;
    return std::sin(double(a) * 2.0 * 3.14159265358979323846 / 65536.0) * double(amplitude);
}

std::vector<Task*> LockOnParts(Task* t) {
    std::vector<Task*> out;
    if (t->child == nullptr) return out;
    Task* c = t->child;
    do {
        if (c->exec != &FreeTask) out.push_back(c);
        c = c->next;
    } while (c != t->child);
    return out;
}

TEST_F(Stg43TargetsTest, ATwinLockOnBobsUntilBothPartsAreGone) {
    const int32_t angleZ = 0x7234;  // bob rate 0x234
    const float amplitude = 12.0f;
    Task* t = Place(&stg43::ObjectLockOn, {100.0f, 50.0f, 0.0f}, {amplitude, 1.0f, 0.0f}, angleZ);
    SetObjectSlot& slot = slots_.back();
    ASSERT_EQ(t->exec, &stg43::LockOnExec);
    std::vector<Task*> parts = LockOnParts(t);
    ASSERT_EQ(parts.size(), 2u);
    auto checkBob = [&](const char* when) {
        for (int k = 0; k < 5; ++k) {
            const uint32_t f = StageFrameCounter;
            Step();
            const double m = LockOnBob(angleZ, f, amplitude);
            EXPECT_NEAR(t->objectWork->scale.z, m, 2e-3) << when << " frame " << f;
            for (Task* p : LockOnParts(t)) {
                const float x = p->objectWork->character == 1 ? 110.0f : 90.0f;
                EXPECT_FLOAT_EQ(p->objectWork->pos.x, x) << when;
                EXPECT_NEAR(p->objectWork->pos.y, 50.0 + m, 2e-3) << when;
            }
        }
    };
    StageFrameCounter = 37;
    checkBob("both parts");
    // One part broken: a break sound, and the bob goes on.
    parts[0]->objectWork->flags |= kBreakablePartHitFlag;
    Step();
    Step();
    EXPECT_TRUE(EffectPlaying(BreakSoundEffect(7)));
    ASSERT_EQ(LockOnParts(t).size(), 1u);
    EXPECT_EQ(t->exec, &stg43::LockOnExec);
    EXPECT_EQ(CountTargetDebris(), 0);
    EXPECT_EQ(LiveCounters.score, score0_);
    checkBob("one part");
    // Both gone: the twin form's two rows (4 + 3 pieces), 20 points, gone.
    LockOnParts(t)[0]->objectWork->flags |= kBreakablePartHitFlag;
    for (int k = 0; k < 3 && t->exec != &FreeTask; ++k) Step();
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(CountTargetDebris(), 7);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

TEST_F(Stg43TargetsTest, ASmallLockOnHasOnePartAndItsOwnDebris) {
    Task* t = Place(&stg43::ObjectLockOn, {0.0f, 0.0f, 0.0f}, {5.0f, 0.5f, 0.0f}, 0x100);
    std::vector<Task*> parts = LockOnParts(t);
    ASSERT_EQ(parts.size(), 1u);
    Step();
    EXPECT_FLOAT_EQ(parts[0]->objectWork->pos.x, 0.0f);
    parts[0]->objectWork->flags |= kBreakablePartHitFlag;
    for (int k = 0; k < 3 && t->exec != &FreeTask; ++k) Step();
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(CountTargetDebris(), 2 + 3);
}

// ---- The gate's field, by pixels

constexpr uint32_t kGateLeft = 0xFFE02020u, kGateRight = 0xFF2040E0u, kGateIdle = 0xFF20C020u;

// An 8 x 1 texture, its left half and right half of two colours, repeating,
// as texture 0 of a list below 4 GiB.
struct GateTexture {
    RenderTexture texture;
    VxTexInfo info{};
    struct Records {
        VxTexTableEntry entry;
        VxTexName name;
        VxTexlist list;
    };
    lowtest::LowObject<Records> records;
    VxTexlist& list = records->list;
    GateTexture(uint32_t left, uint32_t right, int index) {
        EXPECT_TRUE(texture.Create(1, 8, 1, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
        LockRecord lr;
        EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
        uint32_t row[8];
        for (int x = 0; x < 8; ++x) row[x] = x < 4 ? left : right;
        std::memcpy(lr.bits, row, sizeof row);
        texture.Unlock();
        info.globalIndex = 4300 + index;
        info.desc.sourceFormat = 5;
        info.desc.width = 8;
        info.desc.height = 1;
        info.desc.texture = &texture;
        records->entry.palette = -1;
        records->entry.info = &info;
        records->name.entry = &records->entry;
        list.textures = &records->name;
        list.count = 1;
    }
};

// A textured quad x -1..1, y -0.5..0.5 facing the camera, u running 0 to 255
// (one whole texture) from left to right, white vertex colours times
// texture 0 of the current list, repeating.
struct GateFieldQuad {
    struct Parts {
        float positions[12] = {-1.0f, 0.5f, 0, -1.0f, -0.5f, 0, 1.0f, 0.5f, 0, 1.0f, -0.5f, 0};
        uint8_t colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        int16_t uv[8] = {0, 0, 0, 255, 255, 0, 255, 255};
        VxMeshAttr attrs[4];
        VxMesh mesh;
        VxMeshModel model;
        VxObject node;
    };
    lowtest::LowObject<Parts> parts;
    lowtest::LowVector<VxMeshParam> params;
    lowtest::LowVector<uint8_t> dlist;
    VxObject& node = parts->node;
    GateFieldQuad() {
        Parts& p = *parts;
        auto param = [](uint8_t type, uint32_t data) {
            VxMeshParam q{};
            q.type = type;
            q.data = data;
            return q;
        };
        const uint32_t repeat = (uint32_t(kVxWrapRepeat) << 18) | (uint32_t(kVxWrapRepeat) << 16);
        params = {param(0, (1u << 16) | (1u << 12) | (4u << 8)),
                  param(0, (3u << 16) | (1u << 12) | (10u << 8)),
                  param(0, (5u << 16) | (1u << 12) | (3u << 8)),
                  param(1, (3u << 2) | (3u << 6) | (3u << 10)),
                  param(2, 1u | 0x100u | 0x800u | (1u << 4)),
                  param(8, repeat),
                  param(9, 0),
                  param(10, (4u << 4) | 10u)};
        p.attrs[0] = {kVxMeshAttrPosition, 12, sizeof p.positions, 0, p.positions, 0};
        p.attrs[1] = {kVxMeshAttrColor0, 4, sizeof p.colours, 0, p.colours, 0};
        p.attrs[2] = {kVxMeshAttrTex0, 4, sizeof p.uv, 0, p.uv, 0};
        p.attrs[3].attr = kVxMeshAttrEnd;
        dlist = lowtest::ToLow(
            fixture::DisplayList({2, 2, 2}).Strip({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}).Finish());
        p.mesh = {params.data(), uint32_t(params.size()), dlist.data(), uint32_t(dlist.size())};
        p.model.attrs = p.attrs;
        p.model.opaque = &p.mesh;
        p.model.opaqueCount = 1;
        p.model.r = 1.2f;
        p.node.model = &p.model;
        p.node.scl[0] = p.node.scl[1] = p.node.scl[2] = 1.0f;
    }
};

class Stg43GateDrawTest : public stagetest::StageDrawScene<Stg43DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 43;
        StageFrameCounter = 0;
        stg43::CartInMotionFlags[0] = stg43::CartInMotionFlags[1] = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        stg43::CartInMotionFlags[0] = stg43::CartInMotionFlags[1] = 0;
        StageFrameCounter = 0;
        CurrentStage = 0;
        StageDrawScene::TearDown();
    }
    SetObjectSlot slot_{};
};

// The field's texture moves by the counter (8 a frame, forward for cart 0,
// back for cart 1) mod 512, 255 a whole texture: after 8 frames a point an
// eighth along the field (u 32) shows u 96 (the left half) for cart 0 and u
// 32 + 448 = 480, 0.88 of a texture (the right half), for cart 1; at u 96
// the reverse (160: right; 544, 0.13: left). Unmoved, both points show the
// left half. While its cart is still the gate draws with list B.
TEST_F(Stg43GateDrawTest, AGateOfCartOneScrollsItsFieldTheOtherWay) {
    GateTexture moving(kGateLeft, kGateRight, 0);
    GateTexture idle(kGateIdle, kGateIdle, 1);
    GateFieldQuad field;
    stagetest::ColourQuadNode frame(0.6f, 1.0f, 0.6f, 1.0f, 40, 200, 200);
    Stg43DataOverride[int(D::GateField)] = &field.node;
    Stg43DataOverride[int(D::GateFrame)] = &frame.node;
    Stg43DataOverride[int(D::GateListA)] = &moving.list;
    Stg43DataOverride[int(D::GateListB)] = &idle.list;
    const struct {
        float cart;
        int frames;
        int32_t moving;
        uint32_t eighth, threeEighths;
    } cases[] = {
        {0.0f, 0, 1, kGateLeft, kGateLeft},  {0.0f, 8, 1, kGateLeft, kGateRight}, {1.0f, 8, 1, kGateRight, kGateLeft},
        {2.5f, 8, 1, kGateRight, kGateLeft}, {0.5f, 8, 1, kGateLeft, kGateRight}, {1.0f, 0, 0, kGateIdle, kGateIdle},
        {0.0f, 8, 0, kGateIdle, kGateIdle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("cart scale " + std::to_string(c.cart) + ", " + std::to_string(c.frames) + " frames");
        const int cart = c.cart < 1.0f ? 0 : 1;
        stg43::CartInMotionFlags[cart] = c.moving;
        stg43::CartInMotionFlags[1 - cart] = 1 - c.moving;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg43::ObjectGate43, "gate");
        ASSERT_NE(t, nullptr);
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = &slot_;
        t->objectWork->scale.x = c.cart;
        t->exec(t);
        ASSERT_EQ(t->exec, &stg43::Gate43Exec);
        t->exec(t);  // the byte of its cart, and the first step
        for (int f = 1; f < c.frames; ++f) t->exec(t);
        if (c.frames == 0) t->spare[1] = 0;
        const std::vector<uint8_t> f = Draw(&stg43::Gate43Display, t);
        EXPECT_TRUE(modeltest::Near(At(f, -0.75f, -0.2f), c.eighth & 0xFFFFFFu, 12))
            << std::hex << At(f, -0.75f, -0.2f);
        EXPECT_TRUE(modeltest::Near(At(f, -0.25f, -0.2f), c.threeEighths & 0xFFFFFFu, 12))
            << std::hex << At(f, -0.25f, -0.2f);
        EXPECT_TRUE(modeltest::Near(At(f, 0.8f, 0.8f), 0x28C8C8u, 12)) << "the frame";
        t->setEntry = nullptr;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace stg43_targets_test

namespace stg43_targets_test {

class Stg43VulcanDrawTest : public stagetest::StageDrawScene<Stg43DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 43;
        StageFrameCounter = 0;
        body_.node.child = &lamp_.node;
        Stg43DataOverride[int(D::VulcanBody)] = &body_.node;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageFrameCounter = 0;
        CurrentStage = 0;
        StageDrawScene::TearDown();
    }
    SetObjectSlot slot_{};
    stagetest::ColourQuadNode body_{-1.0f, 1.0f, -1.0f, 0.0f, 255, 255, 255};
    stagetest::ColourQuadNode lamp_{-0.3f, 0.3f, 0.3f, 0.9f, 255, 255, 255};
};

// The body tinted from white toward (255, 80, 80) by the flash (plain
// without one), dropped by the spring's |y| whichever way it swings; the
// lamp from white toward (48, 48, 48) by 0.5 + 0.5 sin(640 F): half way at
// F = 0, nearly white at F = 77 (49,280 units, 270.7 degrees).
TEST_F(Stg43VulcanDrawTest, AVulcanFlashesRedAndDropsWithItsSpring) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg43::ObjectVulcan, "vulcan");
    ASSERT_NE(t, nullptr);
    slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    t->setEntry = &slot_;
    t->exec(t);
    ASSERT_EQ(t->exec, &stg43::VulcanExec);
    auto* w = reinterpret_cast<stg43::TargetSpringWork*>(t->velocityWork);
    const struct {
        float flash, springY;
        uint32_t frame;
        uint32_t body;
        int lamp;
    } cases[] = {
        {0.0f, 0.0f, 0, 0xFFFFFFu, 0x30 + (0xFF - 0x30) / 2},
        {1.0f, 0.0f, 0, 0xFF5050u, 0x30 + (0xFF - 0x30) / 2},
        {0.5f, 0.4f, 0, 0xFFA7A7u, 0x30 + (0xFF - 0x30) / 2},
        {0.5f, -0.4f, 77, 0xFFA7A7u, 0xFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flash) + " " + std::to_string(c.springY));
        w->flash = c.flash;
        w->springOffset = {0.0f, c.springY, 0.0f};
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> f = Draw(&stg43::VulcanDisplay, t);
        const float drop = std::fabs(c.springY);
        EXPECT_TRUE(modeltest::Near(At(f, 0.6f, -0.5f - drop), c.body, 4)) << std::hex << At(f, 0.6f, -0.5f - drop);
        EXPECT_TRUE(stagetest::NearGrey(At(f, 0.0f, 0.6f - drop), c.lamp, 4)) << std::hex << At(f, 0.0f, 0.6f - drop);
        if (drop > 0.0f) {
            EXPECT_TRUE(modeltest::Near(At(f, 0.6f, -0.1f), 0x000000u, 4)) << "dropped, not raised";
        }
    }
    t->setEntry = nullptr;
}

}  // namespace stg43_targets_test
