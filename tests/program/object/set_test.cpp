// The placement manager: set files read and merged (with their variants and
// their malformed forms), placements spawned by range and brought back as they
// were left, and the stage's ring total.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using fixture::SetEntrySpec;

SetEntrySpec SetRow(uint16_t index, float x, float scaleX = 0.0f, float scaleZ = 0.0f) {
    return {index, {0, 0, 0}, {x, 0.0f, 0.0f}, {scaleX, 0.0f, scaleZ}};
}

std::vector<SetEntrySpec> Entries(uint16_t index, int n, float firstX) {
    std::vector<SetEntrySpec> out;
    for (int i = 0; i < n; ++i) out.push_back(SetRow(index, firstX + float(i)));
    return out;
}

uint32_t CountOf(const void* data) {
    uint32_t c;
    std::memcpy(&c, data, 4);
    return c;
}

// Position X of merged entry i, still big-endian before CreateSetObject.
float RawX(const void* data, int i) {
    const uint32_t bits = byte_order::ReadBe32(static_cast<const uint8_t*>(data) + 32 + 32 * i + 8);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The test objects: every exec starts with the default range check; a task
// listed in `collect` is destroyed for good.
int gExecs = 0;
Task* gCollect = nullptr;
void TestObjectExec(Task* task) {
    ++gExecs;
    if (CheckRangeOutDefault(task)) return;
    if (task == gCollect) DestroySetObject(task);
}

class SetTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        QTX_ChangeDataDir("..");
        CurrentStage = 13;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        CarriedRingTotal = 0;
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        CameraObjectWork = nullptr;
        player_ = {};
        PlayerObjectWorks[0] = &player_;
        gExecs = 0;
        gCollect = nullptr;
        rows_[0] = {kTaskWorkObject, 2, 0x10, 0.0f, &TestObjectExec, "RING"};
        rows_[1] = {kTaskWorkObject, 2, 0x20, 0.0f, &TestObjectExec, "RING_LINEAR"};
        rows_[2] = {kTaskWorkObject, 2, 0x30, 0.0f, &TestObjectExec, "ITEMBOX"};
        rows_[3] = {kTaskWorkObject, 2, kSetRowAlwaysSpawn, 0.0f, &TestObjectExec, "ALWAYS"};
        rows_[4] = {kTaskWorkObject, 2, kSetRowOwnRange, 100.0f, &TestObjectExec, "NEAR"};
        rows_[5] = {kTaskWorkObject, 2, kSetRowFirstPass, 0.0f, &TestObjectExec, "FIRST"};
        list_ = {6, rows_};
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerObjectWorks[1] = nullptr;
        CameraObjectWork = nullptr;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    void Write(const std::string& name, const std::vector<SetEntrySpec>& entries, int64_t count = -1) {
        tree_.WriteData(name, fixture::SetFileBytes(entries, count));
    }
    void Start(const std::vector<SetEntrySpec>& entries) {
        Write("settest_s.bin", entries);
        Write("settest_u.bin", {});
        data_ = ReadSetFilePair(0, "settest_s.bin", "settest_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    void Step() {
        ExecAllTaskLevels();
        SweepDeferredFree(0);
    }
    int Loaded() const {
        int n = 0;
        for (int i = 0; i < SetObjectSlotsInUse; ++i) n += (SetObjectSlots[i].flags & kSetSlotLoaded) != 0;
        return n;
    }

    testtree::ResourceTree tree_;
    ObjectWork player_{};
    ObjectListRow rows_[6]{};
    ObjectList list_{};
    void* data_ = nullptr;
    size_t baseHeld_ = 0;
};

TEST_F(SetTest, LoadSetFilePicksTheVariantOfThePlayAndMergesThePair) {
    Write("set0013_s.bin", Entries(0, 3, 10.0f));
    Write("set0013_u.bin", Entries(0, 2, 20.0f));
    Write("set0013_2p_s.bin", Entries(0, 4, 30.0f));
    Write("set0013_hd_s.bin", Entries(0, 1, 40.0f));
    Write("set0013_hd_u.bin", Entries(0, 1, 50.0f));
    Write("setonly_s.bin", Entries(0, 3, 60.0f));
    Write("setonly_u.bin", {});  // exactly its 32-byte header
    struct Case {
        const char* base;
        uint8_t twoPlayer, mission;
        std::vector<float> xs;  // position X of every merged entry, in order
    };
    const Case cases[] = {
        {nullptr, 0, 0, {10, 11, 12, 20, 21}},
        {nullptr, 1, 0, {30, 31, 32, 33, 20, 21}},  // "_2p_s" with the plain "_u"
        {nullptr, 0, 4, {40, 50}},
        {nullptr, 1, 4, {30, 31, 32, 33, 20, 21}},  // two-player play wins
        {nullptr, 0, 3, {10, 11, 12, 20, 21}},
        {"setonly", 0, 0, {60, 61, 62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.base ? c.base : "null") << " 2p " << int(c.twoPlayer) << " mission "
                                        << int(c.mission));
        TwoPlayerMode = c.twoPlayer;
        MissionNumber = c.mission;
        void* data = LoadSetFile(c.base, 0);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(CountOf(data), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(RawX(data, int(i)), c.xs[i]) << i;
        FreeSetData(data);
    }
    TwoPlayerMode = 0;
    MissionNumber = 0;
    EXPECT_EQ(LoadSetFile("missing", 0), nullptr);
    tree_.Remove("resource/gd_PC/set0013_u.bin");
    EXPECT_EQ(LoadSetFile(nullptr, 0), nullptr);  // either file missing: null
}

TEST_F(SetTest, MalformedSetFilesAreBoundedByWhatTheyHold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> s;
        std::vector<float> xs;  // expected merged entries (the "_u" file adds 90, 91)
    };
    std::vector<uint8_t> claimsTen = fixture::SetFileBytes(Entries(0, 2, 10.0f), 10);
    std::vector<uint8_t> ragged = fixture::SetFileBytes(Entries(0, 2, 10.0f), 3);
    ragged.resize(ragged.size() + 7, 0xAB);  // size not 32 + 32n
    std::vector<uint8_t> claimsLess = fixture::SetFileBytes(Entries(0, 3, 10.0f), 1);
    const Case cases[] = {
        {"count above the entries", claimsTen, {10, 11, 90, 91}},
        {"ragged size", ragged, {10, 11, 90, 91}},
        {"count below the entries", claimsLess, {10, 90, 91}},
        {"empty set", fixture::SetFileBytes({}), {90, 91}},
    };
    Write("bad_u.bin", Entries(0, 2, 90.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_.WriteData("bad_s.bin", c.s);
        void* data = ReadSetFilePair(0, "bad_s.bin", "bad_u.bin");
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(CountOf(data), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(RawX(data, int(i)), c.xs[i]) << i;
        // Converting and counting walk only what the block holds.
        ASSERT_EQ(CreateSetObject(&list_, data), 1);
        EXPECT_EQ(SetObjectSlotsInUse, int16_t(c.xs.size()));
        EXPECT_EQ(StageRingTotal, int16_t(c.xs.size()));  // every entry is one RING
        FreeSetObject();
        FreeSetData(data);
    }
    // Shorter than the header, and larger than the file buffer: refused.
    tree_.WriteData("bad_s.bin", std::vector<uint8_t>(20, 0));
    EXPECT_EQ(ReadSetFilePair(0, "bad_s.bin", "bad_u.bin"), nullptr);
    std::vector<uint8_t> huge = fixture::SetFileBytes(Entries(0, 2, 10.0f), 40000);
    huge.resize(kSetFileReadCapacity + 32, 0);
    tree_.WriteData("bad_s.bin", huge);
    EXPECT_EQ(ReadSetFilePair(0, "bad_s.bin", "bad_u.bin"), nullptr);
}

TEST_F(SetTest, TheMinimumEntryCountLeavesRoomPastTheFiles) {
    Write("room_s.bin", Entries(0, 1, 10.0f));
    Write("room_u.bin", {});
    void* data = ReadSetFilePair(64, "room_s.bin", "room_u.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CountOf(data), 1u);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 64; i < 64 * 32; ++i) ASSERT_EQ(bytes[i], 0) << i;  // zeroed room, readable to 32 x 64
    FreeSetData(data);
}

TEST_F(SetTest, CountStageRingsAddsEachCategory) {
    CarriedRingTotal = 7;
    ASSERT_EQ(CreateSetObject(&list_, nullptr), 1);
    EXPECT_EQ(StageRingTotal, 7);  // no placements: the carried-over total
    EXPECT_EQ(HudStageRingTotal, 7);
    FreeSetObject();
    Start({SetRow(0, 0), SetRow(1, 0, 0, 0.0f), SetRow(1, 0, 0, 12.0f), SetRow(2, 0, 1.0f), SetRow(2, 0, 3.0f),
           SetRow(2, 0, 4.0f), SetRow(2, 0, 2.0f), SetRow(3, 0), SetRow(9, 0), SetRow(0x8000 | 0, 0)});
    // 7 + 1 + 1 + 8 + 5 + 10 + 20 + 0; the bad index 9 adds nothing; bit 15 is ignored (+1).
    EXPECT_EQ(StageRingTotal, 7 + 1 + 1 + 8 + 5 + 10 + 20 + 0 + 1);
    EXPECT_EQ(HudStageRingTotal, StageRingTotal);
    EXPECT_EQ(SetObjectSlotsInUse, 9);  // the entry with index 9 gets no slot
}

TEST_F(SetTest, PlacementsSpawnByRangeAndComeBackAsLeft) {
    Start({SetRow(0, 399.0f), SetRow(0, 400.0f), SetRow(0, 401.0f), SetRow(3, 5000.0f)});
    Step();
    EXPECT_EQ(SetObjectSlots[0].flags, kSetSlotActive | kSetSlotLoaded);
    EXPECT_EQ(SetObjectSlots[1].flags, kSetSlotActive | kSetSlotLoaded);  // at the boundary: in range
    EXPECT_EQ(SetObjectSlots[2].flags, kSetSlotActive);
    EXPECT_EQ(SetObjectSlots[3].flags, kSetSlotActive | kSetSlotLoaded);  // row bit 1: any distance
    EXPECT_EQ(SetObjectSlots[3].unloadRangeSquared, 0.0f);
    EXPECT_EQ(SetObjectSlots[0].unloadRangeSquared, 160100.0f);
    ASSERT_NE(SetObjectSlots[0].task, nullptr);
    EXPECT_EQ(SetObjectSlots[0].task->objectWork->pos.x, 399.0f);
    EXPECT_STREQ(SetObjectSlots[0].task->name, "RING");
    player_.pos.x = 1.0f;
    Step();
    EXPECT_EQ(Loaded(), 4);
    // 420 units away every ring unloads by range; the row-bit-1 object stays.
    player_.pos.x = -20.0f;
    Step();
    Step();
    EXPECT_EQ(Loaded(), 1);
    EXPECT_EQ(SetObjectSlots[3].flags & kSetSlotLoaded, kSetSlotLoaded);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SetObjectSlots[i].spawnCount, 1) << i;
    player_.pos.x = 1.0f;
    Step();
    EXPECT_EQ(Loaded(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SetObjectSlots[i].spawnCount, 2) << i;
    // A collected ring stays gone until the slots are reset.
    gCollect = SetObjectSlots[0].task;
    Step();
    Step();
    EXPECT_EQ(SetObjectSlots[0].flags, 0);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotLoaded, 0);
    EXPECT_EQ(SetObjectSlots[0].spawnCount, 2);
    gCollect = nullptr;
    ResetSetObjectSlotsAll();
    EXPECT_EQ(Loaded(), 0);
    Step();
    EXPECT_EQ(Loaded(), 4);
    EXPECT_EQ(SetObjectSlots[0].spawnCount, 3);
}

TEST_F(SetTest, ViewersCameraSecondPlayerAndDemo) {
    Start({SetRow(0, 1000.0f), SetRow(4, 9.0f), SetRow(4, 11.0f)});
    // Row bit 0: its own range (100 = 10 squared).
    Step();
    EXPECT_EQ(SetObjectSlots[1].flags & kSetSlotLoaded, kSetSlotLoaded);
    EXPECT_EQ(SetObjectSlots[2].flags & kSetSlotLoaded, 0);
    EXPECT_EQ(SetObjectSlots[1].unloadRangeSquared, 200.0f);
    // Player 2 near the far placement spawns it.
    ObjectWork second{};
    second.pos.x = 1000.0f;
    PlayerObjectWorks[1] = &second;
    Step();
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotLoaded, kSetSlotLoaded);
    // Without player 1 the camera is the spawning viewer.
    PlayerObjectWorks[1] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    ObjectWork camera{};
    camera.pos.x = 11.0f;
    CameraObjectWork = &camera;
    Step();
    EXPECT_EQ(SetObjectSlots[2].flags & kSetSlotLoaded, kSetSlotLoaded);
    // CheckRangeOut keeps an object near the camera, except in a demo.
    Task* object = SetObjectSlots[2].task;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CheckRangeOut(object, 1.0f), 0);
    DemoMode = 1;
    EXPECT_EQ(CheckRangeOut(object, 1.0f), 1);
    EXPECT_EQ(object->exec, &FreeTask);
    DemoMode = 0;
    // No viewer at all: the pass does nothing.
    CameraObjectWork = nullptr;
    const uint8_t before = SetObjectSlots[0].spawnCount;
    Step();
    EXPECT_EQ(SetObjectSlots[0].spawnCount, before);
}

TEST_F(SetTest, FirstPassRowsAndTheKeepLoadedBit) {
    Start({SetRow(5, 3000.0f), SetRow(0, 100.0f)});
    Step();
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotLoaded, kSetSlotLoaded);  // first pass: any distance
    EXPECT_EQ(SetObjectFirstPassDone, 1);
    Step();
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotLoaded, 0);  // unloaded by range
    Step();
    EXPECT_EQ(SetObjectSlots[0].spawnCount, 1);  // later only by distance
    // Bit 3 keeps an object whatever the distance.
    SetObjectSlots[1].flags |= kSetSlotKeepLoaded;
    player_.pos.x = -5000.0f;
    Step();
    Step();
    EXPECT_EQ(SetObjectSlots[1].flags & kSetSlotLoaded, kSetSlotLoaded);
    // A task made outside the manager uses 168,100 (410 squared).
    Task* loose = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "LOOSE");
    ASSERT_NE(loose, nullptr);
    player_.pos = {0.0f, 0.0f, 0.0f};
    loose->objectWork->pos.x = 410.0f;
    EXPECT_EQ(CheckRangeOutDefault(loose), 0);
    loose->objectWork->pos.x = 410.5f;
    EXPECT_EQ(CheckRangeOutDefault(loose), 1);
    EXPECT_EQ(GetSetObjectSavedByte(loose), 0);
}

TEST_F(SetTest, MoreEntriesThanSlotsSpawnOnlyTheFirst1535) {
    std::vector<SetEntrySpec> many;
    for (int i = 0; i < 1600; ++i) many.push_back(SetRow(0, 5000.0f));
    Start(many);
    EXPECT_EQ(SetObjectSlotsInUse, kSetObjectSlotCount);
    EXPECT_EQ(StageRingTotal, 1600);  // still counted
    FreeSetObject();
    EXPECT_EQ(SetObjectSlotsInUse, 0);
    EXPECT_EQ(SetObjectSlots[0].flags, 0);
    EXPECT_EQ(SetObjectTask, nullptr);
}

}  // namespace
