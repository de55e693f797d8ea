// Courtship and rest: who may court and join, a full garden by the garden
// save's count of the current area, the rest threshold by personality, the
// rest's end, and a courting pair's dance ending in an egg whose alleles come
// from the two partners.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_courtship.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

struct CourtDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};
float CourtJitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }

class CourtshipTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        ALW_ClearAll();
        ResetGardenStandIns();
        std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        table_.assign(600, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.blendFrames = 12;
            e.end = 10.0f;
            e.speed = 1.0f;
        }
        c = NewAdult();
    }
    void TearDown() override {
        for (auto* k : {c.get(), b.get()}) {
            if (k == nullptr) continue;
            k->work.object.collision = nullptr;
            if (k->task.child != nullptr) FreeTaskWhenChildless(&k->task);  // a courtship field
        }
        FreeAllTasks();
        ALW_ClearAll();
        std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks_.Restore();
    }
    std::unique_ptr<Creature> NewAdult(uint8_t kind = 5) {
        auto made = MakeCreature();
        made->data.kind = kind;
        InitMotionControl(&made->work.motion, table_.data());
        AL_SetBehavior(&made->task, AL_BehaviorIdle, -1);
        return made;
    }
    // Creatures of `garden` in the garden save's slots from `first` on.
    static void PutInSave(int first, int count, uint8_t garden) {
        for (int i = first; i < first + count; ++i) {
            AL_GetCurrentGarden()->slots[i].data.kind = 5;
            AL_GetCurrentGarden()->slots[i].data.garden = garden;
        }
    }
    // A field of `kind` (its owner `owner`) touches the creature's shape 1.
    void TouchField(Creature* k, int kind, Task* owner) {
        fieldShape_ = {};
        fieldShape_.kind = uint8_t(kind);
        fieldRecord_ = {};
        fieldRecord_.shapes = &fieldShape_;
        fieldRecord_.shapeCount = 1;
        fieldObject_ = {};
        fieldObject_.collision = &fieldRecord_;
        field_ = {};
        field_.objectWork = &fieldObject_;
        field_.parent = owner;
        record_ = {};
        for (CollisionHit& h : record_.hits) h.ownShape = h.partnerShape = 0xFF;
        record_.hits[0] = {1, 0, 0, &field_};
        k->work.object.collision = &record_;
    }

    sampletest::ObjectKernelHooks hooks_;
    std::vector<MotionTableEntry> table_;
    std::unique_ptr<Creature> c, b;
    CollisionShape fieldShape_{};
    CollisionRecord fieldRecord_{}, record_{};
    ObjectWork fieldObject_{};
    Task field_{};
};

TEST_F(CourtshipTest, FullMatingDriveCourtsUnlessTheGardenIsFull) {
    struct Case {
        int here, elsewhere;  // creatures in the save: this area, another garden
        bool inField, moving;
        uint16_t drive;
        bool courts;
        uint16_t driveAfter;
    };
    const Case cases[] = {
        {7, 3, false, false, 10000, true, 10000},  // seven others: room
        {8, 0, false, false, 10000, false, 0},     // eight: the drive is spent
        {0, 8, false, false, 10000, true, 10000},  // a full other garden does not count
        {8, 0, true, false, 10000, false, 10000},  // already in a courtship field
        {0, 0, false, true, 10000, false, 10000},  // not resting
        {0, 0, false, false, 9999, false, 9999},   // not full
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.here << " " << k.elsewhere << " " << k.inField << k.moving);
        std::memset(AL_GetCurrentGarden(), 0, kGardenSaveSize);
        PutInSave(0, k.here, uint8_t(kAreaNeutralGarden));
        PutInSave(k.here, k.elsewhere, uint8_t(kAreaHeroGarden));
        c = NewAdult();
        c->drive(314) = k.drive;
        if (k.inField) TouchField(c.get(), kCourtshipField, nullptr);
        if (k.moving) c->move.velocity = {0.03f, 0.0f, 0.03f};
        EXPECT_EQ(AL_CourtshipPopulation(), k.here);
        float best = 0.2f;
        AL_IntentCourtship(&c->task, &best);
        EXPECT_EQ(best, k.courts ? 1.0f : 0.2f);
        EXPECT_EQ(c->queue().slots[0], k.courts ? AL_BehaviorSettle : AL_BehaviorIdle);
        EXPECT_EQ(c->queue().slots[1], k.courts ? AL_BehaviorCourt : nullptr);
        EXPECT_EQ(c->drive(314), k.driveAfter);
        c->work.object.collision = nullptr;
    }
}

