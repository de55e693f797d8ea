// Shows and audiences: what each show starts and its field (kind, spot,
// radius, lifetime), nothing from nothing, joining a dance or a music show or
// watching it with the drive costs, the performance that lasts while its field
// touches, and the watchers' closing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

struct ShowDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

uint8_t& ShowLessonByte(Creature& c, int offset) { return reinterpret_cast<uint8_t*>(&c.data)[offset]; }

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        table_.assign(600, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.end = 1000.0f;
            e.speed = 1.0f;
        }
        c = MakeCreature();
        owner = MakeCreature();
        InitMotionControl(&c->work.motion, table_.data());
        InitMotionControl(&owner->work.motion, table_.data());
        ALW_ClearAll();
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        AL_SetBehavior(&owner->task, AL_BehaviorIdle, -1);
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        c->work.object.collision = &record;
    }
    void TearDown() override {
        c->work.object.collision = nullptr;
        for (Creature* k : {c.get(), owner.get()}) {
            if (k->task.child != nullptr) FreeTaskWhenChildless(&k->task);
        }
        ALW_ClearAll();
        GameHooks = savedHooks_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A field of the kind at `at` touches the creature's shape 1; `byOwner`
    // makes it the owner creature's child field.
    void Touch(int kind, VxVector at = {0, 0, 0}, bool byOwner = false) {
        fieldShape = {};
        fieldShape.kind = uint8_t(kind);
        fieldRecord = {};
        fieldRecord.shapes = &fieldShape;
        fieldRecord.shapeCount = 1;
        fieldObject = {};
        fieldObject.collision = &fieldRecord;
        fieldObject.pos = at;
        field = {};
        field.objectWork = &fieldObject;
        field.parent = byOwner ? &owner->task : nullptr;
        record.hits[0] = {1, 0, 0, &field};
    }
    void Untouch() { record.hits[0] = {0xFF, 0xFF, 0, nullptr}; }
    std::vector<PomuBehaviorFn> Queue() const {
        std::vector<PomuBehaviorFn> q;
        for (int i = 0; i < c->work.behavior.count; ++i) q.push_back(c->work.behavior.slots[i]);
        return q;
    }

    std::vector<MotionTableEntry> table_;
    std::unique_ptr<Creature> c, owner;
    CollisionRecord record{};
    CollisionShape fieldShape{};
    CollisionRecord fieldRecord{};
    ObjectWork fieldObject{};
    Task field{};
    KernelHooks savedHooks_{};
};

TEST_F(ShowTest, EachShowStartsItsBehaviourAndItsFieldAhead) {
    struct Case {
        int (*start)(Task*);
        int lesson;  // the lesson byte's offset
        uint8_t bits;
        const PomuBehaviorFn* table;
        int tableBase;
        std::vector<int> set;  // the bits the pick chooses from
        int kind, n, m;
    };
    const Case cases[] = {
        {AL_StartDanceShow, 355, 0x42, AL_ShowTable, 0, {1, 6}, 165, 1800, 4200},
        {AL_StartDanceShow, 355, 0x80, AL_ShowTable, 0, {7}, 165, 1800, 4200},
        {AL_StartMusicShow, 353, 0xE9, AL_InstrumentTable, 0, {0, 3}, 166, 1800, 4200},  // bits 5-7 are no instrument
        {AL_StartSongShow, 354, 0x14, AL_ShowTable, 8, {2, 4}, 167, 1500, 3300},
    };
    for (const Case& k : cases) {
        for (uint32_t seed : {2u, 222u, 22222u}) {
            SCOPED_TRACE(testing::Message() << "lesson " << k.lesson << " bits " << int(k.bits) << " seed " << seed);
            c->data = PomuData{};
            c->data.kind = kPomuKindChild;
            ShowLessonByte(*c, k.lesson) = k.bits;
            c->work.object.pos = {10.0f, 2.0f, -4.0f};
            c->work.object.ang.y = 0x4000;  // facing +x
            c->work.fieldTask = nullptr;
            crt::srand(seed);
            ASSERT_EQ(k.start(&c->task), 1);
            ShowDraws d{seed};
            const int pick = k.set[size_t(d.next() * (float(k.set.size()) - 0.0001f))];
            const int lifetime = k.n + int(d.next() * float(k.m - k.n + 1));
            EXPECT_EQ(c->current(), k.table[k.tableBase + pick]);
            Task* f = c->work.fieldTask;
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->parent, &c->task);
            EXPECT_EQ(f->objectWork->collision->shapes[0].kind, k.kind);
            EXPECT_EQ(f->objectWork->collision->shapes[0].a, 20.0f);
            EXPECT_EQ(f->objectWork->spare, lifetime);
            EXPECT_NEAR(f->objectWork->pos.x, 18.0f, 1e-4f);
            EXPECT_FLOAT_EQ(f->objectWork->pos.y, 2.0f);
            EXPECT_NEAR(f->objectWork->pos.z, -4.0f, 1e-4f);
            FreeTask(f);
        }
    }
}

