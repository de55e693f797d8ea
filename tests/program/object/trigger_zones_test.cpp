// The trigger volume and the light zone: a pass recorded once in the slot's
// saved byte; the zone forms (box turned about Z, sphere, cylinder, never);
// the three modes; overlapping zones left in either order; a zone of form 3
// or of a slot past the twelve stage lights changing nothing; and a player's
// model drawn in the zone's light.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/o_light.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/stagecommon/object_list.h"
#include "support/object_step_frame.h"
#include "tests/support/model_scene.h"

namespace {

// A stand-in player: a task with one class-0 sphere of radius 3 and half
// height 5 round its position.
// A stand-in player: one sphere, or (bodyForm) the player's body shape, the
// one a form-4 volume is tested against.
Task* MakePlayer(int p, VxVector at, uint8_t form = kShapeSphere) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = at;
    CollisionShape shape{};
    shape.form = form;
    shape.a = 3.0f;
    shape.b = 5.0f;
    if (CollisionInit(t, &shape, 1, 0) == 0) return nullptr;
    CollisionCalcRadius(t);
    PlayerObjectWorks[p] = t->objectWork;
    return t;
}

class TriggerZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(100);
        CollisionResetAll();
        savedLights_ = StageLightIndexes;
        ResetStageLightState();
    }
    void TearDown() override {
        FreeAllTasks();
        CollisionResetAll();
        StageLightIndexes = savedLights_;
        frame_.End();
    }
    Task* Place(const char* row, VxVector at, VxAngle3 ang, VxVector scale, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction(row), row);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        slot->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot->task = t;
        slot->unloadRangeSquared = 4000000.0f;
        t->setEntry = slot;
        ExecTaskLevel(2);  // the load
        return t;
    }
    StageLightState savedLights_{};
    sampletest::ObjectStepFrame frame_;
};

// ---- Trigger volume

TEST_F(TriggerZoneTest, TriggerVolumeRecordsOnePass) {
    ASSERT_NE(FindObjectLoadFunction("SOAP SW"), &PlaceholderObjectExec);
    struct Case {
        const char* what;
        int32_t angZ;
        uint8_t volumeForm, playerForm;
    } const cases[] = {{"sphere", 1, kShapeSphere, kShapeSphere},
                       {"form 4, met by a player's body", 0, kShapeSlopeBox, kShapePlayerBody}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetObjectSlot slot{};
        // Angle X 0x12345, Y 0x301: kept for readers as 0x2345 and 1.
        Task* v = Place("SOAP SW", {0, 0, 0}, {0x12345, 0x301, c.angZ}, {20.9f, 20.9f, 20.9f}, &slot);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->exec, &TriggerVolumeExec);
        const ObjectWork* o = v->objectWork;
        EXPECT_EQ(o->kind, 20);
        EXPECT_EQ(o->character, 1);
        EXPECT_EQ(o->spare, 0x2345);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.y, 0);
        ASSERT_NE(o->collision, nullptr);
        EXPECT_EQ(o->collision->collisionClass, 4);
        EXPECT_EQ(o->collision->shapes[0].form, c.volumeForm);
        EXPECT_EQ(o->collision->shapes[0].a, 20.0f);
        EXPECT_EQ(o->collision->shapes[0].classMask, 0xF0);
        EXPECT_EQ(o->collision->shapes[0].flags, 0x382000u);

        Task* player = MakePlayer(0, {100, 0, 0}, c.playerForm);
        ASSERT_NE(player, nullptr);
        auto step = [&] {
            ExecTaskLevel(2);
            CollisionRegister(player);
            CollisionPass();
        };
        for (int i = 0; i < 3; ++i) step();
        EXPECT_EQ(o->action, 0);
        player->objectWork->pos = {0, 0, 0};
        step();
        step();
        EXPECT_EQ(o->action, 1);
        EXPECT_EQ(slot.savedByte, 0);
        player->objectWork->pos = {100, 0, 0};
        step();
        step();
        EXPECT_EQ(o->action, 2);
        EXPECT_EQ(slot.savedByte, 1);
        // Entered and left again: nothing more is written.
        slot.savedByte = 7;
        player->objectWork->pos = {0, 0, 0};
        step();
        step();
        player->objectWork->pos = {100, 0, 0};
        step();
        step();
        EXPECT_EQ(o->action, 2);
        EXPECT_EQ(slot.savedByte, 7);
        FreeTask(v);
        FreeTask(player);
        PlayerObjectWorks[0] = nullptr;
    }
    // Shape choice 0: a form-4 box of the truncated sizes, turned by angle Z
    // less its low byte.
    SetObjectSlot slot{};
    Task* box = Place("SOAP SW", {0, 0, 0}, {0, 0, 0x4000 | 0x80}, {20.9f, 10.5f, 5.2f}, &slot);
    ASSERT_NE(box, nullptr);
    const CollisionShape& shape = box->objectWork->collision->shapes[0];
    EXPECT_EQ(shape.form, 4);
    EXPECT_EQ(shape.a, 20.0f);
    EXPECT_EQ(shape.b, 10.0f);
    EXPECT_EQ(shape.c, 5.0f);
    EXPECT_EQ(shape.angleZ, 0x4000);
    EXPECT_EQ(box->objectWork->ang.z, 0x4000);
}

