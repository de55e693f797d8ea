// The karate fighter: the fighting values from the abilities (stored in the
// karate areas, x 3 elsewhere), the creature's switches, the damage and the
// reaction it picks, the hit chance and its range, the miss's cost and the
// landed blow's gain, the spirit's drain, the attack threshold, the knock-out
// below the ring's edge, a bout with one fighter missing, and the vector
// helpers. Expected values are worked by hand from the rules in single
// precision; where a rule draws random numbers the test draws the same ones
// from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_util.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

float FighterTestRand() { return float(crt::rand()) / 32768.0f; }
// The generator after `n` draws from one seed: successive draws spread over
// [0, 1), where the first draws of nearby seeds do not.
void FighterTestDrawn(uint32_t n) {
    crt::srand(77);
    for (uint32_t i = 0; i < n; ++i) crt::rand();
}

struct FighterAbilities {
    uint16_t defence, evasion, run, power, health, temper, stamina;  // words 56 to 68
};

class KarateFighterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        ALW_ControlTask = nullptr;
        ALW_ClearAll();
        ALW_GardenRunning = 0;
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = 10;
        main_ = KarateMainWork{};
        main_.winner = kKarateNoResult;
        KarateMain = &main_;
        KarateMainTask = nullptr;
        crt::srand(99);
    }
    void TearDown() override {
        KarateMain = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ControlTask = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks_.Restore();
    }
    static PomuData Record(const FighterAbilities& a, uint8_t kind = kPomuKindChild) {
        PomuData d;
        std::memset(&d, 0, sizeof d);
        d.kind = kind;
        d.genes.applied = 1;
        const uint16_t words[7] = {a.defence, a.evasion, a.run, a.power, a.health, a.temper, a.stamina};
        for (int i = 0; i < 7; ++i) d.statPoints[i] = words[i];
        return d;
    }
    // A fighter of a player's creature at x on the ring floor, in the bout.
    Task* Fighter(PomuData* data, int side, float x) {
        const VxVector at{x, 8.0f, 19.0f};
        Task* t = CreateKaratePomu(data, &at, side == 0 ? 0x4000 : -0x4000, side, 1);
        if (t != nullptr) main_.fighter[side] = t;
        return t;
    }
    static KarateFighterWork& F(Task* t) { return *KarateFighterWorkOf(t); }
    static ObjectWork& O(Task* t) { return *t->objectWork; }
    KarateMainWork main_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KarateFighterTest, FightingValuesComeFromTheAbilityWords) {
    const FighterAbilities a{100, 200, 300, 600, 1000, 700, 500};
    struct Case {
        int32_t area;
        float defence, evasion, speed, power, accuracy, stamina, health, temper;
    };
    // Areas 10 and 11 use the words as stored; the neutral garden (1) takes
    // them x 3: speed (run x 1.5 + 1000) / 1000, accuracy run / 2 + 1000 - power / 3.
    const Case cases[] = {
        {10, 1100.0f, 1200.0f, 1.45f, 1800.0f, 950.0f, 500.0f, 2000.0f, 700.0f},
        {11, 1100.0f, 1200.0f, 1.45f, 1800.0f, 950.0f, 500.0f, 2000.0f, 700.0f},
        {1, 1300.0f, 1600.0f, 2.35f, 3000.0f, 850.0f, 1500.0f, 4000.0f, 2100.0f},
    };
    for (const Case& c : cases) {
        AL_CurrentArea = c.area;
        PomuData d = Record(a);
        Task* t = Fighter(&d, 0, -5.0f);
        ASSERT_NE(t, nullptr) << c.area;
        const KarateFighterWork& f = F(t);
        EXPECT_FLOAT_EQ(f.defence, c.defence) << c.area;
        EXPECT_FLOAT_EQ(f.evasion, c.evasion) << c.area;
        EXPECT_FLOAT_EQ(f.speed, c.speed) << c.area;
        EXPECT_FLOAT_EQ(f.power, c.power) << c.area;
        EXPECT_FLOAT_EQ(f.accuracy, c.accuracy) << c.area;
        EXPECT_FLOAT_EQ(f.stamina, c.stamina) << c.area;
        EXPECT_FLOAT_EQ(f.health, c.health) << c.area;
        EXPECT_FLOAT_EQ(f.maxHealth, c.health) << c.area;
        EXPECT_FLOAT_EQ(f.temper, c.temper) << c.area;
        EXPECT_FLOAT_EQ(f.spirit, 1000.0f) << c.area;
        EXPECT_EQ(f.pomuData, &d);
        EXPECT_EQ(f.special, 0);
        FreeTask(t);
    }
}

