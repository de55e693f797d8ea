// TREASURE and COFFIN: who may smash a box (a treasure hunter in an attack
// action), what a smash makes (the pieces from the look's table at the piece
// start turned by the box's angle, the breaking sound, the kept byte and the
// slot's bits), the solid body only near a player, a smashed placement that
// spawns again, the land node returned by the destructor, the look chosen by
// any scale z, a box without a land node, and the drawing (pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/crash3d.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/o_treasure.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/player_slots.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage26_treasure.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Nine piece rows with offsets of their own (the models are left out: the
// pieces are only counted and placed here).
CrashPiece PieceRow(int i, float base) {
    CrashPiece p{};
    p.offset = {base + float(i), 2.0f * float(i), 0.5f * float(i) + 1.0f};
    return p;
}

struct Placement {
    TreasureSet set;
    TaskCallback load;
    const char* name;
};
const Placement kTreasure{TreasureSet::Stage26Treasure, &LoadObjectTreasure, "TREASURE"};
const Placement kCoffin{TreasureSet::Stage26Coffin, &LoadObjectCoffin, "COFFIN"};
const Placement kTreasure25{TreasureSet::Stage25Treasure, &LoadObjectTreasureStage25, "TREASURE"};

// Effect table 1 (ids 0x1000-0x1011): one row a cue.
constexpr SeEntry SeRow(int cue) { return {3, 20, 0, 0, int16_t(cue), 0}; }
constexpr SeEntry kRows[0x12] = {SeRow(0),  SeRow(1),  SeRow(2),  SeRow(3),  SeRow(4),  SeRow(5),
                                 SeRow(6),  SeRow(7),  SeRow(8),  SeRow(9),  SeRow(10), SeRow(11),
                                 SeRow(12), SeRow(13), SeRow(14), SeRow(15), SeRow(16), SeRow(17)};
constexpr SeTable kTable{0x12, kRows};

class TreasureTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[1] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        crt::srand(26);
        // The land template: a node with a collision model of radius 20.
        landModel_ = LandCollisionModel{};
        landModel_.radius = 20.0f;
        template_ = VxObject{};
        template_.flags = 0x3 | 0x40;
        template_.model = &landModel_;
        template_.scl[0] = template_.scl[1] = template_.scl[2] = 2.0f;
        for (int s = 0; s < kTreasureSets; ++s) {
            const float base = 100.0f * float(s + 1);
            for (int c = 0; c < kTreasureLooks; ++c)
                for (int i = 0; i < 9; ++i) rows_[s][c][i] = PieceRow(i, base + 10.0f * float(c));
            looks_[s] = TreasureLook{};
            for (int c = 0; c < kTreasureLooks; ++c) looks_[s].pieces[c] = rows_[s][c];
            looks_[s].landTemplate = &template_;
            TreasureLookOverride[s] = &looks_[s];
        }
        playerWork_ = PlayerWork{};
        playerWork_.playerNumber = 0;
        MakePlayer();
        ASSERT_NE(player_, nullptr);
    }
    // Player 0: a level-1 task of kind 1 whose user work is the player record,
    // with a body sphere of radius 4 (collision class 0), far above.
    void MakePlayer() {
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        if (player_ == nullptr) return;
        player_->objectWork->kind = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(&playerWork_);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &playerWork_;
        SetPlayer(4, 0, {0.0f, 5000.0f, 0.0f});
    }
    // Every task (the boxes, the pieces' manager) and every sound gone; a new
    // player 0.
    void ResetWorld() {
        if (player_ != nullptr) player_->userWork = nullptr;
        FreeAllTasks();
        StopAllSoundEffects();
        MakePlayer();
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = nullptr;
        ExitSound();
        for (auto& o : TreasureLookOverride) o = nullptr;
        if (player_ != nullptr) player_->userWork = nullptr;  // the player record is the test's
        aside_.Restore();
        FreeAllTasks();
        LandFreeBuffers();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    void SetPlayer(int character, uint8_t action, VxVector pos) {
        playerWork_.characterId = int8_t(character);
        player_->objectWork->action = action;
        player_->objectWork->pos = pos;
    }
    // A placement's task as the placement manager makes it (object work only).
    Task* Place(const Placement& p, VxVector pos, int32_t angleY, float scaleZ = 0.0f, uint8_t kept = 0) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, p.load, p.name);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = {0, angleY, 0};
        t->objectWork->scale = {0.0f, 0.0f, scaleZ};
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.savedByte = kept;
        slot.task = t;
        slot.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot;
        return t;
    }
    // One logic step: the objects, then the collision pass with the player.
    void Step() {
        ExecTaskLevel(2);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static std::vector<const CrashDebris*> Pieces() {
        std::vector<const CrashDebris*> out;
        for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) out.push_back(d);
        return out;
    }
    static std::vector<const SoundChannel*> Channels(int effect) {
        std::vector<const SoundChannel*> out;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect) out.push_back(&c);
        return out;
    }
    static int UsedNodes() {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] != 0 ? 1 : 0;
        return n;
    }
    static bool OnDynamicList(const Task* t) {
        for (int i = 0; i < LandDynamicCount; ++i)
            if (LandDynamicList[i].owner == t) return true;
        return false;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside aside_;
    std::list<SetObjectSlot> slots_;
    // The template's node refers to the collision model in 32 bits: below 4 GiB.
    lowtest::LowObject<LandCollisionModel> landModelRecord_;
    LandCollisionModel& landModel_ = *landModelRecord_;
    VxObject template_{};
    CrashPiece rows_[kTreasureSets][kTreasureLooks][9]{};
    TreasureLook looks_[kTreasureSets]{};
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
};

