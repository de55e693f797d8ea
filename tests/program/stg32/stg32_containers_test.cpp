// Stage 32's tanks, containers and bombs over the task kernel: which hits
// break (the six rules) and which characters own the iron-break upgrade; the
// tank that breaks once for 20 points and stays broken after a respawn; the
// metal container that only the big meteor's shape breaks; the spinning
// wooden container (14 puffs, its sound, three solid frames, 16 + 4 + 4
// pieces, the hit player stopped but the hero in action 69, the spin by
// parameter 1); the iron twin that needs the upgrade and turns wooden in
// two-player play; the hazard bomb's 42-frame rise and burst. Drawing: the
// tank whole and broken, the flying pieces and the container's shade target
// by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/render/render_device.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/qtx_datadll.h"
#include "port/vx_pointlight.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg32/containers32.h"
#include "src/stg32/stg32_objects_data.h"
#include "support/player_slots.h"
#include "tests/support/debug_lines.h"
#include "tests/support/flat_quad.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage32_containers.h"

namespace stg32_containers_test {

using namespace stg32;
using I = Stg32Item;

int CountDebris() {
    int n = 0;
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

int FreeParticles() {
    int n = 0;
    for (ParticleNode* p = ParticleFreeList; p != nullptr; p = p->freeLink) ++n;
    return n;
}

// The channels playing the effect: (owner, volume offset, life) of each.
struct Playing {
    uint32_t owner;
    int volumeOffset;
    int life;
};
std::vector<Playing> PlayingEffect(int32_t effect) {
    std::vector<Playing> out;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) out.push_back({c.owner, c.volumeOffset, c.life});
    return out;
}

// A counted piece table of `rows` rows, each the one chunk model.
struct PieceTable {
    std::vector<uint8_t> bytes;
    PieceTable(uint32_t rows, VxChunkModel* model) {
        bytes.resize(4 + rows * sizeof(CrashPiece));
        std::memcpy(bytes.data(), &rows, 4);
        for (uint32_t i = 0; i < rows; ++i) {
            CrashPiece p{};
            p.model = model;
            p.offset = {float(i), 0.0f, 0.0f};
            std::memcpy(bytes.data() + 4 + i * sizeof(CrashPiece), &p, sizeof p);
        }
    }
};

class ContainersTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        aside_.Take(true, false);
        CollisionResetAll();
        sound_.Start({1}, 64);
        crt::srand(32);
        ResetSoundCallRecord();
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        for (auto& o : Stg32ItemOverride) o = nullptr;
        pieceNode_->model = &piece_.model;
        Stg32ItemOverride[int(I::TankPieces)] = tankPieces_.bytes.data();
        Stg32ItemOverride[int(I::MdContBoxPieces)] = boxPieces_.bytes.data();
        for (uint32_t r = 0; r < 3; ++r) {
            woodRows_[r].model = &piece_.model;
            ironRows_[r].model = &piece_.model;
            woodRows_[r].count = ironRows_[r].count = r == 0 ? 16 : 4;
        }
        Stg32ItemOverride[int(I::WoodDebris)] = woodRows_;
        Stg32ItemOverride[int(I::IronDebris)] = ironRows_;
        MakePlayer(0, 0);
        score0_ = LiveCounters.score;
    }
    void TearDown() override {
        StopAllSoundEffects();
        sound_.Stop();
        for (auto& o : Stg32ItemOverride) o = nullptr;
        for (int p = 0; p < 2; ++p)
            if (players_[p] != nullptr) players_[p]->userWork = nullptr;  // the player records are the test's
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Restore();
        TwoPlayerMode = 0;
        // Every record the kinds took went back with their tasks.
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    // A player: a level-1 task of kind 1 whose user work is the player
    // record, a velocity work, a body sphere of radius 4 (class 0), far away.
    void MakePlayer(int p, int8_t character) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        ASSERT_NE(t, nullptr);
        t->objectWork->kind = 1;
        works_[p] = PlayerWork{};
        works_[p].playerNumber = int8_t(p);
        works_[p].characterId = character;
        t->userWork = reinterpret_cast<TaskUserWork*>(&works_[p]);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
        PlayerVelocityWorks[p] = t->velocityWork;
        t->objectWork->pos = {0.0f, 5000.0f, float(p) * 1000.0f};
        players_[p] = t;
    }
    // A placement's task as the placement manager makes it.
    Task* Place(TaskCallback load, VxVector pos, float spin = 0.0f, SetObjectSlot* reuse = nullptr) {
        SetObjectSlot& slot = reuse != nullptr ? *reuse : slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placement");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->scale = {spin, 0.0f, 0.0f};
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot;
        return t;
    }
    // One logic step: the objects, then the collision pass with the players.
    void Step() {
        ExecTaskLevel(2);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
    }
    static bool Alive(const Task* t) {
        Task* head = TaskLevelHeads[2];
        if (head == nullptr) return false;
        Task* c = head;
        do {
            if (c == t && c->exec != &FreeTask) return true;
            c = c->next;
        } while (c != nullptr && c != head);
        return false;
    }
    // Player 0 at the point in the action.
    void Attack(VxVector at, uint8_t action) {
        PlayerObjectWorks[0]->pos = at;
        PlayerObjectWorks[0]->action = action;
    }
    void GoAway() { PlayerObjectWorks[0]->pos = {0.0f, 5000.0f, 0.0f}; }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sound_;
    std::list<SetObjectSlot> slots_;
    PlayerWork works_[2]{};
    Task* players_[2] = {};
    int32_t score0_ = 0;
    modeltest::ColourQuad piece_{200, 40, 40, 0.4f, 0.4f, 0.6f};
    lowtest::LowObject<VxObject> pieceNode_;
    PieceTable tankPieces_{10, &piece_.model}, boxPieces_{9, &piece_.model};
    ContainerDebrisRow woodRows_[3]{}, ironRows_[3]{};
};