TEST_F(KarateFighterTest, CreationSwitchesTheCreatureOffAndSetsTheFlagsAndTheOpeningMove) {
    struct Case {
        uint8_t kind;
        uint16_t run, temper;
        uint8_t favoured, faceFixed;
        uint16_t flags;  // fighter flags
        int8_t move;
        bool faceLocked;
    };
    const Case cases[] = {
        {kPomuKindChild, 149, 999, 0, 0, kKarateClumsy, 0, false},  // a child below 150 is clumsy
        {kPomuKindChild, 150, 1000, 1, 0, kKarateFavoured, 1, false},
        {5, 100, 1999, 0, 1, 0, 1, true},   // an adult is never clumsy; byte 213 fixes the face
        {21, 500, 2000, 0, 0, 0, 2, true},  // kinds 20 to 22 too
    };
    for (const Case& c : cases) {
        PomuData d = Record({0, 0, c.run, 0, 0, c.temper, 0}, c.kind);
        reinterpret_cast<uint8_t*>(&d)[214] = c.favoured;
        reinterpret_cast<uint8_t*>(&d)[213] = c.faceFixed;
        Task* t = Fighter(&d, 1, 5.0f);
        ASSERT_NE(t, nullptr);
        const KarateFighterWork& f = F(t);
        EXPECT_EQ(f.fighterFlags, c.flags) << int(c.kind) << " " << c.run;
        EXPECT_EQ(f.move->moveId, c.move) << c.temper;
        EXPECT_EQ((f.move->moveFlags & kKarateFaceFixed) != 0, c.faceLocked) << int(c.kind);
        EXPECT_EQ(f.side, 1);
        EXPECT_EQ(O(t).ang.y, -0x4000);
        const PomuWork* pw = PomuWorkOf(f.pomuTask);
        ASSERT_NE(pw, nullptr);
        EXPECT_NE(pw->data, &d) << "the fighter works on a copy";
        EXPECT_EQ(pw->flags & (0x8u | 0x2u | 0x10u | 0x20000u), 0u);
        const MoveWork* m = GetMoveWork(t);
        EXPECT_FLOAT_EQ(m->gravity, -0.05f);
        EXPECT_FLOAT_EQ(m->wallBounce, 0.75f);
        EXPECT_FLOAT_EQ(m->floorBounce, 0.65f);
        FreeTask(t);
    }
    EXPECT_EQ(CreateKaratePomu(nullptr, nullptr, 0, 0, 1), nullptr);
}