// ---- Who smashes a box ----

struct HitCase {
    int character;
    uint8_t action;
    bool smashes;
};
const HitCase kHitCases[] = {
    {4, 59, true},  {5, 59, true},  {4, 71, true},  {5, 74, true},  {4, 78, true},
    {5, 78, true},  {4, 70, false}, {5, 79, false}, {4, 60, false}, {4, 0, false},
    {0, 59, false}, {1, 72, false}, {3, 75, false}, {2, 71, false}, {6, 59, false},
};

// A treasure hunter (4 or 5) in action 59 or 71 to 78 touching the box smashes
// it: 8 (TREASURE) or 9 (COFFIN) pieces from the look's table start at the
// box's position (the coffin's 7.5 higher) plus each row's offset turned by
// the box's angle y; the breaking sound 0x1011 sounds with volume offset 127
// for 80 frames on the box's work (TREASURE) or with 125 and no owner
// (COFFIN); the slot keeps byte 1 and loses its active and loaded bits; the
// task is freed. Any other touch leaves the box as it was.
TEST_F(TreasureTest, OnlyAnAttackingTreasureHunterSmashesABox) {
    for (const Placement* kind : {&kTreasure, &kCoffin}) {
        const bool coffin = kind == &kCoffin;
        const float centreY = coffin ? 16.0f : 12.5f;
        const int count = coffin ? 9 : 8;
        const float raise = coffin ? 7.5f : 0.0f;
        const int volume = coffin ? 125 : 127;
        for (const HitCase& h : kHitCases) {
            SCOPED_TRACE(testing::Message()
                         << kind->name << " character " << h.character << " action " << int(h.action));
            const VxVector pos = {100.0f, 0.0f, 50.0f};
            Task* box = Place(*kind, pos, 0x8000, 1.0f);  // look 1
            ASSERT_NE(box, nullptr);
            SetObjectSlot* slot = box->setEntry;
            const uint32_t owner = uint32_t(reinterpret_cast<uintptr_t>(box->objectWork));
            SetPlayer(h.character, h.action, {pos.x, pos.y + centreY, pos.z});
            Step();  // load
            Step();  // registered and touched
            Step();  // the touch is read
            if (!h.smashes) {
                EXPECT_EQ(box->exec, coffin ? &ObjectCoffinExec : &ObjectTreasureExec);
                EXPECT_EQ(box->objectWork->action, 0);
                EXPECT_EQ(Pieces().size(), 0u);
                EXPECT_TRUE(Channels(kTreasureBreakEffect).empty());
                EXPECT_EQ(slot->savedByte, 0);
                EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), kSetSlotActive | kSetSlotLoaded);
                FreeTask(box);
                SetPlayer(4, 0, {0.0f, 5000.0f, 0.0f});
                continue;
            }
            EXPECT_EQ(box->exec, &FreeTask);
            EXPECT_EQ(box->spare[1], 1u);
            EXPECT_EQ(slot->savedByte, 1);
            EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
            EXPECT_NE(slot->flags & kSetSlotKeepLoaded, 0);
            const auto pieces = Pieces();
            ASSERT_EQ(int(pieces.size()), count);
            // Each row's piece, turned half round: x and z of the offset negated.
            const CrashPiece* table = rows_[int(kind->set)][1];
            for (int i = 0; i < count; ++i) {
                const VxVector want = {pos.x - table[i].offset.x, pos.y + raise + table[i].offset.y,
                                       pos.z - table[i].offset.z};
                int found = 0;
                for (const CrashDebris* d : pieces)
                    if (std::fabs(d->position.x - want.x) < 1e-3f && std::fabs(d->position.y - want.y) < 1e-3f &&
                        std::fabs(d->position.z - want.z) < 1e-3f)
                        ++found;
                EXPECT_EQ(found, 1) << "row " << i;
            }
            const auto sounds = Channels(kTreasureBreakEffect);
            ASSERT_EQ(sounds.size(), 1u);
            EXPECT_EQ(sounds[0]->volumeOffset, volume);
            EXPECT_EQ(sounds[0]->owner, coffin ? 0u : owner);
            if (!coffin) {
                EXPECT_EQ(sounds[0]->life, 80);
            }
            Step();  // freed: the destructor gave the node back
            EXPECT_EQ(UsedNodes(), 0);
            EXPECT_FALSE(OnDynamicList(box));
            ResetWorld();
            ASSERT_NE(player_, nullptr);
        }
    }
}

