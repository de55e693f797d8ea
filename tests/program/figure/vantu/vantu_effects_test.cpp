// The hero family's effect lists and move effects, drawn off-screen over the
// family's effect archives (39 solid colours each, every entry of every file
// its own colour): the loaders read each file once per list until every task
// is freed, and never fill more than a list's 39 entries; the dash sparks and
// the charge spirals draw from the list the owner's character id picks, the
// owner's own list when that one was never loaded, and nothing without
// either; the homing trail spans the move while it is shorter than 40 units
// and keeps the model's own shape from there on (and where the move has not
// moved); the spirals fade for 31 steps and end on the next, and the rival's
// expanding spirals turn the other way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_hero_effects.h"

namespace {

using fixture::HeroEffectFile;

// A chunk model of the fixture's kept below 4 GiB, as one node.
struct VantuEffLowModel {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    explicit VantuEffLowModel(const fixture::ChunkModelSpec& spec)
        : vwords(lowtest::ToLow(spec.vertexWords)), pwords(lowtest::ToLow(spec.polygonWords)) {
        model->vlist = reinterpret_cast<int32_t*>(vwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
        model->r = spec.radius;
        node->model = model.get();
        for (float& f : node->scl) f = 1.0f;
    }
};

// The global index of a list entry's texture (-1: none).
int32_t VantuEffIndex(VantuEffectList list, int entry) {
    const VxTexTableEntry* e = vxBindableEntry(VantuEffectTexlist(list)->textures[entry]);
    return e != nullptr && e->info != nullptr ? e->info->globalIndex : -1;
}

class VantuEffectsTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        vxInitTextureTable(table_);
        vxInitTextureInfoPool(pool_);
        vxLoadedTextureCount = 0;
        vxRenderState = &vxRenderStates[0];
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        tree_ = std::make_unique<testtree::ResourceTree>();
        for (HeroEffectFile f : {HeroEffectFile::Hero, HeroEffectFile::Rival, HeroEffectFile::PinkSprinter})
            WriteArchive(fixture::HeroEffectFileName(f), f);
        work_.playerNumber = 0;
        PlayerWorks[0] = &work_;
        PlayerObjectWorks[0] = &object_;
        PlayerVelocityWorks[0] = &velocity_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        CharacterModelTable[20].object = nullptr;
        FreePlayerCommon();
        vxReleaseAllTextures();
        TwoPlayerMode = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        tree_.reset();
        ModelScene::TearDown();
    }
    // The archive of `file`'s colours written under `name`.
    void WriteArchive(const std::string& name, HeroEffectFile file, int count = fixture::kHeroEffectTextures) {
        tree_->WriteData(name + ".PRS", PrsCompress(fixture::HeroEffectArchive(file, count)));
    }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        if (task != nullptr && task->display3 != nullptr) task->display3(task);
        return Frame();
    }
    // Pixels of the frame within 6 of a colour (0xRRGGBB).
    int Count(const std::vector<uint8_t>& frame, uint32_t colour) const {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, colour, 6)) ++n;
        return n;
    }
    // The colour at a world point seen by the scene's camera at (0, 0, 5).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) const {
        const float k = 5.0f / (5.0f - z);
        int px = 0, py = 0;
        Project(x * k, y * k, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    PlayerWork work_{};
    ObjectWork object_{};
    PlayerVelocityWork velocity_{};
    static inline VxTexTableEntry table_[kVxTextureTableSize];
    static inline VxTexInfo pool_[kVxTextureTableSize];
};

// ---- The lists ----

