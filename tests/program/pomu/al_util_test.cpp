// The garden object utilities: the garden checksum, angle interpolation,
// water buoyancy, the walking motion by skill, the tree blend, set-file names,
// the holdable switches and the resting test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "port/vx_chunk.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/kernel/game_flow.h"
#include "src/player/move_work.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tests/support/low_object.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/stage_files_writer.h"
#include "tools/fixture/garden_save_writer.h"

namespace {

// ---- The checksum ----

// A second writer of the checksum: the fixture builder's own (the table's low
// 24 bits from the bitwise reflected CRC-32, its top bytes from the published
// list, and the byte loop with its two constants).
uint32_t ReferenceChecksum(const std::vector<uint8_t>& bytes) {
    return fixture::GardenChecksum(bytes.data(), bytes.size());
}

TEST(GardenChecksumTest, ZeroBufferGivesTheCheckValueAndOtherBuffersMatchASecondWriter) {
    std::vector<uint8_t> zero(51820, 0);
    EXPECT_EQ(AL_CalcGardenChecksum(zero.data()), 0xF1DE51C7u);
    EXPECT_EQ(ReferenceChecksum(zero), 0xF1DE51C7u);  // the second writer agrees with the check value

    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> counting(51820), oneByte(51820, 0), tail(51820, 0);
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = uint8_t(i * 7 + (i >> 8));
    oneByte[0] = 1;
    tail[51819] = 0x80;
    const Row rows[] = {{"counting", counting}, {"first byte 1", oneByte}, {"last byte 0x80", tail}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t got = AL_CalcGardenChecksum(row.bytes.data());
        EXPECT_EQ(got, ReferenceChecksum(row.bytes));
        EXPECT_NE(got, 0xF1DE51C7u);
    }
    // Only the first 51,820 bytes count.
    std::vector<uint8_t> longer(60000, 0);
    longer[51820] = 0xFF;
    EXPECT_EQ(AL_CalcGardenChecksum(longer.data()), 0xF1DE51C7u);
    const std::vector<uint8_t> text = {'g', 'a', 'r', 'd', 'e', 'n'};
    EXPECT_EQ(AL_GardenChecksumOf(text.data(), text.size()), ReferenceChecksum(text));
}

// ---- Angles ----

TEST(GardenAngleTest, LerpTakesTheShortWayRoundAndTruncates) {
    // Expected values worked by hand: degrees = units x 0.0054931640625, the
    // difference wrapped into -180..180, the result x 182.04445 truncated.
    struct Row {
        int32_t from, to;
        float t;
        int32_t out;
    };
    const Row rows[] = {
        {63716, 1820, 0.5f, 65536},     // 350 to 10 degrees: +20, so 360, not 180
        {1820, 63716, 0.5f, 0},         // and back: -20
        {0, 16384, 0.25f, 4096},        // a quarter of 90 degrees
        {0, -16384, 0.5f, -8192},       // truncated toward zero
        {0, 32768, 0.5f, 16384},        // exactly 180 apart: not wrapped
        {16384, -16384, 0.5f, 0},       // -180: not wrapped
        {-32768, 30948, 0.5f, -33678},  // -180 to 170: -10, the result not wrapped
        {100, -200, 1.0f, -200},       {63716, 1820, 0.0f, 63716},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to << " at " << row.t);
        const VxAngle3 from = {row.from, 0, row.from};
        const VxAngle3 to = {row.to, 0, row.to};
        VxAngle3 out = {1, 2, 3};
        AL_LerpAngles(&from, &to, &out, row.t);
        EXPECT_EQ(out.x, row.out);
        EXPECT_EQ(out.y, 0);
        EXPECT_EQ(out.z, row.out);
        if (row.from >= -32768 && row.from <= 32767 && row.to >= -32768 && row.to <= 32767) {
            const int16_t f[3] = {0, int16_t(row.from), 0};
            const int16_t g[3] = {0, int16_t(row.to), 0};
            AL_LerpShortAngles(f, g, &out, row.t);
            EXPECT_EQ(out.y, row.out);
        }
    }
}

class GardenTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ALW_ClearAll();
    }
    void TearDown() override { FreeAllTasks(); }
    Task* Object(float x, float y, float z) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "object");
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = {x, y, z};
        return t;
    }
};

TEST_F(GardenTaskTest, AnglesToTasksAndForwardSteps) {
    Task* a = Object(1.0f, 0.0f, 1.0f);
    Task* b = Object(4.0f, 7.0f, 5.0f);  // (3, 4) away: atan2 0.6435 rad = 6711.96 units
    EXPECT_EQ(AL_AngleToTask(a, b), 6711);
    EXPECT_EQ(AL_AngleToTask(b, a), -26056);  // atan2(-3, -4) = -2.4981 rad
    EXPECT_EQ(AL_AngleToTask(a, nullptr), 0);

    a->objectWork->ang.y = 16384;  // facing +x
    AL_MoveForward(a, 2.5f);
    EXPECT_NEAR(a->objectWork->pos.x, 3.5f, 1e-4f);
    EXPECT_NEAR(a->objectWork->pos.z, 1.0f, 1e-4f);

    // Pitch and yaw of directions: (0, 1, 1) is 45 degrees up, straight ahead.
    VxAngle3 ang = {0, 0, 77};
    const VxVector up = {0.0f, 1.0f, 1.0f};
    AL_VectorToAngles(&up, &ang);
    EXPECT_EQ(ang.y, 0);
    EXPECT_NEAR(ang.x, -8192, 1);
    EXPECT_EQ(ang.z, 77);
    const VxVector side = {-2.0f, 0.0f, 0.0f};
    AL_VectorToAngles(&side, &ang);
    EXPECT_NEAR(ang.y, -16384, 1);
    EXPECT_NEAR(ang.x, 0, 1);
    const VxVector down = {3.0f, -3.0f * std::sqrt(2.0f), 3.0f};  // 45 degrees yaw, 45 degrees down
    AL_VectorToAngles(&down, &ang);
    EXPECT_NEAR(ang.y, 8192, 1);
    EXPECT_NEAR(ang.x, 8192, 8);
}

// ---- Water ----