// ---- Which hits break ----

TEST_F(ContainersTest, IsBreakingHitFollowsItsSixRulesInOrder) {
    Task* object = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "object");
    ASSERT_NE(object, nullptr);
    const CollisionShape s = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 13.0f, 0, 0, 0, 0, 0};
    CollisionInit(object, &s, 1, 4);
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "other");
    CollisionInit(other, &s, 1, 4);
    Task* hero = players_[0];
    CollisionRecord* r = object->objectWork->collision;
    enum Partner : uint8_t { None, Hitter, Other };
    struct Case {
        const char* what;
        int8_t character;
        uint8_t action;
        bool resting;     // R's flag 0x2
        Partner partner;  // the owner of R's last partner record
        bool under;       // the object is the one under the player
        int16_t motion, requested;
        float frame;
        int want;
    } const cases[] = {
        {"hero spin 61", 0, 61, false, None, false, 0, 0, 0, 1},
        {"hero spin 68", 0, 68, false, None, false, 0, 0, 0, 1},
        {"hero action 60", 0, 60, false, None, false, 0, 0, 0, 0},
        {"hero spin on a resting record", 0, 64, true, None, false, 0, 0, 0, 0},
        {"rival spin 64", 1, 64, false, None, false, 0, 0, 0, 1},
        {"rival spin on a resting record", 1, 64, true, Hitter, false, 0, 0, 0, 0},
        {"hero action 69, resting", 0, 69, true, None, false, 0, 0, 0, 1},
        {"rival action 69", 1, 69, false, None, false, 0, 0, 0, 0},
        {"fox spin 64", 2, 64, false, None, false, 0, 0, 0, 0},
        {"digger on it, motion 94 frame 3", 4, 1, false, None, true, 94, 0, 3.0f, 1},
        {"digger on it, motion 94 frame 2.9", 4, 1, false, None, true, 94, 0, 2.9f, 0},
        {"bat resting, partner the hitter, motion 99 frame 3", 5, 1, true, Hitter, false, 99, 0, 3.0f, 1},
        {"bat resting, partner another, motion 99 frame 3", 5, 1, true, Other, false, 99, 0, 3.0f, 0},
        {"bat on it, motion 115", 5, 1, false, None, true, 115, 0, 0, 1},
        {"digger on it, requested 127", 4, 1, false, None, true, 0, 127, 0, 1},
        {"digger on it, requested 115", 4, 1, false, None, true, 0, 115, 0, 1},
        {"digger, motion 115, neither on it nor resting", 4, 1, false, Hitter, false, 115, 0, 0, 0},
        {"bat attack 71, partner the hitter", 5, 71, false, Hitter, false, 0, 0, 0, 1},
        {"bat attack 77, partner the hitter", 4, 77, false, Hitter, false, 0, 0, 0, 1},
        {"bat action 70", 5, 70, false, Hitter, false, 0, 0, 0, 0},
        {"bat action 78", 5, 78, false, Hitter, false, 0, 0, 0, 0},
        {"bat attack 71, resting", 5, 71, true, Hitter, false, 0, 0, 0, 0},
        {"bat attack 71, partner another", 5, 71, false, Other, false, 0, 0, 0, 0},
        {"walker spin 64", 6, 64, false, Hitter, true, 115, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        works_[0].characterId = c.character;
        hero->objectWork->action = c.action;
        r->flags = uint16_t(c.resting ? (r->flags | 0x2u) : (r->flags & ~0x2u));
        r->lastPartner = c.partner == Hitter  ? hero->objectWork->collision
                         : c.partner == Other ? other->objectWork->collision
                                              : nullptr;
        works_[0].objectUnder = c.under ? object : nullptr;
        works_[0].motion.current = c.motion;
        works_[0].motion.requested = c.requested;
        works_[0].motion.frame = c.frame;
        EXPECT_EQ(IsBreakingHit(object, hero), c.want);
    }
    // A player's attack object breaks whatever its collision; a hitter without
    // its object work, without collision, or that is no player's does not.
    Task* attack = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "attack");
    attack->objectWork->kind = 6;
    EXPECT_EQ(IsBreakingHit(object, attack), 1);
    Task* bare = CreateTaskWithWorks(0, 2, EmptyFunction, "bare");
    EXPECT_EQ(IsBreakingHit(object, bare), 0);
    works_[0].characterId = 0;
    hero->objectWork->action = 69;
    EXPECT_EQ(IsBreakingHit(object, other), 0);  // kind 0, no player: n is -1
    CollisionFree(hero);
    EXPECT_EQ(IsBreakingHit(object, hero), 0);
}