// Stage 25's chest takes its own data (its piece table) with the same shape
// and behaviour.
TEST_F(TreasureTest, StageTwentyFiveChestUsesItsOwnPieces) {
    const VxVector pos = {-40.0f, 10.0f, 0.0f};
    Task* box = Place(kTreasure25, pos, 0, 2.0f);  // look 2
    ASSERT_NE(box, nullptr);
    SetPlayer(5, 72, {pos.x, pos.y + 12.5f, pos.z});
    Step();
    Step();
    Step();
    EXPECT_EQ(box->exec, &FreeTask);
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const CrashPiece& row = rows_[2][2][i];  // base 300 + 20: none of stage 26's positions
        int found = 0;
        for (const CrashDebris* d : pieces)
            if (std::fabs(d->position.x - (pos.x + row.offset.x)) < 1e-3f &&
                std::fabs(d->position.z - (pos.z + row.offset.z)) < 1e-3f)
                ++found;
        EXPECT_EQ(found, 1) << "row " << i;
    }
    const auto sounds = Channels(kTreasureBreakEffect);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->volumeOffset, 127);
}

// Who counts as the attacking player: the player's own task, a kind-5 task
// naming it in its next byte, a child of the player's task; tasks of no
// player (or of a player number out of range) answer 0.
TEST_F(TreasureTest, AttackerIsFoundThroughEachKindOfPlayerTask) {
    SetPlayer(4, 75, {0.0f, 0.0f, 0.0f});
    Task* child = CreateChildTask(kTaskWorkObject, EmptyFunction, player_);
    ASSERT_NE(child, nullptr);
    Task* named = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "shot");
    named->objectWork->kind = 5;
    named->objectWork->nextAction = 0;
    Task* stray = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "stray");
    Task* farNamed = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "shot");
    farNamed->objectWork->kind = 5;
    farNamed->objectWork->nextAction = 200;
    Task* otherNamed = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "shot");
    otherNamed->objectWork->kind = 5;
    otherNamed->objectWork->nextAction = 1;  // no player 1
    struct Case {
        const Task* task;
        int32_t want;
    };
    const Case cases[] = {{player_, 1},  {child, 1},      {named, 1},  {stray, 0},
                          {farNamed, 0}, {otherNamed, 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(IsTreasureHunterAttacking(c.task), c.want) << c.task;
    // The same tasks while the hunter only walks (action 70).
    player_->objectWork->action = 70;
    for (const Case& c : cases) EXPECT_EQ(IsTreasureHunterAttacking(c.task), 0) << c.task;
}

// ---- The solid body ----

// The body is solid (flag 0x100) only while a player is within 36 units
// (TREASURE) or 48.7 (COFFIN) of the box's position.
TEST_F(TreasureTest, BodyIsSolidOnlyWithAPlayerNear) {
    struct Case {
        const Placement* kind;
        float distance;
        bool solid;
    };
    const Case cases[] = {{&kTreasure, 35.9f, true},  {&kTreasure, 36.1f, false}, {&kTreasure, 20.0f, true},
                          {&kCoffin, 48.6f, true},    {&kCoffin, 48.8f, false},   {&kCoffin, 37.0f, true},
                          {&kTreasure, 500.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind->name << " at " << c.distance);
        const VxVector pos = {30.0f, -20.0f, 70.0f};
        SetPlayer(0, 0, {0.0f, 5000.0f, 0.0f});
        Task* box = Place(*c.kind, pos, 0x1234);
        Step();  // load: the body goes on the dynamic list
        ASSERT_TRUE(OnDynamicList(box));
        const LandObjectNode* node = TaskLandObject(box);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->node.ang[0], 0);
        EXPECT_EQ(node->node.ang[1], 0x1234);
        EXPECT_EQ(node->node.scl[0], 1.0f);
        EXPECT_EQ(node->node.flags & 3u, 0u);
        EXPECT_EQ(node->node.model, &landModel_);
        Step();  // nobody near
        EXPECT_EQ(box->objectWork->flags & kTreasureSolidFlag, 0);
        // The distance along a slant: (0.6, 0, 0.8) of it.
        SetPlayer(0, 0, {pos.x + 0.6f * c.distance, pos.y, pos.z + 0.8f * c.distance});
        Step();
        EXPECT_EQ((box->objectWork->flags & kTreasureSolidFlag) != 0, c.solid);
        SetPlayer(0, 0, {0.0f, 5000.0f, 0.0f});
        Step();
        EXPECT_EQ(box->objectWork->flags & kTreasureSolidFlag, 0);
        FreeTask(box);
        EXPECT_FALSE(OnDynamicList(box));
        EXPECT_EQ(UsedNodes(), 0);
    }
}

