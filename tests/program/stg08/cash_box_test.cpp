// Stage 8's cash boxes: the colour group, look variant and texture set from
// the x angle's low byte; the land copy's attribute by radius and activity;
// only an attack in action 62 or 66 opens a box (five puffs, effect 0x02);
// the lid spins 41 frames, the box slides 26 and splits 51, with a glow of 28
// frames (effect 0x03); it scores 20 once both players are beyond radius + 20
// and never returns; a closed box sleeps while no player is within 65; a
// colour change frees the old and new colour's boxes and the placement
// manager brings them back with the other active flag; the light strips: out
// of range registers, a load removes, 120 at most, and a stale saved index
// frees no other box's strip; drawn by pixels: models near the camera, the
// strip far or for the other look variants, the halves apart once split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg08/cash_box.h"
#include "src/stg08/stg08.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/resource_tree.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage8_object_draw.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using scenerytest::SolidSquare;

int CashboxFreeParticles() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}

bool CashboxEffectPlaying(int32_t effect) {
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
    return false;
}

void ClearCashboxOverrides() {
    for (auto& item : CashboxDataOverride)
        for (auto& o : item) o = nullptr;
}

class CashboxScene : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        CurrentStage = 8;
        TwoPlayerMode = 0;
        savedColour_ = Stg08SwitchColour;
        Stg08SwitchColour = 0;
        ClearCashboxOverrides();
        CashboxClearStrips();
        ResetStageCounters();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        sound_.Start({0});
    }
    void TearDown() override {
        FreeSetObject();
        FreeSetData(data_);
        data_ = nullptr;
        sound_.Stop();
        ClearCashboxOverrides();
        CashboxClearStrips();
        Stg08SwitchColour = savedColour_;
        TwoPlayerMode = 0;
        SceneryScene::TearDown();
    }
    // A box as the placement manager makes it, its slot keyed by a set-file
    // entry of its own.
    Task* Box(VxVector pos, int16_t angX, int16_t angY = 0) {
        Task* t = Place(&CashboxLoad, pos, {angX, angY, 0}, kTaskWorkObject | kTaskWorkAux);
        if (t != nullptr) t->setEntry->entry = &entries_.emplace_back();
        return t;
    }
    // Every task gone and player 0 made again, with the particle core.
    void ResetBoxWorld() {
        ResetWorld();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        StopAllSoundEffects();
    }
    // The step with the placement manager's pass first.
    void ManagedStep() {
        ExecTaskLevel(0);
        Step();
    }
    // The placement manager over `boxes` (one "CASHBOX" row, its own range of
    // 300, spawned on the first pass wherever they stand).
    void Manage(const std::vector<fixture::SetEntrySpec>& boxes) {
        row_ = {kTaskWorkObject | kTaskWorkAux, 2, 0x0005, 90000.0f, &CashboxLoad, "CASHBOX"};
        list_ = {1, &row_};
        tree_.WriteData("cashbox_s.bin", fixture::SetFileBytes(boxes));
        tree_.WriteData("cashbox_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "cashbox_s.bin", "cashbox_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    static fixture::SetEntrySpec BoxEntry(VxVector at, int16_t angX) {
        return {0, {angX, 0, 0}, {at.x, at.y, at.z}, {0.0f, 0.0f, 0.0f}};
    }
    static Task* SlotTask(int slot) {
        return (SetObjectSlots[slot].flags & kSetSlotLoaded) != 0 ? SetObjectSlots[slot].task : nullptr;
    }
    // Player 0 touching the box's sphere (20 up, 20 before it), in `action`.
    void Strike(Task* box, uint8_t action) {
        const ObjectWork* o = box->objectWork;
        const float s = std::sin(float(o->ang.y) * 6.2831853f / 65536.0f);
        const float c = std::cos(float(o->ang.y) * 6.2831853f / 65536.0f);
        SetPlayer(0, action, {o->pos.x - 20.0f * s, o->pos.y + 20.0f, o->pos.z - 20.0f * c});
    }
    // Opens the box with an attack in action 62: the touch step, then the step
    // that reads the hit.
    void OpenBox(Task* box) {
        Strike(box, 62);
        Step();
        Step();
    }

    int32_t savedColour_ = 0;
    std::list<SetFileEntry> entries_;
    soundtest::PlainSoundTables sound_;
    testtree::ResourceTree tree_;
    ObjectListRow row_{};
    ObjectList list_{};
    void* data_ = nullptr;
};

// g = ((x >> 4) & 0xF) mod 3, k = (x & 0xF) mod 3, set (g + k) mod 3; only the
// low byte counts.
TEST_F(CashboxScene, ChoicesFromTheXAngle) {
    struct Case {
        int32_t angle, group, look, set;
    } const cases[] = {
        {0x00, 0, 0, 0}, {0x12, 1, 2, 0}, {0x35, 0, 2, 2}, {0xF1, 0, 1, 1},
        {0x4E, 1, 2, 0}, {0x2B, 2, 2, 1}, {0x7F, 1, 0, 1}, {0x1220, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(CashboxColourGroup(c.angle), c.group);
        EXPECT_EQ(CashboxLookVariant(c.angle), c.look);
        EXPECT_EQ(CashboxTextureSet(c.angle), c.set);
    }
}

// The land copy's attribute: the size class of radius + 10 (above 200, 100,
// 30) with bit 0, plus 0x20 for an active box; the copy is live only while a
// player is within radius + 10 of its centre.
TEST_F(CashboxScene, LandCopyAttributeAndNearness) {
    struct Case {
        float radius;
        uint32_t size;
    } const cases[] = {{190.5f, 0x00000001u}, {190.0f, 0x20000001u}, {90.5f, 0x20000001u},
                       {90.0f, 0x40000001u},  {20.5f, 0x40000001u},  {20.0f, 0x60000001u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ResetWorld();
        SolidSquare solid(10.0f, 0.0f, c.radius, {0.0f, 10.0f, 0.0f});
        CashboxDataOverride[int(CashboxItem::Solid)][0] = &solid.node;
        Stg08SwitchColour = 1;
        Task* active = Box({0, 0, 0}, 0x10);
        Task* idle = Box({0, 0, 50}, 0x20);
        Step();
        EXPECT_EQ(AttributeOf(active), c.size | 0x20u);
        EXPECT_EQ(AttributeOf(idle), c.size);
        EXPECT_EQ(active->objectWork->nextAction, 1);
        EXPECT_EQ(idle->objectWork->nextAction, 0);
        CashboxDataOverride[int(CashboxItem::Solid)][0] = nullptr;
    }
    // Radius 30 round (0, 10, 0): live within 40 of it.
    ResetWorld();
    SolidSquare solid(10.0f, 0.0f, 30.0f, {0.0f, 10.0f, 0.0f});
    CashboxDataOverride[int(CashboxItem::Solid)][0] = &solid.node;
    Task* box = Box({0, 0, 0}, 0);
    Step();
    for (float z : {39.0f, 41.0f, 39.5f}) {
        SetPlayer(0, 0, {0.0f, 10.0f, z});
        Step();
        EXPECT_EQ((box->objectWork->flags & 0x100) != 0, z < 40.0f) << z;
    }
    CashboxDestructor(box);
    EXPECT_EQ(box->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(box), nullptr);
    box->destructor = nullptr;
}

// Only a hit by a player in action 62 or 66 opens the box: state 1, timer
// 40, effect 0x02 and five puffs; any other action leaves it closed and
// hittable.
TEST_F(CashboxScene, OnlyActions62And66OpenABox) {
    struct Case {
        uint8_t action;
        bool opens;
    } const cases[] = {{62, true},  {66, true},  {0, false},  {61, false},
                       {63, false}, {64, false}, {65, false}, {67, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        ResetBoxWorld();
        Task* box = Box({0, 0, 0}, 0, 0x2000);
        Step();
        ASSERT_EQ(box->exec, &CashboxExec);
        Strike(box, c.action);
        Step();
        ASSERT_GT(player_->objectWork->collision->hitCount, 0);
        const int freeBefore = CashboxFreeParticles();
        ResetSoundCallRecord();
        Step();
        EXPECT_EQ(box->objectWork->action, c.opens ? kCashboxLidSpinning : kCashboxClosed);
        EXPECT_EQ(box->objectWork->spare, c.opens ? kCashboxLidTimer : 0);
        EXPECT_EQ(freeBefore - CashboxFreeParticles(), c.opens ? 5 : 0);
        EXPECT_EQ(CashboxEffectPlaying(kCashboxOpenEffect), c.opens);
        EXPECT_EQ(SoundCallCount("PlaySoundEffect"), c.opens ? 1 : 0);
    }
}

// A closed box sleeps while no player is within 65 of it: no collision
// entry, so a player's attack there goes unseen, and no nearness flag.
TEST_F(CashboxScene, ClosedBoxSleepsBeyond65) {
    Task* box = Box({0, 0, 0}, 0);
    Step();
    SetPlayer(0, 62, {0.0f, 0.0f, 66.0f});
    Step();
    EXPECT_EQ(box->objectWork->collision->hitCount, 0);
    EXPECT_EQ(box->objectWork->flags & 0x100, 0);
    // Player 1 touching it wakes it, player 0 still away.
    MakePlayer(1);
    SetPlayer(0, 62, {0.0f, 20.0f, -20.0f}, 1);
    Step();
    Step();
    EXPECT_EQ(box->objectWork->action, kCashboxLidSpinning);
}

// The opening's timing: the lid spins 41 frames (3276 a frame), effect 0x03
// and the glow start as it stops; the box slides 26 frames by 0.2 along its
// own z; it splits 51 frames by 1 a frame; the glow lasts 28 frames; then it
// stands open.
TEST_F(CashboxScene, OpeningTimeline) {
    const int16_t yaw = 0x2000;
    Task* box = Box({100, 0, 0}, 0, yaw);
    SetPlayer(0, 0, {100, 0, 0});
    Step();
    OpenBox(box);
    ASSERT_EQ(box->objectWork->action, kCashboxLidSpinning);
    SetPlayer(0, 0, {100.0f, 0.0f, 30.0f});
    const VxVector start = box->objectWork->pos;
    const CashboxWork* w = CashboxWorkOf(box);
    int lid = 0, slide = 0, split = 0, glow = 0;
    bool glowEffect = false;
    for (int f = 0; f < 200 && box->objectWork->action != kCashboxOpen; ++f) {
        const uint8_t before = box->objectWork->action;
        ResetSoundCallRecord();
        Step();
        if (before == kCashboxLidSpinning) ++lid;
        if (before == kCashboxSliding) ++slide;
        if (before == kCashboxSplitting) ++split;
        if (box->objectWork->character != 0) ++glow;
        if (before == kCashboxLidSpinning && box->objectWork->action == kCashboxSliding) {
            glowEffect = CashboxEffectPlaying(kCashboxGlowEffect) && SoundCallCount("PlaySoundEffect") == 1;
            EXPECT_EQ(box->objectWork->character, 1);
        }
    }
    EXPECT_EQ(lid, 41);
    EXPECT_EQ(slide, 26);
    EXPECT_EQ(split, 51);
    EXPECT_EQ(glow, 28);
    EXPECT_TRUE(glowEffect);
    EXPECT_EQ(box->objectWork->action, kCashboxOpen);
    EXPECT_EQ(uint16_t(box->objectWork->ang.z), uint16_t(41 * 3276));
    EXPECT_FLOAT_EQ(w->split, 51.0f);
    // 26 x 0.2 along the box's own z: yaw 45 degrees.
    const double d = 26 * 0.2, a = 3.14159265358979 / 4.0;
    EXPECT_NEAR(box->objectWork->pos.x - start.x, d * std::sin(a), 1e-3);
    EXPECT_NEAR(box->objectWork->pos.z - start.z, d * std::cos(a), 1e-3);
    EXPECT_EQ(box->objectWork->pos.y, start.y);
}

// The glow factors: r = e / 30 while growing, then a falls from 1 to 0 over
// frames 15 to 28 while r grows from 0.5 to 1.
TEST_F(CashboxScene, GlowFactors) {
    struct Case {
        int32_t e;
        float r, a;
    } const cases[] = {{1, 1.0f / 30, 1.0f}, {14, 14.0f / 30, 1.0f},
                       {15, 0.5f, 1.0f},     {21, 0.5f + 3.0f / 13, 7.0f / 13},
                       {28, 1.0f, 0.0f},     {0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        float r = -1.0f, a = -1.0f;
        CashboxGlowFactors(c.e, &r, &a);
        EXPECT_NEAR(r, c.r, 1e-6) << c.e;
        EXPECT_NEAR(a, c.a, 1e-6) << c.e;
    }
}

// An open box waits while either player is within radius + 20 of its centre;
// once both are beyond it is gone for good with 20 points, once.
TEST_F(CashboxScene, ScoresOnceBothPlayersHaveLeft) {
    SolidSquare solid(10.0f, 0.0f, 30.0f, {0.0f, 10.0f, 0.0f});
    CashboxDataOverride[int(CashboxItem::Solid)][0] = &solid.node;
    MakePlayer(1);
    Task* box = Box({0, 0, 0}, 0);
    Step();
    OpenBox(box);
    for (int f = 0; f < 120; ++f) Step();
    ASSERT_EQ(box->objectWork->action, kCashboxOpen);
    const SetObjectSlot* slot = box->setEntry;
    // Radius 30 + 20 = 50 from the centre (0, 10, 0).
    SetPlayer(0, 0, {0.0f, 10.0f, 60.0f});
    SetPlayer(0, 0, {0.0f, 10.0f, 49.0f}, 1);
    for (int f = 0; f < 5; ++f) Step();
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(box->exec, &CashboxExec);
    SetPlayer(0, 0, {0.0f, 10.0f, 51.0f}, 1);
    Step();
    EXPECT_EQ(LiveCounters.score, kCashboxScore);
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
    Step();
    EXPECT_FALSE(TaskAlive(box));
    EXPECT_EQ(LiveCounters.score, kCashboxScore);
    // Gone for good: it left no strip either.
    EXPECT_EQ(CashboxStripCount(), 0);
}

// The switches choose colour 1 over colour 0: with a player near, the boxes
// of both colours free themselves and the placement manager makes them again
// with the other active flag; the third colour's box stays as it was. In
// two-player play every box is active.
TEST_F(CashboxScene, ColourChangeRemakesOldAndNewColourBoxes) {
    Manage({BoxEntry({0, 0, 0}, 0x00), BoxEntry({20, 0, 0}, 0x10), BoxEntry({40, 0, 0}, 0x20)});
    SetPlayer(0, 0, {20.0f, 0.0f, 30.0f});
    ManagedStep();
    ManagedStep();
    Task* before[3] = {SlotTask(0), SlotTask(1), SlotTask(2)};
    for (int i = 0; i < 3; ++i) ASSERT_NE(before[i], nullptr) << i;
    EXPECT_EQ(before[0]->objectWork->nextAction, 1);
    EXPECT_EQ(before[1]->objectWork->nextAction, 0);
    EXPECT_EQ(before[2]->objectWork->nextAction, 0);
    Stg08SwitchColour = 1;
    for (int f = 0; f < 4; ++f) ManagedStep();
    for (int i = 0; i < 3; ++i) ASSERT_NE(SlotTask(i), nullptr) << i;
    EXPECT_NE(SlotTask(0), before[0]);
    EXPECT_NE(SlotTask(1), before[1]);
    EXPECT_EQ(SlotTask(2), before[2]);
    EXPECT_EQ(SlotTask(0)->objectWork->nextAction, 0);
    EXPECT_EQ(SlotTask(1)->objectWork->nextAction, 1);
    EXPECT_EQ(SlotTask(2)->objectWork->nextAction, 0);
    // Nobody near: nothing happens however the switches stand.
    SetPlayer(0, 0, {20.0f, 0.0f, 200.0f});
    Task* far = SlotTask(1);
    Stg08SwitchColour = 2;
    for (int f = 0; f < 4; ++f) ManagedStep();
    EXPECT_EQ(SlotTask(1), far);
    EXPECT_EQ(far->objectWork->nextAction, 1);
    // Two players: every box made again is active.
    TwoPlayerMode = 1;
    SetPlayer(0, 0, {20.0f, 0.0f, 30.0f});
    for (int f = 0; f < 4; ++f) ManagedStep();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SlotTask(i)->objectWork->nextAction, 1) << i;
}

// The strips: boxes beyond range register theirs (a spawn on the first pass
// loads out of range), a box that loads takes its own out again; each entry
// holds the set + 1, the placement as key and the colour group's template
// turned and moved with the box; the slot remembers index + 1.
TEST_F(CashboxScene, StripsStandInForBoxesNotSpawned) {
    const VxTexturedVertex3D templ[4] = {{1, 0, 0, 0.25f, 0.5f, 0x80FF0000u},
                                         {0, 0, 2, 0.75f, 0.5f, 0x8000FF00u},
                                         {-1, 3, 0, 0.0f, 1.0f, 0x800000FFu},
                                         {0, 0, -4, 1.0f, 0.0f, 0xFFFFFFFFu}};
    CashboxDataOverride[int(CashboxItem::StripVertices)][1] = templ;
    Manage({BoxEntry({0, 0, 0}, 0x11), BoxEntry({1000, 0, 0}, 0x12), BoxEntry({0, 0, 1000}, 0x22)});
    SetPlayer(0, 0, {0.0f, 0.0f, 30.0f});
    ManagedStep();
    ManagedStep();
    EXPECT_NE(SlotTask(0), nullptr);
    EXPECT_EQ(SlotTask(1), nullptr);
    EXPECT_EQ(SlotTask(2), nullptr);
    ASSERT_EQ(CashboxStripCount(), 2);
    const CashboxStrip& a = CashboxStrips.entry[0];
    const CashboxStrip& b = CashboxStrips.entry[1];
    EXPECT_EQ(SetObjectSlots[1].savedByte, 1);
    EXPECT_EQ(SetObjectSlots[2].savedByte, 2);
    EXPECT_EQ(SetObjectSlots[0].savedByte, 0);
    EXPECT_EQ(a.key, SetObjectSlots[1].entry);
    EXPECT_EQ(b.key, SetObjectSlots[2].entry);
    EXPECT_EQ(a.variant, (1 + 2) % 3 + 1);
    EXPECT_EQ(b.variant, (2 + 2) % 3 + 1);
    // Group 1's template at (1000, 0, 0), unturned.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(a.vertex[i].x, templ[i].x + 1000.0f) << i;
        EXPECT_FLOAT_EQ(a.vertex[i].y, templ[i].y) << i;
        EXPECT_FLOAT_EQ(a.vertex[i].z, templ[i].z) << i;
        EXPECT_EQ(a.vertex[i].u, templ[i].u) << i;
        EXPECT_EQ(a.vertex[i].v, templ[i].v) << i;
        EXPECT_EQ(a.vertex[i].color, templ[i].color) << i;
    }
    // Walking to the second box spawns it and its strip goes; the first box,
    // now out of range, takes the first free entry after the third's.
    SetPlayer(0, 0, {1000.0f, 0.0f, 30.0f});
    ManagedStep();
    ManagedStep();
    EXPECT_NE(SlotTask(1), nullptr);
    EXPECT_EQ(SlotTask(0), nullptr);
    EXPECT_EQ(CashboxStripCount(), 2);
    EXPECT_EQ(CashboxStripIndexOf(SlotTask(1)), -1);
    EXPECT_EQ(SetObjectSlots[1].savedByte, 0);
    EXPECT_EQ(CashboxStrips.entry[0].variant, 0);
    EXPECT_EQ(CashboxStrips.entry[1].key, SetObjectSlots[2].entry);
    EXPECT_EQ(CashboxStrips.entry[2].key, SetObjectSlots[0].entry);
    EXPECT_EQ(SetObjectSlots[0].savedByte, 3);
}

// A turned box's strip: the template turned by its y angle (a quarter turn
// takes (1, 0, 0) to (0, 0, -1)) and moved to it.
TEST_F(CashboxScene, StripTurnsWithTheBox) {
    const VxTexturedVertex3D templ[4] = {
        {1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {2, 0, 3, 0, 0, 0}};
    CashboxDataOverride[int(CashboxItem::StripVertices)][0] = templ;
    ObjectWork o{};
    o.pos = {10.0f, 20.0f, 30.0f};
    o.ang.y = 0x4000;
    VxTexturedVertex3D out[4];
    CashboxPlaceStrip(0, &o, out);
    const float expected[4][3] = {{10, 20, 29}, {11, 20, 30}, {10, 21, 30}, {13, 20, 28}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(out[i].y, expected[i][1], 1e-4) << i;
        EXPECT_NEAR(out[i].z, expected[i][2], 1e-4) << i;
    }
}

// 120 strips at most: the 121st box gets none and its slot remembers none.
TEST_F(CashboxScene, The121stStripIsRefused) {
    std::vector<Task*> boxes;
    for (int i = 0; i < 121; ++i) boxes.push_back(Box({5000.0f + float(i), 0, 0}, int16_t(i & 0xFF)));
    Step();
    EXPECT_EQ(CashboxStripCount(), kCashboxStripCapacity);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(boxes[i]->setEntry->savedByte, i + 1) << i;
    EXPECT_EQ(boxes[120]->setEntry->savedByte, 0);
    EXPECT_EQ(CashboxStripIndexOf(boxes[120]), -1);
    for (const CashboxStrip& e : CashboxStrips.entry) EXPECT_NE(e.variant, 0);
}

// A saved index is used only when below 120 and its entry is this
// placement's: a box whose byte names another box's entry, or lies past the
// table, takes that entry neither out nor as its own.
TEST_F(CashboxScene, StaleSavedIndexFreesNoOtherBoxsStrip) {
    Task* a = Box({5000, 0, 0}, 0);
    Task* b = Box({6000, 0, 0}, 0x10);
    SetObjectSlot* slotA = a->setEntry;
    const SetObjectSlot* slotB = b->setEntry;
    Step();  // both out of range: A entry 0, B entry 1
    ASSERT_EQ(slotA->savedByte, 1);
    ASSERT_EQ(slotB->savedByte, 2);
    ASSERT_EQ(CashboxStripCount(), 2);
    // A placement's byte names B's entry (left from an earlier life).
    for (uint8_t stale : {uint8_t(2), uint8_t(121), uint8_t(255)}) {
        SCOPED_TRACE(int(stale));
        CashboxStrips.entry[0] = CashboxStrip{};
        CashboxStrips.count = 1;
        Task* again = Place(&CashboxLoad, {0, 0, 0}, {0, 0, 0}, kTaskWorkObject | kTaskWorkAux);
        again->setEntry = slotA;
        slotA->task = again;
        slotA->savedByte = stale;
        Step();  // A loads in range: it removes nothing of B's
        EXPECT_EQ(again->exec, &CashboxExec);
        EXPECT_EQ(CashboxStripCount(), 1);
        EXPECT_EQ(CashboxStrips.entry[1].key, slotB->entry);
        EXPECT_EQ(CashboxStrips.entry[1].variant, 2);
        EXPECT_EQ(slotA->savedByte, 0);
        // The byte again stale: out of range, A takes a free entry of its own.
        slotA->savedByte = stale;
        again->objectWork->pos = {5000, 0, 0};
        Step();
        EXPECT_EQ(CashboxStripCount(), 2);
        EXPECT_EQ(slotA->savedByte, 1);
        EXPECT_EQ(CashboxStrips.entry[0].key, slotA->entry);
        EXPECT_EQ(CashboxStrips.entry[1].key, slotB->entry);
        SweepDeferredFree(0);
    }
}

// ---- Drawing ----

class CashboxDrawScene : public stage8test::ObjectDrawScene {
protected:
    void SetUp() override {
        ObjectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedColour_ = Stg08SwitchColour;
        Stg08SwitchColour = 0;
        ClearCashboxOverrides();
        CashboxClearStrips();
        LandViewCameras[0].pos = {0.0f, 0.0f, 5.0f};
    }
    void TearDown() override {
        ClearCashboxOverrides();
        CashboxClearStrips();
        Stg08SwitchColour = savedColour_;
        LandViewCameras[0].pos = {0.0f, 0.0f, 0.0f};
        ObjectDrawScene::TearDown();
    }
    Task* Load(VxVector pos, int16_t angX) { return ObjectDrawScene::Load(&CashboxLoad, pos, {angX, 0, 0}); }
    std::vector<uint8_t> Draw(Task* t) { return DrawWith(&CashboxDisplay, t); }
    // Draws the registered strips as the background does.
    std::vector<uint8_t> DrawTable() {
        ClearFrame();
        CashboxDrawStrips();
        return Frame();
    }
    int32_t savedColour_ = 0;
};

using CashboxQuadNode = stage8test::QuadNode;

// A square facing the camera at z = 0, half size 0.4, white.
const VxTexturedVertex3D kCashboxFacingStrip[4] = {{-0.4f, -0.4f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu},
                                                   {0.4f, -0.4f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
                                                   {-0.4f, 0.4f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
                                                   {0.4f, 0.4f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu}};

// A look-variant-0 box nearer than 280 to the camera shows its body; at 280
// or farther, and for look variants 1 and 2 at any distance, its strip with
// its texture set's strip list (set (g + k) mod 3).
TEST_F(CashboxDrawScene, ModelsNearStripOtherwise) {
    LoadEffectPack("cashbox_strips", {{"strip_red", 0xFFFF0000u}, {"strip_green", 0xFF00FF00u}}, 94000);
    CashboxQuadNode body(-0.3f, 0.3f, -0.3f, 0.3f, 0, 0, 255);
    lowtest::LowObject<VxTexlist> green;
    *green = list_;
    green->textures = list_.textures.get() + 1;
    green->count = 1;
    for (int g = 0; g < 3; ++g) {
        CashboxDataOverride[int(CashboxItem::Body)][g] = &body.node;
        CashboxDataOverride[int(CashboxItem::StripVertices)][g] = kCashboxFacingStrip;
        CashboxDataOverride[int(CashboxItem::StripTexlist)][g] = g == 1 ? &*green : &list_;
    }
    struct Case {
        int16_t angX;
        float cameraZ;
        uint32_t colour;
    } const cases[] = {
        {0x00, 5.0f, 0x0000FFu},    // k 0, near: the body
        {0x00, 280.0f, 0xFF0000u},  // k 0 at 280: set 0 strip
        {0x10, 279.9f, 0x0000FFu},  // k 0 just within 280
        {0x01, 5.0f, 0x00FF00u},    // k 1, set 1
        {0x12, 5.0f, 0xFF0000u},    // k 2, g 1: set 0
        {0x11, 5.0f, 0xFF0000u},    // k 1, g 1: set 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        LandViewCameras[0].pos = {0.0f, 0.0f, c.cameraZ};
        Task* t = Load({0, 0, 0}, c.angX);
        ASSERT_EQ(t->display, &CashboxDisplay);
        const auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 12)) << std::hex << At(frame, 0.0f, 0.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// Once split, the halves stand apart by the split distance in place of the
// body: the first half moved +split along x, the second -split.
TEST_F(CashboxDrawScene, HalvesApartOnceSplit) {
    CashboxQuadNode body(-0.2f, 0.2f, -0.2f, 0.2f, 0, 0, 255);
    CashboxQuadNode halfA(-0.2f, 0.0f, -0.2f, 0.2f, 255, 0, 0);
    CashboxQuadNode halfB(0.0f, 0.2f, -0.2f, 0.2f, 0, 255, 0);
    CashboxDataOverride[int(CashboxItem::Body)][0] = &body.node;
    CashboxDataOverride[int(CashboxItem::HalfA)][0] = &halfA.node;
    CashboxDataOverride[int(CashboxItem::HalfB)][0] = &halfB.node;
    Task* t = Load({0, 0, 0}, 0);
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.1f, 0.0f), 0x0000FFu, 12));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.1f, 0.0f), 0x0000FFu, 12));
    t->objectWork->action = kCashboxSplitting;
    CashboxWorkOf(t)->split = 0.5f;
    frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.4f, 0.0f), 0xFF0000u, 12)) << std::hex << At(frame, 0.4f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.4f, 0.0f), 0x00FF00u, 12)) << std::hex << At(frame, -0.4f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0u, 12)) << std::hex << At(frame, 0.0f, 0.0f);
}