TEST_F(KarateFighterTest, DamageIsAtLeastFivePercentAndPicksTheReaction) {
    struct Case {
        uint16_t attackerPower, defence, health;
        int16_t special;
        bool exhausted, offBalance;
        float least, most;  // the damage's range for a multiplier 0.9 to 1.1
        int8_t move;
    };
    // power = word + 1200, defence = word + 1000, maximum = word + 1000.
    const Case cases[] = {
        // 1200 x m - 5000 < 0: the floor, 5 % of 2000.
        {0, 4000, 1000, -1, false, false, 100.0f, 100.0f, 9},
        // against special 6 the floor is 0.
        {0, 4000, 1000, 6, false, false, 0.0f, 0.0f, 9},
        // 1800 x m - 1300: 320 to 680.
        {600, 300, 1000, -1, false, false, 320.0f, 680.0f, 10},
        // 5200 x m - 1000: 3680 to 4720, and more than the health: it falls.
        {4000, 0, 1000, -1, false, false, 3680.0f, 4720.0f, 11},
        // exhausted or off balance: 29 to 31.
        {0, 4000, 1000, -1, true, false, 100.0f, 100.0f, 29},
        {600, 300, 1000, -1, false, true, 320.0f, 680.0f, 30},
        {4000, 0, 1000, -1, true, true, 3680.0f, 4720.0f, 31},
    };
    for (const Case& c : cases) {
        PomuData ad = Record({0, 0, 300, c.attackerPower, 0, 0, 0});
        PomuData dd = Record({c.defence, 0, 300, 0, c.health, 0, 0});
        Task* attacker = Fighter(&ad, 0, -1.0f);
        Task* defender = Fighter(&dd, 1, 1.0f);
        ASSERT_NE(attacker, nullptr);
        ASSERT_NE(defender, nullptr);
        KarateFighterWork& f = F(defender);
        f.special = c.special;
        if (c.offBalance) f.fighterFlags |= kKarateOffBalance;
        if (c.exhausted) O(defender).flags |= kKarateExhausted;
        main_.boutPhase = kKarateBoutRunning;
        O(defender).action = kKarateFighterHit;
        O(defender).nextAction = 0;
        // The multiplier: 1.3 when a first draw below 0.1 is followed by one
        // above 0.9, else 1.1 - 0.2 r: a seed whose first draw is 0.1 or more.
        uint32_t seed = 1;
        for (crt::srand(seed); FighterTestRand() < 0.1f; crt::srand(++seed)) {}
        const float m = 1.1f - 0.2f * FighterTestRand();
        crt::srand(seed);
        KaratePomuExec(defender);
        const float power = float(c.attackerPower) + 1200.0f;
        float damage = power * m - (float(c.defence) + 1000.0f);
        const float maximum = float(c.health) + 1000.0f;
        const float floor = c.special == 6 ? 0.0f : maximum * 0.05f;
        if (damage < floor) damage = floor;
        ASSERT_GE(damage, c.least);
        ASSERT_LE(damage, c.most);
        const float health = maximum - damage > 0.0f ? maximum - damage : 0.0f;
        EXPECT_FLOAT_EQ(f.health, health) << c.attackerPower << " " << c.defence;
        EXPECT_EQ(f.move->moveId, c.move) << c.attackerPower << " " << c.defence;
        EXPECT_EQ(f.fighterFlags & kKarateOffBalance, 0);
        // The reaction clears the exhaustion; only a gauge the blow emptied
        // (spirit - damage / 3) sets it again.
        EXPECT_FLOAT_EQ(f.spirit,
                        std::max(0.0f, 1000.0f - damage / 3.0f) - (f.spirit > 0.0f ? 1000.0f / 1800.0f : 0.0f));
        EXPECT_EQ((O(defender).flags & kKarateExhausted) != 0, f.spirit == 0.0f);
        const bool down = health == 0.0f;
        EXPECT_EQ(KarateFighterKnockedOut(defender), down);
        EXPECT_EQ(main_.busy, down ? kKarateBusyKnockOut : 0);
        // The push runs from the attacker (x -1) to the defender (x 1).
        EXPECT_FLOAT_EQ(f.move->pushX, 1.0f);
        EXPECT_FLOAT_EQ(f.move->pushZ, 0.0f);
        main_.busy = 0;
        FreeTask(attacker);
        FreeTask(defender);
    }
}

TEST_F(KarateFighterTest, TheRareStrongBlowMultipliesBy1Point3) {
    // A first draw below 0.1 and a second above 0.9: 1800 x 1.3 - 1300 = 1040,
    // a heavy blow where the ordinary multiplier gives a medium one.
    uint32_t seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        const float r1 = FighterTestRand();
        const float r2 = FighterTestRand();
        if (r1 < 0.1f && r2 > 0.9f) break;
        ASSERT_LT(seed, 1000000u);
    }
    PomuData ad = Record({0, 0, 300, 600, 0, 0, 0});
    PomuData dd = Record({300, 0, 300, 0, 1000, 0, 0});
    Task* attacker = Fighter(&ad, 0, -1.0f);
    Task* defender = Fighter(&dd, 1, 1.0f);
    ASSERT_NE(defender, nullptr);
    O(defender).action = kKarateFighterHit;
    crt::srand(seed);
    KaratePomuExec(defender);
    EXPECT_FLOAT_EQ(F(defender).health, 2000.0f - (1800.0f * 1.3f - 1300.0f));
    EXPECT_EQ(F(defender).move->moveId, 11);
    (void)attacker;
}