// The hero in both slots reads "V_EFFTEX" once: a file rewritten between the
// loads leaves the list as the first load filled it, with one holder. The
// hero against the robot double reads it twice, into two lists with two
// holders. Once every task is freed the holders are gone, the lists empty,
// and the next hero load reads the file again.
TEST_F(VantuEffectsTest, EachListIsReadOnceUntilEveryTaskIsFreed) {
    PlayerWorks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    PlayerVelocityWorks[0] = nullptr;
    const int32_t heroFirst = int32_t(fixture::HeroEffectFirstIndex(HeroEffectFile::Hero));
    const int32_t otherFirst = int32_t(fixture::HeroEffectFirstIndex(HeroEffectFile::Rival));
    auto filledFrom = [](VantuEffectList list, int32_t first) {
        for (int i = 0; i < 39; ++i)
            if (VantuEffIndex(list, i) != first + i) return false;
        return true;
    };
    // Both slots the hero.
    ASSERT_NE(LoadVantu(0), nullptr);
    EXPECT_TRUE(filledFrom(VantuEffectList::Hero, heroFirst));
    Task* holder = VantuEffectHolder(VantuEffectList::Hero);
    ASSERT_NE(holder, nullptr);
    WriteArchive("V_EFFTEX", HeroEffectFile::Rival);
    ASSERT_NE(LoadVantu(1), nullptr);
    EXPECT_TRUE(filledFrom(VantuEffectList::Hero, heroFirst));
    EXPECT_EQ(VantuEffectHolder(VantuEffectList::Hero), holder);
    EXPECT_EQ(stagetest::CountLiveTasks("ManTex"), 1);
    EXPECT_EQ(VantuEffectHolder(VantuEffectList::RobotDouble), nullptr);

    // Every task freed: the next load reads the file as it is now.
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(VantuEffectHolder(VantuEffectList::Hero), nullptr);
    EXPECT_EQ(VantuEffIndex(VantuEffectList::Hero, 0), -1);
    ASSERT_NE(LoadVantu(0), nullptr);
    EXPECT_TRUE(filledFrom(VantuEffectList::Hero, otherFirst));
    FreeAllTasks();
    SweepDeferredFree(1);

    // The hero against the robot double (player 1's alternative in versus
    // play): the same file read again, into the double's own list.
    WriteArchive("V_EFFTEX", HeroEffectFile::Hero);
    TwoPlayerMode = 1;
    AltCharacterBytes[1] = 1;
    Task* hero = LoadVantu(0);
    ASSERT_NE(hero, nullptr);
    WriteArchive("V_EFFTEX", HeroEffectFile::Rival);
    Task* robot = LoadKazrel(1);
    ASSERT_NE(robot, nullptr);
    ASSERT_EQ(reinterpret_cast<VantuWork*>(robot->userWork)->player.kind, kVantuKindDouble);
    EXPECT_TRUE(filledFrom(VantuEffectList::Hero, heroFirst));
    EXPECT_TRUE(filledFrom(VantuEffectList::RobotDouble, otherFirst));
    EXPECT_NE(VantuEffectHolder(VantuEffectList::Hero), nullptr);
    EXPECT_NE(VantuEffectHolder(VantuEffectList::RobotDouble), nullptr);
    EXPECT_NE(VantuEffectHolder(VantuEffectList::Hero), VantuEffectHolder(VantuEffectList::RobotDouble));
    EXPECT_EQ(stagetest::CountLiveTasks("ManTex"), 2);
    // Freeing the object levels leaves the holders (they live on level 0).
    FreeObjectTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(stagetest::CountLiveTasks("ManTex"), 2);
}

// A file of 45 textures fills the list's 39 entries by position and nothing
// beyond: the next list (the rival's) stays empty.
TEST_F(VantuEffectsTest, AFileOfFortyFiveTexturesFillsThirtyNine) {
    WriteArchive("V_EFFTEX", HeroEffectFile::Hero, 45);
    LoadVantuEffTex();
    const int32_t first = int32_t(fixture::HeroEffectFirstIndex(HeroEffectFile::Hero));
    ASSERT_EQ(VantuEffectTexlist(VantuEffectList::Hero)->count, 39u);
    for (int i = 0; i < 39; ++i) EXPECT_EQ(VantuEffIndex(VantuEffectList::Hero, i), first + i) << i;
    for (int i = 0; i < 39; ++i) EXPECT_EQ(VantuEffIndex(VantuEffectList::Rival, i), -1) << i;
    EXPECT_EQ(VantuEffectHolder(VantuEffectList::Rival), nullptr);
}

