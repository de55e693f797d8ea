// The garden creature: creation from no record, a blank, an egg, an illegal
// record, a copy or a record in place; the task level and icon pass by area;
// the status snapshot; erasing; the emotion index; the motion table from the
// data module (and without one); the special model rows; the exec's start
// after the registry's control; the destructor; the marker drawn by pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/vx_motionctl.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_pomu.h"

namespace {

std::string g_alCreatureDebug;
void AlCreatureCollectDebug(const char* text, void*) { g_alCreatureDebug += text; }

int AlCreatureCountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool InLevel(const Task* task, int level) {
    const Task* head = TaskLevelHeads[level];
    if (head == nullptr) return false;
    const Task* t = head;
    do {
        if (t == task) return true;
        t = t->next;
    } while (t != nullptr && t != head);
    return false;
}

int CountNamed(const char* name) {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount - 1; ++level) {
        const Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        const Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

PomuData RecordOf(fixture::SamplePomuRecord kind, uint8_t value = 0) {
    const std::vector<uint8_t> bytes = fixture::SamplePomuRecordBytes(kind, value);
    PomuData d;
    std::memcpy(&d, bytes.data(), sizeof d);
    return d;
}

uint32_t BirthCounter() {
    uint32_t v;
    std::memcpy(&v, GardenSaveData + 28, 4);
    return v;
}

class CreatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ReleaseDataModule();
        ALW_ControlTask = nullptr;
        ALW_ClearAll();
        ALW_GardenRunning = 0;
        ResetGardenStandIns();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        crt::srand(1234);
        g_alCreatureDebug.clear();
        win::SetDebugOutputSink(AlCreatureCollectDebug, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        ALW_GardenRunning = 0;
        ReleaseDataModule();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
};

// First of the file: the motion table's miss is said once for the program.
TEST_F(CreatureTest, WithoutTheMotionTableACreatureLivesWithoutMotion) {
    Task* a = CreatePomu(nullptr, 0, nullptr, nullptr, 0);
    Task* b = CreatePomu(nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(PomuWorkOf(a)->motion.table, nullptr);
    EXPECT_EQ(AlCreatureCountOf(g_alCreatureDebug, "al_motion_table"), 1) << g_alCreatureDebug;
    ALW_GardenRunning = 1;
    for (int i = 0; i < 5; ++i) ExecTaskLevel(2);
    EXPECT_EQ(PomuWorkOf(a)->frameCounter, 5);
}

TEST_F(CreatureTest, TheMotionTableFromTheDataModuleStartsTheMotion) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSamplePomuData(module);
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* task = CreatePomu(nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    ASSERT_NE(work->motion.table, nullptr);
    EXPECT_EQ(work->motion.index, 0);
    EXPECT_EQ(work->motion.table[3].end, fixture::kSamplePomuMotionTable[3].end);
    EXPECT_EQ(work->motion.speed, fixture::kSamplePomuMotionTable[0].speed);
    ALW_GardenRunning = 1;
    // The idle pose would blend into a pose of its own: with the queue off the
    // table's first row plays on.
    work->flags &= ~kPomuFlagBehaviorOn;
    // The step after the start moves nothing (its speed factor is 0); each
    // later one moves by the row's speed.
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    EXPECT_FLOAT_EQ(work->motion.frame, 2 * fixture::kSamplePomuMotionTable[0].speed);
}

TEST_F(CreatureTest, FreshCreatureIsABornChildOwnedByItsTask) {
    struct Case {
        int32_t area;
        int level;
        bool third;  // icon in the third display pass
    } cases[] = {{1, 2, false}, {2, 2, false}, {3, 2, false}, {5, 4, true},  {6, 2, false}, {7, 2, false},
                 {8, 4, true},  {9, 2, false}, {10, 4, true}, {11, 4, true}, {12, 4, true}};
    GardenSaveData[28] = 41;
    uint32_t births = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        AL_CurrentArea = c.area;
        const VxVector at{10.0f, 20.0f, -30.0f};
        Task* task = CreatePomu(nullptr, 0, nullptr, &at, 0x1234);
        ASSERT_NE(task, nullptr);
        EXPECT_STREQ(task->name, "POMU");
        EXPECT_TRUE(InLevel(task, c.level));
        EXPECT_EQ(task->exec, &POMU);
        EXPECT_EQ(task->display, &PomuDisplay);
        EXPECT_EQ(task->destructor, &PomuDestroy);
        EXPECT_EQ(task->display3 == &PomuDisplayIcon, c.third);
        EXPECT_EQ(task->sortedDisplay == &PomuDisplayIcon, !c.third);
        PomuWork* work = PomuWorkOf(task);
        EXPECT_EQ(work->object.pos.x, 10.0f);
        EXPECT_EQ(work->object.pos.z, -30.0f);
        EXPECT_EQ(work->object.ang.y, 0x1234);
        EXPECT_EQ(work->dataOwnership, 1);
        const PomuData* d = work->data;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, kPomuKindChild);
        EXPECT_EQ(d->genes.applied, 1);
        EXPECT_EQ(d->garden, uint8_t(c.area));
        EXPECT_EQ(d->serial, int32_t(births));
        EXPECT_EQ(BirthCounter(), births + 1);
        ++births;
        for (uint8_t m : d->memory) EXPECT_EQ(m, 0xFF);
        ASSERT_NE(ALW_EntryOf(task), nullptr);
        EXPECT_EQ(ALW_EntryOf(task)->task, task);
        EXPECT_EQ(ALW_EntryOf(task)->data, nullptr);
        // Flags of creation.
        for (uint32_t bit : {0x200u, 0x8u, 0x2u, 0x4u, 0x10u, 0x20000u, 0x20u, 0x40u, 0x40000u, 0x80000u, 0x100000u})
            EXPECT_NE(work->flags & bit, 0u) << std::hex << bit;
        EXPECT_EQ(work->flags & 0x2080u, 0u);
        // Movement and collision set-up.
        const MoveWork* move = GetMoveWork(task);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->gravity, -0.055f);
        EXPECT_EQ(move->floorBounce, 0.7f);
        EXPECT_EQ(move->groundFriction, 0.6f);
        EXPECT_NE(move->flags & kMoveRestRule, 0);
        ASSERT_NE(work->object.collision, nullptr);
        EXPECT_EQ(work->object.collision->collisionClass, 9);
        EXPECT_EQ(work->object.collision->shapeCount, 5);
        EXPECT_NE(work->object.collision->shapes[3].flags & kShapeDisabled, 0u);
        EXPECT_EQ(work->object.collision->shapes[3].strength, 238);
        FreeTask(task);
    }
    EXPECT_EQ(ALW_Count(kAlwPomu), 0);
}

