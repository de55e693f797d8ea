// Breakable boxes and the cage: a break by a player's attack (score, sound,
// debris on the fourth frame of the breaking state), the iron box's upgrade,
// stacked boxes falling onto the floor with dust, the animal roll, the key box's
// key and its animals after the key is taken, the cage's delayed opening on a
// signal (and its debris seen by pixels), the signal receiver table and the
// shared climb flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/object/o_key.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/stage_files_writer.h"
#include "tests/support/plain_sound_table.h"

namespace {

using fixture::SetEntrySpec;

std::vector<Task*> LiveTasksNamed(const char* name) {
    std::vector<Task*> out;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) out.push_back(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return out;
}

int CountDebris() {
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

int FreeParticles() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}

int ChannelsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

// The row indexes of the test's object list.
constexpr uint16_t kWood = 0, kIron = 1, kKeyBox = 2, kCage = 3;

class ContainersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        sound_.Start({1}, 64);
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        StageEnded = 0;
        PomuKeyTaken = 0;
        StageOnceFlags = 0;
        ResetStageCounters();
        CollisionResetAll();
        ResetStackedObjects();
        ResetSignalReceivers();
        crt::srand(7);
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        rows_[kWood] = {kTaskWorkObject, 2, 0, 0.0f, &ObjectContWood, "CONTWOOD"};
        rows_[kIron] = {kTaskWorkObject, 2, 0, 0.0f, &ObjectContIron, "CONTIRON"};
        rows_[kKeyBox] = {kTaskWorkObject, 2, 0, 0.0f, &ObjectContPomu, "CONTPOMU"};
        rows_[kCage] = {kTaskWorkObject, 2, 0, 0.0f, &ObjectOri, "ORI"};
        list_ = {4, rows_};
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        // Every cage gave its receiver slot back.
        for (const SignalReceiver& r : SignalReceiverTable) EXPECT_EQ(r.variable, nullptr);
        EXPECT_EQ(PomuKeyFlightTask, nullptr);
        PomuKeyTaken = 0;
        StageOnceFlags = 0;
        CurrentStage = 0;
    }
    void Place(const std::vector<SetEntrySpec>& entries) {
        if (data_ != nullptr) {
            FreeSetObject();
            FreeSetData(data_);
            data_ = nullptr;
        }
        tree_.WriteData("boxes_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("boxes_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "boxes_s.bin", "boxes_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    static SetEntrySpec Entry(uint16_t row, VxVector at, int16_t angX = 0, int16_t angZ = 0) {
        return {row, {angX, 0, angZ}, {at.x, at.y, at.z}, {0.0f, 0.0f, 0.0f}};
    }
    // One logic step: placements, objects, effects, then the collision pass
    // with the player registered while it attacks.
    void Step() {
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (attacking_) CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // The hero spinning (an attack) at the point, or standing still elsewhere.
    void AttackAt(VxVector at) {
        PlayerObjectWorks[0]->pos = at;
        PlayerObjectWorks[0]->action = 64;
        attacking_ = true;
    }
    void StopAttacking() {
        PlayerObjectWorks[0]->action = 1;
        attacking_ = false;
    }
    Task* BoxTask(int slot) const {
        return (SetObjectSlots[slot].flags & kSetSlotLoaded) != 0 ? SetObjectSlots[slot].task : nullptr;
    }
    static void SetFloorOf(Task* box, float floor) {
        uint32_t bits;
        std::memcpy(&bits, &floor, sizeof bits);
        box->userWork = reinterpret_cast<TaskUserWork*>(static_cast<uintptr_t>(bits));
    }
    // Steps with the player attacking the box until it starts breaking (at
    // most 5 steps); the attack then stops. True when it broke.
    bool BreakBox(int slot, VxVector at) {
        AttackAt({at.x, at.y + 5.0f, at.z});
        for (int i = 0; i < 5; ++i) {
            Step();
            Task* t = BoxTask(slot);
            if (t != nullptr && t->objectWork->nextAction == kContainerBreaking) {
                StopAttacking();
                return true;
            }
        }
        StopAttacking();
        return false;
    }
    std::vector<Task*> Animals() { return LiveTasksNamed("Minimal_Exec"); }
    // Frees the objects and effects (levels 2-5); the player stays.
    static void ClearObjects() {
        FreeObjectTasks();
        SweepDeferredFree(1);
    }

    testtree::ResourceTree tree_;
    Task* player_ = nullptr;
    bool attacking_ = false;
    ObjectListRow rows_[4]{};
    ObjectList list_{};
    void* data_ = nullptr;
    soundtest::PlainSoundTables sound_;
};

TEST_F(ContainersTest, AnAttackBreaksTheBoxScoresAndDebrisFliesOnTheFourthFrame) {
    struct Case {
        const char* what;
        uint16_t row;
        uint32_t upgrades;
        bool breaks;
        int32_t sound;
        int pieces;
    } const cases[] = {
        {"wooden box", kWood, 0, true, kWoodBreakSound, 16 + 4 + 4},
        {"iron box without the upgrade", kIron, 0, false, 0, 0},
        {"iron box with the hero's iron-break upgrade", kIron, 0x8, true, kIronBreakSound, 16 + 4 + 4},
        {"key box", kKeyBox, 0, true, kIronBreakSound, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place({Entry(c.row, {0, 0, 0})});
        Step();
        ASSERT_NE(BoxTask(0), nullptr);
        PlayerWorks[0]->upgrades = c.upgrades;
        const int32_t score = LiveCounters.score;
        const bool broke = BreakBox(0, {0, 0, 0});
        EXPECT_EQ(broke, c.breaks);
        if (broke) {
            EXPECT_EQ(LiveCounters.score, score + kContainerScore);
            EXPECT_EQ(ChannelsPlaying(c.sound), 1);
            // The break's frame was the state's frame 0: three more frames
            // without debris, the fourth with all of it.
            for (int i = 0; i < 3; ++i) {
                Step();
                EXPECT_EQ(CountDebris(), 0) << i;
            }
            Step();
            EXPECT_EQ(CountDebris(), c.pieces);
            // Then the placement is gone for good.
            Step();
            Step();
            EXPECT_EQ(SetObjectSlots[0].flags & (kSetSlotActive | kSetSlotLoaded), 0);
        } else {
            for (int i = 0; i < 10; ++i) Step();
            EXPECT_EQ(LiveCounters.score, score);
            ASSERT_NE(BoxTask(0), nullptr);
            EXPECT_EQ(BoxTask(0)->objectWork->nextAction, kContainerIntact);
            EXPECT_EQ(CountDebris(), 0);
        }
        PlayerWorks[0]->upgrades = 0;
        FreeSetObject();
        ClearObjects();
        StopAllSoundEffects();
    }
}

TEST_F(ContainersTest, TheBreakStopsThePlayerByBoxCharacterAndAction) {
    struct Case {
        const char* what;
        uint16_t row;
        uint8_t character;
        uint8_t action;
        uint32_t upgrades;
        bool stopped;
    } const cases[] = {
        {"wooden box, the hero spinning", kWood, 0, 64, 0, false},
        {"wooden box, the second hero spinning", kWood, 1, 64, 0, true},
        {"iron box, the hero spinning", kIron, 0, 64, 0x8, false},
        {"iron box, the hero in action 69", kIron, 0, 69, 0x8, true},
        {"iron box, the second hero spinning", kIron, 1, 64, 0x40000, true},
        {"key box, the hero spinning", kKeyBox, 0, 64, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReleasePlayerWork(0);
        ASSERT_NE(LoadTestCharacter(0, c.character, "TestPlayer"), nullptr);
        player_ = PlayerTasks[0];
        PlayerWorks[0]->upgrades = c.upgrades;
        Place({Entry(c.row, {0, 0, 0})});
        Step();
        ASSERT_NE(BoxTask(0), nullptr);
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {3.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0]->pos = {0.0f, 5.0f, 0.0f};
        PlayerObjectWorks[0]->action = c.action;
        attacking_ = true;
        bool broke = false;
        for (int i = 0; i < 5 && !broke; ++i) {
            Step();
            broke = BoxTask(0) != nullptr && BoxTask(0)->objectWork->nextAction == kContainerBreaking;
        }
        attacking_ = false;
        ASSERT_TRUE(broke);
        EXPECT_FLOAT_EQ(PlayerVelocityOf(PlayerVelocityWorks[0])->velocity.x, c.stopped ? 0.0f : 3.0f);
        FreeSetObject();
        ClearObjects();
        StopAllSoundEffects();
    }
}

TEST_F(ContainersTest, BreakingTheLowerOfTwoBoxesDropsTheUpperOneTwentyOntoTheFloorWithDust) {
    Place({Entry(kWood, {0, 0, 0}), Entry(kWood, {0, 20, 0})});
    Step();
    Task* upper = BoxTask(1);
    ASSERT_NE(upper, nullptr);
    SetFloorOf(BoxTask(0), 0.0f);
    SetFloorOf(upper, 0.0f);
    ASSERT_TRUE(BreakBox(0, {0, -12, 0}));  // from below: out of reach of the upper box
    EXPECT_EQ(upper->objectWork->nextAction, kContainerIntact);
    for (int i = 0; i < 10 && !(upper->objectWork->scale.y > 0.0f); ++i) Step();
    ASSERT_GT(upper->objectWork->scale.y, 0.0f);
    // Where it will land: 20 below where it stood.
    EXPECT_NEAR(upper->objectWork->pos.y - upper->objectWork->scale.y, 0.0f, 1e-4f);
    // The fall, by the rule: step = speed but not below -h; then the speed
    // slows by 0.99 and falls by 0.08.
    float h = upper->objectWork->scale.y, v = upper->objectWork->scale.z, y = upper->objectWork->pos.y;
    bool fell = false, childSeen = false;
    for (int i = 0; i < 300 && !fell; ++i) {
        const int freeBefore = FreeParticles();
        Step();
        const float step = v < -h ? -h : v;
        y += step;
        h += step;
        v = v * 0.99f - 0.08f;
        if (h > 0.0f) {
            ASSERT_NEAR(upper->objectWork->pos.y, y, 1e-3f) << i;
            if (upper->child != nullptr) {
                childSeen = true;
                EXPECT_NEAR(upper->child->objectWork->pos.y, 0.0f, 1e-3f);  // the landing point
            }
        } else {
            fell = true;
            EXPECT_NEAR(upper->objectWork->pos.y, 0.0f, 1e-4f);
            EXPECT_EQ(upper->objectWork->scale.y, 0.0f);
            EXPECT_EQ(upper->objectWork->scale.z, 0.0f);
            EXPECT_LT(FreeParticles(), freeBefore);  // the ring of dust
        }
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(childSeen);
    EXPECT_EQ(SetObjectSlots[1].savedByte, 1);  // one drop remembered
    // It lies on the floor and breaks like any box.
    for (int i = 0; i < 10; ++i) Step();
    const int32_t score = LiveCounters.score;
    EXPECT_TRUE(BreakBox(1, {0, 0, 0}));
    EXPECT_EQ(LiveCounters.score, score + kContainerScore);
}

TEST_F(ContainersTest, TheAnimalChanceIsRolledOncePerPlacement) {
    struct Case {
        uint8_t code;  // chance in the high nibble, selector in the low one
        int animals;
    } const cases[] = {{0x00, 0}, {0x03, 0}, {0xA0, 1}, {0xB1, 1}, {0xC2, 1}, {0xF5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        Place({Entry(kWood, {0, 0, 0}, 0, c.code)});
        Step();
        ASSERT_TRUE(BreakBox(0, {0, 0, 0}));
        for (int i = 0; i < 6; ++i) Step();
        const auto animals = Animals();
        ASSERT_EQ(static_cast<int>(animals.size()), c.animals);
        for (Task* a : animals) {
            EXPECT_NEAR(a->objectWork->pos.x, 0.0f, 1e-3f);
            EXPECT_NEAR(a->objectWork->pos.z, 0.0f, 1e-3f);
            EXPECT_EQ(a->objectWork->flags & 0x100, 0);  // counted
        }
        const bool rolled = (SetObjectSlots[0].flags & 0x20) != 0;
        EXPECT_EQ(rolled, (c.code >> 4) != 0);
        ClearObjects();
        // The box back after the keeping restart: no second roll.
        if ((c.code >> 4) != 0) {
            ResetSetObjectSlotsKeep();
            Step();
            ASSERT_TRUE(BreakBox(0, {0, 0, 0}));
            for (int i = 0; i < 6; ++i) Step();
            EXPECT_TRUE(Animals().empty());
            ClearObjects();
        }
        FreeSetObject();
    }
}

TEST_F(ContainersTest, TheKeyBoxDropsTheKeyOnItsFloor) {
    Place({Entry(kKeyBox, {30, 0, 0})});
    Step();
    SetFloorOf(BoxTask(0), -4.0f);
    ASSERT_TRUE(BreakBox(0, {30, 0, 0}));
    for (int i = 0; i < 5; ++i) Step();
    const auto keys = LiveTasksNamed("ObjectPomuKeyExec");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NEAR(keys[0]->objectWork->pos.x, 30.0f, 1e-4f);
    EXPECT_FLOAT_EQ(keys[0]->objectWork->scale.x, -4.0f);
    EXPECT_TRUE(Animals().empty());
    EXPECT_NE(SetObjectSlots[0].flags & 0x4, 0);
    EXPECT_NE(SetObjectSlots[0].flags & 0x20, 0);
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotActive, 0);
}

TEST_F(ContainersTest, AfterTheKeyTheFirstKeyBoxFreesFourAnimalsTheSecondOneLaterOnesNone) {
    PomuKeyTaken = 1;
    const VxVector at[3] = {{0, 0, 0}, {200, 0, 0}, {0, 0, 200}};
    Place({Entry(kKeyBox, at[0]), Entry(kKeyBox, at[1]), Entry(kKeyBox, at[2])});
    const int expected[3] = {4, 1, 0};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        PlayerObjectWorks[0]->pos = at[b];
        Step();
        ASSERT_NE(BoxTask(b), nullptr);
        const auto before = Animals();
        ASSERT_TRUE(BreakBox(b, at[b]));
        for (int i = 0; i < 5; ++i) Step();
        std::vector<Task*> fresh;
        for (Task* a : Animals())
            if (std::find(before.begin(), before.end(), a) == before.end()) fresh.push_back(a);
        ASSERT_EQ(static_cast<int>(fresh.size()), expected[b]);
        EXPECT_TRUE(LiveTasksNamed("ObjectPomuKeyExec").empty());
        if (b == 0) {
            // Around the box, 10 out at 0, 90, 180 and 270 degrees, uncounted.
            int seen[4] = {};
            for (Task* a : fresh) {
                const float dx = a->objectWork->pos.x - at[b].x, dz = a->objectWork->pos.z - at[b].z;
                EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.0f, 1e-3f);
                const int quarter = static_cast<int>(std::lround(std::atan2(dz, dx) / (3.14159265f / 2.0f)) + 4) % 4;
                ++seen[quarter];
                EXPECT_NE(a->objectWork->flags & 0x100, 0);
            }
            for (int q = 0; q < 4; ++q) EXPECT_EQ(seen[q], 1) << q;
        }
    }
}

TEST_F(ContainersTest, ACageSignalledFromAHundredAwayWaits82FramesAndBreaks86AfterTheSignal) {
    struct Case {
        float distance;
        int32_t delay;
    } const cases[] = {{100.0f, 82}, {18.5f, 0}, {10.0f, 0}, {40.9f, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Place({Entry(kCage, {0, 0, 0}, 0, 4)});
        Step();
        Task* cage = BoxTask(0);
        ASSERT_NE(cage, nullptr);
        const VxVector sender = {0.0f, 0.0f, c.distance};
        // Another channel reaches nothing; 0x10004 is channel 4 in its low 16 bits.
        EXPECT_EQ(SendSignal(5, &sender), 0);
        EXPECT_EQ(SendSignal(0x10004, &sender), 1);
        const int32_t score = LiveCounters.score;
        Step();  // the signal's frame
        EXPECT_EQ(cage->objectWork->nextAction, kContainerBreaking);
        EXPECT_EQ(CageDelay(cage), c.delay);
        EXPECT_EQ(LiveCounters.score, score + kContainerScore);
        EXPECT_EQ(ChannelsPlaying(kIronBreakSound), 1);
        EXPECT_EQ(SendSignal(4, nullptr), 0);  // its receiver slot is released
        const int debrisFrame = c.delay + 4;
        for (int i = 1; i < debrisFrame; ++i) {
            Step();
            ASSERT_EQ(CountDebris(), 0) << i;
        }
        Step();
        EXPECT_EQ(CountDebris(), 16 + 4 + 4);
        FreeSetObject();
        ClearObjects();
        StopAllSoundEffects();
    }
}

TEST_F(ContainersTest, ACageOpensOnAHitByAShapeOfKind19AfterOneFrame) {
    struct Case {
        uint8_t kind;
        bool opens;
    } const cases[] = {{19, true}, {18, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Place({Entry(kCage, {0, 0, 0}, 0, 7)});
        Step();
        Task* cage = BoxTask(0);
        ASSERT_NE(cage, nullptr);
        // An object whose sphere of the kind lies inside the cage.
        Task* hitter = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "HITTER");
        ASSERT_NE(hitter, nullptr);
        hitter->objectWork->pos = {0.0f, 10.0f, 0.0f};
        const CollisionShape sphere = {c.kind, kShapeSphere, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        ASSERT_EQ(CollisionInit(hitter, &sphere, 1, 3), 1);
        int opened = -1;
        for (int i = 0; i < 4 && opened < 0; ++i) {
            CollisionRegister(hitter);
            Step();
            if (cage->objectWork->nextAction == kContainerBreaking) opened = i;
        }
        EXPECT_EQ(opened >= 0, c.opens);
        if (c.opens) {
            EXPECT_EQ(CageDelay(cage), 1);
            // One frame's wait, then the four frames of the breaking state.
            for (int i = 0; i < 4; ++i) {
                Step();
                EXPECT_EQ(CountDebris(), 0) << i;
            }
            Step();
            EXPECT_EQ(CountDebris(), 16 + 4 + 4);
        }
        FreeSetObject();
        ClearObjects();
        StopAllSoundEffects();
    }
}

TEST_F(ContainersTest, TheCageContentModeDecidesTheDebris) {
    struct Case {
        int16_t angX;
        int pieces;
        bool floorless;
    } const cases[] = {{0, 24, false}, {1, 24, true}, {2, 0, false}, {3, 24, false}, {0x14, 24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        Place({Entry(kCage, {0, 0, 0}, c.angX, 1)});
        Step();
        SetFloorOf(BoxTask(0), -3.0f);
        const VxVector sender = {0.0f, 0.0f, 0.0f};
        SendSignal(1, &sender);
        for (int i = 0; i < 5; ++i) Step();
        ASSERT_EQ(CountDebris(), c.pieces);
        for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next)
            EXPECT_FLOAT_EQ(d->floor, c.floorless ? kContainerNoFloor : -3.0f);
        FreeSetObject();
        ClearObjects();
    }
}

TEST_F(ContainersTest, TheReceiverTableHasSixteenSlots) {
    const VxVector* vars[17];
    for (int i = 0; i < 16; ++i) {
        vars[i] = reinterpret_cast<const VxVector*>(&vars[i]);  // not null: registering clears it
        SignalReceiver* slot = RegisterSignalReceiver(&vars[i], i);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_EQ(slot, &SignalReceiverTable[i]);
        EXPECT_EQ(vars[i], nullptr);
    }
    EXPECT_EQ(RegisterSignalReceiver(&vars[16], 3), nullptr);  // the 17th gets none
    const VxVector at = {1, 2, 3};
    EXPECT_EQ(SendSignal(3, &at), 1);
    EXPECT_EQ(vars[3], &at);
    UnregisterSignalReceiver(&vars[3]);
    EXPECT_EQ(vars[3], nullptr);
    EXPECT_EQ(SignalReceiverTable[3].channel, -1);
    EXPECT_EQ(SignalReceiverTable[3].variable, nullptr);
    EXPECT_EQ(RegisterSignalReceiver(&vars[16], 9), &SignalReceiverTable[3]);  // the freed slot
    for (int i = 0; i < 17; ++i) UnregisterSignalReceiver(&vars[i]);
}

TEST_F(ContainersTest, ASeventeenthCageGetsNoReceiverAndOpensOnlyByAHit) {
    std::vector<SetEntrySpec> cages;
    for (int i = 0; i < 17; ++i) cages.push_back(Entry(kCage, {static_cast<float>(i) * 22.0f, 0, 0}, 0, 2));
    Place(cages);
    Step();
    for (int i = 0; i < 17; ++i) ASSERT_NE(BoxTask(i), nullptr) << i;
    const VxVector sender = {0, 0, 0};
    EXPECT_EQ(SendSignal(2, &sender), 16);
    Step();
    int opened = 0;
    for (int i = 0; i < 17; ++i) opened += BoxTask(i) != nullptr && BoxTask(i)->objectWork->nextAction != 0;
    EXPECT_EQ(opened, 16);
    EXPECT_EQ(BoxTask(16)->objectWork->nextAction, kContainerIntact);
}

TEST_F(ContainersTest, APlayerZeroUpgradeSetsTheClimbFlagOnEveryIronBoxAtOnce) {
    Place({Entry(kIron, {0, 0, 0}), Entry(kIron, {40, 0, 0}), Entry(kWood, {80, 0, 0})});
    Step();
    Step();
    auto climb = [&](int slot) { return (BoxTask(slot)->objectWork->collision->shapes[0].flags & 0x4000) != 0; };
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(climb(i)) << i;
    PlayerWorks[0]->upgrades = 0x1000;  // the digger's gloves
    Step();
    EXPECT_TRUE(climb(0));
    EXPECT_TRUE(climb(1));
    EXPECT_EQ(BoxTask(0)->objectWork->collision->shapes, BoxTask(1)->objectWork->collision->shapes);
    EXPECT_FALSE(climb(2));            // not one of the wooden box's upgrades
    PlayerWorks[0]->upgrades = 0x400;  // the digger's claws: wooden boxes only
    Step();
    EXPECT_FALSE(climb(0));
    EXPECT_TRUE(climb(2));
    PlayerWorks[0]->upgrades = 0;
    Step();
}

// The cage's debris seen: nothing drawn on the 85th frame after the signal,
// the pieces on the 86th.
class CageDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ResetStackedObjects();
        ResetSignalReceivers();
        crt::srand(11);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    int LitPixels() {
        ClearFrame();
        if (CrashDebrisManager != nullptr) DrawCrashDebris(CrashDebrisManager);
        const auto frame = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) lit += (Pixel(frame, x, y) & 0x00FFFFFFu) != 0;
        return lit;
    }
};

TEST_F(CageDrawTest, TheDebrisShowsEightySixFramesAfterTheSignal) {
    Task* cage = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectOri, "ORI");
    ASSERT_NE(cage, nullptr);
    // In front of the camera: the pieces fly from 10 above the cage's origin.
    cage->objectWork->pos = {0.0f, -10.0f, -60.0f};
    cage->objectWork->ang.z = 4;
    // A placement kept loaded: no viewer is needed to keep it.
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
    slot.task = cage;
    slot.unloadRangeSquared = kSetUnloadRangeSquared;
    cage->setEntry = &slot;
    ExecTaskLevel(2);                               // the load
    const VxVector sender = {0.0f, -10.0f, 40.0f};  // 100 away
    ASSERT_EQ(SendSignal(4, &sender), 1);
    ExecTaskLevel(2);  // the signal's frame
    for (int i = 1; i < 86; ++i) {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
    }
    EXPECT_EQ(LitPixels(), 0);
    ExecTaskLevel(2);
    EXPECT_GT(LitPixels(), 20);
    FreeAllTasks();
}

// Stages 60 to 62: wooden boxes near the camera leave the main pass; of
// them only the one nearest the camera's target is drawn, half transparent.
class WoodSeeThroughDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetStackedObjects();
        camera_ = CameraState{};
        camera_.eye = {0.0f, 0.0f, 5.0f};  // where the scene's camera is
        camera_.target = {6.0f, 0.0f, -20.0f};
        savedCamera_ = CameraStates[0];
        CameraStates[0] = &camera_;
        CameraCurrent = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraStates[0] = savedCamera_;
        CurrentStage = 0;
        ModelScene::TearDown();
    }
    Task* Box(SetObjectSlot* slot, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectContWood, "CONTWOOD");
        t->objectWork->pos = at;
        slot->flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot->task = t;
        slot->unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = slot;
        return t;
    }
    // The pixel of a world point seen from the camera at (0, 0, 5).
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float depth = 5.0f - p.z;
        int px = 0, py = 0;
        Project(p.x * 5.0f / depth, p.y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
};

