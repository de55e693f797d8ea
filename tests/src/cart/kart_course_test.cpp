// The course builder: part positions chained by exit offsets and turns, the
// fall height, the decoration slots, the last part of race course 3, the path
// nodes, the collision window of the part tasks, the refused sequences, the
// sample tree's course, and the course drawn in an off-screen frame.
#include "src/cart/kart_course.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "tests/support/object_kernel_hooks.h"
#include "src/land/land.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_kart_course.h"

namespace {

constexpr int32_t kCourseQuarter = 16384;
constexpr int kCourseRowCount = 30;

// Part ids of the test tables: 1 a straight 100 long, 2 a corner (exit (50,
// -10, -50), a quarter turn), 3 a drop, 4 a climb, 5 a small turn (1000), 6 a
// part without nodes, 25-27 parts without collision.
struct CourseTestTables {
    CartCourseModelRow rows[kCourseRowCount] = {};
    KartPartNodes nodeTable[kCourseRowCount] = {};
    KartPathNode straightNodes[2] = {};
    KartPathNode oneNode[1] = {};
    VxObject collision[kCourseRowCount] = {};
    KartCourseData data = {};

    CourseTestTables() {
        auto row = [&](int id, float x, float y, float z, int32_t turn, int32_t slots) {
            rows[id].exit[0] = x;
            rows[id].exit[1] = y;
            rows[id].exit[2] = z;
            rows[id].exitTurn = turn;
            rows[id].usableSlots = slots;
            rows[id].collision = &collision[id];
            nodeTable[id] = {oneNode, 1};
        };
        row(1, 0, 0, -100, 0, 4);
        row(2, 50, -10, -50, kCourseQuarter, 0);
        row(3, 0, -30, -100, 0, 0);
        row(4, 0, 20, -100, 0, 2);
        row(5, 0, 0, -100, 1000, 0);
        row(6, 0, 0, -100, 0, 0);
        nodeTable[6] = {nullptr, 0};
        for (int id : {25, 26, 27}) row(id, 0, 0, -100, 0, 0);
        // Lane 0 at x -30, lane 3 at x 30; at z 0 and -50 in the part's frame.
        for (int n = 0; n < 2; ++n)
            for (int lane = 0; lane < 4; ++lane) {
                straightNodes[n].lane[lane][0] = -30.0f + 20.0f * float(lane);
                straightNodes[n].lane[lane][1] = -50.0f * float(n);
            }
        nodeTable[1] = {straightNodes, 2};
        for (int lane = 0; lane < 4; ++lane) {
            oneNode[0].lane[lane][0] = float(lane);
            oneNode[0].lane[lane][1] = -10.0f;
        }
        data.rows = rows;
        data.rowCount = kCourseRowCount;
        data.nodeTable = nodeTable;
        data.nodeTableCount = kCourseRowCount;
    }
};

class KartCourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        KartCourseDataOverride = &tables_->data;
        KartMode = KartModeGlobals{};
        KartMode.courseType = 2;
        KartMemoryCourseSequence = {nullptr, 0};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseKartCourse();
        LandFreeBuffers();
        KartCourseDataOverride = nullptr;
        KartMemoryCourseSequence = {nullptr, 0};
        KartMode = KartModeGlobals{};
        hooks_.Restore();
    }
    void Build(const std::vector<uint8_t>& ids) { BuildCourse(ids.data(), int32_t(ids.size())); }

    lowtest::LowObject<CourseTestTables> tables_;
    sampletest::ObjectKernelHooks hooks_;
};

void ExpectPartAt(const CoursePart& p, float x, float y, float z, int32_t yaw) {
    EXPECT_NEAR(p.position.x, x, 1e-3f);
    EXPECT_NEAR(p.position.y, y, 1e-3f);
    EXPECT_NEAR(p.position.z, z, 1e-3f);
    EXPECT_EQ(p.yaw, yaw);
}