TEST_F(CreatureTest, RecordsOfEachKindByOwnership) {
    // An egg goes to the egg, an illegal blank to nothing.
    PomuData egg = RecordOf(fixture::SamplePomuRecord::Egg);
    Task* eggTask = CreatePomu(&egg, 2, nullptr, nullptr, 0);
    ASSERT_NE(AL_EggRecordOf(eggTask), nullptr);
    EXPECT_EQ(PomuWorkOf(eggTask)->dataOwnership, 2);  // the copy flag
    FreeTask(eggTask);
    PomuData illegal = RecordOf(fixture::SamplePomuRecord::BlankIllegal);
    const PomuData illegalBefore = illegal;
    EXPECT_EQ(CreatePomu(&illegal, 0, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(0, std::memcmp(&illegal, &illegalBefore, sizeof illegal));
    EXPECT_EQ(CountNamed("POMU"), 0);
    EXPECT_EQ(ALW_Count(kAlwPomu), 0);

    // A blank copied (flag 3): the caller's record becomes a child with genes
    // not yet applied; the copy is born.
    AL_CurrentArea = kAreaHeroGarden;
    PomuData blank = RecordOf(fixture::SamplePomuRecord::Blank);
    Task* copied = CreatePomu(&blank, 3, nullptr, nullptr, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(blank.kind, kPomuKindChild);
    EXPECT_EQ(blank.genes.applied, 0);
    PomuWork* work = PomuWorkOf(copied);
    EXPECT_EQ(work->dataOwnership, 3);
    EXPECT_NE(work->data, &blank);
    EXPECT_EQ(work->data->genes.applied, 1);
    EXPECT_EQ(0, std::memcmp(work->data->genes.grades, blank.genes.grades, sizeof blank.genes.grades));
    EXPECT_EQ(ALW_EntryOf(copied)->data, nullptr);

    // In place: the record itself, registered with the creature.
    PomuData child = RecordOf(fixture::SamplePomuRecord::Child);
    child.garden = 3;
    const PomuData childBefore = child;
    Task* inPlace = CreatePomu(&child, 0, nullptr, nullptr, 0);
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(PomuWorkOf(inPlace)->data, &child);
    EXPECT_EQ(PomuWorkOf(inPlace)->dataOwnership, 0);
    EXPECT_EQ(ALW_EntryOf(inPlace)->data, &child);
    EXPECT_EQ(child.garden, 2);                   // made in garden 2
    EXPECT_EQ(child.serial, childBefore.serial);  // already born: no birth
    EXPECT_EQ(0, std::memcmp(&child.genes, &childBefore.genes, sizeof child.genes));
    EXPECT_EQ(ALW_Count(kAlwPomu), 2);

    // Outside the gardens the garden byte stays.
    AL_CurrentArea = kAreaKarate;
    PomuData adult = RecordOf(fixture::SamplePomuRecord::Adult, 12);
    adult.garden = 3;
    Task* away = CreatePomu(&adult, 0, nullptr, nullptr, 0);
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(adult.garden, 3);
    EXPECT_EQ(adult.kind, 12);
    // Outside the garden mode (no area) too.
    AL_CurrentArea = kAreaNone;
    PomuData outside = RecordOf(fixture::SamplePomuRecord::Adult, 6);
    outside.garden = 1;
    Task* menu = CreatePomu(&outside, 0, nullptr, nullptr, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(outside.garden, 1);
    FreeTask(menu);

    // The destructor frees only a record of the task's own.
    PomuData* own = PomuWorkOf(copied)->data;
    FreeTask(copied);
    FreeTask(inPlace);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(own) - 4));
    EXPECT_EQ(child.kind, kPomuKindChild);
    EXPECT_EQ(ALW_Count(kAlwPomu), 1);
}

TEST_F(CreatureTest, StatusRecordCarriesFourDecimalsAndSevenStats) {
    PomuData d = RecordOf(fixture::SamplePomuRecord::Child);
    d.axisA = 0.12345f;
    d.axisB = -0.5f;
    d.alignment = -0.99999f;
    d.evolution = 1.2f;
    d.restEye = 9;
    d.restMouth = 3;
    d.iconStyle = 1;
    d.headgear = 17;
    d.shiny = 1;
    for (int i = 0; i < 8; ++i) d.memory[i] = uint8_t(0x30 + i);
    PomuStatusRecord r;
    std::memset(&r, 0xCC, sizeof r);
    AL_StatusToRecord(&d, &r);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(bytes[0], kPomuKindChild);
    EXPECT_EQ(bytes[1], 9);
    EXPECT_EQ(bytes[4], 17);
    EXPECT_EQ(bytes[10], 1);
    EXPECT_EQ(bytes[11], 0x30);
    EXPECT_EQ(bytes[18], 0x37);
    EXPECT_EQ(bytes[19], 0xCC);  // not written
    EXPECT_EQ(r.axes[0], 1234);
    EXPECT_EQ(r.axes[1], -5000);
    EXPECT_EQ(r.axes[2], -9999);
    EXPECT_EQ(r.axes[3], 12000);
    EXPECT_EQ(r.statPoints[6], 700);

    PomuData target{};
    target.statPoints[7] = 4321;
    AL_StatusFromRecord(&r, &target);
    EXPECT_FLOAT_EQ(target.axisA, 0.1234f);
    EXPECT_FLOAT_EQ(target.axisB, -0.5f);
    EXPECT_FLOAT_EQ(target.alignment, -0.9999f);
    EXPECT_FLOAT_EQ(target.evolution, 1.2f);
    EXPECT_EQ(target.statPoints[0], 100);
    EXPECT_EQ(target.statPoints[6], 700);
    EXPECT_EQ(target.statPoints[7], 4321);  // the eighth stat is not carried
    EXPECT_EQ(0, std::memcmp(target.name, d.name, 8));
    EXPECT_EQ(0, std::memcmp(target.memory, d.memory, 8));
    EXPECT_EQ(target.restMouth, 3);

    // Applied on creation, after birth.
    Task* task = CreatePomu(nullptr, 0, &r, nullptr, 0);
    ASSERT_NE(task, nullptr);
    EXPECT_FLOAT_EQ(PomuWorkOf(task)->data->axisA, 0.1234f);
    EXPECT_EQ(PomuWorkOf(task)->data->memory[0], 0x30);
}

TEST_F(CreatureTest, ErasingZeroesTheRecordAndEndsTheTaskNextExec) {
    PomuData child = RecordOf(fixture::SamplePomuRecord::Child);
    Task* task = CreatePomu(&child, 0, nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    AL_ErasePomu(task);
    const std::vector<uint8_t> zero(sizeof child, 0);
    EXPECT_EQ(0, std::memcmp(&child, zero.data(), sizeof child));
    EXPECT_EQ(CountNamed("POMU"), 1);
    ExecTaskLevel(2);
    EXPECT_EQ(CountNamed("POMU"), 0);
    EXPECT_EQ(ALW_Count(kAlwPomu), 0);
}

TEST_F(CreatureTest, EmotionValueByIndex) {
    PomuData d{};
    for (int i = 0; i < 8; ++i) d.emotion.moods[i] = uint8_t(200 + i);
    for (int i = 0; i < 11; ++i) d.emotion.drives[i] = uint16_t(9000 + i);
    for (int i = 0; i < 13; ++i) d.emotion.personality[i] = int8_t(-80 + i);
    d.emotion.traits[2] = -5;
    Task* task = CreatePomu(&d, 0, nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    // Read back through the record's bytes, by offset.
    const auto* raw = reinterpret_cast<const uint8_t*>(&d);
    struct Case {
        int n;
        int expected;
    } cases[] = {{0, raw[300]},
                 {7, raw[307]},
                 {8, byte_order::ReadLe16(raw + 308)},
                 {18, byte_order::ReadLe16(raw + 328)},
                 {19, int8_t(raw[330])},
                 {34, int8_t(raw[345])},
                 {-1, 0},
                 {35, 0}};
    for (const Case& c : cases) EXPECT_EQ(AL_GetEmotionValue(task, c.n), c.expected) << c.n;
    EXPECT_EQ(AL_GetEmotionValue(nullptr, 0), 0);
}

TEST_F(CreatureTest, SpecialModelRowsAndTheirMotionTable) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSamplePomuData(module);
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    struct Case {
        int row;
        bool fourth;
    } cases[] = {{0, false}, {8, false}, {9, true}, {11, true}, {12, false}, {19, false}, {20, true}};
    const float ends[4] = {3.0f, 15.0f, 14.0f, 16.0f};
    const float speeds[4] = {0.07f, 0.4f, 0.25f, 0.4f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_NE(AL_SpecialModelTree(c.row), nullptr);
        MotionTableEntry table[4];
        ASSERT_TRUE(AL_BuildSpecialMotionTable(c.row, table));
        for (int e = 0; e < 4; ++e) {
            EXPECT_EQ(table[e].loopMode, 1);
            EXPECT_EQ(table[e].next, -1);
            EXPECT_EQ(table[e].blendFrames, 10);
            EXPECT_EQ(table[e].end, ends[e]);
            EXPECT_EQ(table[e].speed, speeds[e]);
            if (e == 3 && !c.fourth) {
                EXPECT_EQ(table[e].motion, nullptr);
            } else {
                ASSERT_NE(table[e].motion, nullptr);
                EXPECT_EQ(table[e].motion->frameCount, uint32_t(10 * c.row + e + 1));
            }
        }
    }
    // Above 20 there is no special model.
    MotionTableEntry untouched[4] = {};
    EXPECT_FALSE(AL_BuildSpecialMotionTable(21, untouched));
    EXPECT_FALSE(AL_BuildSpecialMotionTable(255, untouched));
    EXPECT_EQ(AL_SpecialModelTree(21), nullptr);
    EXPECT_EQ(AL_SpecialModelMotion(21, 1), nullptr);

    // A creature of display form 3 blends its second motion to entry 1.
    PomuData special = RecordOf(fixture::SamplePomuRecord::Special, 10);
    Task* task = CreatePomu(&special, 0, nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    EXPECT_EQ(work->motion2.table, work->motion2Table);
    EXPECT_NE(work->motion2.flags & kMotionCtlBlending, 0);
    EXPECT_EQ(work->motion2.next, 1);
    PomuData beyond = RecordOf(fixture::SamplePomuRecord::Special, 200);
    Task* other = CreatePomu(&beyond, 0, nullptr, nullptr, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PomuWorkOf(other)->motion2.table, nullptr);
    ALW_GardenRunning = 1;
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    EXPECT_EQ(PomuWorkOf(other)->frameCounter, 3);
}

TEST_F(CreatureTest, ExecWaitsForTheRegistryControl) {
    Task* task = CreatePomu(nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(task, nullptr);
    for (int i = 0; i < 4; ++i) ExecTaskLevel(2);
    EXPECT_EQ(PomuWorkOf(task)->frameCounter, 0);
    // The icon is kept on the head meanwhile: its ball snaps to the head point.
    PomuIconBlock& icon = PomuWorkOf(task)->icon;
    icon.headPoint = {3.0f, 9.0f, 1.0f};
    ExecTaskLevel(2);
    EXPECT_EQ(icon.ballPoint.x, 3.0f);
    EXPECT_EQ(icon.ballPoint.y, 9.0f + icon.ballOffset.y);
    EXPECT_EQ(icon.ballPoint.z, 1.0f);
    ALW_GardenRunning = 1;  // as the registry's control sets it
    // Frames 0, 1 and 2 still snap it; later ones leave it to the spring.
    for (int i = 0; i < 3; ++i) {
        icon.headPoint = {float(i), 2.0f, -4.0f};
        ExecTaskLevel(2);
        EXPECT_EQ(icon.ballPoint.x, float(i)) << i;
        EXPECT_EQ(icon.ballPoint.z, -4.0f) << i;
    }
    icon.headPoint = {-5.0f, 2.0f, 7.0f};
    ExecTaskLevel(2);
    EXPECT_EQ(PomuWorkOf(task)->frameCounter, 4);
    EXPECT_GT(icon.ballPoint.x, -5.0f);  // on its way, not there
    EXPECT_LT(icon.ballPoint.z, 7.0f);
    // The ground step ran: the neutral garden's water level stands in the MoveWork.
    EXPECT_EQ(GetMoveWork(task)->waterHeight, -2.0f);
    EXPECT_NE(PomuWorkOf(task)->behavior.slots[PomuWorkOf(task)->behavior.index], nullptr);
}

TEST_F(CreatureTest, ShortMemoryGivesNoCreatureOrAWholeOneAndLeavesNothingBehind) {
    SweepDeferredFree(1);
    const size_t baseline = GameBlocksHeld();
    int refused = 0, made = 0;
    for (int allowed = 0; allowed <= 8; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* task = CreatePomu(nullptr, 0, nullptr, nullptr, 0);
        SetAllocationFailureAfter(-1);
        if (task == nullptr) {
            ++refused;
            EXPECT_EQ(CountNamed("POMU"), 0);
            EXPECT_EQ(ALW_Count(kAlwPomu), 0);
        } else {
            ++made;
            ASSERT_NE(PomuWorkOf(task)->data, nullptr);
            EXPECT_EQ(PomuWorkOf(task)->data->genes.applied, 1);
            ALW_GardenRunning = 1;
            ExecTaskLevel(2);  // runs with whatever it could get
            ALW_GardenRunning = 0;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseline);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

// Each display form draws its own model at the creature's place: forms 0 and
// 4 the body (the sample tree's creature, whose body square is bluish), 1 and
// 2 the racer and runner objects (the sample tree's are crosses round 1.0
// above the ground), 3 the special model (the sample tree's have none), other
// forms nothing.
class CreatureFormTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        ALW_ClearAll();
        AL_CurrentArea = kAreaNeutralGarden;
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
    }
    void TearDown() override {
        FreeAllTasks();
        AL_CurrentArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
};

TEST_F(CreatureFormTest, EachFormIsDrawnWithItsOwnModelAtItsPosition) {
    struct Case {
        uint8_t form;
        bool drawn;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, true}, {5, false}};
    const VxVector eye{-2.0f, 1.0f, 8.0f}, look{0.0f, 0.0f, -1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form));
        PomuData d{};
        d.kind = kPomuKindChild;
        d.genes.applied = 1;
        d.displayForm = c.form;
        const VxVector at{-2.0f, 0.0f, 0.0f};
        Task* task = CreatePomu(&d, 0, nullptr, &at, 0);
        ASSERT_NE(task, nullptr);
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t inside = PixelOfWorldPoint(frame, eye, look, {-2.0f, 1.0f, 0.0f});
        const uint32_t outside = PixelOfWorldPoint(frame, eye, look, {1.5f, 1.0f, 0.0f});
        EXPECT_TRUE(modeltest::Near(outside, 0xFF000000u, 3)) << std::hex << outside;
        if (c.drawn) EXPECT_FALSE(modeltest::Near(inside, 0xFF000000u, 20)) << std::hex << inside;
        else EXPECT_TRUE(modeltest::Near(inside, 0xFF000000u, 3)) << std::hex << inside;
        if (c.form == 0 || c.form == 4) EXPECT_GT(inside & 0xFF, ((inside >> 16) & 0xFF) + 40) << std::hex << inside;
        FreeTask(task);
    }
}

// The neutral garden of the sample tree: its four creatures stand on the land
// with their bodies.
class CreatureGardenPictureTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        ALW_GardenRunning = 0;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
};

// Four children of garden 1 at home in slots 0-3, as a stored garden holds them.
constexpr int kGardenPictureCreatures = 4;

TEST_F(CreatureGardenPictureTest, FourBodiesStandOnTheNeutralGarden) {
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    for (int n = 0; n < kGardenPictureCreatures; ++n) {
        uint8_t* slot = GardenSaveData + kPomuSlotOffset + n * kPomuSlotSize;
        slot[128] = kPomuKindChild;
        slot[129] = 1;
        slot[132] = 0xFF;
        slot[1080] = 1;
    }
    ALW_ClearAll();
    crt::srand(0);  // the same drop points on every run
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    AL_LoadModuleByName("PomuStgNeut", 0);
    // The garden's master builds the area, its population with it, on its
    // first step.
    ExecTaskLevel(3);
    ASSERT_EQ(ALW_Count(kAlwPomu), kGardenPictureCreatures);
    EXPECT_EQ(CountNamed("POMU"), kGardenPictureCreatures);
    std::vector<Task*> creatures;
    for (int n = 0; n < kGardenPictureCreatures; ++n) creatures.push_back(ALW_GetTask(kAlwPomu, n));
    // The land's near lists follow a viewer over the garden's start.
    LandViewCameras[0] = {{59.0f, 10.0f, -143.0f}, {0, 0, 0}};
    for (int frame = 0; frame < 40; ++frame) {
        UpdateLandPolygonCache();
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    // Each the child of its slot, standing on the floor (y = 0).
    for (int n = 0; n < kGardenPictureCreatures; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(creatures[n], nullptr);
        const PomuWork* work = PomuWorkOf(creatures[n]);
        EXPECT_EQ(work->data, reinterpret_cast<PomuData*>(GardenSaveData + kPomuSlotOffset + n * kPomuSlotSize));
        EXPECT_EQ(work->data->kind, kPomuKindChild);
        EXPECT_NEAR(work->object.pos.y, 0.0f, 0.01f);
    }
    for (int n = 0; n < kGardenPictureCreatures; ++n) {
        SCOPED_TRACE(n);
        // Close in front of each creature, the way its body faces.
        const PomuWork* work = PomuWorkOf(creatures[n]);
        const VxVector p = work->object.pos;
        const float s = vxSin(work->object.ang.y), c = vxCos(work->object.ang.y);
        const VxVector eye{p.x + 6.0f * s, p.y + 1.0f, p.z + 6.0f * c};
        const VxVector look{-s, 0.0f, -c};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        const uint32_t body = PixelOfWorldPoint(picture, eye, look, {p.x, p.y + 1.0f, p.z});
        // The body's blue, not the floor's green.
        EXPECT_GT(body & 0xFF, ((body >> 16) & 0xFF) + 40) << std::hex << body;
        EXPECT_GT(body & 0xFF, ((body >> 8) & 0xFF)) << std::hex << body;
    }
}

}  // namespace