// A placement smashed before (its kept byte set) spawns in state 1: no body,
// no collision, and an attacking hunter right in it makes nothing.
TEST_F(TreasureTest, SmashedPlacementSpawnsInertAndCannotBeHit) {
    for (const Placement* kind : {&kTreasure, &kCoffin}) {
        SCOPED_TRACE(kind->name);
        const VxVector pos = {0.0f, 0.0f, 0.0f};
        Task* box = Place(*kind, pos, 0, 0.0f, 1);
        SetPlayer(4, 59, {0.0f, 14.0f, 0.0f});
        for (int i = 0; i < 4; ++i) Step();
        ASSERT_NE(box->exec, &FreeTask);
        ASSERT_NE(box->objectWork, nullptr);  // not freed by a smash
        EXPECT_EQ(box->objectWork->action, 1);
        EXPECT_EQ(box->objectWork->collision, nullptr);
        EXPECT_EQ(TaskLandObject(box), nullptr);
        EXPECT_EQ(UsedNodes(), 0);
        EXPECT_FALSE(OnDynamicList(box));
        EXPECT_EQ(box->spare[1], 0xFFFFFFFFu);
        EXPECT_EQ(box->exec, kind == &kCoffin ? &ObjectCoffinExec : &ObjectTreasureExec);
        EXPECT_TRUE(Pieces().empty());
        EXPECT_TRUE(Channels(kTreasureBreakEffect).empty());
        EXPECT_EQ(box->setEntry->flags & kSetSlotActive, kSetSlotActive);
        FreeTask(box);
    }
}