TEST_F(KarateFighterTest, TheHitLandsByRangeStateAndTheAccuracyShare) {
    PomuData ad = Record({0, 0, 300, 0, 0, 0, 0});
    PomuData dd = Record({0, 0, 300, 0, 0, 0, 0});
    Task* attacker = Fighter(&ad, 0, 0.0f);
    Task* defender = Fighter(&dd, 1, 0.0f);
    ASSERT_NE(attacker, nullptr);
    ASSERT_NE(defender, nullptr);
    KarateFighterWork& d = F(defender);
    d.evasion = 1000.0f;
    struct Case {
        float gap;  // along x
        uint8_t state;
        int16_t special;
        float accuracy;
        float chance;  // -1: out of reach, nothing happens
    };
    // d = accuracy / (accuracy + evasion); c = 1.5 d + 0.1, or 0.6 d + 0.05
    // against special 5, at most 1; 1 against a resting or attacking defender.
    const Case cases[] = {
        {5.01f, kKarateFighterFaceOff, -1, 1000.0f, -1.0f}, {5.01f, kKarateFighterRest, -1, 1000.0f, -1.0f},
        {5.0f, kKarateFighterRest, 5, 1.0f, 1.0f},          {4.0f, kKarateFighterAttack, -1, 1.0f, 1.0f},
        {1.0f, kKarateFighterFaceOff, -1, 1000.0f, 0.85f},  {1.0f, kKarateFighterFaceOff, 5, 1000.0f, 0.35f},
        {1.0f, kKarateFighterCloseIn, -1, 1500.0f, 1.0f},   {1.0f, kKarateFighterFaceOff, -1, 250.0f, 0.4f},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 0; seed < 400; ++seed) {
            O(defender).pos.x = c.gap;
            O(defender).action = c.state;
            O(defender).flags = kKarateWillLand;
            d.special = c.special;
            FighterTestDrawn(seed);
            const float r = FighterTestRand();
            FighterTestDrawn(seed);
            const int32_t hit = KarateCheckHit(defender, c.accuracy);
            const std::string what =
                std::to_string(c.gap) + " " + std::to_string(c.state) + " seed " + std::to_string(seed);
            if (c.chance < 0.0f) {
                EXPECT_EQ(hit, 0) << what;
                EXPECT_EQ(O(defender).flags, kKarateWillLand) << what;
                continue;
            }
            const bool lands = c.chance >= r;
            EXPECT_EQ(hit, lands ? 1 : 0) << what << " r " << r;
            EXPECT_EQ(O(defender).flags, lands ? kKarateIncoming | kKarateWillLand : kKarateIncoming) << what;
        }
    }
    // With the attacker gone nothing can land.
    main_.fighter[0] = nullptr;
    O(defender).pos.x = 1.0f;
    O(defender).action = kKarateFighterRest;
    O(defender).flags = 0;
    EXPECT_EQ(KarateCheckHit(defender, 1000.0f), 0);
    EXPECT_EQ(O(defender).flags, 0);
    EXPECT_EQ(KarateCheckHit(nullptr, 1000.0f), 0);
}

TEST_F(KarateFighterTest, AnIncomingAttackSendsTheDefenderToTheHitOrTheDodge) {
    struct Case {
        uint8_t state;
        uint16_t flags;
        uint8_t after;
        uint16_t flagsAfter;
    };
    constexpr uint16_t in = kKarateIncoming, lands = kKarateWillLand, now = kKarateBlowNow, mine = kKarateMyHitLands;
    const Case cases[] = {
        // A landing attack waits for the blow, then the hit.
        {kKarateFighterFaceOff, in | lands, kKarateFighterFaceOff, in | lands},
        {kKarateFighterFaceOff, in | lands | now, kKarateFighterHit, 0},
        {kKarateFighterAttack, in | lands | now | mine, kKarateFighterHit, 0},
        {kKarateFighterRest, in | lands | now, kKarateFighterHit, 0},
        // A missing one: the dodge at once.
        {kKarateFighterCloseIn, in, kKarateFighterEvade, 0},
        {kKarateFighterAttack, in | mine, kKarateFighterEvade, 0},
        // Nothing incoming: nothing changes.
        {kKarateFighterFaceOff, mine, kKarateFighterFaceOff, mine},
        // Other states only forget the attack (the attacker's own mark stays).
        {kKarateFighterHit, in | lands | now | mine, kKarateFighterHit, mine},
        {kKarateFighterEvade, in, kKarateFighterEvade, 0},
    };
    PomuData d = Record({0, 0, 300, 0, 0, 0, 0});
    Task* t = Fighter(&d, 0, 0.0f);
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        O(t).action = c.state;
        O(t).nextAction = 3;
        O(t).flags = c.flags;
        KarateUpdateIncoming(t);
        EXPECT_EQ(O(t).action, c.after) << int(c.state) << " " << c.flags;
        EXPECT_EQ(O(t).flags, c.flagsAfter) << int(c.state) << " " << c.flags;
        if (c.after != c.state) EXPECT_EQ(O(t).nextAction, 0);
    }
}