TEST_F(ShowTest, ASongWithoutSongsIsSungOnlyWithTheSingingBit) {
    struct Case {
        uint32_t knowledge;
        float alignment;
        PomuBehaviorFn expect;  // null: nothing starts
        int kind, n, m;
    };
    const Case cases[] = {
        {1u << 10, -0.5f, AL_BehaviorSingAlong, 167, 1200, 2400},
        {1u << 10, 0.8f, AL_BehaviorSingAlong, 167, 1200, 2400},
        {1u << 10, -0.51f, AL_BehaviorHum, 168, 1800, 3600},
        {~(1u << 10), 1.0f, nullptr, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.knowledge << " alignment " << k.alignment);
        c->data.knowledge = int32_t(k.knowledge);
        c->data.alignment = k.alignment;
        ShowLessonByte(*c, 354) = 0xE0;  // no song among bits 0-4
        c->work.fieldTask = nullptr;
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        crt::srand(8);
        const int started = AL_StartSongShow(&c->task);
        if (k.expect == nullptr) {
            EXPECT_EQ(started, 0);
            EXPECT_EQ(c->current(), AL_BehaviorStand);
            EXPECT_EQ(c->work.fieldTask, nullptr);
            continue;
        }
        ASSERT_EQ(started, 1);
        EXPECT_EQ(c->current(), k.expect);
        ShowDraws d{8};
        Task* f = c->work.fieldTask;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->objectWork->collision->shapes[0].kind, k.kind);
        EXPECT_EQ(f->objectWork->spare, k.n + int(d.next() * float(k.m - k.n + 1)));
        FreeTask(f);
    }
}

TEST_F(ShowTest, NothingToPerformOrAlreadyInTheFieldStartsNothing) {
    struct Case {
        int (*start)(Task*);
        int lesson;
        uint8_t bits;
        int touching;  // a field the creature stands in (0: none)
    };
    const Case cases[] = {
        {AL_StartDanceShow, 355, 0x00, 0},   {AL_StartMusicShow, 353, 0xE0, 0},   {AL_StartSongShow, 354, 0x00, 0},
        {AL_StartDanceShow, 355, 0xFF, 165}, {AL_StartMusicShow, 353, 0x1F, 166}, {AL_StartSongShow, 354, 0x1F, 167},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "lesson " << k.lesson << " touching " << k.touching);
        c->data = PomuData{};
        c->data.kind = kPomuKindChild;
        ShowLessonByte(*c, k.lesson) = k.bits;
        if (k.touching != 0) Touch(k.touching);
        else Untouch();
        c->work.fieldTask = nullptr;
        AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
        crt::srand(41);
        EXPECT_EQ(k.start(&c->task), 0);
        EXPECT_EQ(c->current(), AL_BehaviorStand);
        EXPECT_EQ(c->work.fieldTask, nullptr);
        ShowDraws d{41};
        EXPECT_EQ(crt::Rand01(), d.next());  // nothing was drawn
    }
}