// ---- The destructor ----

// The destructor takes the node off the dynamic list, returns it to the pool
// and clears the slot: a second call frees nothing (not even a node the pool
// has handed out again meanwhile), and a user work that is not a pool node
// is left to the kernel.
TEST_F(TreasureTest, FreeTaskLandObjectReturnsTheNodeOnce) {
    Task* box = Place(kTreasure, {0.0f, 0.0f, 0.0f}, 0);
    Step();
    LandObjectNode* node = TaskLandObject(box);
    ASSERT_NE(node, nullptr);
    const int index = int(node - LandObjectPool);
    EXPECT_EQ(LandObjectUsed[index], 1);
    const int listed = LandDynamicCount;
    FreeTaskLandObject(box);
    EXPECT_EQ(box->userWork, nullptr);
    EXPECT_EQ(LandObjectUsed[index], 0);
    EXPECT_EQ(LandDynamicCount, listed - 1);
    EXPECT_FALSE(OnDynamicList(box));
    LandObjectNode* again = AllocLandObject();
    ASSERT_EQ(again, node);  // the pool hands the same node out again
    FreeTaskLandObject(box);
    EXPECT_EQ(LandObjectUsed[index], 1);
    FreeLandObject(again);
    // The kernel's own user work stays where it is.
    Task* plain = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, EmptyFunction, "plain");
    TaskUserWork* own = plain->userWork;
    FreeTaskLandObject(plain);
    EXPECT_EQ(plain->userWork, own);
    EXPECT_TRUE(IsLiveGameBlock(reinterpret_cast<const uint8_t*>(own) - 4));
    FreeTask(plain);
    // A box freed by the range check gives its node back through the destructor.
    Task* far = Place(kCoffin, {0.0f, 0.0f, 0.0f}, 0);
    Step();
    ASSERT_NE(TaskLandObject(far), nullptr);
    far->setEntry->flags = uint16_t(far->setEntry->flags & ~kSetSlotKeepLoaded);
    far->setEntry->unloadRangeSquared = 100.0f;
    SetPlayer(0, 0, {0.0f, 5000.0f, 0.0f});
    Step();  // out of range: the exec becomes FreeTask
    Step();  // freed
    EXPECT_EQ(UsedNodes(), 0);
    EXPECT_EQ(LandDynamicCount, 0);
}

// ---- Faults ----

