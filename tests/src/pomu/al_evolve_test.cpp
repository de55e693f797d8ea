// The ends of a creature's life stages: the adult form chosen from the shape
// axes, the alignment and the animals taken in; the garden's hero and dark
// bits and the achievement for having both; the rebirth test; the evolution
// and end-of-life timelines with their cocoon; the cocoon's own states; and
// the cocoon table that is drawn only when it holds three models.
#include "src/pomu/al_evolve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform_client.h"
#include "port/byte_order.h"
#include "port/qtx_datadll.h"
#include "port/qtx_platform.h"
#include "src/frontend/save_data.h"
#include "src/kernel/task.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "support/resource_tree.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage0.h"

namespace {

using pomutest::Creature;

// Frames of the timelines, from the rule that a wait of N frames moves on in
// the N + 2nd call of its step (counting the step's first call): step 0 is the
// first call, then waits of 200, 1,800, 900, 900 and 100 (evolution) or
// 200, 1,800, 900 and 930 (end of life).
constexpr int kEvolveCocoonCall = 1 + 202;
constexpr int kEvolveChoiceCall = kEvolveCocoonCall + 1802;
constexpr int kEvolveOpenCall = kEvolveChoiceCall + 902;
constexpr int kEvolveFadedCall = kEvolveOpenCall + 902;
constexpr int kEvolveReleaseCall = kEvolveFadedCall + 102;
constexpr int kEvolveLifeEndCall = kEvolveOpenCall + 932;

class EvolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_ResetLifeCounts();
        ResetSoundCallRecord();
        c = pomutest::MakeCreature();
    }
    void TearDown() override {
        FreeTaskWhenChildless(&c->task);  // the cocoon, a child of a task of the test's own
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    uint32_t& GardenFlags() { return AL_GetCurrentGarden()->flags; }
    // One frame of the creature: the behaviour, then its cocoon.
    int32_t Frame(int32_t (*behavior)(Task*)) {
        const int32_t r = behavior(&c->task);
        if (Task* cocoon = AL_CocoonOf(&c->task)) cocoon->exec(cocoon);
        return r;
    }
    std::unique_ptr<Creature> c;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(EvolveTest, TheFormComesFromTheAxesTheAlignmentAndTheAnimalsTakenIn) {
    struct Case {
        const char* what;
        float a, b, c;
        uint32_t animals;
        int16_t attitude;
        uint16_t rebirths;
        int32_t form;
        uint32_t flags;  // the garden's hero and dark bits afterwards
        int jingles;     // at the choice
    } cases[] = {
        {"neutral axes, hero", 0.3f, -0.2f, 0.6f, 0, 0, 0, 6, 0x10, 1},
        {"A >= B and B > -A", 0.7f, 0.7f, 0.0f, 0, 0, 0, 17, 0, 0},
        {"A >= B, B > -A fails", 0.2f, -0.7f, 0.0f, 0, 0, 0, 8, 0, 0},
        {"A < B and B > -A", -0.2f, 0.7f, 0.0f, 0, 0, 0, 11, 0, 0},
        {"A < B, 0.6 > 0.6 fails", -0.6f, 0.6f, 0.0f, 0, 0, 0, 14, 0, 0},
        {"dark at -0.5", -0.6f, 0.6f, -0.5f, 0, 0, 0, 16, 0x40, 1},
        {"every animal, special", 0.0f, 0.0f, 0.0f, 0x1FFFFF, 81, 2, 20, 0, 0},
        {"every animal, alignment 0.5", 0.0f, 0.0f, 0.5f, 0x1FFFFF, 81, 2, 21, 0x10, 1},
        {"attitude 80 is not enough", 0.0f, 0.0f, 0.0f, 0x1FFFFF, 80, 2, 5, 0, 0},
        {"one rebirth is not enough", 0.0f, 0.0f, 0.0f, 0x1FFFFF, 81, 1, 5, 0, 0},
        {"one animal missing", 0.0f, 0.0f, 0.0f, 0x1FFFFE, 81, 2, 5, 0, 0},
        {"axis at 0.5 is not neutral", 0.5f, 0.0f, 0.0f, 0x1FFFFF, 81, 2, 17, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GardenFlags() = 0;
        ResetSoundCallRecord();
        c->data = PomuData{};
        c->data.kind = kPomuKindChild;
        c->data.axisA = k.a;
        c->data.axisB = k.b;
        c->data.alignment = k.c;
        c->data.evolution = 1.1f;
        c->data.knowledge = int32_t(k.animals);
        c->data.attitude = k.attitude;
        c->data.rebirthCount = k.rebirths;
        EXPECT_EQ(AL_ChooseAdultForm(&c->task), k.form);
        EXPECT_EQ(c->data.kind, k.form);
        EXPECT_EQ(GardenFlags(), k.flags);
        EXPECT_EQ(c->data.axisA, 0.0f);
        EXPECT_EQ(c->data.axisB, 0.0f);
        EXPECT_EQ(c->data.evolution, 0.0f);
        EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), k.jingles);
    }
}