TEST_F(CourtshipTest, ChildrenAndSpecialKindsNeverCourtNorJoin) {
    struct Case {
        uint8_t kind;
        bool courts;
    };
    const Case cases[] = {{kPomuKindChild, false}, {20, false}, {22, false}, {25, false}, {5, true}, {19, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.kind));
        // Courting: a full drive, resting, nobody else in the garden.
        c = NewAdult(k.kind);
        c->drive(314) = 10000;
        float best = 0.2f;
        AL_IntentCourtship(&c->task, &best);
        EXPECT_EQ(c->queue().slots[1], k.courts ? AL_BehaviorCourt : nullptr);
        // Joining: touching a courtship field with drive 6,000.
        c = NewAdult(k.kind);
        c->drive(314) = 6000;
        TouchField(c.get(), kCourtshipField, nullptr);
        crt::srand(9);
        best = 0.2f;
        AL_IntentJoinCourtship(&c->task, &best);
        CourtDraws d{9};
        const float score = CourtJitter(0.871f, d.next());  // at least 0.348: always above 0.2
        EXPECT_EQ(c->current(), k.courts ? AL_BehaviorCourtshipDance : AL_BehaviorIdle);
        EXPECT_FLOAT_EQ(best, k.courts ? score : 0.2f);
        c->work.object.collision = nullptr;
    }
    // A drive of 5,000 does not join; no field, no join.
    for (bool field : {true, false}) {
        c = NewAdult();
        c->drive(314) = field ? 5000 : 10000;
        if (field) TouchField(c.get(), kCourtshipField, nullptr);
        float best = 0.2f;
        AL_IntentJoinCourtship(&c->task, &best);
        EXPECT_EQ(c->current(), AL_BehaviorIdle);
        c->work.object.collision = nullptr;
    }
}

TEST_F(CourtshipTest, RestThresholdFollowsP330AndP341) {
    struct Case {
        int8_t p330, p341;
        int32_t threshold;
    };
    const Case cases[] = {{100, -100, 6000}, {-100, 100, 2000}, {0, 0, 4000}, {100, 100, 4000}, {-50, 0, 3500}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.p330) << " " << int(k.p341));
        EXPECT_EQ(AL_RestThreshold(k.p330, k.p341), k.threshold);
        for (int32_t d320 : {k.threshold, k.threshold + 1, 10000}) {
            c = NewAdult();
            c->personality(330) = k.p330;
            c->personality(341) = k.p341;
            c->drive(320) = uint16_t(d320);
            crt::srand(3);
            float best = 0.0f;  // any score above the threshold wins
            AL_IntentRest(&c->task, &best);
            CourtDraws d{3};
            const bool rests = d320 > k.threshold;
            const float score =
                rests ? CourtJitter(0.99f * float(d320 - k.threshold) / float(10000 - k.threshold), d.next()) : 0.0f;
            EXPECT_FLOAT_EQ(best, score) << d320;
            EXPECT_EQ(c->queue().slots[0], rests ? AL_BehaviorSettle : AL_BehaviorIdle) << d320;
            EXPECT_EQ(c->queue().slots[1], rests ? AL_BehaviorRest : nullptr) << d320;
        }
    }
}

TEST_F(CourtshipTest, RestSitsInItsPosesUntilRestedOrTheTimeIsOver) {
    struct Case {
        uint16_t d320;
        bool rested;  // ends because the tiredness fell below 100
    };
    const Case cases[] = {{10000, false}, {5000, false}, {400, true}, {100, true}, {99, true}};
    for (const Case& k : cases) {
        for (uint32_t seed : {1u, 77u, 4242u}) {
            SCOPED_TRACE(testing::Message() << k.d320 << " seed " << seed);
            c = NewAdult();
            c->drive(320) = k.d320;
            AL_SetBehavior(&c->task, AL_BehaviorRest, -1);
            crt::srand(seed);
            int frames = 0;
            uint16_t before = c->drive(320);
            int32_t r = kBehaviorContinue;
            while (r == kBehaviorContinue && frames < 1000) {
                before = c->drive(320);
                r = AL_BehaviorRest(&c->task);
                ++frames;
                EXPECT_GE(c->work.motion.next, 60);
                EXPECT_LE(c->work.motion.next, 71);
                EXPECT_LE(c->drive(320), before);  // never rises
            }
            EXPECT_EQ(r, kBehaviorDone);
            if (k.rested) {
                EXPECT_LT(c->drive(320), 100);
                if (frames > 1) {  // not a frame earlier
                    EXPECT_GE(before, 100);
                }
                EXPECT_LE(frames, 301);
            } else {
                EXPECT_GE(c->drive(320), 100);
                EXPECT_GE(frames, 121);  // 120 to 300 frames of rest
                EXPECT_LE(frames, 301);
            }
        }
    }
}