TEST_F(ContainersTest, OnlyTheCharactersOwnUpgradeBitLetsItBreakIron) {
    struct Case {
        int8_t character;
        uint32_t bit;  // 0: none breaks
    } const cases[] = {{0, 0x8}, {1, 0x40000}, {2, 0}, {3, 0}, {4, 0x1000}, {5, 0x8000000}, {6, 0x80}, {7, 0x200000}};
    Task* child = CreateChildTask(kTaskWorkObject, EmptyFunction, players_[0]);
    ASSERT_NE(child, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        works_[0].characterId = c.character;
        works_[0].upgrades = c.bit;
        EXPECT_EQ(HasBreakingUpgrade(players_[0]), c.bit != 0 ? 1 : 0);
        // A task of the player (its attack child) answers for its parent.
        EXPECT_EQ(HasBreakingUpgrade(child), c.bit != 0 ? 1 : 0);
        works_[0].upgrades = ~c.bit;
        EXPECT_EQ(HasBreakingUpgrade(players_[0]), 0);
    }
    works_[0].upgrades = 0xFFFFFFFFu;
    Task* stranger = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "stranger");
    stranger->objectWork->kind = 2;
    EXPECT_EQ(HasBreakingUpgrade(stranger), 0);
}

// ---- TANK ----