// ---- Light zone

TEST_F(TriggerZoneTest, IsInLightZoneByForm) {
    Task* player = MakePlayer(0, {0, 0, 0});
    ASSERT_NE(player, nullptr);
    ObjectWork* p = player->objectWork;
    struct Case {
        const char* what;
        uint16_t form;
        int32_t angZ;
        VxVector sizes;
        VxVector at;  // the player, the zone at the origin
        int inside;
    } const cases[] = {
        {"box: within r + size", 0, 0, {10, 2, 10}, {12.9f, 0, 0}, 1},
        {"box: past r + size", 0, 0, {10, 2, 10}, {13.1f, 0, 0}, 0},
        {"box: above it", 0, 0, {10, 2, 10}, {0, 8, 0}, 0},
        {"box turned a quarter about Z: its long side up", 0, 0x4000, {10, 2, 10}, {0, 8, 0}, 1},
        {"box turned a quarter about Z: now narrow in x", 0, 0x4000, {10, 2, 10}, {8, 0, 0}, 0},
        {"sphere: within r + radius", 1, 0, {10, 0, 0}, {0, 12.9f, 0}, 1},
        {"sphere: past it", 1, 0, {10, 0, 0}, {0, 13.1f, 0}, 0},
        {"cylinder: inside, the player whole within the radius", 2, 0, {10, 4, 0}, {6.9f, 8.9f, 0}, 1},
        {"cylinder: sticking out of the radius", 2, 0, {10, 4, 0}, {7.1f, 0, 0}, 0},
        {"cylinder: above by more than b + height", 2, 0, {10, 4, 0}, {0, 9.1f, 0}, 0},
        {"never", 3, 0, {100, 100, 100}, {0, 0, 0}, 0},
    };
    ObjectWork zone{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone.spare = c.form;
        zone.ang = {0, 0, c.angZ};
        zone.scale = c.sizes;
        p->pos = c.at;
        EXPECT_EQ(IsInLightZone(p, &zone), c.inside);
    }
    // A player without a collision record is never inside.
    ObjectWork bare{};
    zone.spare = 1;
    zone.scale = {100, 0, 0};
    EXPECT_EQ(IsInLightZone(&bare, &zone), 0);
    PlayerObjectWorks[0] = nullptr;
}

TEST_F(TriggerZoneTest, LightZoneLoadReadsItsAngles) {
    SetObjectSlot slot{};
    // Mode 2 (Y low byte), slot 5 (X low byte), form 1 (Z & 3) turned 0x4000.
    Task* z = Place("LIGHT SW", {0, 0, 0}, {0x1205, 0x7702, 0x4001}, {10, 10, 10}, &slot);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->exec, &LightZoneExec);
    EXPECT_EQ(z->objectWork->nextAction, 2);
    EXPECT_EQ(z->objectWork->character, 5);
    EXPECT_EQ(z->objectWork->spare, 1);
    EXPECT_EQ(z->objectWork->ang.x, 0);
    EXPECT_EQ(z->objectWork->ang.y, 0);
    EXPECT_EQ(z->objectWork->ang.z, 0x4000);
    ASSERT_NE(LightZoneRecordOf(z), nullptr);
    // Modes outside 0-2 (signed) become 0.
    for (int32_t y : {3, 0xFF, 0x80}) {
        SetObjectSlot s{};
        Task* m = Place("LIGHT SW F", {0, 0, 0}, {0, y, 0}, {10, 10, 10}, &s);
        EXPECT_EQ(m->objectWork->nextAction, 0) << y;
    }
}

// The player walks in and out; his light index after each step.
TEST_F(TriggerZoneTest, LightZoneModes) {
    struct Case {
        int32_t mode;
        int8_t afterLeaving;
    } const cases[] = {{0, 1}, {1, 5}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetStageLightState();
        SetDefaultLightIndex(3);
        SetPlayerLightIndex(0, 1);
        SetObjectSlot slot{};
        Task* zone = Place("LIGHT SW", {0, 0, 0}, {5, c.mode, 1}, {10, 10, 10}, &slot);
        Task* player = MakePlayer(0, {50, 0, 0});
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 1);
        player->objectWork->pos = {0, 0, 0};
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 5);
        player->objectWork->pos = {50, 0, 0};
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], c.afterLeaving);
        FreeTask(zone);
        FreeTask(player);
        PlayerObjectWorks[0] = nullptr;
    }
}