TEST_F(KartCourseTest, PartsChainByExitOffsetTurnedByThePreviousYaw) {
    Build({1, 2, 1, 3, 1});
    ASSERT_EQ(KartCoursePath.partCount, 5);
    ASSERT_NE(KartCourseParts, nullptr);
    // By hand: a quarter turn takes (x, z) to (z, -x).
    ExpectPartAt(KartCourseParts[0], 0, 0, 0, 0);
    ExpectPartAt(KartCourseParts[1], 0, 0, -100, 0);
    ExpectPartAt(KartCourseParts[2], 50, -10, -150, kCourseQuarter);
    ExpectPartAt(KartCourseParts[3], -50, -10, -150, kCourseQuarter);
    ExpectPartAt(KartCourseParts[4], -150, -40, -150, kCourseQuarter);
    EXPECT_EQ(KartCourseParts[1].id, 2);
    EXPECT_EQ(KartCourseParts[3].collision, &tables_->collision[3]);
    EXPECT_FLOAT_EQ(KartCoursePath.fallHeight, -40.0f);
    // Nodes: parts 0, 2 and 4 bring two each, 1 and 3 one each.
    ASSERT_EQ(KartCoursePath.nodeCount, 8);
    const KartPathNode* n = KartCoursePath.nodes;
    EXPECT_NEAR(n[0].lane[0][0], -30.0f, 1e-3f);
    EXPECT_NEAR(n[1].lane[3][1], -50.0f, 1e-3f);
    // The first course part's node: lane 2 at local (2, -10), no turn, part at z -100.
    EXPECT_NEAR(n[2].lane[2][0], 2.0f, 1e-3f);
    EXPECT_NEAR(n[2].lane[2][1], -110.0f, 1e-3f);
    // The second course part (yaw a quarter): lane 0 of its second node, local (-30, -50),
    // turns to (-50, 30), then adds (50, -150).
    EXPECT_NEAR(n[4].lane[0][0], 0.0f, 1e-3f);
    EXPECT_NEAR(n[4].lane[0][1], -120.0f, 1e-3f);
    const int32_t parts[8] = {0, 0, 1, 2, 2, 3, 4, 4};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(KartCoursePartIndexOfNode(i), parts[i]) << i;
    EXPECT_EQ(KartCoursePartOfNode(5), 3);
    EXPECT_EQ(KartCoursePartOfNode(8), 1);   // wraps by the course length
    EXPECT_EQ(KartCoursePartOfNode(-1), 1);  // the last node's part
}

TEST_F(KartCourseTest, SameSequenceGivesTheSameGeometryWhateverTheRandomValues) {
    const std::vector<uint8_t> ids = {1, 2, 5, 5, 1, 4, 3, 2, 1};
    crt::srand(1);
    Build(ids);
    const std::vector<CoursePart> first(KartCourseParts, KartCourseParts + KartCoursePath.partCount);
    const std::vector<KartPathNode> nodes(KartCoursePath.nodes, KartCoursePath.nodes + KartCoursePath.nodeCount);
    crt::srand(977);
    Build(ids);
    ASSERT_EQ(KartCoursePath.partCount, int32_t(first.size()));
    ASSERT_EQ(KartCoursePath.nodeCount, int32_t(nodes.size()));
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(std::memcmp(&KartCourseParts[i].position, &first[i].position, sizeof(VxVector)), 0) << i;
        EXPECT_EQ(KartCourseParts[i].yaw, first[i].yaw) << i;
    }
    EXPECT_EQ(std::memcmp(KartCoursePath.nodes, nodes.data(), nodes.size() * sizeof(KartPathNode)), 0);
}