TEST_F(ContainersTest, ATankBreaksOnceForTwentyAndStaysBrokenAfterARespawn) {
    Task* tank = Place(&LoadStage32Tank, {0, 0, 0});
    ASSERT_NE(tank, nullptr);
    Step();  // loaded
    ASSERT_EQ(tank->exec, &Stage32TankExec);
    SetObjectSlot* slot = tank->setEntry;
    // A fox's spin does nothing.
    works_[0].characterId = 2;
    Attack({0, 33, 0}, 64);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(tank->objectWork->nextAction, 0);
    EXPECT_EQ(LiveCounters.score, score0_);
    // The hero's spin against the body (shape 0) breaks it.
    works_[0].characterId = 0;
    ResetSoundCallRecord();
    bool broke = false;
    for (int i = 0; i < 4 && !broke; ++i) {
        Step();
        broke = tank->objectWork->nextAction == 1;
    }
    ASSERT_TRUE(broke);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_EQ(CountDebris(), 10);
    // The break kind 7's sound: 0x1011.
    EXPECT_EQ(PlayingEffect(0x1011).size(), 1u);
    // Further hits score nothing: the body is off.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_EQ(CountDebris(), 10);
    ASSERT_NE(tank->objectWork->collision, nullptr);
    EXPECT_NE(tank->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(tank->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
    // It leaves range: the destructor keeps the broken flag in the slot.
    FreeTask(tank);
    SweepDeferredFree(1);
    EXPECT_EQ(slot->savedByte, 1);
    // Respawned: broken from its first frame, the body off, no score.
    Task* again = Place(&LoadStage32Tank, {0, 0, 0}, 0.0f, slot);
    Step();
    EXPECT_EQ(again->objectWork->nextAction, 1);
    Step();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_NE(again->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
}

// ---- AIRCONT ----

TEST_F(ContainersTest, TheFloatingContainerIsMarkedNearWithinOneHundredTwentyAndGivesItsRecordBack) {
    Task* air = Place(&LoadAirCont, {0, 100, 0});
    ASSERT_NE(air, nullptr);
    Step();
    ASSERT_EQ(air->exec, &AirContExec);
    ASSERT_NE(air->userWork, nullptr);
    const struct {
        float distance;
        bool near;
    } cases[] = {{119.0f, true}, {121.0f, false}, {60.0f, true}, {500.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        PlayerObjectWorks[0]->pos = {0.0f, 100.0f, c.distance};
        Step();
        EXPECT_EQ((air->objectWork->flags & 0x100) != 0, c.near);
    }
    AirContDestructor(air);
    EXPECT_EQ(air->userWork, nullptr);
}

// ---- MDCONTBOX ----

TEST_F(ContainersTest, TheMetalBoxIgnoresPlayersAndBreaksForGoodOnTheBigMeteorsShape) {
    Task* box = Place(&LoadMdContBox, {0, 0, 0});
    ASSERT_NE(box, nullptr);
    Step();
    ASSERT_EQ(box->exec, &MdContBoxExec);
    SetObjectSlot* slot = box->setEntry;
    Attack({0, 20, 0}, 69);  // the hero's strongest attack, inside the box
    for (int i = 0; i < 6; ++i) Step();
    EXPECT_TRUE(Alive(box));
    EXPECT_EQ(LiveCounters.score, score0_);
    EXPECT_EQ(CountDebris(), 0);
    GoAway();
    // A shape of kind 19 (the big meteor's sphere) touches it.
    Task* meteor = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "meteor");
    const CollisionShape big = {19, kShapeSphere, 0x77, 0xD2, 0x400, {0, 0, 0}, 20.0f, 0, 0, 0, 0, 0};
    CollisionInit(meteor, &big, 1, 9);
    meteor->objectWork->pos = {0, 20, 10};
    bool gone = false;
    for (int i = 0; i < 4 && !gone; ++i) {
        CollisionRegister(meteor);
        Step();
        gone = !Alive(box);
    }
    ASSERT_TRUE(gone);
    EXPECT_EQ(CountDebris(), 9);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    // Never back: the slot is neither active nor loaded.
    EXPECT_EQ(slot->flags & (kSetSlotActive | kSetSlotLoaded), 0);
}

// ---- MDCONTWOOD ----

TEST_F(ContainersTest, TheWoodenContainerPuffsSoundsStaysSolidThreeFramesAndThrowsTwentyFourPieces) {
    Task* wood = Place(&LoadMdContWood, {0, 0, 0});
    ASSERT_NE(wood, nullptr);
    Step();
    ASSERT_EQ(wood->exec, &MdContWoodExec);
    works_[0].characterId = 1;
    Attack({0, 0, 8}, 64);
    const int freeBefore = FreeParticles();
    ResetSoundCallRecord();
    bool broke = false;
    for (int i = 0; i < 4 && !broke; ++i) {
        Step();
        broke = wood->objectWork->nextAction == 1;
    }
    ASSERT_TRUE(broke);
    EXPECT_EQ(freeBefore - FreeParticles(), 14);
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
    EXPECT_EQ(SoundCallSequence(), (std::vector<std::string>{"PlaySoundEffectTimedAt"}));
    const auto sounds = PlayingEffect(0x1010);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].owner, SoundOwnerKey(wood));
    EXPECT_EQ(sounds[0].volumeOffset, 127);
    EXPECT_GE(sounds[0].life, 79);
    EXPECT_LE(sounds[0].life, 80);
    // Three more frames solid, then the pieces on the fourth, then gone.
    GoAway();
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_EQ(CountDebris(), 0) << i;
        EXPECT_EQ(wood->objectWork->nextAction, 1);
    }
    Step();
    EXPECT_EQ(CountDebris(), 16 + 4 + 4);
    EXPECT_EQ(wood->objectWork->nextAction, 2);
    for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) EXPECT_NE(d->flags & kCrashNoGravity, 0u);
    Step();
    EXPECT_FALSE(Alive(wood));
    EXPECT_EQ(LiveCounters.score, score0_ + 20);
}