// The look is trunc(|scale z|) mod 3 for ordinary values; NaN, infinite and
// huge values (the float-to-int helper's 0x80000000, 2^31 mod 3 = 2) pick
// look 2, never a negative index.
TEST_F(TreasureTest, AnyScaleZPicksOneOfTheThreeLooks) {
    struct Case {
        float z;
        int32_t look;
    };
    const Case cases[] = {{0.0f, 0},  {1.0f, 1},  {2.9f, 2}, {3.0f, 0},  {-4.5f, 1},
                          {-5.0f, 2}, {1e9f, 1},  {3e9f, 2}, {1e30f, 2}, {-1e30f, 2},
                          {kNaN, 2},  {-kNaN, 2}, {kInf, 2}, {-kInf, 2}, {2147483520.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(TreasureLookIndex(c.z), c.look) << c.z;
    // The smash reads the same look: a NaN box breaks into look 2's pieces.
    Task* box = Place(kTreasure, {0.0f, 0.0f, 0.0f}, 0, kNaN);
    SetPlayer(4, 77, {0.0f, 12.5f, 0.0f});
    Step();
    Step();
    Step();
    const auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 8u);
    const CrashPiece& row0 = rows_[0][2][0];
    int found = 0;
    for (const CrashDebris* d : pieces)
        if (std::fabs(d->position.x - row0.offset.x) < 1e-3f && std::fabs(d->position.z - row0.offset.z) < 1e-3f)
            ++found;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(box->exec, &FreeTask);
}

// With the land-node pool used up a box stands without its body: nothing on
// the dynamic list, no solid flag even with a player near, and its collision
// shape still lets a hunter smash it.
TEST_F(TreasureTest, BoxWithoutANodeKeepsItsShapeAndCanBeSmashed) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_EQ(int(taken.size()), kLandObjectPoolSize);
    for (const Placement* kind : {&kTreasure, &kCoffin}) {
        SCOPED_TRACE(kind->name);
        SetPlayer(4, 0, {0.0f, 5000.0f, 0.0f});
        Task* box = Place(*kind, {0.0f, 0.0f, 0.0f}, 0);
        Step();
        EXPECT_EQ(box->userWork, nullptr);
        EXPECT_FALSE(OnDynamicList(box));
        ASSERT_NE(box->objectWork->collision, nullptr);
        SetPlayer(4, 0, {20.0f, 0.0f, 0.0f});  // near, but only walking
        Step();
        EXPECT_EQ(box->objectWork->flags & kTreasureSolidFlag, 0);
        EXPECT_EQ(box->objectWork->action, 0);
        SetPlayer(4, 73, {0.0f, 12.0f, 0.0f});
        Step();
        Step();
        EXPECT_EQ(box->exec, &FreeTask);
        EXPECT_EQ(int(Pieces().size()), kind == &kCoffin ? 9 : 8);
        Step();
        ResetWorld();
        ASSERT_NE(player_, nullptr);
    }
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

// ---- Drawing ----

// A flat quad of one colour from x = 0.2 to 1.0 and y = -0.3 to 0.3 at z = 0.
struct ColourMesh : modeltest::ColourMeshQuad {
    ColourMesh(uint8_t r, uint8_t g, uint8_t b) : ColourMeshQuad(0.2f, 1.0f, -0.3f, 0.3f, r, g, b) {}
};

class TreasureDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        look_ = TreasureLook{};
        look_.model[0] = &red_.model;
        look_.model[1] = &green_.model;
        look_.model[2] = &blue_.model;
        for (auto& o : TreasureLookOverride) o = &look_;
    }
    void TearDown() override {
        for (auto& o : TreasureLookOverride) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    Task* Load(const Placement& p, VxVector pos, int32_t angleY, float scaleZ, uint8_t kept = 0) {
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.savedByte = kept;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, p.load, p.name);
        t->objectWork->pos = pos;
        t->objectWork->ang = {0, angleY, 0};
        t->objectWork->scale = {0.0f, 0.0f, scaleZ};
        t->setEntry = &slot;
        slot.task = t;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Draw(Task* t) {
        ClearFrame();
        t->display(t);
        return Frame();
    }
    ColourMesh red_{255, 0, 0}, green_{0, 255, 0}, blue_{0, 0, 255};
    TreasureLook look_{};
    std::list<SetObjectSlot> slots_;
};

// An intact box draws its look's model at its position, turned by angle y: at
// angle 0 the quad lies right of the box, half round it lies left.
TEST_F(TreasureDrawTest, IntactBoxDrawsItsModelTurnedByAngleY) {
    for (const Placement* kind : {&kTreasure, &kCoffin, &kTreasure25}) {
        SCOPED_TRACE(kind->name);
        Task* plain = Load(*kind, {0.0f, 0.0f, 0.0f}, 0, 0.0f);
        const auto right = Draw(plain);
        EXPECT_TRUE(modeltest::Near(At(right, 0.6f, 0.0f), 0xFF0000u, 8)) << std::hex << At(right, 0.6f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(right, -0.6f, 0.0f), 0u, 8)) << std::hex << At(right, -0.6f, 0.0f);
        Task* turned = Load(*kind, {0.0f, 0.0f, 0.0f}, 0x8000, 0.0f);
        const auto left = Draw(turned);
        EXPECT_TRUE(modeltest::Near(At(left, -0.6f, 0.0f), 0xFF0000u, 8)) << std::hex << At(left, -0.6f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(left, 0.6f, 0.0f), 0u, 8)) << std::hex << At(left, 0.6f, 0.0f);
        // Moved up by 1: the quad's middle row is now at y = 1.
        Task* raised = Load(*kind, {0.0f, 1.0f, 0.0f}, 0, 0.0f);
        const auto up = Draw(raised);
        EXPECT_TRUE(modeltest::Near(At(up, 0.6f, 1.0f), 0xFF0000u, 8)) << std::hex << At(up, 0.6f, 1.0f);
        EXPECT_TRUE(modeltest::Near(At(up, 0.6f, 0.0f), 0u, 8)) << std::hex << At(up, 0.6f, 0.0f);
        FreeAllTasks();
    }
}