TEST_F(CourtshipTest, APairDancesAndLaysAnEggOfBothPartnersAlleles) {
    // The courter (c) and the one who joins (b), 3.0 apart, both registered.
    b = NewAdult(8);
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    b->work.object.pos = {3.0f, 0.0f, 0.0f};
    c->drive(314) = 10000;
    b->drive(314) = 6000;
    // Alleles 0 and 1 in every pair of the courter, 2 and 3 in the other's.
    constexpr size_t kFirst = offsetof(PomuGenes, grades), kEnd = offsetof(PomuGenes, shiny) + 2;
    auto* gc = reinterpret_cast<uint8_t*>(&c->data.genes);
    auto* gb = reinterpret_cast<uint8_t*>(&b->data.genes);
    for (size_t at = kFirst; at < kEnd; at += 2) {
        gc[at] = 0, gc[at + 1] = 1;
        gb[at] = 2, gb[at + 1] = 3;
    }
    ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
    ASSERT_GE(ALW_Register(kAlwPomu, &b->task, 8, &b->data), 0);
    crt::srand(11);

    // The courter places its field of kind 171, radius 30.
    AL_SetBehavior(&c->task, AL_BehaviorCourt, -1);
    EXPECT_EQ(AL_BehaviorCourt(&c->task), kBehaviorContinue);
    ASSERT_NE(c->work.fieldTask, nullptr);
    ASSERT_NE(c->work.fieldTask->objectWork->collision, nullptr);
    EXPECT_EQ(c->work.fieldTask->objectWork->collision->shapes[0].kind, kCourtshipField);
    EXPECT_FLOAT_EQ(c->work.fieldTask->objectWork->collision->shapes[0].a, 30.0f);

    // The other touches it and joins (its drive is above 5,000).
    TouchField(b.get(), kCourtshipField, &c->task);
    float best = 0.2f;
    AL_IntentJoinCourtship(&b->task, &best);
    ASSERT_EQ(b->current(), AL_BehaviorCourtshipDance);
    b->work.object.collision = nullptr;
    EXPECT_EQ(ALW_EntryOf(&b->task)->target, ALW_EntryOf(&c->task));

    // Both run frame by frame, every motion ending at once.
    int frames = 0;
    bool linked = false;
    int32_t rb = kBehaviorContinue, rc = kBehaviorContinue;
    while ((rb == kBehaviorContinue || rc == kBehaviorContinue) && frames < 2000) {
        c->work.motion.flags |= kMotionCtlEnded;
        b->work.motion.flags |= kMotionCtlEnded;
        if (rb == kBehaviorContinue) rb = AL_BehaviorCourtshipDance(&b->task);
        if (rc == kBehaviorContinue) rc = AL_BehaviorCourt(&c->task);
        if (ALW_GetPartner(&b->task) != nullptr) {
            linked = true;
            EXPECT_EQ(ALW_GetPartner(&c->task), ALW_EntryOf(&b->task));
        }
        ++frames;
    }
    EXPECT_TRUE(linked);
    EXPECT_EQ(rb, kBehaviorDone);
    EXPECT_EQ(rc, kBehaviorDone);
    EXPECT_GT(frames, 300);                        // the dance took its time
    EXPECT_EQ(ALW_GetPartner(&b->task), nullptr);  // the link is let go
    EXPECT_EQ(b->drive(314), 0);
    EXPECT_EQ(c->drive(314), 0);

    // One egg, halfway between them, every allele from one of the partners:
    // of each pair one allele is the courter's (0 or 1), the other the
    // other's (2 or 3).
    ASSERT_EQ(ALW_Count(kAlwEgg), 1);
    Task* egg = nullptr;
    for (int i = 0; i < ALW_Capacity(kAlwEgg); ++i)
        if (ALW_EntryAt(kAlwEgg, i)->task != nullptr) egg = ALW_EntryAt(kAlwEgg, i)->task;
    ASSERT_NE(egg, nullptr);
    EXPECT_FLOAT_EQ(egg->objectWork->pos.x, 1.5f);
    const PomuData* eggData = PomuWorkOf(egg)->data;
    ASSERT_NE(eggData, nullptr);
    EXPECT_EQ(eggData->kind, kPomuKindEgg);
    const auto* ge = reinterpret_cast<const uint8_t*>(&eggData->genes);
    for (size_t at = kFirst; at < kEnd; at += 2) {
        const bool courterFirst = ge[at] <= 1 && ge[at + 1] >= 2 && ge[at + 1] <= 3;
        const bool courterSecond = ge[at + 1] <= 1 && ge[at] >= 2 && ge[at] <= 3;
        EXPECT_TRUE(courterFirst || courterSecond) << at << ": " << int(ge[at]) << " " << int(ge[at + 1]);
    }
}

TEST_F(CourtshipTest, DanceEndsWhenTheCourterStopsCourting) {
    b = NewAdult(8);
    b->work.object.pos = {3.0f, 0.0f, 0.0f};
    ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
    ASSERT_GE(ALW_Register(kAlwPomu, &b->task, 8, &b->data), 0);
    AL_SetBehavior(&c->task, AL_BehaviorCourt, -1);
    AL_BehaviorCourt(&c->task);
    AL_SetBehavior(&b->task, AL_BehaviorCourtshipDance, -1);
    ALW_SetTarget(&b->task, &c->task);
    EXPECT_EQ(AL_BehaviorCourtshipDance(&b->task), kBehaviorContinue);
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);  // the courter was called away
    EXPECT_EQ(c->work.fieldTask, nullptr);          // its field ended with the courtship
    EXPECT_EQ(AL_BehaviorCourtshipDance(&b->task), kBehaviorDone);
    EXPECT_EQ(ALW_Count(kAlwEgg), 0);
}

}  // namespace