TEST_F(ContainersTest, TheHeroInAction69KeepsHisSpeedEveryOtherBreakerIsStopped) {
    struct Case {
        int8_t character;
        uint8_t action;
        bool stopped;
    } const cases[] = {{0, 69, false}, {0, 64, true}, {1, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character) * 100 + c.action);
        Task* wood = Place(&LoadMdContWood, {0, 0, 0});
        Step();
        works_[0].characterId = c.character;
        Attack({0, 0, 8}, c.action);
        auto* v = reinterpret_cast<VxVector*>(PlayerVelocityWorks[0]->data);
        bool broke = false;
        for (int i = 0; i < 4 && !broke; ++i) {
            *v = {1.5f, 0.0f, -2.0f};
            Step();
            broke = wood->objectWork->nextAction == 1;
        }
        ASSERT_TRUE(broke);
        if (c.stopped) {
            EXPECT_EQ(v->x, 0.0f);
            EXPECT_EQ(v->z, 0.0f);
        } else {
            EXPECT_EQ(v->x, 1.5f);
            EXPECT_EQ(v->z, -2.0f);
        }
        GoAway();
        FreeTask(wood);
        SweepDeferredFree(1);
    }
}

TEST_F(ContainersTest, ParameterOneSpinsTheContainerAndZeroLeavesItStill) {
    struct Case {
        float s;
        int32_t dx, dy, dz;  // trunc(s 0.1 x 182.04), trunc(s 0.8 x 182.04), trunc(s x 182.04)
    } const cases[] = {{0.0f, 0, 0, 0}, {1.0f, 18, 145, 182}, {2.5f, 45, 364, 455}, {-1.0f, -18, -145, -182}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        Task* wood = Place(&LoadMdContWood, {0, 0, 0}, c.s);
        Step();
        const VxAngle3 a0 = wood->objectWork->ang;
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_EQ(wood->objectWork->ang.x - a0.x, 3 * c.dx);
        EXPECT_EQ(wood->objectWork->ang.y - a0.y, 3 * c.dy);
        EXPECT_EQ(wood->objectWork->ang.z - a0.z, 3 * c.dz);
        FreeTask(wood);
        SweepDeferredFree(1);
    }
}

