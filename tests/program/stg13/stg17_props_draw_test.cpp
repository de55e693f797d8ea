// Stage 17's road props drawn over the sample props data of the fixture
// builder (a data module of their own records only): a table prop's box and
// its pieces when it breaks, a paper drawn whole and then blended as it
// fades, the sand pile's morph by its size, and a pole that names more
// children than its saved byte has bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/low_memory.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/flying_papers.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_props.h"
#include "tests/support/debug_lines.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage17_props.h"

namespace {

constexpr VxVector kPropsEye17 = {0.0f, 12.0f, 120.0f};
constexpr VxVector kPropsLook17 = {0.0f, 0.0f, -120.0f};

class Stg17PropsDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
        fixture::PeDataModuleBuilder b;
        fixture::AddStage17PropsData(b);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        for (const void*& o : Stg17DataOverride) o = nullptr;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        savedPlayer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &player_;  // near the props: they stay loaded
        Stg17TakePropsData();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stg17ForgetPropsData();
        for (const void*& o : Stg17DataOverride) o = nullptr;
        PlayerObjectWorks[0] = savedPlayer_;
        win::SetDebugOutputSink(nullptr, nullptr);
        SampleTreeScene::TearDown();
    }
    Task* Place(TaskCallback load, float scaleX, SetObjectSlot* slot, VxVector at = {0.0f, 0.0f, 0.0f}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "PROP");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale.x = scaleX;
        slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot->task = t;
        t->setEntry = slot;
        load(t);
        return t;
    }
    std::vector<uint8_t> Shoot() { return ShootFromTestCamera(eye_, kPropsLook17); }
    uint32_t PixelOf(const std::vector<uint8_t>& frame, const VxVector& p) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye_, kPropsLook17, p, &x, &y);
        return Pixel(frame, x, y) & 0xFFFFFFu;
    }
    // Pixels whose colour lies within `tolerance` of (r, g, b) in every channel.
    int CountNear(const std::vector<uint8_t>& frame, int r, int g, int b, int tolerance) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t c = Pixel(frame, x, y);
                if (std::abs(int(c >> 16 & 0xFF) - r) <= tolerance && std::abs(int(c >> 8 & 0xFF) - g) <= tolerance &&
                    std::abs(int(c & 0xFF) - b) <= tolerance)
                    ++n;
            }
        return n;
    }
    static bool Near17(uint32_t c, int r, int g, int b, int tolerance) {
        return std::abs(int(c >> 16 & 0xFF) - r) <= tolerance && std::abs(int(c >> 8 & 0xFF) - g) <= tolerance &&
               std::abs(int(c & 0xFF) - b) <= tolerance;
    }
    VxVector eye_ = kPropsEye17;
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
};

// The loads find the written table: row 4 (plain) draws its own box, whose
// colour the fixture gives as (40 + 10 r, 200 - 8 r, 90).
TEST_F(Stg17PropsDrawTest, ATablePropDrawsItsRowsBox) {
    SetObjectSlot slot{};
    Task* prop = Place(&ObjectRObj17, 4.0f, &slot);
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(ModelObjectEntryOf(prop)->tree, nullptr) << "the row's model comes from the data module";
    const auto frame = Shoot();
    const uint32_t c = PixelOf(frame, {0.0f, 12.0f, fixture::kStage17PropHalf});
    EXPECT_TRUE(Near17(c, 80, 168, fixture::kStage17PropBlue, 10)) << std::hex << c;
    // Beside the box, nothing.
    EXPECT_EQ(PixelOf(frame, {3.0f * fixture::kStage17PropHalf, 12.0f, 0.0f}), 0u);
}