TEST_F(KartCourseTest, FallHeightIsTheLowestOriginOfPartsAfterTheFirst) {
    struct Case {
        std::vector<uint8_t> ids;
        float want;
    } const cases[] = {
        {{4, 4, 4}, 20.0f},         // climbing: part 0 at 0 does not count
        {{3, 4, 4}, -30.0f},        // a drop, then climbs
        {{1, 1, 3, 3, 1}, -60.0f},  // two drops
        {{1}, 100000.0f},           // a single part leaves the start value
    };
    for (const Case& c : cases) {
        Build(c.ids);
        EXPECT_FLOAT_EQ(KartCoursePath.fallHeight, c.want) << c.ids.size();
    }
}

TEST_F(KartCourseTest, DecorationsComeFromTheRandomValuesButNeverOnTheLastTwentyParts) {
    const std::vector<uint8_t> ids(30, 1);  // four usable slots each
    int decorated = 0;
    for (uint32_t seed : {3u, 41u, 1234u}) {
        // The values the builder must give, drawn here from the same generator.
        crt::srand(seed);
        int32_t want[30][4] = {};
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 4; ++j)
                if (float(crt::rand()) / 32768.0f > 0.5f)
                    want[i][j] = int32_t(float(crt::rand()) / 32768.0f * 4.0f + 1.0f);
        crt::srand(seed);
        Build(ids);
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(KartCourseParts[i].decorations[j], want[i][j]) << seed << " " << i << " " << j;
                if (i >= 10) EXPECT_EQ(KartCourseParts[i].decorations[j], 0);
                if (KartCourseParts[i].decorations[j] != 0) ++decorated;
            }
    }
    EXPECT_GT(decorated, 0);
    // A row's usable-slot count bounds the slots: id 4 has two.
    crt::srand(5);
    Build(std::vector<uint8_t>(40, 4));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(KartCourseParts[i].decorations[2] | KartCourseParts[i].decorations[3], 0);
}

TEST_F(KartCourseTest, LastPartOfRaceCourseThreeLiesAtYawOne) {
    const std::vector<uint8_t> ids(123, 5);  // each turns the next by 1000
    KartMode.courseType = 4;
    Build(ids);
    EXPECT_EQ(KartCourseParts[121].yaw, 121000);
    EXPECT_EQ(KartCourseParts[122].yaw, 1);
    // Its node uses the stored yaw: local (lane, -10) turned by 1 unit.
    const KartPathNode& last = KartCoursePath.nodes[122];
    EXPECT_NEAR(last.lane[3][0], KartCourseParts[122].position.x + 3.0f, 0.01f);
    EXPECT_NEAR(last.lane[3][1], KartCourseParts[122].position.z - 10.0f, 0.01f);
    KartMode.courseType = 3;
    Build(ids);
    EXPECT_EQ(KartCourseParts[122].yaw, 122000);
}

// ---- The collision window

struct CourseTestKart {
    Task task = {};
    ObjectWork object = {};
    KartWork work = {};
    CourseTestKart() {
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
    }
};

std::set<int32_t> RegisteredCourseParts() {
    std::set<int32_t> out;
    for (int i = 0; i < LandDynamicCount; ++i) {
        const Task* owner = LandDynamicList[i].owner;
        EXPECT_EQ(LandDynamicList[i].attributes & 0x20000001u, 0x20000001u);
        if (owner != nullptr && owner->objectWork != nullptr) out.insert(owner->objectWork->spare);
    }
    return out;
}