TEST_F(ContainersTest, TheShadeChildLivesWhileAPlayerIsNearAndGivesItsRecordBack) {
    Task* wood = Place(&LoadMdContWood, {0, 0, 0});
    Task* iron = Place(&LoadIron3, {1000, 0, 0});
    Step();
    struct Case {
        float distance;
        bool wood, iron;
    } const cases[] = {{199.0f, true, false}, {149.0f, true, true}, {201.0f, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        PlayerObjectWorks[0]->pos = {c.distance, 0, 0};
        Step();
        Step();
        EXPECT_EQ(wood->child != nullptr, c.wood);
        // IRON3 at 1000: the player stands 1000 - d from it on the far side.
        PlayerObjectWorks[0]->pos = {1000.0f - c.distance, 0, 0};
        Step();
        Step();
        EXPECT_EQ(iron->child != nullptr, c.iron);
    }
    // A live shade child's record goes back with it and its slot is cleared.
    PlayerObjectWorks[0]->pos = {50, 0, 0};
    Step();
    Step();
    ASSERT_NE(wood->child, nullptr);
    Task* shade = wood->child;
    ASSERT_NE(shade->userWork, nullptr);
    MdContWoodShadeDestructor(shade);
    EXPECT_EQ(shade->userWork, nullptr);
}

// ---- IRON3 ----

TEST_F(ContainersTest, IronBreaksOnlyWithTheUpgradeAndIsWoodenInTwoPlayerPlay) {
    struct Case {
        const char* what;
        bool twoPlayers;
        uint32_t upgrades;
        bool breaks;
        int32_t sound;
        bool floating;  // the pieces take kCrashNoGravity (wooden)
    } const cases[] = {
        {"no upgrade", false, 0x0, false, 0, false},
        {"the rival's bit on the hero", false, 0x40000, false, 0, false},
        {"the hero's bit", false, 0x8, true, 0x1011, false},
        {"two players, no upgrade: wooden", true, 0x0, true, 0x1010, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.twoPlayers) MakePlayer(1, 1);
        works_[0].characterId = 0;
        works_[0].upgrades = c.upgrades;
        const int32_t score = LiveCounters.score;
        Task* iron = Place(&LoadIron3, {0, 0, 0});
        Step();
        Step();
        EXPECT_EQ(iron->exec, c.twoPlayers ? &MdContWoodExec : &Iron3Exec);
        const int freeBefore = FreeParticles();
        Attack({0, 0, 8}, 64);
        bool broke = false;
        for (int i = 0; i < 5 && !broke; ++i) {
            Step();
            broke = iron->objectWork->nextAction == 1;
        }
        EXPECT_EQ(broke, c.breaks);
        GoAway();
        if (!c.breaks) {
            EXPECT_EQ(FreeParticles(), freeBefore);
            EXPECT_EQ(LiveCounters.score, score);
            EXPECT_TRUE(PlayingEffect(0x1011).empty());
            EXPECT_TRUE(PlayingEffect(0x1010).empty());
        } else {
            EXPECT_EQ(LiveCounters.score, score + 20);
            EXPECT_EQ(PlayingEffect(c.sound).size(), 1u);
            for (int i = 0; i < 4; ++i) Step();
            ASSERT_EQ(CountDebris(), 24);
            for (const CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next)
                EXPECT_EQ((d->flags & kCrashNoGravity) != 0, c.floating);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        players_[0] = players_[1] = nullptr;
        PlayerTasks[1] = nullptr;
        PlayerObjectWorks[1] = nullptr;
        PlayerWorks[1] = nullptr;
        PlayerVelocityWorks[1] = nullptr;
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        MakePlayer(0, 0);
    }
}

// ---- O HAZ BOMB ----

TEST_F(ContainersTest, TheHazardBombRisesFortyTwoFramesThenBurstsAndIsGone) {
    Task* bomb = Place(&LoadHazBomb, {0, 10, 0});
    ASSERT_NE(bomb, nullptr);
    Step();
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(bomb->objectWork->action, 0);
    EXPECT_FLOAT_EQ(bomb->objectWork->pos.y, 10.0f);
    PlayerObjectWorks[0]->pos = {0, 10, 6};  // a touch, in no attack
    PlayerObjectWorks[0]->action = 1;
    Step();
    Step();
    ASSERT_EQ(bomb->objectWork->action, 1);
    GoAway();
    const float y0 = bomb->objectWork->pos.y;
    // Frame n of the flight rises 2.5 - 0.06 (n - 1); on frame 42 the speed
    // falls below 0 and it bursts.
    float want = y0;
    int frames = 0;
    SetObjectSlot* slot = bomb->setEntry;
    while (Alive(bomb) && frames < 60) {
        Step();
        ++frames;
        want += 2.5f - 0.06f * float(frames - 1);
        if (Alive(bomb)) EXPECT_NEAR(bomb->objectWork->pos.y, want, 1e-3f) << frames;
    }
    EXPECT_EQ(frames, 42);
    EXPECT_EQ(slot->flags & kSetSlotActive, 0);
    // The burst: the enemies' bomb explosion, made at the top of the rise.
    int explosions = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t != bomb && t->objectWork != nullptr && std::fabs(t->objectWork->pos.y - want) < 3.0f) ++explosions;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    EXPECT_GE(explosions, 1);
}

// ---- Drawing ----

class ContainerDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        for (auto& o : Stg32ItemOverride) o = nullptr;
        wholeNode_->model = &whole_.model;
        brokenNode_->model = &broken_.model;
        Stg32ItemOverride[int(I::Tank)] = &*wholeNode_;
        Stg32ItemOverride[int(I::TankBroken)] = &*brokenNode_;
        woodNode_->model = &wood_.model;
        Stg32ItemOverride[int(I::MdContWood)] = &*woodNode_;
        ResetPointLights();
    }
    void TearDown() override {
        for (auto& o : Stg32ItemOverride) o = nullptr;
        ResetPointLights();
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    modeltest::ColourMeshQuad whole_{-1.0f, 1.0f, -1.0f, 1.0f, 255, 0, 0};
    modeltest::ColourMeshQuad broken_{-1.0f, 1.0f, -1.0f, 1.0f, 0, 255, 0};
    lowtest::LowObject<VxObject> wholeNode_, brokenNode_, woodNode_;
    // The wooden model seen from above: a level square of half size 0.5.
    modeltest::FlatQuad wood_ = modeltest::FlatQuad::Level(-0.5f, 0.5f, -0.5f, 0.5f, 0.0f, 255, 255, 255);
};

TEST_F(ContainerDrawTest, TheTankDrawsItsWholeModelUntilBrokenThenTheBrokenOne) {
    ObjectWork o{};
    Task t{};
    t.objectWork = &o;
    for (uint8_t broken : {0, 1}) {
        SCOPED_TRACE(int(broken));
        o.nextAction = broken;
        ClearFrame();
        Stage32TankDisplay(&t);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, broken ? 0x00FF00u : 0xFF0000u, 8))
            << std::hex << Pixel(frame, 320, 240);
        EXPECT_EQ(Pixel(frame, 10, 10) & 0xFFFFFFu, 0u);
    }
}