TEST_F(EvolveTest, TheSecondOfTheHeroAndDarkBirthsUnlocksTheAchievement) {
    pclient::ClientSettings settings;
    settings.unlockFile = MakeTempDir("pomu_evolve_unlocks") + "/achievements.txt";
    ASSERT_TRUE(pclient::Init(settings));
    PlatformAccountNumber = pclient::AccountNumber();
    byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, PlatformAccountNumber);
    struct Case {
        const char* what;
        uint32_t before;
        float alignment;
        bool unlocked;
    } cases[] = {
        {"first hero", 0, 0.8f, false},         {"first dark", 0, -0.8f, false},
        {"hero again", 0x10, 0.8f, false},      {"hero after dark", 0x40, 0.8f, true},
        {"dark after hero", 0x10, -0.8f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QTXWAchievement::GetInstance()->Update();
        GardenFlags() = k.before;
        c->data.kind = kPomuKindChild;
        c->data.axisA = c->data.axisB = 0.0f;
        c->data.alignment = k.alignment;
        AL_ChooseAdultForm(&c->task);
        EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), k.unlocked ? 1u : 0u);
    }
    QTXWAchievement::GetInstance()->Update();
    bool achieved = false;
    ASSERT_TRUE(pclient::GetAchievement("achievement08", &achieved));
    EXPECT_TRUE(achieved);
    pclient::Shutdown();
    PlatformAccountNumber = 0;
    byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, 0);
}

TEST_F(EvolveTest, RebirthNeedsAnAttitudeAbove50AndDriveFifteenBelow700) {
    struct Case {
        int16_t attitude;
        uint16_t drive;
        int32_t reborn;
    } cases[] = {{50, 0, 0}, {51, 0, 1}, {51, 699, 1}, {51, 700, 0}, {100, 9000, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attitude);
        c->data.attitude = k.attitude;
        c->drive(322) = k.drive;
        EXPECT_EQ(AL_CanBeReborn(&c->task), k.reborn);
    }
}

TEST_F(EvolveTest, EvolutionFollowsItsTimelineInsideACocoon) {
    c->data.kind = kPomuKindChild;
    c->data.axisA = 0.3f;
    c->data.axisB = -0.2f;
    c->data.alignment = 0.6f;
    int cocoonAt = -1, choiceAt = -1, openAt = -1, doneAt = -1;
    for (int call = 1; call <= 4000 && doneAt < 0; ++call) {
        const uint8_t kindBefore = c->data.kind;
        const int jinglesBefore = SoundCallCount("PlayJingleThenBgm");
        const bool hadCocoon = AL_CocoonOf(&c->task) != nullptr;
        const uint8_t cocoonState = hadCocoon ? AL_CocoonOf(&c->task)->objectWork->action : 0;
        const int32_t r = Frame(AL_BehaviorEvolve);
        if (!hadCocoon && AL_CocoonOf(&c->task) != nullptr && cocoonAt < 0) cocoonAt = call;
        if (c->data.kind != kindBefore) choiceAt = call;
        if (hadCocoon && cocoonState == 3 && AL_CocoonOf(&c->task) != nullptr &&
            AL_CocoonOf(&c->task)->objectWork->action >= 4)
            openAt = call;
        if (choiceAt == call) EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), jinglesBefore + 1);  // the "h2" jingle
        if (openAt == call) EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), jinglesBefore + 1);    // the hero jingle
        if (r == kBehaviorDone) doneAt = call;
    }
    EXPECT_EQ(cocoonAt, kEvolveCocoonCall);
    EXPECT_EQ(AL_CocoonOf(&c->task), nullptr);  // faded away before the release
    EXPECT_EQ(choiceAt, kEvolveChoiceCall);
    EXPECT_EQ(openAt, kEvolveOpenCall);
    EXPECT_EQ(doneAt, kEvolveReleaseCall);
    EXPECT_EQ(c->data.kind, 6);
    EXPECT_EQ(GardenFlags() & 0x10u, 0x10u);
    EXPECT_EQ(AL_GardenLifeCounts.evolved, 1);
    EXPECT_EQ(SoundCallCount("PlayJingleThenBgm"), 2);
}