// A touch-break prop with the paper flag (row 9) breaks: its orange pieces
// and white papers fly where it stood; from the eighth frame after the hit
// the prop itself (no remains) is gone and draws nothing.
TEST_F(Stg17PropsDrawTest, ABrokenPropShowsItsPiecesAndPapersThenIsGone) {
    SetObjectSlot slot{};
    Task* prop = Place(&ObjectRObj17, fixture::kStage17PaperPropScaleX, &slot);
    ASSERT_NE(prop, nullptr);
    const int rowR = 40 + 10 * 9, rowG = 200 - 8 * 9;
    const auto intact = Shoot();
    EXPECT_GT(CountNear(intact, rowR, rowG, fixture::kStage17PropBlue, 10), 500);
    EXPECT_EQ(CountNear(intact, 250, 140, 20, 40), 0);
    prop->objectWork->nextAction |= kPropHit;  // touched by a player
    prop->exec(prop);
    EXPECT_EQ(FlyingPaperCount(), 8);
    for (int f = 0; f < 8; ++f) prop->exec(prop);
    ASSERT_EQ(prop->exec, &FreeTask);
    prop->display = nullptr;  // ends with the next exec pass
    const auto broken = Shoot();
    EXPECT_GT(CountNear(broken, 250, 140, 20, 40), 20) << "the pieces";
    EXPECT_GT(CountNear(broken, 255, 255, 255, 30), 10) << "the papers";
    EXPECT_EQ(CountNear(broken, rowR, rowG, fixture::kStage17PropBlue, 6), 0) << "the prop";
}

// A paper at rest fades by 1/15 a frame: drawn whole it is the paper's
// white; fading, it is blended by its alpha over the black frame.
TEST_F(Stg17PropsDrawTest, AFadingPaperIsBlendedByItsAlpha) {
    VxObject* node = Stg17Finds().ChunkNode(Stg17Data::PaperNode);
    ASSERT_NE(node, nullptr);
    const VxVector at{0.0f, 12.0f, 0.0f};
    const VxAngle3 flat{0, 0, 0};
    const VxVector still{0.0f, 0.0f, 0.0f};
    SpawnFlyingPaper(&at, &flat, at.y, &still, &still, node, Stg17Finds().Texlist(Stg17Data::PaperTexlist));
    ASSERT_EQ(FlyingPaperCount(), 1);
    const VxVector face{0.0f, 12.0f, fixture::kStage17PaperHalf};
    const uint32_t whole = PixelOf(Shoot(), face);
    ASSERT_GT(int(whole >> 16 & 0xFF), 150) << std::hex << whole;
    Task* effect = FlyingPaperTask();
    ASSERT_NE(effect, nullptr);
    // It lies on its floor, slower than 0.1: at rest, 1/15 of its alpha a frame.
    float alpha = 1.0f;
    for (int frames = 1; frames <= 7; ++frames) {
        FlyingPaperExec(effect);
        alpha -= 1.0f / 15.0f;
        if (frames != 1 && frames != 7) continue;
        const uint32_t c = PixelOf(Shoot(), face);
        SCOPED_TRACE(testing::Message() << "frame " << frames << " pixel " << std::hex << c);
        for (int shift : {16, 8, 0}) {
            const double expected = double(whole >> shift & 0xFF) * double(alpha);
            EXPECT_NEAR(double(c >> shift & 0xFF), expected, 8.0);
        }
    }
}

// The sand pile is its shape motion at morph frame trunc((1 - sin((size / 7)
// x 90 + 90 degrees)) x 7): size 0 gives frame 0 (the flat key), 3.5 frame 2
// (1 - sin 135 degrees = 0.29, x 7 = 2.05) and 7 frame 7; the fixture's key k
// has its top at 14 x k / 7 (at least 0.5).
TEST_F(Stg17PropsDrawTest, TheSandPileIsDrawnByItsMorphFrame) {
    Task* sand = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSand17, "ObjectSand");
    ASSERT_NE(sand, nullptr);
    sand->exec(sand);  // the set-up
    ASSERT_EQ(sand->display, &Sand17Display);
    eye_ = {0.0f, 0.0f, 120.0f};  // level with its foot: above its top only the sky
    struct Case {
        float size;
        float top;
    } const cases[] = {{0.0f, 0.5f}, {3.5f, 4.0f}, {7.0f, 14.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        sand->spare[1] = 0;
        std::memcpy(&sand->spare[1], &c.size, sizeof c.size);
        const auto frame = Shoot();
        const float z = fixture::kStage17SandHalf;
        // Its front face up to the key's top, nothing above.
        const uint32_t below = PixelOf(frame, {0.0f, c.top * 0.5f, z});
        EXPECT_NE(below, 0u);
        EXPECT_GT(int(below >> 16 & 0xFF), int(below & 0xFF)) << std::hex << below;  // sand, not smoke
        EXPECT_EQ(PixelOf(frame, {0.0f, c.top + 1.5f, z}), 0u);
    }
    // Without the shape motion the chunk stands in, scaled by the size.
    EXPECT_EQ(stagetest::SaidContaining("sand pile has no shape motion"), 0);
}