std::set<int32_t> PartRange(int32_t from, int32_t to) {
    std::set<int32_t> s;
    for (int32_t i = from; i <= to; ++i) s.insert(i);
    return s;
}
std::set<int32_t> PartUnion(std::set<int32_t> a, const std::set<int32_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(KartCourseTest, PartsNearAKartAndNearTheStartLineStayRegistered) {
    // 40 parts of one node each: the node index is the part index.
    Build(std::vector<uint8_t>(40, 3));
    CreateCoursePartTasks();
    CourseTestKart kart;
    struct Case {
        int32_t courseType;
        int32_t node;
        std::set<int32_t> want;
    } const cases[] = {
        {2, 20, PartUnion(PartUnion(PartRange(0, 4), PartRange(36, 39)), PartRange(10, 24))},
        {2, 30,
         PartUnion(PartUnion(PartRange(0, 4), PartRange(20, 34)), PartRange(36, 39))},  // 35 is not above count - 5
        {2, 0, PartUnion(PartRange(0, 4), PartRange(36, 39))},
        {2, 38, PartUnion(PartRange(0, 4), PartRange(28, 39))},
        {0, 2, PartUnion(PartRange(0, 6), PartRange(10, 39))},  // the story keeps its last 30 parts
    };
    for (const Case& c : cases) {
        KartMode.courseType = c.courseType;
        KartMode.karts[0] = &kart.task;
        kart.work.progress = c.node;
        ExecTaskLevel(2);
        EXPECT_EQ(RegisteredCourseParts(), c.want) << c.courseType << " " << c.node;
    }
    // No kart in the list: nothing is needed.
    KartMode.karts[0] = nullptr;
    ExecTaskLevel(2);
    EXPECT_EQ(LandDynamicCount, 0);
    // Freed tasks leave nothing registered.
    KartMode.karts[0] = &kart.task;
    ExecTaskLevel(2);
    EXPECT_GT(LandDynamicCount, 0);
    FreeAllTasks();
    EXPECT_EQ(LandDynamicCount, 0);
}

TEST_F(KartCourseTest, PartsTwentyFiveToTwentySevenNeverCollide) {
    Build({1, 25, 26, 27, 1, 25, 1});
    CreateCoursePartTasks();
    CourseTestKart kart;
    KartMode.karts[0] = &kart.task;
    for (int32_t node : {0, 3, 6}) {
        kart.work.progress = node;
        ExecTaskLevel(2);
        EXPECT_EQ(RegisteredCourseParts(), (std::set<int32_t>{0, 4, 6})) << node;
    }
    // The copies sit at their parts, turned by the part's yaw, low flag bits clear.
    for (int i = 0; i < LandDynamicCount; ++i) {
        const VxObject* copy = LandDynamicList[i].object;
        const int32_t part = LandDynamicList[i].owner->objectWork->spare;
        EXPECT_NE(copy, &tables_->collision[1]);
        EXPECT_FLOAT_EQ(copy->pos[2], KartCourseParts[part].position.z);
        EXPECT_EQ(copy->ang[1], KartCourseParts[part].yaw);
        EXPECT_EQ(copy->flags & 3u, 0u);
    }
}

// ---- Refused and missing data

TEST_F(KartCourseTest, SequencesAreRefusedWhenTooLongOrBeyondTheTablesOrWithoutNodes) {
    std::vector<uint8_t> seq(600, 1);
    struct Case {
        uint32_t length;
        uint8_t patchAt0;  // 0: none
        int32_t want;
    } const cases[] = {
        {512, 0, 512}, {513, 0, 0}, {600, 0, 0}, {20, kCourseRowCount, 0}, {20, 255, 0}, {20, 6, 20}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> s(seq.begin(), seq.begin() + c.length);
        if (c.patchAt0 != 0 && !s.empty()) s[0] = c.patchAt0;
        if (c.patchAt0 == 255) s.push_back(1);  // an end marker first: an empty course
        KartMemoryCourseSequence = {s.data(), uint32_t(s.size())};
        EXPECT_EQ(ChooseKartCourseSequence(kCourseMemoryType), c.want) << c.length << " " << int(c.patchAt0);
        if (c.want == 0) {
            for (uint8_t b : KartCourseSequence) ASSERT_EQ(b, 0xFF);
        } else {
            EXPECT_EQ(KartCourseSequence[c.want - 1], 1);
        }
    }
    // A course of parts without path nodes.
    std::vector<uint8_t> bare(10, 6);
    KartMemoryCourseSequence = {bare.data(), uint32_t(bare.size())};
    EXPECT_EQ(ChooseKartCourseSequence(kCourseMemoryType), 0);
    // No tables at all (no data module): no course.
    KartCourseDataOverride = nullptr;
    EXPECT_EQ(ChooseKartCourseSequence(2), 0);
}

TEST_F(KartCourseTest, BuildingWithIdsBeyondTheTablesPlacesNothingForThem) {
    const uint8_t ids[3] = {1, 200, 1};
    BuildCourse(ids, 3);
    ASSERT_EQ(KartCoursePath.partCount, 3);
    EXPECT_EQ(KartCourseParts[1].collision, nullptr);
    EXPECT_EQ(KartCoursePath.nodeCount, 4);
    ExpectPartAt(KartCourseParts[2], 0, 0, -100, 0);  // the unknown part has no exit offset
}

// ---- The sample tree's course, through the data module

TEST_F(KartCourseTest, SampleCourseIsAClosedLoopWithTheLapLineBeforeTheGrid) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleKartCourse(b, tree.Root()));
    tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    KartCourseDataOverride = nullptr;
    const int32_t parts = ChooseKartCourseSequence(2);
    ASSERT_EQ(parts, 16);
    BuildCourse(KartCourseSequence, parts);
    ASSERT_EQ(KartCoursePath.nodeCount, 32);
    // The loop closes: the last part's last node lies one node step (half a
    // part's arc, as a chord of the circle) before node 0 on the first part.
    const double arc = 1800.0 * 3.14159265358979 / 8.0 / 2.0;
    const float chord = float(2.0 * 1800.0 * std::sin(arc / 3600.0));
    const KartPathNode& first = KartCoursePath.nodes[0];
    const KartPathNode& last = KartCoursePath.nodes[31];
    const float mid0z = (first.lane[1][1] + first.lane[2][1]) / 2.0f;
    EXPECT_NEAR(mid0z, -1800.0f * std::sin(78.5f / 1800.0f), 0.5f);
    const float dx = (last.lane[1][0] + last.lane[2][0]) / 2.0f - (first.lane[1][0] + first.lane[2][0]) / 2.0f;
    const float dz = (last.lane[1][1] + last.lane[2][1]) / 2.0f - mid0z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), chord, 1.0f);
    // Every grid place (x 30 and -50, z -100 to -300) lies between lanes 0
    // and 3, past node 0's line and before node 1's: the side of a line from
    // lane 0 to lane 3 (the course heads -z, lane 0 on its left).
    auto ahead = [](const KartPathNode& n, float x, float z) {
        const float ex = n.lane[3][0] - n.lane[0][0], ez = n.lane[3][1] - n.lane[0][1];
        return ex * (z - n.lane[0][1]) - ez * (x - n.lane[0][0]) < 0.0f;
    };
    for (int slot = 0; slot < 6; ++slot) {
        const float x = slot % 2 == 0 ? 30.0f : -50.0f, z = -100.0f - 40.0f * float(slot);
        EXPECT_TRUE(ahead(KartCoursePath.nodes[0], x, z + 10.0f)) << slot;
        EXPECT_FALSE(ahead(KartCoursePath.nodes[1], x, z - 10.0f)) << slot;
    }
    EXPECT_LT(KartCoursePath.nodes[0].lane[0][0], -50.0f);
    EXPECT_GT(KartCoursePath.nodes[0].lane[3][0], 30.0f);
    EXPECT_LT(KartCoursePath.nodes[1].lane[3][1], -300.0f - 40.0f);
    EXPECT_EQ(ChooseKartCourseSequence(0), 26);
    EXPECT_EQ(ChooseKartCourseSequence(5), 0);  // no memory course supplied
    ReleaseDataModule();
}