TEST_F(GardenTaskTest, WaterLiftsByDepthUpToTwiceTheWeightAndDrags) {
    // Level 10, gravity -0.25, k 2: the lift is (10 - y) x 0.25 / 2 down to
    // depth 4, then 0.5.
    struct Row {
        float y;
        float lift;
        bool underwater;
    };
    const Row rows[] = {
        {10.0f, 0.0f, false},                      // at the surface: nothing at all
        {12.0f, 0.0f, false},                      // above it
        {8.0f, 0.25f, true},                       // depth k: exactly -gravity
        {9.0f, 0.125f, true}, {6.0f, 0.5f, true},  // depth 2k: the cap
        {-40.0f, 0.5f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        Task* t = Object(0.0f, row.y, 0.0f);
        MoveWork* m = CreateMoveWork(t);
        ASSERT_NE(m, nullptr);
        m->waterHeight = 10.0f;
        m->gravity = -0.25f;
        m->velocity = {1.0f, 1.0f, -2.0f};
        m->acceleration = {0.0f, 0.5f, 0.0f};
        AL_ApplyWater(t, 2.0f);
        EXPECT_EQ(m->acceleration.y, 0.5f + row.lift);
        EXPECT_EQ(m->velocity.x, row.underwater ? 0.975f : 1.0f);
        EXPECT_EQ(m->velocity.y, row.underwater ? 0.93f : 1.0f);
        EXPECT_EQ(m->velocity.z, row.underwater ? -2.0f * 0.975f : -2.0f);
        EXPECT_EQ(m->acceleration.x, 0.0f);
    }
}

TEST_F(GardenTaskTest, APushedFloatingObjectTakesOverThePushAsSpeed) {
    const CollisionShape shapes[1] = {};
    struct Row {
        float moved;     // x moved since the remembered position
        bool pushed;     // the record's pushed flag
        float velocity;  // x velocity after, before the drag
    };
    const Row rows[] = {
        {0.5f, true, 0.1f + 0.4f * 0.85f},  // n = (1, 0, 0): p 0.1 < q 0.5
        {0.5f, false, 0.1f},                // not pushed
        {0.05f, true, 0.1f},                // p 0.1 is not below q 0.05
        {0.005f, true, 0.1f},               // short: n = Dv itself, p 0.0005, q 0.000025
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moved);
        Task* t = Object(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(CollisionInit(t, shapes, 1, 2), 1);
        MoveWork* m = CreateMoveWork(t);
        ASSERT_NE(m, nullptr);
        m->waterHeight = 100.0f;
        m->gravity = -0.1f;
        AL_RememberPosition(t);
        t->objectWork->pos.x += row.moved;
        m->velocity = {0.1f, 0.0f, 0.0f};
        if (row.pushed) t->objectWork->collision->flags |= kCollisionPushed;
        AL_ApplyWater(t, 2.0f);
        EXPECT_NEAR(m->velocity.x, row.velocity * 0.975f, 1e-6f);
        EXPECT_EQ(m->velocity.y, 0.0f);
    }
}

// ---- Creatures ----

TEST(GardenSkillMotionTest, StatTwoPicksTheMotionTriplingOutsideTheCourseAreas) {
    struct Row {
        int32_t points, area, motion;
    };
    const Row rows[] = {
        {50, 1, 100},   {50, 6, 115},    {49, 1, 115},    {666, 2, 100},  {667, 3, 101},
        {1333, 7, 101}, {1334, 1, 102},  {149, 10, 115},  {150, 11, 100}, {1999, 6, 100},
        {2000, 6, 101}, {3999, 10, 101}, {4000, 11, 102}, {0, 1, 115},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AL_MoveMotionForSkill(row.points, row.area), row.motion) << row.points << " in " << row.area;
}

alignas(16) uint8_t g_creatureBlock[kPomuWorkSize];

TEST_F(GardenTaskTest, TheSkillMotionStartsOnTheCreaturesMotionControl) {
    std::memset(g_creatureBlock, 0, sizeof g_creatureBlock);
    Task* t = CreateTask(2, EmptyFunction, "creature");
    t->objectWork = reinterpret_cast<ObjectWork*>(g_creatureBlock);
    PomuWork* w = PomuWorkOf(t);
    PomuData data{};
    data.statPoints[2] = 50;
    w->data = &data;
    // Without a motion table nothing starts.
    AL_CurrentArea = 1;
    AL_SetMoveMotionBySkill(t);
    EXPECT_EQ(w->motion.flags, 0);
    std::vector<MotionTableEntry> table(120);
    for (size_t i = 0; i < table.size(); ++i) table[i].start = float(i);
    InitMotionControl(&w->motion, table.data());
    struct Row {
        int32_t area, motion;
    };
    for (const Row row : {Row{1, 100}, Row{6, 115}}) {
        AL_CurrentArea = row.area;
        AL_SetMoveMotionBySkill(t);
        EXPECT_EQ(w->motion.next, row.motion);
        EXPECT_EQ(w->motion.start2, float(row.motion));
    }
    t->objectWork = nullptr;
    AL_CurrentArea = kAreaNone;
}

// ---- Objects ----

TEST_F(GardenTaskTest, HoldableSwitchesShapesZeroAndTwoAndTheMaskOfShapeOne) {
    CollisionShape shapes[3] = {};
    for (CollisionShape& s : shapes) s.flags = kShapeDisabled | 0x4;
    shapes[1].classMask = 0x83;
    shapes[1].centre = {1.0f, 2.0f, 3.0f};
    Task* t = Object(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(AL_SetShapeOneMask(t), nullptr);  // no collision record
    ASSERT_EQ(CollisionInit(t, shapes, 3, 2), 1);
    CollisionShape* own = t->objectWork->collision->shapes;
    t->objectWork->flags = 0x0001;
    AL_MakeHoldable(t);
    EXPECT_EQ(t->objectWork->flags, 0x0241);
    EXPECT_EQ(own[0].flags, 0x4u);
    EXPECT_EQ(own[1].flags, kShapeDisabled | 0x4);
    EXPECT_EQ(own[2].flags, 0x4u);
    AL_MakeUnholdable(t);
    EXPECT_EQ(t->objectWork->flags, 0x0001);
    EXPECT_EQ(own[0].flags, kShapeDisabled | 0x4);
    EXPECT_EQ(own[2].flags, kShapeDisabled | 0x4);

    VxVector* c = AL_SetShapeOneMask(t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->y, 2.0f);
    EXPECT_EQ(own[1].classMask, 0xF3);
    AL_ClearShapeOneMask(t);
    EXPECT_EQ(own[1].classMask, 0x83);
    // No hits: nothing touches.
    EXPECT_EQ(AL_FindTouchingTask(t, 0, 3), nullptr);
}

TEST_F(GardenTaskTest, RestingNeedsGroundAndAlmostNoHorizontalSpeed) {
    struct Row {
        uint16_t flags;
        float vx, vy, vz;
        int32_t resting;
    };
    const Row rows[] = {
        {kMoveOnGround, 0.03f, 5.0f, 0.0f, 1},
        {kMoveOnGround, 0.03f, 0.0f, 0.03f, 0},  // length 0.0424
        {kMoveOnGround, 0.0f, 0.0f, -0.0399f, 1},
        {0, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const Row& row : rows) {
        Task* t = Object(0.0f, 0.0f, 0.0f);
        MoveWork* m = CreateMoveWork(t);
        m->flags = row.flags;
        m->velocity = {row.vx, row.vy, row.vz};
        EXPECT_EQ(AL_IsResting(t), row.resting) << row.vx << " " << row.vz;
    }
    EXPECT_EQ(AL_IsResting(Object(0.0f, 0.0f, 0.0f)), 0);  // no MoveWork
}

TEST_F(GardenTaskTest, TheCommonDestructorGivesTheRegistryEntryBack) {
    Task* t = Object(0.0f, 0.0f, 0.0f);
    t->destructor = ALO_CommonDestructor;
    ASSERT_EQ(ALW_Register(kAlwFruit, t, 3, nullptr), 1);
    EXPECT_EQ(ALW_Count(kAlwFruit), 1);
    FreeTask(t);
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
    EXPECT_EQ(ALW_GetTask(kAlwFruit, 0), nullptr);
}

// ---- Model trees ----

// A node with a colour-and-position model of n vertices. Nodes and models refer
// to each other through 32-bit references: everything lies below 4 GiB.
struct TreeNode {
    lowtest::LowVector<int32_t> chunk;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    TreeNode(int n, float base, uint8_t colour) {
        chunk.assign(2 + 4 * n + 1, 0);
        chunk[0] = int32_t(kVxChunkVertexColorPos | uint32_t(1 + 4 * n) << 16);
        chunk[1] = int32_t(uint32_t(n) << 16);
        for (int i = 0; i < n; ++i) {
            float xyz[3] = {base + float(i), base * 2.0f, -base};
            std::memcpy(&chunk[2 + 4 * i], xyz, 12);
            const uint8_t rgba[4] = {colour, uint8_t(255 - colour), uint8_t(colour / 2), 255};
            std::memcpy(&chunk[2 + 4 * i + 3], rgba, 4);
        }
        chunk[2 + 4 * n] = 0xFF;  // end
        model.vlist = chunk.data();
        node.model = &model;
        node.pos[0] = base;
        node.pos[1] = base * 10.0f;
        node.ang[0] = int32_t(base * 100.0f);
        node.ang[1] = 65000;
        node.scl[0] = base;
    }
    float X(int i) const {
        float v;
        std::memcpy(&v, &chunk[2 + 4 * i], 4);
        return v;
    }
    uint8_t Colour(int i, int k) const {
        uint8_t c[4];
        std::memcpy(c, &chunk[2 + 4 * i + 3], 4);
        return c[k];
    }
};

TEST(GardenTreeBlendTest, NodesAndVerticesMixByTheFraction) {
    TreeNode from(3, 0.0f, 0), to(3, 10.0f, 200), out(3, 99.0f, 7);
    AL_BlendObjectTree(&from.node, &to.node, &out.node, 0.25f);
    EXPECT_FLOAT_EQ(out.node.pos[0], 2.5f);
    EXPECT_FLOAT_EQ(out.node.pos[1], 25.0f);
    EXPECT_EQ(out.node.ang[0], 250);
    EXPECT_EQ(out.node.ang[1], 65000);  // no wrap: equal angles stay
    EXPECT_EQ(out.node.scl[0], 99.0f);  // scale is not blended
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(out.X(i), 0.75f * float(i) + 0.25f * (10.0f + float(i)));
        EXPECT_EQ(out.Colour(i, 0), 50);   // 200 / 4
        EXPECT_EQ(out.Colour(i, 1), 205);  // 255 x 0.75 + 55 x 0.25 = 205
        EXPECT_EQ(out.Colour(i, 2), 25);   // 100 / 4
        EXPECT_EQ(out.Colour(i, 3), 255);
    }
    // Angles are mixed as plain numbers: 0 to 65,000 at a quarter gives 16,250.
    from.node.ang[2] = 0;
    to.node.ang[2] = 65000;
    AL_BlendObjectTree(&from.node, &to.node, &out.node, 0.25f);
    EXPECT_EQ(out.node.ang[2], 16250);
}

TEST(GardenTreeBlendTest, TheWalkStopsWhereAnyTreeEndsAndBlendsOnlySharedVertices) {
    // Out has a child and a sibling; from lacks the sibling, to lacks the child.
    TreeNode fromRoot(2, 0.0f, 0), toRoot(4, 8.0f, 100), outRoot(4, 50.0f, 9);
    TreeNode fromChild(1, 0.0f, 0), outChild(1, 50.0f, 9);
    TreeNode fromSib(1, 0.0f, 0), toSib(1, 4.0f, 0), outSib(1, 50.0f, 9);
    (void)fromSib;
    fromRoot.node.child = &fromChild.node;
    outRoot.node.child = &outChild.node;
    toRoot.node.sibling = &toSib.node;
    outRoot.node.sibling = &outSib.node;
    AL_BlendObjectTree(&fromRoot.node, &toRoot.node, &outRoot.node, 0.5f);
    // The root: two shared vertices blended, the out model's last two kept.
    EXPECT_FLOAT_EQ(outRoot.X(0), 4.0f);
    EXPECT_FLOAT_EQ(outRoot.X(1), 5.0f);
    EXPECT_FLOAT_EQ(outRoot.X(2), 52.0f);
    EXPECT_FLOAT_EQ(outRoot.X(3), 53.0f);
    EXPECT_EQ(outRoot.Colour(0, 0), 50);
    EXPECT_EQ(outRoot.Colour(2, 0), 9);
    // The child (to has none) and the sibling (from has none) are untouched.
    EXPECT_EQ(outChild.node.pos[0], 50.0f);
    EXPECT_FLOAT_EQ(outChild.X(0), 50.0f);
    EXPECT_EQ(outSib.node.pos[0], 50.0f);
    EXPECT_FLOAT_EQ(outSib.X(0), 50.0f);
    // A model whose count claims more than its chunk holds blends what it holds.
    TreeNode a(2, 0.0f, 0), b(2, 2.0f, 0), c(2, 50.0f, 0);
    c.chunk[1] = int32_t(uint32_t(40) << 16);
    AL_BlendObjectTree(&a.node, &b.node, &c.node, 0.5f);
    EXPECT_FLOAT_EQ(c.X(1), 2.0f);
    EXPECT_EQ(c.chunk[2 + 8], 0xFF);  // the end mark after the two vertices stays
}

// ---- Set files ----

TEST(GardenSetFileTest, TheNameIsCutAtItsFirstDotAndALongNameIsRefused) {
    struct Row {
        std::string name;
        bool ok;
        std::string base;
    };
    const Row rows[] = {
        {"setALTree.bin", true, "setALTree"},
        {"set_al_toy", true, "set_al_toy"},
        {"a.b.c", true, "a"},
        {".hidden", true, ""},
        {std::string(259, 'x'), true, std::string(259, 'x')},
        {std::string(259, 'x') + ".bin", true, std::string(259, 'x')},
        {std::string(260, 'x'), false, ""},
        {std::string(1000, 'y') + ".bin", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.size());
        char out[kAlSetNameBuffer + 8];
        std::memset(out, 0x7E, sizeof out);
        EXPECT_EQ(AL_SetFileBaseName(row.name.c_str(), out), row.ok);
        if (row.ok) {
            EXPECT_EQ(std::string(out), row.base);
        }
        for (size_t i = kAlSetNameBuffer; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x7E);  // nothing past the buffer
    }
    EXPECT_FALSE(AL_SetFileBaseName(nullptr, nullptr));
    EXPECT_EQ(AL_LoadSetFileByName(std::string(300, 'z').c_str()), nullptr);
    EXPECT_EQ(AL_LoadSetFileByName(nullptr), nullptr);
}

}  // namespace

// ---- Visibility ----

namespace {

// The camera at the origin looking down -z (yaw 0), a 60-degree field of view
// over a 640 x 480 screen, the view matrix the identity.
class GardenOnScreenTest : public GardenTaskTest {
protected:
    void SetUp() override {
        GardenTaskTest::SetUp();
        vxSetBackBufferSize(640.0f, 480.0f);
        vxInitLibrary();
        vxInitLightsAndColors();
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
        vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
        savedState = CameraStates[0];
        savedCurrent = CameraCurrent;
        camera = {};
        camera.look = {0.0f, 0.0f, -1.0f};
        CameraStates[0] = &camera;
        CameraCurrent = 0;
    }
    void TearDown() override {
        CameraStates[0] = savedState;
        CameraCurrent = savedCurrent;
        GardenTaskTest::TearDown();
    }
    CameraState camera{};
    CameraState* savedState = nullptr;
    int32_t savedCurrent = 0;
};

TEST_F(GardenOnScreenTest, ObjectsInTheFrameOrNextToTheCameraAreDrawn) {
    // A point (x, y, -d) lands at 320 (1 + x / (d tan 30)), 240 (1 - y / (d tan
    // 30 x 3 / 4)): at depth 10 the frame spans x -5.77..5.77 and y -4.33..4.33.
    // A radius r at distance D covers r x 500 / D pixels.
    struct Row {
        const char* what;
        VxVector pos;
        float a, b, h;
        int32_t shown;
    };
    const Row rows[] = {
        {"straight ahead", {0, 0, -10}, 1, 1, 0, 1},
        {"just off the right edge, reaching in", {6.2f, 0, -10}, 1, 1, 0, 1},  // x 663.6 - 42.4 < 640
        {"just off the right edge, small", {6.2f, 0, -10}, 0.01f, 0.01f, 0, 0},
        {"far off the right edge", {12.0f, 0, -10}, 1, 1, 0, 0},                  // x 985 - 32
        {"above the frame, lowered by h", {0, 7.0f, -10}, 0.1f, 0.1f, -3.0f, 1},  // y 4.0: pixel 18
        {"above the frame", {0, 7.0f, -10}, 0.1f, 0.1f, 0, 0},                    // pixel -148
        {"behind, within a", {0, 0, 2.0f}, 3, 3, 0, 1},
        {"at the camera", {0, 0, 0}, 0, 0, 0, 1},
        {"far behind", {0, 0, 50.0f}, 3, 3, 0, 0},
        {"behind but off to the side", {30.0f, 0, 5.0f}, 1, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Task* t = Object(row.pos.x, row.pos.y, row.pos.z);
        ASSERT_EQ(ALW_Register(kAlwToy, t, 0, nullptr), 1);
        EXPECT_EQ(AL_IsOnScreen(t, row.a, row.b, row.h), row.shown);
        const float y = row.pos.y + row.h;
        EXPECT_FLOAT_EQ(*ALW_CameraDistance(ALW_EntryOf(t)),
                        std::sqrt(row.pos.x * row.pos.x + y * y + row.pos.z * row.pos.z));
    }
    // Turned half round (looking along +z), the camera culls what lies at -z.
    camera.angleY = 32768;
    camera.look = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(AL_IsOnScreen(Object(0, 0, -50.0f), 3, 3, 0), 0);
    camera.angleY = 0;
    camera.look = {0.0f, 0.0f, -1.0f};
    // Without a camera everything is drawn.
    CameraStates[0] = nullptr;
    EXPECT_EQ(AL_IsOnScreen(Object(0, 0, 500.0f), 1, 1, 0), 1);
}

// The rectangle as drawn, probed by pixel on an off-screen device.
class GardenRectPixels : public screentest::ScreenScene {};

TEST_F(GardenRectPixels, TheRectangleIsTranslucentAndCoversItsCorners) {
    ClearFrame(0xFF000000u);
    AL_DrawRect2D(0x80FFFFFFu, 100, 100, 300, 200, 0.5f);
    AL_DrawRect2D(0xFF00FF00u, 400, 300, 500, 400, 0.5f);
    const auto frame = Frame();
    struct Row {
        int x, y;
        uint32_t colour;
        int tolerance;
    };
    const Row rows[] = {
        {200, 150, 0xFF808080u, 2}, {102, 102, 0xFF808080u, 2}, {297, 197, 0xFF808080u, 2}, {97, 150, 0xFF000000u, 0},
        {303, 150, 0xFF000000u, 0}, {200, 203, 0xFF000000u, 0}, {450, 350, 0xFF00FF00u, 0}, {350, 250, 0xFF000000u, 0},
    };
    for (const Row& row : rows) {
        const uint32_t got = Pixel(frame, row.x, row.y) | 0xFF000000u;
        EXPECT_TRUE(screentest::NearColor(got, row.colour, row.tolerance))
            << row.x << "," << row.y << ": " << std::hex << got;
    }
}

}  // namespace

namespace {

// Touching: the object (class 4) meets three class-0 partners; the query
// starts the hit walk over each time, so it always answers the first match.
TEST_F(GardenTaskTest, TheTouchingTaskIsTheFirstHitOfThatKindOnThatShape) {
    CollisionResetAll();
    auto sphere = [](float r, uint8_t kind) {
        CollisionShape s{};
        s.form = kShapeSphere;
        s.a = r;
        s.kind = kind;
        return s;
    };
    const CollisionShape own[2] = {sphere(5.0f, 0), sphere(0.5f, 0)};
    Task* object = Object(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CollisionInit(object, own, 2, 4), 1);
    Task* partners[3];
    const uint8_t kinds[3] = {10, 8, 8};
    const VxVector at[3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        partners[i] = Object(at[i].x, at[i].y, at[i].z);
        const CollisionShape s = sphere(1.0f, kinds[i]);
        ASSERT_EQ(CollisionInit(partners[i], &s, 1, 0), 1);
    }
    for (Task* t : {object, partners[0], partners[1], partners[2]}) CollisionRegister(t);
    CollisionPass();
    EXPECT_EQ(AL_FindTouchingTask(object, 0, 8), partners[1]);
    EXPECT_EQ(AL_FindTouchingTask(object, 0, 8), partners[1]);
    EXPECT_EQ(AL_FindTouchingTask(object, 0, 10), partners[0]);
    EXPECT_EQ(AL_FindTouchingTask(object, 0, 9), nullptr);
    CollisionResetAll();
}

}  // namespace

namespace {

// A set file named with its extension loads as the pair of that base name.
TEST(GardenSetFileLoadTest, ANamedSetFileLoadsAsThePairOfItsBaseName) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    QTX_ChangeDataDir("..");
    TwoPlayerMode = 0;
    MissionNumber = 0;
    std::vector<fixture::SetEntrySpec> entries;
    for (int i = 0; i < 3; ++i) entries.push_back({0, {0, 0, 0}, {float(i), 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    tree.WriteData("setALGarden_s.bin", fixture::SetFileBytes(entries));
    tree.WriteData("setALGarden_u.bin", fixture::SetFileBytes({entries[0]}));
    void* data = AL_LoadSetFileByName("setALGarden.bin");
    ASSERT_NE(data, nullptr);
    uint32_t count = 0;
    std::memcpy(&count, data, 4);
    EXPECT_EQ(count, 4u);
    FreeSetData(data);
    EXPECT_EQ(AL_LoadSetFileByName("setALOther.bin"), nullptr);
}

}  // namespace