// Settled, the pile fades over the 30 frames before it ends: its chunk drawn
// translucent with vertex alpha (1 - counter / 30) x 255. Fifteen frames after
// settling that is 127: the tint makes each colour channel c x 255 >> 8 and
// its alpha 255 x 127 >> 8 = 126; seen level through the block's front and
// back faces, two such layers lie over the black frame: c' x (1 - (1 - k)^2)
// with k = 126 / 255.
TEST_F(Stg17PropsDrawTest, TheSettledSandPileFadesByItsVertexAlpha) {
    Task* sand = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectSand17, "ObjectSand");
    ASSERT_NE(sand, nullptr);
    sand->exec(sand);  // the set-up
    for (int f = 0; f < 60 && sand->objectWork->action == 0; ++f) sand->exec(sand);
    ASSERT_EQ(sand->objectWork->action, 1) << "settled";
    ASSERT_EQ(sand->sortedDisplay, &Sand17SortedDisplay);
    for (int f = 0; f < 15; ++f) sand->exec(sand);
    ASSERT_EQ(sand->objectWork->spare, 15);
    eye_ = {0.0f, 7.0f, 120.0f};
    const uint32_t c = PixelOf(Shoot(), {0.0f, 7.0f, fixture::kStage17SandHalf});
    const double k = double(255 * 127 >> 8) / 255.0;
    const double cover = 1.0 - (1.0 - k) * (1.0 - k);
    const int want[3] = {int(std::lround((fixture::kStage17SandColour[0] * 255 >> 8) * cover)),
                         int(std::lround((fixture::kStage17SandColour[1] * 255 >> 8) * cover)),
                         int(std::lround((fixture::kStage17SandColour[2] * 255 >> 8) * cover))};
    EXPECT_TRUE(Near17(c, want[0], want[1], want[2], 6))
        << std::hex << c << std::dec << " want " << want[0] << ", " << want[1] << ", " << want[2];
}

// A pole naming ten children makes eight (one bit of its saved byte each),
// said once however often the data is taken.
TEST_F(Stg17PropsDrawTest, APoleMakesAtMostEightChildrenSaidOnce) {
    struct Poles {
        uint32_t count;
        RoadPropLooks rows[3];
    };
    auto* children = static_cast<PoleChildDescriptor*>(LowAlloc(10 * sizeof(PoleChildDescriptor)));
    for (int i = 0; i < 10; ++i)
        children[i] = PoleChildDescriptor{{float(i), 59.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, kPoleChildLoadProp};
    auto* poles = LowNew<Poles>();
    poles->count = 3;
    poles->rows[2].breakRecord = children;
    poles->rows[2].breakCount = 10;
    Stg17DataOverride[int(Stg17Data::PoleModels)] = poles;
    Stg17TakePropsData();
    Stg17TakePropsData();
    SetObjectSlot slot{};
    Task* pole = Place(&ObjectPoleObj17, 2.0f, &slot);
    ASSERT_NE(pole, nullptr);
    pole->exec(pole);
    int made = 0;
    float farthest = -1.0f;
    for (Task* c = pole->child; c != nullptr; c = c->next) {
        ++made;
        farthest = std::max(farthest, c->objectWork->pos.x);
        if (c->next == pole->child) break;
    }
    EXPECT_EQ(made, 8);
    EXPECT_EQ(farthest, 7.0f);  // descriptors 8 and 9 are left out
    EXPECT_EQ(stagetest::SaidContaining("more than 8 children"), 1);
    FreeAllTasks();
    Stg17ForgetPropsData();
    Stg17DataOverride[int(Stg17Data::PoleModels)] = nullptr;
    LowDelete(poles);
    LowFree(children);
}

}  // namespace