TEST_F(KarateFighterTest, AMissCostsSpiritByTemperAndALandedBlowGivesFifty) {
    struct Case {
        float temper, spirit;
        bool landed;
        float after;  // before the frame's drain
    };
    const Case cases[] = {
        {2000.0f, 1000.0f, false, 800.0f},  // 100 + 0.05 x 2000
        {0.0f, 50.0f, false, 0.0f},         // the gauge stops at 0
        {0.0f, 900.0f, true, 950.0f},
        {0.0f, 980.0f, true, 1000.0f},  // at most 1000
    };
    for (const Case& c : cases) {
        PomuData ad = Record({0, 0, 300, 0, 0, 0, 0});
        PomuData dd = Record({0, 0, 300, 0, 0, 0, 0});
        Task* attacker = Fighter(&ad, 0, 0.0f);
        Task* defender = Fighter(&dd, 1, 20.0f);
        ASSERT_NE(attacker, nullptr);
        KarateFighterWork& f = F(attacker);
        f.temper = c.temper;
        f.spirit = c.spirit;
        f.stamina = 1000.0f;
        f.charge = 123.0f;
        O(attacker).action = kKarateFighterAttack;
        O(attacker).nextAction = 3;
        O(attacker).flags = uint16_t(kKarateMoveEnded | (c.landed ? kKarateMyHitLands : 0));
        KaratePomuExec(attacker);
        // Back in the face-off, the frame's drain 1000 / (1800 + 1.8 x 1000)
        // follows; an emptied gauge leaves the fighter exhausted, and an
        // exhausted fighter in the face-off goes to rest.
        const float drained = c.after - 1000.0f / 3600.0f;
        EXPECT_FLOAT_EQ(f.spirit, drained > 0.0f ? drained : 0.0f) << c.temper << " " << c.spirit;
        EXPECT_EQ(O(attacker).action, drained > 0.0f ? kKarateFighterFaceOff : kKarateFighterRest);
        EXPECT_EQ(O(attacker).flags & kKarateMyHitLands, 0);
        EXPECT_EQ(f.charge, 0.0f);
        FreeTask(attacker);
        FreeTask(defender);
    }
}

TEST_F(KarateFighterTest, SpiritDrainsByStaminaExceptInTheIntroAndTheResult) {
    struct Case {
        float stamina;
        uint8_t state;
        float drain;
    };
    const Case cases[] = {
        {0.0f, kKarateFighterFaceOff, 1000.0f / 1800.0f},
        {1000.0f, kKarateFighterCloseIn, 1000.0f / 3600.0f},
        {4000.0f, kKarateFighterAttack, 1000.0f / 9000.0f},
        {1000.0f, kKarateFighterIntro, 0.0f},
        {1000.0f, kKarateFighterLoser, 0.0f},
        {1000.0f, kKarateFighterResult, 0.0f},
    };
    PomuData d = Record({0, 0, 300, 0, 0, 0, 0});
    Task* t = Fighter(&d, 0, 0.0f);
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        KarateFighterWork& f = F(t);
        f.stamina = c.stamina;
        f.spirit = 1000.0f;
        O(t).action = c.state;
        KarateUpdateSpirit(t);
        EXPECT_FLOAT_EQ(f.spirit, 1000.0f - c.drain) << c.stamina << " " << int(c.state);
    }
    // An empty gauge stays at 0 and leaves the fighter exhausted.
    F(t).spirit = 0.1f;
    O(t).action = kKarateFighterCloseIn;
    KarateUpdateSpirit(t);
    EXPECT_EQ(F(t).spirit, 0.0f);
    EXPECT_NE(O(t).flags & kKarateExhausted, 0);
}