// The stage's release of every texture leaves the holder (it goes with all
// tasks) but not the textures: the list counts as not loaded (no effect draws
// from it), the next load reads the file again, and freeing the old holder
// gives back nothing that other lists have loaded since into the table
// entries it named.
TEST_F(VantuEffectsTest, AListWhoseTexturesTheStageReleasedIsReadAgain) {
    LoadVantuEffTex();
    ASSERT_NE(VantuLoadedEffectList(0, VantuEffectList::Hero), nullptr);
    vxReleaseAllTextures();
    EXPECT_EQ(VantuLoadedEffectList(0, VantuEffectList::Hero), nullptr);
    // Another list takes the table's entries over.
    WriteArchive("OTHER", HeroEffectFile::PinkSprinter);
    lowtest::LowVector<VxTexName> names(39);
    lowtest::LowObject<VxTexlist> other;
    *other = {names.data(), 39};
    ASSERT_EQ(LoadTexlistFile("OTHER", &*other), 1);
    const int32_t pinkFirst = int32_t(fixture::HeroEffectFirstIndex(HeroEffectFile::PinkSprinter));
    auto otherIntact = [&]() {
        for (int i = 0; i < 39; ++i) {
            const VxTexTableEntry* e = vxBindableEntry(other->textures[i]);
            if (e == nullptr || e->info == nullptr || e->info->globalIndex != pinkFirst + i) return false;
        }
        return true;
    };
    ASSERT_TRUE(otherIntact());
    // The next load: the file read again, under a new holder.
    Task* stale = VantuEffectHolder(VantuEffectList::Hero);
    LoadVantuEffTex();
    EXPECT_NE(VantuEffectHolder(VantuEffectList::Hero), stale);
    EXPECT_EQ(stagetest::CountLiveTasks("ManTex"), 1);
    const int32_t heroFirst = int32_t(fixture::HeroEffectFirstIndex(HeroEffectFile::Hero));
    for (int i = 0; i < 39; ++i) EXPECT_EQ(VantuEffIndex(VantuEffectList::Hero, i), heroFirst + i) << i;
    EXPECT_TRUE(otherIntact());
    // A stale holder freed with every task gives nothing of the other list back.
    vxReleaseAllTextures();
    ASSERT_EQ(LoadTexlistFile("OTHER", &*other), 1);
    ASSERT_TRUE(otherIntact());
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(VantuEffectHolder(VantuEffectList::Hero), nullptr);
    EXPECT_TRUE(otherIntact());
    vxReleaseTexlist(&*other);
}

// ---- Sparks and spirals by the owner's list ----

// Which lists are loaded, and whose colours the hero's effects show: the pink
// sprinter's list when it is loaded (the list id 0 picks), the hero's own
// when only that one is, nothing when neither is.
struct VantuEffListCase {
    const char* what;
    bool hero, pink;
    int expected;  // HeroEffectFile, -1: nothing drawn
};
constexpr VantuEffListCase kVantuEffListCases[] = {
    {"the hero alone", true, false, int(HeroEffectFile::Hero)},
    {"with the pink sprinter", true, true, int(HeroEffectFile::PinkSprinter)},
    {"no list loaded", false, false, -1},
};