TEST_F(KartCourseTest, DamagedTablesInTheDataModuleEndTheCourse) {
    // The sample course with one fault each: the node table counting past the
    // module, race course 1 claiming 600 parts, a story part id past the tables.
    struct Case {
        int damage;
        int32_t courseType;
    } const cases[] = {{0, 2}, {1, 2}, {2, 0}};
    for (const Case& c : cases) {
        testtree::ResourceTree tree;
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleKartCourse(b, tree.Root()));
        uint32_t at = 0;
        if (c.damage == 0) {
            ASSERT_TRUE(b.FindExport(StageTableName(StageTable::KartPathNodes, 0), &at));
            const uint32_t count = 0x10000000u;
            std::memcpy(b.Data().data() + at, &count, 4);
        } else if (c.damage == 1) {
            ASSERT_TRUE(b.FindExport(StageTableName(StageTable::KartSequences, 2), &at));
            const uint32_t length = 600;
            std::memcpy(b.Data().data() + at, &length, 4);
        } else {
            ASSERT_TRUE(b.FindExport(StageTableName(StageTable::KartSequences, 0), &at));
            b.Data()[at + 4 + 3] = 200;
        }
        tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        KartCourseDataOverride = nullptr;
        EXPECT_EQ(ChooseKartCourseSequence(c.courseType), 0) << c.damage;
        // The other course type of the same module still loads, but for the
        // broken node table, which every course needs.
        EXPECT_EQ(ChooseKartCourseSequence(c.courseType == 2 ? 0 : 2),
                  c.damage == 0 ? 0 : (c.courseType == 2 ? 26 : 16))
            << c.damage;
        ReleaseDataModule();
    }
}