TEST_F(TriggerZoneTest, OverlappingZonesGiveBackWhatEachFound) {
    // Zone A (slot 3) over x -20..20, zone B (slot 4) over x 0..40; mode 0.
    struct Case {
        const char* what;
        float leaveThrough;  // where he goes from the overlap
        int8_t between, atLast;
    } const cases[] = {
        {"reverse order: back through A", -15.0f, 3, 0},
        {"entry order: on through B", 35.0f, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStageLightState();
        SetObjectSlot sa{}, sb{};
        Task* a = Place("LIGHT SW", {0, 0, 0}, {3, 0, 0}, {17, 10, 10}, &sa);
        Task* b = Place("LIGHT SW", {20, 0, 0}, {4, 0, 0}, {17, 10, 10}, &sb);
        Task* player = MakePlayer(0, {-15, 0, 0});
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 3);
        player->objectWork->pos = {10, 0, 0};  // into both
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 4);
        player->objectWork->pos = {c.leaveThrough, 0, 0};
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], c.between);
        player->objectWork->pos = {c.leaveThrough * 4.0f, 0, 0};  // out of both
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], c.atLast);
        FreeTask(a);
        FreeTask(b);
        FreeTask(player);
        PlayerObjectWorks[0] = nullptr;
    }
}

TEST_F(TriggerZoneTest, FormThreeAndSlotsPastTheTablesChangeNothing) {
    struct Case {
        const char* what;
        VxAngle3 ang;
    } const cases[] = {
        {"form 3", {4, 0, 3}},
        {"slot 12", {12, 0, 0}},
        {"slot 255", {0xFF, 0, 0}},
        {"slot 200 in mode 1", {200, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStageLightState();
        SetPlayerLightIndex(0, 2);
        SetObjectSlot slot{};
        Task* zone = Place("LIGHT SW", {0, 0, 0}, c.ang, {10, 10, 10}, &slot);
        Task* player = MakePlayer(0, {0, 0, 0});
        for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 2);
        player->objectWork->pos = {60, 0, 0};
        ExecTaskLevel(2);
        EXPECT_EQ(StageLightIndexes.player[0], 2);
        FreeTask(zone);
        FreeTask(player);
        PlayerObjectWorks[0] = nullptr;
    }
}

// ---- A player's model drawn in the zone's light

class LightZoneDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        frame_.Begin(100);
        std::memcpy(savedLights_, StageLights, sizeof savedLights_);
        std::memcpy(savedOverrides_, StageLightOverrides, sizeof savedOverrides_);
        savedState_ = StageLightIndexes;
        ClearStageLightTables();
        ResetStageLightState();
        // Slot 0 white, slot 6 red: ambient only.
        const StageLight white = {{0, -1, 0}, 0.0f, 1.0f, {1, 1, 1}};
        const StageLight red = {{0, -1, 0}, 0.0f, 1.0f, {1, 0, 0}};
        SetStageLightRecord(0, &white);
        SetStageLightRecord(6, &red);
    }
    void TearDown() override {
        FreeAllTasks();
        std::memcpy(StageLights, savedLights_, sizeof savedLights_);
        std::memcpy(StageLightOverrides, savedOverrides_, sizeof savedOverrides_);
        StageLightIndexes = savedState_;
        frame_.End();
        ModelScene::TearDown();
    }
    uint32_t DrawPlayerModel(const modeltest::ColourQuad& quad) {
        ClearFrame();
        SetPlayerLight(0);
        vxPushMatrix();
        vxDrawChunkModel(const_cast<VxChunkModel*>(&quad.model));
        vxPopMatrix();
        const auto frame = Frame();
        return Pixel(frame, 320, 240);
    }
    StageLight savedLights_[kStageLightSlots]{};
    StageLightOverride savedOverrides_[kStageLightSlots]{};
    StageLightState savedState_{};
    sampletest::ObjectStepFrame frame_;
};

TEST_F(LightZoneDrawTest, PlayerInsideIsDrawnInTheZonesLight) {
    const modeltest::ColourQuad quad(255, 255, 255);
    SetObjectSlot slot{};
    Task* zone = CreateTaskWithWorks(kTaskWorkObject, 2, &LightZone, "LIGHT SW");
    ASSERT_NE(zone, nullptr);
    zone->objectWork->ang = {6, 0, 1};  // slot 6, mode 0, a sphere
    zone->objectWork->scale = {10, 10, 10};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot.task = zone;
    zone->setEntry = &slot;
    ExecTaskLevel(2);
    Task* player = MakePlayer(0, {50, 0, 0});
    ASSERT_NE(player, nullptr);
    ExecTaskLevel(2);
    const uint32_t outside = DrawPlayerModel(quad);
    EXPECT_TRUE(modeltest::Near(outside, 0xFFFFFFFFu, 6)) << std::hex << outside;
    player->objectWork->pos = {0, 0, 0};
    ExecTaskLevel(2);
    const uint32_t inside = DrawPlayerModel(quad);
    EXPECT_TRUE(modeltest::Near(inside, 0xFFFF0000u, 6)) << std::hex << inside;
    player->objectWork->pos = {50, 0, 0};
    ExecTaskLevel(2);
    const uint32_t left = DrawPlayerModel(quad);
    EXPECT_TRUE(modeltest::Near(left, 0xFFFFFFFFu, 6)) << std::hex << left;
    PlayerObjectWorks[0] = nullptr;
}

}  // namespace