// The look follows scale z, also for NaN, infinite and huge values (look 2).
TEST_F(TreasureDrawTest, ScaleZChoosesTheDrawnLook) {
    struct Case {
        float z;
        uint32_t colour;
    };
    const Case cases[] = {{0.0f, 0xFF0000u}, {4.0f, 0x00FF00u},  {-2.5f, 0x0000FFu}, {kNaN, 0x0000FFu},
                          {kInf, 0x0000FFu}, {-kInf, 0x0000FFu}, {1e20f, 0x0000FFu}, {6.0f, 0xFF0000u}};
    for (const Case& c : cases) {
        Task* box = Load(kTreasure, {0.0f, 0.0f, 0.0f}, 0, c.z);
        const auto frame = Draw(box);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), c.colour, 8))
            << c.z << std::hex << " " << At(frame, 0.6f, 0.0f);
        FreeTask(box);
    }
}

// A smashed placement spawned again draws nothing.
TEST_F(TreasureDrawTest, SmashedPlacementDrawsNothing) {
    for (const Placement* kind : {&kTreasure, &kCoffin}) {
        Task* box = Load(*kind, {0.0f, 0.0f, 0.0f}, 0, 0.0f, 1);
        ASSERT_EQ(box->objectWork->action, 1);
        const auto frame = Draw(box);
        for (const float x : {0.3f, 0.6f, 0.9f})
            EXPECT_TRUE(modeltest::Near(At(frame, x, 0.0f), 0u, 8)) << kind->name << std::hex << At(frame, x, 0.0f);
        FreeTask(box);
    }
}

// Without a model the look's plain box stands in, the size of the kind's
// collision box round its centre: at 200 units the chest (half width 10.8)
// covers x within 10.8 x 5 / 189.2 = 0.285 of the centre at depth 5, the
// coffin (15 wide, 17.5 deep) within 15 x 5 / 182.5 = 0.41.
TEST_F(TreasureDrawTest, MissingModelDrawsThePlainBox) {
    look_ = TreasureLook{};
    struct Case {
        const Placement* kind;
        float centreY;
        float inside, outside;
    };
    const Case cases[] = {{&kTreasure, 12.5f, 0.25f, 0.33f}, {&kCoffin, 16.0f, 0.37f, 0.46f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind->name);
        Task* box = Load(*c.kind, {0.0f, -c.centreY, -195.0f}, 0, 1.0f);
        const auto frame = Draw(box);
        const uint32_t want = kTreasurePlainColours[1] & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), want, 24)) << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, c.inside, 0.0f), want, 24)) << std::hex << At(frame, c.inside, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, c.outside, 0.0f), 0u, 8)) << std::hex << At(frame, c.outside, 0.0f);
        FreeTask(box);
    }
}

// ---- The stage data ----