TEST_F(ShowTest, JoiningADanceDancesAKnownDanceAndCostsDrives) {
    owner->work.object.pos = {5.0f, 0.0f, 5.0f};
    Touch(165, {2.0f, 0.0f, 3.0f}, true);
    struct Case {
        uint8_t dances;
        uint16_t d316, d318, ownerD318;
    };
    const Case cases[] = {{0x00, 9000, 6000, 6000}, {0x24, 9000, 3000, 2500}, {0x01, 9500, 4000, 9000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.dances));
        ShowLessonByte(*c, 355) = k.dances;
        c->drive(316) = k.d316;
        c->drive(318) = k.d318;
        owner->drive(318) = k.ownerD318;
        c->move.target = {};
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        const uint32_t seed = 17;
        crt::srand(seed);
        float best = 0.2f;
        AL_IntentJoinPerformance(&c->task, &best);
        EXPECT_EQ(best, 0.99f);  // the jittered score is at least 0.4 x 0.88
        ShowDraws d{seed};
        d.next();  // the jitter
        if (k.dances == 0) {
            EXPECT_EQ(Queue(), (std::vector<PomuBehaviorFn>{AL_BehaviorFaceMoveTarget, AL_BehaviorSettle,
                                                            AL_BehaviorWatchDance}));
            EXPECT_EQ(c->move.target.x, 5.0f);  // the performer
            EXPECT_EQ(c->drive(316), k.d316);
            EXPECT_EQ(c->drive(318), k.d318);
            EXPECT_EQ(owner->drive(318), k.ownerD318);
            continue;
        }
        std::vector<int> set;
        for (int i = 0; i < 8; ++i)
            if (k.dances & (1 << i)) set.push_back(i);
        const int dance = set[size_t(d.next() * (float(set.size()) - 0.0001f))];
        EXPECT_EQ(Queue(), (std::vector<PomuBehaviorFn>{AL_BehaviorFaceMoveTarget, AL_ShowTable[dance]}));
        EXPECT_EQ(c->move.target.x, 2.0f);  // the field
        EXPECT_EQ(c->move.target.z, 3.0f);
        EXPECT_EQ(c->drive(316), k.d316 - 4000);
        EXPECT_EQ(c->drive(318), k.d318 > 4000 ? k.d318 - 4000 : 0);
        EXPECT_EQ(owner->drive(318), k.ownerD318 > 4000 ? k.ownerD318 - 4000 : 0);
    }
}

TEST_F(ShowTest, JoinPerformanceNeedsItsFieldAndItsScore) {
    // Without the field nothing happens; with D316 0 the raised drive 3,000
    // is above the threshold 1,000 and scores 0.99 x 2,000 / 9,000.
    c->drive(316) = 9000;
    float best = 0.2f;
    AL_IntentJoinPerformance(&c->task, &best);
    EXPECT_EQ(best, 0.2f);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
    Touch(165);
    c->drive(316) = 0;
    for (uint32_t seed : {1u, 9u, 99u, 999u}) {
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        best = 0.2f;
        crt::srand(seed);
        AL_IntentJoinPerformance(&c->task, &best);
        ShowDraws d{seed};
        const float s = 0.99f * 2000.0f / 9000.0f;
        const float score = 0.4f * s + d.next() * 0.6f * s;
        EXPECT_EQ(best, score > 0.2f ? 0.99f : 0.2f);
        EXPECT_EQ(c->current(), score > 0.2f ? AL_BehaviorFaceMoveTarget : AL_BehaviorIdle);
    }
}

TEST_F(ShowTest, JoiningMusicPlaysTheOwnersInstrumentOnlyWhenLearnedAndNeverInstrumentZero) {
    owner->work.object.pos = {-3.0f, 0.0f, 7.0f};
    struct Case {
        PomuBehaviorFn ownerPlays;  // null: a field without an owner
        uint8_t learned;
        PomuBehaviorFn joins;  // null: watches
    };
    const Case cases[] = {
        {AL_BehaviorPlay2, 0x04, AL_BehaviorPlay2},
        {AL_BehaviorPlay4, 0x10, AL_BehaviorPlay4},
        {AL_BehaviorPlay2, 0x1B, nullptr},
        {AL_BehaviorPlay0, 0x1F, nullptr},
        {nullptr, 0x1F, nullptr},
        {AL_BehaviorIdle, 0x1F, nullptr},
    };
    for (const Case& k : cases) {
        for (uint32_t seed : {4u, 44u}) {
            SCOPED_TRACE(testing::Message() << int(k.learned) << " seed " << seed);
            Touch(166, {1.0f, 0.0f, 1.0f}, k.ownerPlays != nullptr);
            if (k.ownerPlays != nullptr) AL_SetBehavior(&owner->task, k.ownerPlays, -1);
            ShowLessonByte(*c, 353) = k.learned;
            c->drive(316) = 9000;
            c->drive(318) = 9000;
            owner->drive(318) = 9000;
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            crt::srand(seed);
            float best = 0.2f;
            AL_IntentJoinMusic(&c->task, &best);
            EXPECT_EQ(best, 0.99f);
            EXPECT_EQ(c->move.target.x, k.ownerPlays != nullptr ? -3.0f : 1.0f);
            if (k.joins != nullptr) {
                EXPECT_EQ(Queue(), (std::vector<PomuBehaviorFn>{AL_BehaviorFaceMoveTarget, k.joins}));
                EXPECT_EQ(c->drive(316), 5000);
                EXPECT_EQ(c->drive(318), 5000);
                EXPECT_EQ(owner->drive(318), 6000);
                continue;
            }
            ShowDraws d{seed};
            d.next();  // the jitter
            const PomuBehaviorFn watcher = d.next() < 0.5f ? AL_BehaviorWatchMusicA : AL_BehaviorWatchMusicB;
            EXPECT_EQ(Queue(), (std::vector<PomuBehaviorFn>{AL_BehaviorFaceMoveTarget, AL_BehaviorSettle, watcher}));
            EXPECT_EQ(c->drive(316), 9000);
            EXPECT_EQ(owner->drive(318), 9000);
        }
    }
}