// A dash spark at the body point shows fire frame 28 + frame / 2 (its frame
// the first random draw, int(4 r)) of the list the case gives; a charge
// spiral (the owner 90 in front of the camera, 14 steps grown) its head in
// entry 26 and its strip in entry 25 of that list.
TEST_F(VantuEffectsTest, TheHerosSparksAndSpiralsDrawFromTheListHisIdPicksElseHisOwn) {
    for (const VantuEffListCase& c : kVantuEffListCases) {
        SCOPED_TRACE(c.what);
        if (c.hero) LoadVantuEffTex();
        if (c.pink) LoadTamskEffTex();
        work_.characterId = 0;
        work_.kind = 0;
        work_.draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
        crt::srand(321);
        const int frame = crt::FloatToInt(4.0f * crt::Rand01());
        crt::srand(321);
        Task* spark = CreateDashSpark(0);
        ASSERT_NE(spark, nullptr);
        const auto sparkFrame = Draw(spark);
        FreeTask(spark);
        object_.pos = {0.0f, 0.0f, -90.0f};
        Task* spiral = CreateChargeSpiral(0);
        ASSERT_NE(spiral, nullptr);
        for (int i = 0; i < 14; ++i) spiral->exec(spiral);
        const auto spiralFrame = Draw(spiral);
        FreeTask(spiral);
        for (HeroEffectFile f : {HeroEffectFile::Hero, HeroEffectFile::PinkSprinter}) {
            SCOPED_TRACE(int(f));
            const bool shown = int(f) == c.expected;
            const int fire = Count(sparkFrame, fixture::HeroEffectColourWord(f, 28 + frame / 2));
            const int head = Count(spiralFrame, fixture::HeroEffectColourWord(f, 26));
            const int strip = Count(spiralFrame, fixture::HeroEffectColourWord(f, 25));
            if (shown) {
                EXPECT_GT(fire, 20);
                EXPECT_GT(head, 20);
                EXPECT_GT(strip, 20);
            } else {
                EXPECT_EQ(fire, 0);
                EXPECT_EQ(head, 0);
                EXPECT_EQ(strip, 0);
            }
        }
        if (c.expected < 0) {
            EXPECT_EQ(Count(sparkFrame, 0), 640 * 480);
            EXPECT_EQ(Count(spiralFrame, 0), 640 * 480);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// ---- The homing trail ----

class VantuTrailTest : public VantuEffectsTest {
protected:
    void SetUp() override {
        VantuEffectsTest::SetUp();
        if (HasFatalFailure()) return;
        CharacterModelTable[20].object = &*bar_.node;
        LoadVantuEffTex();
        object_.action = 4;  // in the move
    }
    // A trail made with the owner at `from` and stepped once with it at `to`.
    Task* Trail(const VxVector& from, const VxVector& to) {
        object_.pos = from;
        Task* t = CreateHomingTrail(0);
        if (t == nullptr) return nullptr;
        object_.pos = to;
        t->exec(t);
        return t;
    }
    // The trail's first drawn frame (age 1, live) shows dash01, entry 2.
    static uint32_t Dash01() { return fixture::HeroEffectColourWord(HeroEffectFile::Hero, 2); }

    VantuEffLowModel bar_{fixture::HeroStretchedBallModel()};
};

// The move from x = +d/2 to -d/2 (60 in front of the camera, 20 below it):
// at d = 39.9 the bar spans it, and the model's own place (x 0 to 8 round the
// origin) is empty; at d = 40 nothing lies along the move and the copy keeps
// the model's own shape, at the origin.
TEST_F(VantuTrailTest, TheTrailBendsBelowFortyUnitsAndNotAtForty) {
    struct Case {
        float distance;
        bool bent;
    };
    for (const Case c : {Case{39.9f, true}, Case{40.0f, false}}) {
        SCOPED_TRACE(c.distance);
        const float h = c.distance * 0.5f;
        Task* t = Trail({h, -20.0f, -60.0f}, {-h, -20.0f, -60.0f});
        ASSERT_NE(t, nullptr);
        const auto frame = Draw(t);
        for (const float x : {-0.6f * h, 0.0f, 0.6f * h}) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(modeltest::Near(At(frame, x, -20.0f, -60.0f), c.bent ? Dash01() : 0u, 6))
                << std::hex << At(frame, x, -20.0f, -60.0f);
        }
        EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.0f, 0.0f), c.bent ? 0u : Dash01(), 6))
            << std::hex << At(frame, 0.5f, 0.0f, 0.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A move that starts where the owner stands gives no bend on the first step
// (the copy keeps its shape, nothing is undefined); the second step bends it
// between the first step's centre and the new one.
TEST_F(VantuTrailTest, AMoveThatHasNotMovedKeepsTheShapeUntilTheSecondStep) {
    Task* t = Trail({0.0f, -20.0f, -60.0f}, {0.0f, -20.0f, -60.0f});
    ASSERT_NE(t, nullptr);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.0f, 0.0f), Dash01(), 6)) << std::hex << At(frame, 0.5f, 0.0f, 0.0f);
    object_.pos = {-20.0f, -20.0f, -60.0f};
    t->exec(t);
    frame = Draw(t);
    // Age 2 shows dash02 (entry 3) along the move from x = 0 to -20.
    const uint32_t dash02 = fixture::HeroEffectColourWord(HeroEffectFile::Hero, 3);
    EXPECT_TRUE(modeltest::Near(At(frame, -10.0f, -20.0f, -60.0f), dash02, 6))
        << std::hex << At(frame, -10.0f, -20.0f, -60.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.0f, 0.0f), 0u, 6));
}