// A closed active box's lamp is lit while the frame counter mod 48 exceeds
// 20; an inactive or opening box shows none. The lid turns about its hinge
// (its node's position): half a turn about z at (0.3, 0, 0) swings the lid
// from x 0.35..0.55 over to 0.05..0.25.
TEST_F(CashboxDrawScene, LampBlinksAndLidTurnsAboutItsHinge) {
    CashboxQuadNode body(-0.6f, -0.3f, -0.1f, 0.1f, 0, 0, 255);
    CashboxQuadNode lamp(-0.1f, 0.1f, 0.4f, 0.6f, 255, 255, 0);
    CashboxQuadNode lid(0.35f, 0.55f, -0.1f, 0.1f, 255, 0, 0);
    lid.node.pos[0] = 0.3f;
    CashboxDataOverride[int(CashboxItem::Body)][0] = &body.node;
    CashboxDataOverride[int(CashboxItem::Lamp)][0] = &lamp.node;
    CashboxDataOverride[int(CashboxItem::Lid)][0] = &lid.node;
    Task* t = Load({0, 0, 0}, 0);
    ASSERT_EQ(t->objectWork->nextAction, 1);
    struct Case {
        uint32_t frame;
        uint8_t active, state;
        bool lit;
    } const cases[] = {{21, 1, 0, true}, {20, 1, 0, false}, {47, 1, 0, true}, {48, 1, 0, false},
                       {69, 1, 0, true}, {21, 0, 0, false}, {21, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        t->objectWork->nextAction = c.active;
        t->objectWork->action = c.state;
        const auto frame = Draw(t);
        EXPECT_EQ(modeltest::Near(At(frame, 0.0f, 0.5f), 0xFFFF00u, 12), c.lit) << std::hex << At(frame, 0.0f, 0.5f);
        EXPECT_TRUE(modeltest::Near(At(frame, -0.45f, 0.0f), 0x0000FFu, 12));
    }
    StageFrameCounter = 0;
    t->objectWork->action = kCashboxClosed;
    auto frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.45f, 0.0f), 0xFF0000u, 12));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.15f, 0.0f), 0u, 4));
    t->objectWork->ang.z = 0x8000;
    frame = Draw(t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.45f, 0.0f), 0u, 4)) << std::hex << At(frame, 0.45f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.15f, 0.0f), 0xFF0000u, 12)) << std::hex << At(frame, 0.15f, 0.0f);
}