TEST_F(ContainerDrawTest, TheShadeTargetHoldsTheContainerSeenFromAboveInTheMiddleHalf) {
    Task* wood = CreateTaskWithWorks(kTaskWorkObject, 2, &MdContWoodExec, "MDCONTWOOD");
    ASSERT_NE(wood, nullptr);
    wood->display = &MdContWoodDisplay;
    wood->objectWork->pos = {30.0f, 5.0f, -20.0f};
    Task* shade = CreateChildTask(0, &CreateMdContWoodShade, wood);
    ASSERT_NE(shade, nullptr);
    CreateMdContWoodShade(shade);
    ASSERT_EQ(shade->preDisplay, &MdContWoodShade);
    auto* record = reinterpret_cast<ContainerShadeRecord*>(shade->userWork);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->target.texture, nullptr);
    EXPECT_EQ(record->target.size, 64u);
    MdContWoodShade(shade);
    ASSERT_EQ(PointLightCount, 1);
    EXPECT_EQ(PointLights[0].flags, 2u);
    EXPECT_EQ(PointLights[0].range, 90.0f);
    // The square of half size 0.5 seen over half width 1: texels 16 to 47 of
    // 64 on both axes hold it, black and opaque; the rest stays cleared.
    auto* texture = record->target.texture;
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(texture->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    auto texel = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, texture->TexelAddress(r, x, y), 4);
        return v;
    };
    const uint32_t corner = texel(0, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 17 && x <= 46 && y >= 17 && y <= 46;
            const bool out = x < 15 || x > 48 || y < 15 || y > 48;
            if (in && texel(x, y) != corner) ++inside;
            if (out && texel(x, y) != corner) ++outside;
        }
    const uint32_t middle = texel(32, 32);
    texture->Unlock();
    EXPECT_EQ(inside, 30 * 30);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(middle & 0x00FFFFFFu, 0u);  // black
    MdContWoodShadeDestructor(shade);
    EXPECT_EQ(shade->userWork, nullptr);
}

// SOLID3 keeps the wooden container's shade child, and that child draws the
// wooden model: a solid model three times as wide (it would fill the whole
// target) leaves only the wooden square of texels 16 to 47 in the shade.
TEST_F(ContainerDrawTest, TheSolidContainersShadeHoldsTheWoodenModel) {
    lowtest::LowObject<VxObject> solidNode;
    modeltest::FlatQuad solid = modeltest::FlatQuad::Level(-1.5f, 1.5f, -1.5f, 1.5f, 0.0f, 255, 255, 255);
    solidNode->model = &solid.model;
    Stg32ItemOverride[int(I::Solid3)] = &*solidNode;
    Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadSolid3, "SOLID3");
    ASSERT_NE(box, nullptr);
    LoadSolid3(box);
    ASSERT_EQ(box->display, &Solid3Display);
    box->objectWork->pos = {-40.0f, 0.0f, 10.0f};
    Task* shade = CreateChildTask(0, &CreateMdContWoodShade, box);
    ASSERT_NE(shade, nullptr);
    CreateMdContWoodShade(shade);
    auto* record = reinterpret_cast<ContainerShadeRecord*>(shade->userWork);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->target.texture, nullptr);
    MdContWoodShade(shade);
    auto* texture = record->target.texture;
    Ostrel::RenderCore::LockRecord r;
    ASSERT_TRUE(texture->Lock(0, &r, Ostrel::RenderCore::kLockReadOnly));
    auto texel = [&](int x, int y) {
        uint32_t v = 0;
        std::memcpy(&v, texture->TexelAddress(r, x, y), 4);
        return v;
    };
    const uint32_t corner = texel(0, 0);
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in = x >= 17 && x <= 46 && y >= 17 && y <= 46;
            const bool out = x < 15 || x > 48 || y < 15 || y > 48;
            if (in && texel(x, y) != corner) ++inside;
            if (out && texel(x, y) != corner) ++outside;
        }
    texture->Unlock();
    EXPECT_EQ(inside, 30 * 30);
    EXPECT_EQ(outside, 0);
    MdContWoodShadeDestructor(shade);
    FreeAllTasks();
}