// The trail made in its move (the roll, action 4, or the light-speed attack,
// 60) lives until its age reaches 20: it survives 20 steps and the 21st ends
// it. Made as the move ends it is finished from its first step and ends as
// its age reaches 19, on the 19th step. The live trail shows nothing at age 0,
// dash01, dash02, dash03 from 3 to 11 and dash04 on; the finished one dash12
// at age 0, dash01, dash13, dash14 from 3 to 10, then dash15 on.
TEST_F(VantuTrailTest, TheTrailLivesTwentyStepsOrNineteenOnceTheMoveEnded) {
    struct Case {
        uint8_t action;
        int steps;
    };
    for (const Case c : {Case{4, 21}, Case{60, 21}, Case{6, 19}}) {
        SCOPED_TRACE(int(c.action));
        object_.action = c.action;
        object_.pos = {1.0f, -20.0f, -60.0f};
        Task* t = CreateHomingTrail(0);
        ASSERT_NE(t, nullptr);
        object_.pos = {-1.0f, -20.0f, -60.0f};
        int steps = 0;
        while (stagetest::TaskLive(t) && steps < 40) {
            t->exec(t);
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        SweepDeferredFree(1);
    }
    const int live[20] = {-1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int finished[20] = {12, 1, 13, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int age = 0; age < 20; ++age) {
        EXPECT_EQ(VantuTrailEntry(false, age), live[age] < 0 ? -1 : 1 + live[age]) << age;
        EXPECT_EQ(VantuTrailEntry(true, age), 1 + finished[age]) << age;
    }
}

// ---- Spirals ----

// Both kinds grow for 15 steps (two vertices a step up to 32), then fade by 8
// a step from 255: 31 fading steps (down to 7), and the next ends them.
TEST_F(VantuEffectsTest, SpiralsFadeThirtyOneStepsAndEndOnTheNext) {
    for (const bool expanding : {false, true}) {
        SCOPED_TRACE(expanding);
        Task* t = expanding ? CreateExpandingSpiral(0) : CreateChargeSpiral(0);
        ASSERT_NE(t, nullptr);
        const auto* r = reinterpret_cast<const VantuStripRecord*>(t->userWork);
        for (int i = 0; i < 15; ++i) {
            ASSERT_LT(r->count, 32);
            t->exec(t);
        }
        ASSERT_EQ(r->count, 32);
        int fades = 0;
        for (;;) {
            t->exec(t);
            if (!stagetest::TaskLive(t)) break;
            ++fades;
            ASSERT_EQ(r->vertices[31].argb >> 24, uint32_t(255 - 8 * fades));
            ASSERT_LT(fades, 40);
        }
        EXPECT_EQ(fades, 31);
        SweepDeferredFree(1);
    }
}

// An expanding spiral's head turns about the owner by its spin step each step:
// the same random draws give the hero's (id 0) a turn of +step and the
// rival's (id 1) one of -step, step = 1024 + int(1536 r) of the third draw.
TEST_F(VantuEffectsTest, TheRivalsExpandingSpiralsTurnAgainstTheHeros) {
    crt::srand(99);
    crt::Rand01();
    crt::Rand01();
    const int32_t step = 1024 + crt::FloatToInt(crt::Rand01() * 1536.0f);
    for (const int8_t id : {int8_t(0), int8_t(1)}) {
        SCOPED_TRACE(int(id));
        work_.characterId = id;
        work_.kind = id;
        object_.pos = {3.0f, 1.0f, -7.0f};
        crt::srand(99);
        Task* t = CreateExpandingSpiral(0);
        ASSERT_NE(t, nullptr);
        const auto* r = reinterpret_cast<const VantuStripRecord*>(t->userWork);
        auto azimuth = [&](int i) {
            const VantuStripVertex& v = r->vertices[i];
            return std::atan2(double(v.x - object_.pos.x), double(v.z - object_.pos.z)) * kRadiansToAngle;
        };
        const double before = azimuth(0);
        t->exec(t);
        double turn = azimuth(2) - before;
        if (turn > 32768.0) turn -= 65536.0;
        if (turn < -32768.0) turn += 65536.0;
        EXPECT_NEAR(turn, id == 0 ? step : -step, 8.0);
        FreeTask(t);
    }
}

}  // namespace