// ---- Drawing

class KartCourseDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode = KartModeGlobals{};
        KartCourseDataOverride = &tables_->data;
        node_->model = &road_.model;
        node_->scl[0] = node_->scl[1] = node_->scl[2] = 1.0f;
        tables_->rows[1].display = node_.get();
        savedState_ = CameraStates[0];
        savedCurrent_ = CameraCurrent;
        savedSplit_ = SplitScreen;
        CameraStates[0] = &camera_;
        CameraCurrent = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseKartCourse();
        KartCourseDataOverride = nullptr;
        CameraStates[0] = savedState_;
        CameraCurrent = savedCurrent_;
        SplitScreen = savedSplit_;
        hooks_.Restore();
        ModelScene::TearDown();
    }
    // Builds a one-part course, draws its display task, reads the centre pixel.
    uint32_t DrawCentre() {
        const uint8_t ids[1] = {1};
        BuildCourse(ids, 1);
        CreateCourseDisplay();
        Task* display = nullptr;
        for (Task* t = TaskLevelHeads[2]; t != nullptr; t = t->next == TaskLevelHeads[2] ? nullptr : t->next)
            if (t->name != nullptr && std::strcmp(t->name, "courseDisplayExec") == 0) display = t;
        EXPECT_NE(display, nullptr);
        ClearFrame();
        if (display != nullptr) display->display(display);
        FreeAllTasks();
        return Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
    }

    lowtest::LowObject<CourseTestTables> tables_;
    modeltest::ColourMeshQuad road_{-1.0f, 1.0f, -1.0f, 1.0f, 0x60, 0x60, 0x60};
    lowtest::LowObject<VxObject> node_;
    CameraState camera_ = {};
    CameraState* savedState_ = nullptr;
    int32_t savedCurrent_ = 0;
    uint8_t savedSplit_ = 0;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KartCourseDrawTest, RoadShowsWithinTheDrawDistanceOfTheViewportsCamera) {
    struct Case {
        float eyeDistance;
        uint8_t split;
        bool shows;
    } const cases[] = {
        {0.0f, 0, true}, {4900.0f, 0, true}, {5100.0f, 0, false}, {2900.0f, 1, true}, {3100.0f, 1, false},
    };
    for (const Case& c : cases) {
        camera_.eye = {0.0f, 0.0f, c.eyeDistance};
        SplitScreen = c.split;
        const uint32_t got = DrawCentre();
        EXPECT_TRUE(modeltest::Near(got, c.shows ? 0x606060u : 0x000000u, 6))
            << c.eyeDistance << " " << int(c.split) << " " << std::hex << got;
    }
}

}  // namespace