TEST_F(ContainerDrawTest, TheWoodenContainersPiecesFlyInTheirRowsModels) {
    // Rows of a red and a blue piece (16 red, 4 + 4 blue), no other look.
    modeltest::ColourQuad red{255, 0, 0, 0.4f, 0.4f, 0.6f}, blue{0, 0, 255, 0.4f, 0.4f, 0.6f};
    ContainerDebrisRow rows[3]{};
    rows[0].model = &red.model;
    rows[1].model = rows[2].model = &blue.model;
    rows[0].count = 16;
    rows[1].count = rows[2].count = 4;
    Stg32ItemOverride[int(I::WoodDebris)] = rows;
    Task* wood = CreateTaskWithWorks(kTaskWorkObject, 2, &MdContWoodExec, "MDCONTWOOD");
    ASSERT_NE(wood, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot.task = wood;
    wood->setEntry = &slot;
    wood->objectWork->pos = {0.0f, 0.0f, -20.0f};
    // The fourth frame of breaking: the pieces, at the container.
    wood->objectWork->nextAction = 1;
    wood->objectWork->spare = 3;
    ClearFrame();
    DrawCrashDebris(CrashDebrisManager);
    const std::vector<uint8_t> before = Frame();
    EXPECT_EQ(Pixel(before, 320, 240) & 0xFFFFFFu, 0u);
    MdContWoodExec(wood);
    ASSERT_EQ(CountDebris(), 24);
    ClearFrame();
    DrawCrashDebris(CrashDebrisManager);
    const std::vector<uint8_t> frame = Frame();
    int reds = 0, blues = 0, others = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t c = Pixel(frame, x, y) & 0xFFFFFFu;
            if (c == 0) continue;
            const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
            if (r > 60 && g < 30 && b < 30) ++reds;
            else if (b > 60 && r < 30 && g < 30) ++blues;
            else ++others;
        }
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
    // Sixteen red pieces against eight blue: more red is seen.
    EXPECT_GT(reds, blues);
    FreeAllTasks();
}

// The sample tree's looks and tables as the fixture builder writes them: every
// item of the group is found (nothing said missing), the piece tables hold 10
// and 9 rows, the debris tables throw 16 + 4 + 4 pieces, and the wooden
// container draws in its colour.
TEST_F(ContainerDrawTest, TheSampleDataGivesEveryLookAndTable) {
    for (auto& o : Stg32ItemOverride) o = nullptr;
    fixture::PeDataModuleBuilder b;
    fixture::AddStage32ContainersData(b);
    const std::vector<uint8_t> image = b.Build();
    std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
    std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    auto& finds = Stg32Finds();
    uint32_t rows = 0;
    EXPECT_NE(finds.CountedTable(I::TankPieces, sizeof(CrashPiece), 64, &rows), nullptr);
    EXPECT_EQ(rows, 10u);
    EXPECT_NE(finds.CountedTable(I::MdContBoxPieces, sizeof(CrashPiece), 64, &rows), nullptr);
    EXPECT_EQ(rows, 9u);
    for (I item : {I::Tank, I::TankBroken, I::AirCont, I::AirContLamp, I::MdContBox, I::MdContBoxLamp})
        EXPECT_NE(finds.Mesh(item), nullptr) << finds.Name(item);
    for (I item : {I::AirContNode, I::MdContBoxNode}) EXPECT_NE(finds.Node(item), nullptr) << finds.Name(item);
    for (I item : {I::MdContWood, I::Iron3, I::Solid3, I::HazBomb})
        EXPECT_NE(finds.ChunkNode(item), nullptr) << finds.Name(item);
    for (I item : {I::TankList, I::TankBrokenList, I::AirContList, I::MdContBoxList, I::MdContWoodList, I::Iron3List,
                   I::Solid3List, I::HazBombList})
        EXPECT_NE(finds.Texlist(item), nullptr) << finds.Name(item);
    for (I debris : {I::WoodDebris, I::IronDebris}) {
        SCOPED_TRACE(finds.Name(debris));
        const auto* table =
            static_cast<const ContainerDebrisRow*>(finds.Record(debris, 3 * sizeof(ContainerDebrisRow)));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0].count, 16u);
        EXPECT_EQ(table[1].count, 4u);
        EXPECT_EQ(table[2].count, 4u);
    }
    // The wooden container breaking on the sample's table.
    Task* wood = CreateTaskWithWorks(kTaskWorkObject, 2, &MdContWoodExec, "MDCONTWOOD");
    ASSERT_NE(wood, nullptr);
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot.task = wood;
    wood->setEntry = &slot;
    wood->objectWork->pos = {0.0f, 0.0f, -60.0f};
    ClearFrame();
    MdContWoodDisplay(wood);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t c = Pixel(frame, 320, 240);
    // The sample's wood colour (0xA06020): red over green over blue.
    EXPECT_GT((c >> 16) & 0xFF, ((c >> 8) & 0xFF) + 30) << std::hex << c;
    EXPECT_GT((c >> 8) & 0xFF, (c & 0xFF) + 30) << std::hex << c;
    wood->objectWork->nextAction = 1;
    wood->objectWork->spare = 3;
    MdContWoodExec(wood);
    EXPECT_EQ(CountDebris(), 24);
    EXPECT_EQ(stagetest::SaidContaining("korvaleStg32"), 0);
    win::SetDebugOutputSink(nullptr, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    ReleaseDataModule();
}

}  // namespace stg32_containers_test