TEST_F(ShowTest, APerformanceLastsWhileAFieldOfItsKindTouches) {
    struct Case {
        PomuBehaviorFn behavior;
        int field;
        int base;
    };
    const Case cases[] = {
        {AL_BehaviorDance5, 165, 349}, {AL_BehaviorDance4, 165, 355},    {AL_BehaviorPlay3, 166, 389},
        {AL_BehaviorSong4, 167, 293},  {AL_BehaviorSingAlong, 167, 293}, {AL_BehaviorHum, 168, 293},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.base);
        Touch(k.field);
        AL_SetBehavior(&c->task, k.behavior, -1);
        EXPECT_EQ(k.behavior(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->work.motion.next, k.base);
        for (int frame = 2; frame <= 200; ++frame) ASSERT_EQ(k.behavior(&c->task), kBehaviorContinue) << frame;
        Touch(k.field == 165 ? 166 : 165);  // another show's field does not keep it going
        EXPECT_EQ(k.behavior(&c->task), kBehaviorDone);
    }
}

TEST_F(ShowTest, DanceFlourishesOrSwitchesBasesAtEachMotionEnd) {
    Touch(165);
    for (uint32_t k = 1; k <= 20; ++k) {
        const uint32_t seed = k * 2654435761u;
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorDance1, -1);
        crt::srand(seed);
        AL_BehaviorDance1(&c->task);
        EXPECT_EQ(c->work.motion.next, 358);
        ShowDraws d{seed};
        int base = 0;
        for (int end = 0; end < 8; ++end) {
            c->work.motion.flags = kMotionCtlEnded;
            AL_BehaviorDance1(&c->task);
            if (d.next() < 0.3f) {
                EXPECT_EQ(c->work.motion.next, 357);  // the flourish
            } else {
                base += 1;
                EXPECT_EQ(c->work.motion.next, base % 2 == 0 ? 358 : 359);
            }
        }
    }
}

TEST_F(ShowTest, WatchersCloseWhenTheirFieldIsGone) {
    struct Case {
        PomuBehaviorFn watcher;
        int field;
        int poseA, poseB, closing;
    };
    const Case cases[] = {{AL_BehaviorWatchDance, 165, 385, 63, 573},
                          {AL_BehaviorWatchMusicA, 166, 385, 63, 573},
                          {AL_BehaviorWatchMusicB, 166, 383, 383, 574}};
    for (const Case& k : cases) {
        for (uint32_t seed : {12u, 1212u}) {
            SCOPED_TRACE(testing::Message() << k.closing << " seed " << seed);
            Touch(k.field);
            AL_SetBehavior(&c->task, k.watcher, -1);
            crt::srand(seed);
            ShowDraws d{seed};
            ASSERT_EQ(k.watcher(&c->task), kBehaviorContinue);
            const float pose = k.poseA == k.poseB ? 0.0f : d.next();
            const int posed = 300 + int(d.next() * 301.0f);
            EXPECT_EQ(c->work.motion.next, pose < 0.5f ? k.poseA : k.poseB);
            for (int frame = 2; frame <= posed; ++frame) ASSERT_EQ(k.watcher(&c->task), kBehaviorContinue);
            Untouch();
            ASSERT_EQ(k.watcher(&c->task), kBehaviorContinue);
            EXPECT_EQ(c->work.motion.next, k.closing);
            const int closing = 180 + int(d.next() * 121.0f);
            int frames = 1;
            while (k.watcher(&c->task) == kBehaviorContinue && frames < 1000) ++frames;
            EXPECT_EQ(frames, closing);
        }
    }
}

}  // namespace