TEST_F(KarateFighterTest, TheAttackThresholdIs400OrJustAbove348ForTheStrong) {
    struct Case {
        float power, charge;
        bool ready;
    };
    const float justAbove348 = std::nextafter(348.0f, 400.0f);
    const Case cases[] = {
        {1599.0f, 399.99f, false},     {1599.0f, 400.0f, true},   {1200.0f, 348.5f, false}, {1600.0f, 348.0f, false},
        {1600.0f, justAbove348, true}, {3000.0f, 347.99f, false}, {3000.0f, 400.0f, true},
    };
    KarateFighterWork f{};
    for (const Case& c : cases) {
        f.power = c.power;
        f.charge = c.charge;
        EXPECT_EQ(KarateChargeReady(&f), c.ready) << c.power << " " << c.charge;
    }
    // In the face-off the charge grows by (0.7 + 0.15 r) x speed a frame: from
    // 399.5 one frame reaches 400 and the fighter closes in.
    PomuData ld = Record({0, 0, 0, 0, 0, 0, 0});
    PomuData rd = Record({0, 0, 0, 0, 0, 0, 0});
    Task* left = Fighter(&ld, 0, -5.0f);
    Task* right = Fighter(&rd, 1, 5.0f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    O(left).action = kKarateFighterFaceOff;
    O(left).nextAction = 1;
    F(left).charge = 399.5f;
    // Nothing moves while the game stands still.
    WorldFreeze = 1;
    KaratePomuExec(left);
    WorldFreeze = 0;
    EXPECT_EQ(O(left).action, kKarateFighterFaceOff);
    EXPECT_EQ(F(left).charge, 399.5f);
    crt::srand(3);
    const float grown = 399.5f + (0.7f + 0.15f * FighterTestRand()) * 1.0f;
    crt::srand(3);
    KaratePomuExec(left);
    EXPECT_EQ(O(left).action, kKarateFighterCloseIn);
    EXPECT_FLOAT_EQ(F(left).charge, grown);
}

TEST_F(KarateFighterTest, BelowHeightSevenInTheBoutTheFighterIsKnockedOut) {
    struct Case {
        float height;
        bool offBalance;
        float bodyX;
        uint8_t phase;
        bool out;
    };
    const Case cases[] = {
        {6.99f, false, 0.0f, kKarateBoutRunning, true},  {7.0f, false, 0.0f, kKarateBoutRunning, false},
        {8.0f, false, 0.0f, kKarateBoutRunning, false},  {6.0f, false, 0.0f, 0, false},
        {6.0f, false, 0.0f, kKarateBoutKnockOut, false}, {7.0f, true, 16.5f, kKarateBoutRunning, true},
        {7.0f, true, 15.9f, kKarateBoutRunning, false},  {7.0f, false, 16.5f, kKarateBoutRunning, false},
    };
    for (const Case& c : cases) {
        PomuData d = Record({0, 0, 300, 0, 0, 0, 0});
        Task* t = Fighter(&d, 0, 0.0f);
        ASSERT_NE(t, nullptr);
        KarateFighterWork& f = F(t);
        O(t).pos.y = c.height;
        f.bodyPointA[0] = c.bodyX;
        if (c.offBalance) f.fighterFlags |= kKarateOffBalance;
        main_.boutPhase = c.phase;
        main_.busy = 0;
        EXPECT_EQ(KarateCheckRingOut(t), c.out ? 1 : 0) << c.height << " " << c.bodyX;
        EXPECT_EQ(KarateFighterKnockedOut(t), c.out) << c.height;
        EXPECT_EQ((f.fighterFlags & kKarateRingOut) != 0, c.out) << c.height;
        EXPECT_EQ(main_.busy, c.out ? kKarateBusyKnockOut : 0) << c.height;
        FreeTask(t);
    }
}

TEST_F(KarateFighterTest, WithoutAnOpponentTheFighterWaitsInTheFaceOff) {
    PomuData d = Record({0, 0, 300, 4000, 0, 0, 0});
    Task* t = Fighter(&d, 0, -5.0f);
    ASSERT_NE(t, nullptr);
    O(t).action = kKarateFighterFaceOff;
    for (int frame = 0; frame < 600; ++frame) KaratePomuExec(t);
    EXPECT_EQ(O(t).action, kKarateFighterFaceOff);
    EXPECT_EQ(F(t).charge, 0.0f);
    EXPECT_EQ(KarateFighterDistance(), 0.0f);
    VxVector out{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(KarateFighterOffset(&out), 0.0f);
    KarateFighterMidpoint(&out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.z, 3.0f);
}

TEST_F(KarateFighterTest, TheFighterHelpersMeasureFromLeftToRight) {
    PomuData ld = Record({0, 0, 300, 0, 0, 0, 0});
    PomuData rd = Record({0, 0, 300, 0, 0, 0, 0});
    Task* left = Fighter(&ld, 0, -5.0f);
    Task* right = Fighter(&rd, 1, 5.0f);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    O(right).pos.z = 19.0f + 7.5f;  // (10, 0, 7.5): length 12.5
    EXPECT_FLOAT_EQ(KarateFighterDistance(), 12.5f);
    VxVector out{};
    EXPECT_FLOAT_EQ(KarateFighterOffset(&out), 12.5f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, 7.5f);
    KarateFighterMidpoint(&out);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 8.0f);
    EXPECT_FLOAT_EQ(out.z, 22.75f);
}

TEST_F(KarateFighterTest, TheResultPoseFollowsTheWinnerTheSpecialAndTheDraw) {
    struct Case {
        int8_t winner;
        int16_t special;
        bool clumsy;
        uint8_t state;
        int8_t move;      // -1: 13 or 14 (won) / 16 or 17 (lost) by a draw below 0.5
        int32_t row;      // the pose row of move 45
        bool knockedOut;  // the flag after the pose
    };
    // The fighter is side 1; winner 1 is its win, 0 its loss, 2 a draw.
    const Case cases[] = {
        {kKarateDraw, 0, false, kKarateFighterResult, 44, -1, true},
        {kKarateRightWon, 0, false, kKarateFighterResult, -1, -1, false},
        {kKarateRightWon, 0, true, kKarateFighterResult, 15, -1, false},
        {kKarateRightWon, 3, false, kKarateFighterResult, 45, 45, false},
        {kKarateRightWon, 1, false, kKarateFighterResult, 45, 50, false},
        {kKarateRightWon, 2, false, kKarateFighterResult, 45, 47, false},
        {kKarateRightWon, 4, false, kKarateFighterResult, 45, 52, false},
        {kKarateLeftWon, 0, false, kKarateFighterLoser, -1, -1, true},
        {kKarateLeftWon, 1, false, kKarateFighterLoser, 45, 44, true},
        {kKarateLeftWon, 2, false, kKarateFighterLoser, 45, 49, true},
    };
    for (const Case& c : cases) {
        PomuData d = Record({0, 0, 300, 0, 0, 0, 0});
        Task* t = Fighter(&d, 1, 5.0f);
        ASSERT_NE(t, nullptr);
        KarateFighterWork& f = F(t);
        f.special = c.special;
        if (c.clumsy) f.fighterFlags |= kKarateClumsy;
        O(t).flags = kKarateKnockedOut | kKarateCheerPending;
        O(t).ang = {100, 200, 300};
        GetMoveWork(t)->velocity = {1.0f, 2.0f, 3.0f};
        main_.winner = c.winner;
        crt::srand(21);
        const bool low = FighterTestRand() < 0.5f;
        crt::srand(21);
        const VxVector place{7.0f, 8.0f, 19.0f};
        KarateFighterResultPose(t, &place);
        const std::string what = std::to_string(c.winner) + " special " + std::to_string(c.special);
        EXPECT_EQ(O(t).action, c.state) << what;
        const bool won = c.winner == kKarateRightWon;
        const int8_t move = c.move >= 0 ? c.move : won ? (low ? 13 : 14) : (low ? 16 : 17);
        EXPECT_EQ(f.move->moveId, move) << what;
        if (c.row >= 0) EXPECT_EQ(f.move->row, c.row) << what;
        EXPECT_EQ(KarateFighterKnockedOut(t), c.knockedOut) << what;
        EXPECT_EQ(O(t).flags & kKarateCheerPending, 0) << what;
        EXPECT_EQ(O(t).pos.x, 7.0f);
        EXPECT_EQ(O(t).pos.z, 19.0f);
        EXPECT_EQ(O(t).ang.x, 0);
        EXPECT_EQ(O(t).ang.y, 0);
        EXPECT_EQ(O(t).ang.z, 0);
        EXPECT_EQ(PomuWorkOf(f.pomuTask)->object.pos.x, 7.0f);
        EXPECT_EQ(GetMoveWork(t)->velocity.y, 0.0f);
        FreeTask(t);
    }
}

TEST_F(KarateFighterTest, TheTwiceSoundLivesForItsPeriodThenFreesItself) {
    struct Case {
        int32_t period;
        int passes;  // exec passes until the owner has no child: the second
                     // play on the period's pass, the free on the next
    };
    const Case cases[] = {{8, 9}, {20, 21}, {0, 65537}};  // 0: the countdown wraps first
    for (const Case& c : cases) {
        Task* owner = CreateTask(2, EmptyFunction, "owner");
        ASSERT_NE(owner, nullptr);
        Task* child = KaratePlaySoundTwice(owner, 5, c.period);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(owner->child, child);
        int passes = 0;
        while (owner->child != nullptr && passes < 70000) {
            ExecTaskLevel(2);
            ++passes;
        }
        EXPECT_EQ(passes, c.passes) << c.period;
        FreeTask(owner);
    }
    EXPECT_EQ(KaratePlaySoundTwice(nullptr, 5, 8), nullptr);
}

TEST(KarateVectorTest, SetVectorLengthScalesOrCopies) {
    struct Case {
        VxVector in;
        float length;
        VxVector out;
    };
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, 10.0f, {6.0f, 0.0f, 8.0f}},
        {{0.0f, -2.0f, 0.0f}, 0.5f, {0.0f, -0.5f, 0.0f}},
        {{3.0f, 0.0f, 4.0f}, -5.0f, {-3.0f, 0.0f, -4.0f}},
        {{3.0f, 0.0f, 4.0f}, 0.0f, {3.0f, 0.0f, 4.0f}},  // length 0 copies
        {{0.0f, 0.0f, 0.0f}, 7.0f, {0.0f, 0.0f, 0.0f}},  // so does a zero vector
    };
    for (const Case& c : cases) {
        VxVector out{9.0f, 9.0f, 9.0f};
        SetVectorLength(&c.in, &out, c.length);
        EXPECT_FLOAT_EQ(out.x, c.out.x) << c.length;
        EXPECT_FLOAT_EQ(out.y, c.out.y) << c.length;
        EXPECT_FLOAT_EQ(out.z, c.out.z) << c.length;
        VxVector same = c.in;  // in and out may be one vector
        SetVectorLength(&same, &same, c.length);
        EXPECT_FLOAT_EQ(same.x, c.out.x) << c.length;
        EXPECT_FLOAT_EQ(same.z, c.out.z) << c.length;
    }
    const VxVector from{1.0f, 2.0f, 3.0f}, to{4.0f, 6.0f, 3.0f};
    VxVector d{};
    EXPECT_FLOAT_EQ(VectorDistance(&from, &to, &d), 5.0f);
    EXPECT_FLOAT_EQ(d.x, 3.0f);
    EXPECT_FLOAT_EQ(d.y, 4.0f);
    EXPECT_FLOAT_EQ(d.z, 0.0f);
    EXPECT_FLOAT_EQ(VectorDistance(&to, &from, nullptr), 5.0f);
    // No floor: a tiny distance is still measured.
    const VxVector near{1.0f, 2.0f, 3.1f};
    EXPECT_NEAR(VectorDistance(&from, &near, nullptr), 0.1f, 1e-6f);
}

}  // namespace