// The table's strips are drawn by the background wherever their boxes were,
// each with its own set's list; an empty table draws nothing.
TEST_F(CashboxDrawScene, TableDrawsEveryRegisteredStrip) {
    LoadEffectPack("cashbox_table", {{"table_red", 0xFFFF0000u}, {"table_green", 0xFF00FF00u}}, 94100);
    lowtest::LowObject<VxTexlist> green;
    *green = list_;
    green->textures = list_.textures.get() + 1;
    green->count = 1;
    CashboxDataOverride[int(CashboxItem::StripTexlist)][0] = &list_;
    CashboxDataOverride[int(CashboxItem::StripTexlist)][1] = &*green;
    for (int g = 0; g < 3; ++g) CashboxDataOverride[int(CashboxItem::StripVertices)][g] = kCashboxFacingStrip;
    EXPECT_TRUE(modeltest::Near(At(DrawTable(), 0.0f, 0.0f), 0u, 4));
    CashboxStrips.entry[3].variant = 1;
    CashboxStrips.entry[7].variant = 2;
    for (int i = 0; i < 4; ++i) {
        CashboxStrips.entry[3].vertex[i] = kCashboxFacingStrip[i];
        CashboxStrips.entry[3].vertex[i].x -= 1.0f;
        CashboxStrips.entry[7].vertex[i] = kCashboxFacingStrip[i];
        CashboxStrips.entry[7].vertex[i].x += 1.0f;
    }
    CashboxStrips.count = 2;
    const auto frame = DrawTable();
    EXPECT_TRUE(modeltest::Near(At(frame, -1.0f, 0.0f), 0xFF0000u, 12)) << std::hex << At(frame, -1.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.0f), 0x00FF00u, 12)) << std::hex << At(frame, 1.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0u, 4));
}

}  // namespace