TEST_F(WoodSeeThroughDrawTest, OnlyTheBoxNearestTheTargetIsDrawnHalfTransparent) {
    // The wooden box's plain colour; and half transparent over black: the
    // plain box stands in drawing each face in both windings, so the view
    // crosses four layers of alpha 0.5 (the front and the face it leaves by):
    // 1 - 0.5^4 of the colour.
    const uint32_t wood = 0xB07838u, half = 0xA57034u;
    struct Case {
        int16_t stage;
        uint32_t left, right;  // the pixels of the two fronts
    } const cases[] = {{10, wood, wood}, {61, 0u, half}, {60, 0u, half}, {63, wood, wood}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        SetObjectSlot slots[2]{};
        // Both within 30 of the camera; the right one nearer its target.
        Task* boxes[2] = {Box(&slots[0], {-6.0f, -10.0f, -20.0f}), Box(&slots[1], {6.0f, -10.0f, -20.0f})};
        ExecTaskLevel(2);  // the loads
        ClearFrame();
        for (Task* t : boxes)
            if (t->display != nullptr) t->display(t);
        for (Task* t : boxes)
            if (t->sortedDisplay != nullptr) t->sortedDisplay(t);
        const auto frame = Frame();
        // A point on each box's front face (z = -10), off its diagonals.
        const uint32_t left = At(frame, {-8.0f, 3.0f, -10.0f}), right = At(frame, {8.0f, 3.0f, -10.0f});
        EXPECT_TRUE(modeltest::Near(left, c.left, 3)) << std::hex << left;
        EXPECT_TRUE(modeltest::Near(right, c.right, 3)) << std::hex << right;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
