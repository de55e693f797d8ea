// The chamber machines' one code with a stage's differences record: the
// record's finds and items choose the models (two records over the same
// finds, their items swapped, draw each other's model), and FAN's size is
// drawn either by scaling the model with its view radius or by scaling the
// matrix alone, so that a large fan whose hub lies just off the screen still
// shows its blades only in the first way (by pixels).
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "port/vx_object.h"
#include "src/object/set.h"
#include "src/stagecommon/chamber_machines.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/stage_draw_scene.h"

namespace chamber_machines_test {

constexpr const char* kTestItemNames[] = {"SpinnerTree", "SpinnerMotion",  "SpinnerTexlist", "ShaftTree",
                                          "ShaftMotion", "ShaftTexlist",   "FanModel",       "FanTexlist",
                                          "MechaModels", "PaintingModels", "StoreModels",    "StoreSolid"};
static_assert(std::size(kTestItemNames) == kChamberMachineItems, "every item has its name");

const void* TestOverride[kChamberMachineItems] = {};

StageDataFinds& TestFinds() {
    static StageItemFinds<ChamberMachineItem> finds("korvaleTestMachine", "the test's machines", kTestItemNames,
                                                    kChamberMachineItems, TestOverride);
    return finds;
}

ChamberMachineChecks gScaledChecks = {}, gMatrixChecks = {};

// The scaled-model record reads FAN's model from item FanModel; the
// scaled-matrix one from item SpinnerTree.
const ChamberMachineStage kScaledModel = {"test",  &TestFinds,    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true, nullptr,
                                          nullptr, &gScaledChecks};
const ChamberMachineStage kScaledMatrix = {
    "test", &TestFinds, {0, 1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11}, false, nullptr, nullptr, &gMatrixChecks};

void ScaledModelFanDisplay(Task* task) { chamber::FanDisplay(task, kScaledModel); }
void ScaledMatrixFanDisplay(Task* task) { chamber::FanDisplay(task, kScaledMatrix); }
void LoadScaledModelFan(Task* task) { chamber::LoadFan(task, &ScaledModelFanDisplay); }
void LoadScaledMatrixFan(Task* task) { chamber::LoadFan(task, &ScaledMatrixFanDisplay); }

constexpr uint32_t kRed = 0xE02020u, kGreen = 0x20E020u;

class ChamberMachinesDrawTest : public stagetest::StageDrawScene<TestOverride> {
protected:
    Task* Fan(TaskCallback load, VxVector at, float size) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "fan");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->pos = at;
        t->objectWork->scale = {size - 1.0f, 0.0f, 0.0f};
        t->exec(t);
        t->spare[1] = 0;  // no spin: the square stays upright
        return t;
    }
    SetObjectSlot slot_{};
};

TEST_F(ChamberMachinesDrawTest, TheRecordsItemsChooseTheModel) {
    modeltest::ColourChunkSquare fan{0.3f, kRed}, other{0.3f, kGreen};
    TestOverride[int(ChamberMachineItem::FanModel)] = &fan.node;
    TestOverride[int(ChamberMachineItem::SpinnerTree)] = &other.node;
    Task* a = Fan(&LoadScaledModelFan, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(modeltest::Near(At(Draw(a->display, a), 0.0f, 0.0f), kRed, 24));
    FreeTask(a);
    Task* b = Fan(&LoadScaledMatrixFan, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(modeltest::Near(At(Draw(b->display, b), 0.0f, 0.0f), kGreen, 24));
    FreeTask(b);
}

// A square of half 0.3 (view radius 0.45) at size 8 spans 2.4 either side of
// its hub. With the hub at x -4 (the screen's left edge lies near -2.9 at
// this depth) its right part shows at x -2.2; the model's own radius, not
// scaled, leaves the sphere wholly off the screen.
TEST_F(ChamberMachinesDrawTest, OnlyTheScaledModelKeepsALargeFanWithItsHubOffTheScreen) {
    modeltest::ColourChunkSquare fan{0.3f, kRed};
    TestOverride[int(ChamberMachineItem::FanModel)] = &fan.node;
    TestOverride[int(ChamberMachineItem::SpinnerTree)] = &fan.node;
    // The view test the game draws with.
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags |= kVxDrawCull;
    for (bool scaledModel : {true, false}) {
        SCOPED_TRACE(scaledModel);
        Task* centred = Fan(scaledModel ? &LoadScaledModelFan : &LoadScaledMatrixFan, {0.0f, 0.0f, 0.0f}, 8.0f);
        const std::vector<uint8_t> whole = Draw(centred->display, centred);
        EXPECT_TRUE(modeltest::Near(At(whole, 2.0f, 1.5f), kRed, 24)) << "both draw the size";
        FreeTask(centred);
        Task* t = Fan(scaledModel ? &LoadScaledModelFan : &LoadScaledMatrixFan, {-4.0f, 0.0f, 0.0f}, 8.0f);
        const uint32_t at = At(Draw(t->display, t), -2.2f, 0.0f);
        if (scaledModel) {
            EXPECT_TRUE(modeltest::Near(at, kRed, 24));
        } else {
            EXPECT_EQ(at, 0u);
        }
        FreeTask(t);
    }
    VxDrawFlags = savedFlags;
    // The fan's models are the record's items; its model's radius is left as it was.
    EXPECT_FLOAT_EQ(fan.model.r, 0.45f);
}

}  // namespace chamber_machines_test