// Boxes whose data comes from the data module under the stage-data names, as
// the fixture builder writes it for the sample tree.
class TreasureModuleTest : public TreasureDrawTest {
protected:
    void SetUp() override {
        TreasureDrawTest::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : TreasureLookOverride) o = nullptr;
        LandInitBuffers();
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        ReleaseDataModule();
        TreasureDrawTest::TearDown();
    }
    void LoadModule(const fixture::PeDataModuleBuilder& b) {
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

// Each set's box draws its look's model from the data module (turned by angle
// y), takes its body from the set's land template, and finds its piece rows.
TEST_F(TreasureModuleTest, BoxesTakeTheirSetsDataFromTheModule) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleTreasureData(b);
    LoadModule(b);
    for (const Placement* kind : {&kTreasure, &kCoffin, &kTreasure25}) {
        const int pieces = kind == &kCoffin ? 9 : 8;
        for (int c = 0; c < kTreasureLooks; ++c) {
            SCOPED_TRACE(testing::Message() << kind->name << " set " << int(kind->set) << " look " << c);
            const uint32_t want = fixture::TreasureLookColour(kind->set, c) & 0x00FFFFFFu;
            Task* box = Load(*kind, {0.0f, 0.0f, 0.0f}, 0, float(c) + 3.0f);  // 3 + c: look c
            const auto right = Draw(box);
            EXPECT_TRUE(modeltest::Near(At(right, 0.6f, 0.0f), want, 8)) << std::hex << At(right, 0.6f, 0.0f);
            EXPECT_TRUE(modeltest::Near(At(right, -0.6f, 0.0f), 0u, 8));
            box->objectWork->ang.y = 0x8000;
            const auto left = Draw(box);
            EXPECT_TRUE(modeltest::Near(At(left, -0.6f, 0.0f), want, 8)) << std::hex << At(left, -0.6f, 0.0f);
            EXPECT_TRUE(modeltest::Near(At(left, 0.6f, 0.0f), 0u, 8));
            const LandObjectNode* node = TaskLandObject(box);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(InsideDataModule(node->node.model, sizeof(LandCollisionModel)));
            const TreasureLook look = TreasureLookNow(kind->set);
            ASSERT_NE(look.pieces[c], nullptr);
            for (int i = 0; i < pieces; ++i) {
                const VxVector o = fixture::TreasurePieceOffset(c, i);
                EXPECT_EQ(look.pieces[c][i].offset.x, o.x);
                EXPECT_EQ(look.pieces[c][i].offset.z, o.z);
                EXPECT_TRUE(InsideDataModule(look.pieces[c][i].model, 24));
            }
            FreeTask(box);
        }
    }
    EXPECT_EQ(LandDynamicCount, 0);
}

// Data that is missing or points outside the module is refused: a piece
// table with a row whose model lies outside reads as none, a set without a
// land template stands without a body (its shape kept), a look without a
// model draws the plain box.
TEST_F(TreasureModuleTest, MissingOrStrayDataIsRefused) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteTreasureData(b, TreasureSet::Stage26Treasure);
    // The coffin: only look 1's piece table, its third row's model word an
    // address outside the module.
    std::vector<uint8_t> rows(9 * 32, 0);
    const uint32_t stray = 0x00000040u;
    std::memcpy(&rows[2 * 32 + 4], &stray, 4);
    b.Export(TreasureDataName(TreasureSet::Stage26Coffin, TreasureData::Pieces, 1), b.Add(rows));
    LoadModule(b);
    const TreasureLook coffin = TreasureLookNow(TreasureSet::Stage26Coffin);
    for (int c = 0; c < kTreasureLooks; ++c) {
        EXPECT_EQ(coffin.model[c], nullptr);
        EXPECT_EQ(coffin.pieces[c], nullptr);
    }
    EXPECT_EQ(coffin.landTemplate, nullptr);
    Task* box = Load(kCoffin, {0.0f, -16.0f, -195.0f}, 0, 1.0f);
    EXPECT_EQ(box->userWork, nullptr);
    EXPECT_EQ(LandDynamicCount, 0);
    ASSERT_NE(box->objectWork->collision, nullptr);
    const auto frame = Draw(box);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kTreasurePlainColours[1] & 0x00FFFFFFu, 24))
        << std::hex << At(frame, 0.0f, 0.0f);
    // The chest's data in the same module stays whole.
    const TreasureLook chest = TreasureLookNow(TreasureSet::Stage26Treasure);
    for (int c = 0; c < kTreasureLooks; ++c) {
        EXPECT_NE(chest.model[c], nullptr);
        EXPECT_NE(chest.pieces[c], nullptr);
    }
    EXPECT_NE(chest.landTemplate, nullptr);
}

}  // namespace