TEST_F(EvolveTest, TheEndOfLifeEitherDiesWithABlankRecordOrLeavesAnEgg) {
    struct Case {
        const char* what;
        int16_t attitude;
        uint16_t drive;
        uint8_t model;
        bool reborn;
    } cases[] = {
        {"attitude 50 dies", 50, 0, kCocoonDeath, false},
        {"drive 700 dies", 90, 700, kCocoonDeath, false},
        {"reborn", 51, 699, kCocoonRebirth, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FreeTaskWhenChildless(&c->task);
        FreeAllTasks();
        ALW_ClearAll();
        AL_ResetLifeCounts();
        c = pomutest::MakeCreature();
        c->data.kind = 9;
        c->data.attitude = k.attitude;
        c->drive(322) = k.drive;
        c->data.rebirthCount = 1;
        AL_GeneCreateRandom(&c->data.genes);
        c->data.genes.applied = 1;
        ASSERT_EQ(ALW_Register(kAlwPomu, &c->task, 0, &c->data), 1);
        int eggAt = -1, endAt = -1;
        for (int call = 1; call <= 4000 && endAt < 0; ++call) {
            EXPECT_EQ(Frame(AL_BehaviorLifeEnd), kBehaviorContinue);
            if (call == kEvolveCocoonCall) {
                ASSERT_NE(AL_CocoonOf(&c->task), nullptr);
                EXPECT_EQ(AL_CocoonOf(&c->task)->objectWork->character, k.model);
            }
            if (eggAt < 0 && ALW_Count(kAlwEgg) == 1) eggAt = call;
            if (c->task.exec == FreeTask) endAt = call;
        }
        EXPECT_EQ(endAt, kEvolveLifeEndCall);
        if (k.reborn) {
            EXPECT_EQ(eggAt, kEvolveChoiceCall);
            EXPECT_EQ(ALW_Count(kAlwPomu), 0);  // the creature left the registry
            EXPECT_EQ(c->data.rebirthCount, 2);
            EXPECT_EQ(c->data.kind, kPomuKindEgg);
            EXPECT_EQ(AL_GardenLifeCounts.reborn, 1);
            EXPECT_EQ(AL_GardenLifeCounts.died, 0);
        } else {
            EXPECT_EQ(eggAt, -1);
            const PomuData blank{};
            EXPECT_EQ(0, std::memcmp(&c->data, &blank, sizeof blank));  // the slot is blank
            EXPECT_EQ(AL_GardenLifeCounts.died, 1);
            EXPECT_EQ(AL_GardenLifeCounts.reborn, 0);
        }
    }
}

TEST_F(EvolveTest, TheCocoonGrowsFillsWaitsOpensFadesAndShrinksAway) {
    AL_CreateCocoon(&c->task, kCocoonRebirth);
    Task* cocoon = AL_CocoonOf(&c->task);
    ASSERT_NE(cocoon, nullptr);
    AL_CreateCocoon(&c->task, kCocoonDeath);  // one at most
    EXPECT_EQ(AL_CocoonOf(&c->task), cocoon);
    EXPECT_EQ(cocoon->objectWork->character, kCocoonRebirth);
    c->work.object.pos = {4.0f, 5.0f, 6.0f};
    ObjectWork* o = cocoon->objectWork;
    // Growth by a fifth of what is left passes 0.99 on the 21st frame (single
    // precision sums apart from the game); the fill then gains 0.9 / 1,800 a
    // frame and reaches 1 on the 1,800th.
    int grown = -1, full = -1;
    for (int f = 1; f <= 3000 && full < 0; ++f) {
        cocoon->exec(cocoon);
        if (grown < 0 && o->action == 2) grown = f;
        if (o->action == 3) full = f - grown;
    }
    EXPECT_EQ(grown, 21);
    EXPECT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(full, 1800);
    EXPECT_EQ(o->scale.y, 1.0f);
    EXPECT_EQ(o->pos.x, 4.0f);
    EXPECT_EQ(o->pos.z, 6.0f);
    for (int f = 0; f < 500; ++f) cocoon->exec(cocoon);
    EXPECT_EQ(o->action, 3);  // waits to be opened
    AL_OpenCocoon(&c->task);
    int faded = 0;
    while (o->action == 4 && faded < 2000) {
        cocoon->exec(cocoon);
        ++faded;
    }
    EXPECT_EQ(o->action, 5);
    EXPECT_NEAR(faded, 900, 2);  // 0.9 / 900 a frame down to 0.1
    EXPECT_EQ(o->scale.y, 0.1f);
    // 0.8 a frame: 0.8^11 is the first power below 0.1.
    int shrunk = 0;
    while (cocoon->exec != FreeTask && shrunk < 100) {
        cocoon->exec(cocoon);
        ++shrunk;
    }
    EXPECT_EQ(shrunk, 11);
    EXPECT_EQ(AL_CocoonOf(&c->task), nullptr);
}

// The cocoon's table in a data module of the test's own.
class CocoonTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseDataModule();
        AL_ResetCocoonModels();
    }
    // A module with a table of three words: models, or (variant 1) a null
    // second one, or (variant 2) a third word pointing outside the module.
    bool Load(int variant) {
        fixture::PeDataModuleBuilder b;
        std::vector<uint32_t> nodes;
        for (int i = 0; i < 3; ++i)
            nodes.push_back(fixture::ModelNode(b, fixture::AddColouredCubeModel(b, 1.0f, 0xFF808080u)));
        const uint32_t list = fixture::AddWordBlock(b, {0, 0, variant == 2 ? 0x00001000u : 0u});
        for (int i = 0; i < 3; ++i) {
            if ((variant == 1 && i == 1) || (variant == 2 && i == 2)) continue;
            b.SetPointer(list + uint32_t(4 * i), nodes[size_t(i)]);
        }
        b.Export("MayuObjectList", list);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        AL_ResetCocoonModels();
        return LoadDataModule() == 1;
    }
    testtree::ResourceTree tree_;
};

TEST_F(CocoonTableTest, OnlyATableOfThreeModelsInsideTheModuleIsUsedAndTheLookupIsKept) {
    struct Case {
        const char* what;
        int variant;
        bool used;
    } cases[] = {
        {"three models", 0, true},
        {"a null model", 1, false},
        {"a model outside the module", 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(Load(k.variant));
        EXPECT_EQ(AL_FindCocoonModels() != nullptr, k.used);
        EXPECT_EQ(AL_CocoonModels() != nullptr, k.used);
        ReleaseDataModule();
    }
    // Kept for the area: the same models while the area and the module stay.
    ASSERT_TRUE(Load(0));
    AL_CurrentArea = kAreaNeutralGarden;
    VxObject* const* first = AL_CocoonModels();
    ASSERT_NE(first, nullptr);
    const VxObject* models[3] = {first[0], first[1], first[2]};
    EXPECT_NE(models[0], models[1]);
    VxObject* const* again = AL_CocoonModels();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i], models[i]);
    AL_CurrentArea = kAreaNone;
    // No module: nothing.
    ReleaseDataModule();
    AL_ResetCocoonModels();
    EXPECT_EQ(AL_CocoonModels(), nullptr);
}

}  // namespace
