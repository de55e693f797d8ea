// The collision pass beside a plain reference pass written here from the
// pass's rules: the class lists met in their fixed order, every pair in list
// order, the bounding test on the positions as they stand when the pair comes
// up, the near-object note, and every shape of A against every shape of B
// unless excluded or disabled (the shape tests themselves are the game's).
// Both run on the same registered records, restored between the two runs, and
// must leave every position, flag, hit, near-object entry and player push the
// same to the bit, over random worlds: crowded ones where pushes chain through
// the lists, every list full, lists of a few entries, and lists holding a task
// twice or a task whose record went away after it registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/c_colli_shape.h"
#include "src/land/land.h"
#include "src/land/land_hooks.h"
#include "src/player/player.h"

namespace {

// ---- The players as the pass sees them: test stand-ins for the hooks.
ObjectWork* g_playerObject[2];
Task* g_playerTask[2];
VxVector g_push[2];
VxVector g_history[2];
VxVector g_previous[2];
VxVector g_speed[2];

ObjectWork* PlayerObject(int32_t player) { return (player == 0 || player == 1) ? g_playerObject[player] : nullptr; }
int32_t PlayerOfTask(const Task* task) {
    for (int32_t p = 0; p < 2; ++p)
        if (task != nullptr && task == g_playerTask[p]) return p;
    return -1;
}
void PreviousPlayerPosition(int32_t player, VxVector* out) { *out = g_previous[player]; }
void RewritePlayerPosition(int32_t player, const VxVector* position) { g_history[player] = *position; }
VxVector PlayerLocalSpeed(int32_t player) { return g_speed[player]; }
VxVector* PlayerPush(int32_t player) { return &g_push[player]; }

// ---- The reference pass.
constexpr uint8_t kClasses = 10;
// The shape flag that keeps a shape from records of each class.
constexpr uint32_t kExclusion[kClasses] = {0x40000,  0,        0x80000,  0x80000, 0x100000,
                                           0x100000, 0x200000, 0x200000, 0,       0x400000};

void NoteNear(ObjectWork* a, ObjectWork* b, float d2) {
    for (int p = 0; p < 2; ++p) {
        if (g_playerObject[p] == nullptr || g_playerObject[p] != a) continue;
        if (b->kind == 17) {
            if (PlayerNearKind17Count[p] >= kNearKind17Capacity) continue;
            PlayerNearKind17[p][PlayerNearKind17Count[p]++] = {b, d2};
            PlayerNearKind17[p][PlayerNearKind17Count[p]] = {nullptr, 0.0f};
        } else {
            if (PlayerNearOtherCount[p] >= kNearOtherCapacity) continue;
            PlayerNearOther[p][PlayerNearOtherCount[p]++] = {b, d2};
            PlayerNearOther[p][PlayerNearOtherCount[p]] = {nullptr, 0.0f};
        }
    }
}

void ReferencePair(Task* ta, Task* tb, uint32_t* tests) {
    ObjectWork* oa = ta->objectWork;
    ObjectWork* ob = tb->objectWork;
    CollisionRecord* a = oa != nullptr ? oa->collision : nullptr;
    CollisionRecord* b = ob != nullptr ? ob->collision : nullptr;
    if (a == nullptr || b == nullptr) return;
    ++*tests;
    const float dx = oa->pos.x - ob->pos.x;
    const float dy = oa->pos.y - ob->pos.y;
    const float dz = oa->pos.z - ob->pos.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < 10000.0f && a->collisionClass == 0 && (b->flags & 0x40) != 0) NoteNear(oa, ob, d2);
    const float reach = a->radius + b->radius;
    if (!(reach * reach > d2)) return;
    for (int i = 0; i < a->shapeCount; ++i) {
        for (int j = 0; j < b->shapeCount; ++j) {
            if ((b->shapes[j].flags & kExclusion[a->collisionClass]) != 0) continue;
            if ((a->shapes[i].flags & kExclusion[b->collisionClass]) != 0) continue;
            if ((a->shapes[i].flags & 0x10) != 0 || (b->shapes[j].flags & 0x10) != 0) continue;
            collision::ShapeSide sa, sb;
            collision::MakeSide(a, i, &sa);
            collision::MakeSide(b, j, &sb);
            collision::TestShapePair(sa, sb);
        }
    }
}

// The lists as registered, in registration order; returns the pairs whose
// records both exist.
uint32_t ReferencePass(const std::vector<Task*> (&lists)[kClasses]) {
    CollisionResetHitIterator();
    for (int p = 0; p < 2; ++p) {
        PlayerNearKind17Count[p] = 0;
        PlayerNearOtherCount[p] = 0;
        PlayerNearKind17[p][0] = {nullptr, 0.0f};
        PlayerNearOther[p][0] = {nullptr, 0.0f};
    }
    uint32_t tests = 0;
    auto within = [&](int c) {
        for (size_t i = 0; i < lists[c].size(); ++i)
            for (size_t j = i + 1; j < lists[c].size(); ++j) ReferencePair(lists[c][i], lists[c][j], &tests);
    };
    auto against = [&](int c, std::vector<int> others) {
        for (Task* a : lists[c])
            for (int other : others)
                for (Task* b : lists[other]) ReferencePair(a, b, &tests);
    };
    within(0);
    against(0, {2, 3, 4, 5, 6, 7, 8, 9});
    against(1, {0, 2, 3, 4, 5, 9});
    within(9);
    against(9, {2, 3, 4, 5, 6, 7});
    within(3);
    against(3, {4, 5});
    against(4, {5});
    within(5);
    return tests;
}

// ---- The records' state, saved, restored and compared.
struct Saved {
    ObjectWork object;
    CollisionRecord record;
    std::vector<CollisionShape> shapes;
};

struct Outcome {
    std::vector<Saved> tasks;
    std::vector<CollisionNearEntry> near;
    uint16_t nearCounts[4];
    VxVector push[2], history[2];
    uint32_t tests;
};

Outcome Capture(const std::vector<Task*>& tasks, uint32_t tests) {
    Outcome o{};
    for (Task* t : tasks) {
        Saved s{*t->objectWork, {}, {}};
        if (CollisionRecord* r = t->objectWork->collision) {
            s.record = *r;
            s.shapes.assign(r->shapes, r->shapes + r->shapeCount);
        }
        o.tasks.push_back(s);
    }
    for (int p = 0; p < 2; ++p) {
        o.near.insert(o.near.end(), PlayerNearKind17[p], PlayerNearKind17[p] + PlayerNearKind17Count[p] + 1);
        o.near.insert(o.near.end(), PlayerNearOther[p], PlayerNearOther[p] + PlayerNearOtherCount[p] + 1);
        o.nearCounts[2 * p] = PlayerNearKind17Count[p];
        o.nearCounts[2 * p + 1] = PlayerNearOtherCount[p];
        o.push[p] = g_push[p];
        o.history[p] = g_history[p];
    }
    o.tests = tests;
    return o;
}

void Restore(const std::vector<Task*>& tasks, const Outcome& o) {
    for (size_t i = 0; i < tasks.size(); ++i) {
        const Saved& s = o.tasks[i];
        *tasks[i]->objectWork = s.object;
        if (CollisionRecord* r = tasks[i]->objectWork->collision) {
            *r = s.record;
            std::copy(s.shapes.begin(), s.shapes.end(), r->shapes);
        }
    }
    for (int p = 0; p < 2; ++p) {
        g_push[p] = o.push[p];
        g_history[p] = o.history[p];
    }
}

bool SameBits(const VxVector& a, const VxVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every difference between the two outcomes, as text ("" when none).
std::string Differences(const Outcome& got, const Outcome& want) {
    std::string out;
    auto note = [&out](const std::string& what) {
        if (out.size() < 2000) out += what + "\n";
    };
    if (got.tests != want.tests)
        note("bounding tests " + std::to_string(got.tests) + " vs " + std::to_string(want.tests));
    for (size_t i = 0; i < got.tasks.size(); ++i) {
        const Saved& g = got.tasks[i];
        const Saved& w = want.tasks[i];
        const std::string at = "task " + std::to_string(i) + ": ";
        if (!SameBits(g.object.pos, w.object.pos)) note(at + "position");
        if (g.object.flags != w.object.flags) note(at + "object flags");
        if (std::memcmp(&g.object.ang, &w.object.ang, sizeof g.object.ang) != 0) note(at + "angles");
        const CollisionRecord& gr = g.record;
        const CollisionRecord& wr = w.record;
        if (gr.flags != wr.flags) note(at + "record flags");
        if (gr.hitCount != wr.hitCount) note(at + "hit count");
        for (int h = 0; h < kCollisionHits; ++h) {
            const CollisionHit& a = gr.hits[h];
            const CollisionHit& b = wr.hits[h];
            if (a.ownShape != b.ownShape || a.partnerShape != b.partnerShape || a.flags != b.flags ||
                a.partner != b.partner)
                note(at + "hit " + std::to_string(h));
        }
        if (!SameBits(gr.contactNormal, wr.contactNormal)) note(at + "contact normal");
        if (gr.lastOwnShape != wr.lastOwnShape || gr.lastPartnerShape != wr.lastPartnerShape ||
            gr.lastPartner != wr.lastPartner)
            note(at + "last hit");
        for (size_t s = 0; s < g.shapes.size(); ++s) {
            if (g.shapes[s].strength != w.shapes[s].strength || g.shapes[s].flags != w.shapes[s].flags ||
                !SameBits(g.shapes[s].centre, w.shapes[s].centre))
                note(at + "shape " + std::to_string(s));
        }
    }
    if (std::memcmp(got.nearCounts, want.nearCounts, sizeof got.nearCounts) != 0) note("near-object counts");
    for (size_t i = 0; i < got.near.size() && i < want.near.size(); ++i)
        if (got.near[i].object != want.near[i].object ||
            !SameBits(got.near[i].squaredDistance, want.near[i].squaredDistance))
            note("near-object entry " + std::to_string(i));
    for (int p = 0; p < 2; ++p) {
        if (!SameBits(got.push[p], want.push[p])) note("player " + std::to_string(p) + " push");
        if (!SameBits(got.history[p], want.history[p])) note("player " + std::to_string(p) + " history");
    }
    return out;
}

// ---- Random worlds.
struct WorldKind {
    const char* name;
    int counts[kClasses];  // -1: the class's capacity
    float span;            // side of the cube the positions fill
    bool odd;              // tasks registered twice, records freed after registering, a NaN position
    bool busy;             // records do collide: some are moved and some hit
};

class CollisionPassBesideReference : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        saved_ = LandCalls;
        LandCalls.playerObject = &PlayerObject;
        LandCalls.playerOfTask = &PlayerOfTask;
        LandCalls.previousPlayerPosition = &PreviousPlayerPosition;
        LandCalls.rewritePlayerPosition = &RewritePlayerPosition;
        LandCalls.playerLocalSpeed = &PlayerLocalSpeed;
        LandCalls.playerPush = &PlayerPush;
    }
    void TearDown() override {
        LandCalls = saved_;
        for (int p = 0; p < 2; ++p) {
            g_playerObject[p] = nullptr;
            g_playerTask[p] = nullptr;
        }
        CollisionResetAll();
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
    }

    // One world of the kind, registered; then the pass and the reference on
    // the same records. Empty when they agree.
    std::string Compare(const WorldKind& kind, uint32_t seed) {
        std::mt19937 rng(seed);
        auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto chance = [&rng](double p) { return std::bernoulli_distribution(p)(rng); };
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        std::vector<Task*> tasks;
        for (int c = 0; c < kClasses; ++c) {
            const int count = kind.counts[c] < 0 ? CollisionClassCapacity[c] : kind.counts[c];
            for (int i = 0; i < count; ++i) {
                Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "pass");
                ObjectWork* o = t->objectWork;
                o->pos = {uniform(-kind.span, kind.span) * 0.5f, uniform(-kind.span, kind.span) * 0.25f,
                          uniform(-kind.span, kind.span) * 0.5f};
                o->ang = {pick(4) == 0 ? pick(65536) : 0, pick(65536), pick(4) == 0 ? pick(65536) : 0};
                o->kind = uint8_t(chance(0.2) ? 17 : pick(32));
                std::vector<CollisionShape> shapes(size_t(1 + pick(3)));
                for (CollisionShape& s : shapes) {
                    static const uint8_t kForms[] = {kShapeSphere,         kShapeSphere, kShapeCylinder, kShapeCylinder,
                                                     kShapeTiltedCylinder, kShapeBox,    kShapeCapsule};
                    s = CollisionShape{};
                    s.form = kForms[pick(7)];
                    if (c == 0 && chance(0.5)) s.form = kShapePlayerBody;
                    if (c == 1 && chance(0.3)) s.form = kShapeSweptSphere;
                    s.classMask = uint8_t(pick(256));
                    s.strength = uint8_t(pick(256) & ~0x10);
                    s.a = uniform(1.0f, 8.0f);
                    s.b = uniform(1.0f, 8.0f);
                    s.c = uniform(1.0f, 8.0f);
                    s.centre = {uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)};
                    s.angleX = pick(4) == 0 ? pick(65536) : 0;
                    s.angleY = pick(65536);
                    s.angleZ = pick(4) == 0 ? pick(65536) : 0;
                    static const uint32_t kFlags[] = {kShapeGivesNoHit, kShapeTakesNoHit, kShapeUnrotated,
                                                      kShapeVulnerable, kShapeOtherOrder, kShapeNoPushWhenDamaged,
                                                      kShapeVulnerable, kShapeUnrotated,  0x40000,
                                                      0x80000,          0x100000,         0x200000,
                                                      0x400000,         kShapeDisabled};
                    for (uint32_t flag : kFlags)
                        if (chance(0.08)) s.flags |= flag;
                }
                // Class 3 also comes with shared shapes, which never join the near lists.
                if (c == 3 && chance(0.3)) {
                    shared_.push_back(std::make_unique<std::vector<CollisionShape>>(shapes));
                    CollisionInitShared(t, shared_.back()->data(), int32_t(shapes.size()), c);
                } else {
                    CollisionInit(t, shapes.data(), int32_t(shapes.size()), c);
                }
                if (chance(0.1)) CollisionSetRadius(t, uniform(0.5f, 40.0f));
                tasks.push_back(t);
            }
        }
        // Players 0 and 1: the first two class-0 tasks, moving.
        int players = 0;
        for (Task* t : tasks) {
            if (players < 2 && t->objectWork->collision->collisionClass == 0) {
                g_playerObject[players] = t->objectWork;
                g_playerTask[players] = t;
                g_speed[players] = {uniform(-3, 3), 0.0f, uniform(-3, 3)};
                g_previous[players] = {t->objectWork->pos.x - 1.0f, t->objectWork->pos.y, t->objectWork->pos.z};
                ++players;
            }
        }
        // Registration in a shuffled order; the odd worlds register some tasks
        // twice and free some records after registering.
        std::vector<Task*> order = tasks;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<Task*> lists[kClasses];
        for (Task* t : order) {
            const int c = t->objectWork->collision->collisionClass;
            const int times = kind.odd && chance(0.1) ? 2 : 1;
            for (int k = 0; k < times; ++k)
                if (CollisionRegister(t) == 1) lists[c].push_back(t);
        }
        if (kind.odd) {
            for (Task* t : tasks) {
                if (g_playerTask[0] == t || g_playerTask[1] == t) continue;
                if (chance(0.05)) CollisionFree(t);
            }
            tasks.front()->objectWork->pos.y = std::numeric_limits<float>::quiet_NaN();
        }
        for (int p = 0; p < 2; ++p) g_push[p] = g_history[p] = {0.0f, 0.0f, 0.0f};
        const Outcome before = Capture(tasks, 0);

        CollisionPass();
        const Outcome production = Capture(tasks, CollisionBoundingTests);
        Restore(tasks, before);
        const uint32_t tests = ReferencePass(lists);
        const Outcome reference = Capture(tasks, tests);

        // A world in which nothing happened would compare little.
        EXPECT_GT(reference.tests, 0u);
        if (kind.busy) {
            int moved = 0, hit = 0;
            for (size_t i = 0; i < tasks.size(); ++i) {
                moved += SameBits(reference.tasks[i].object.pos, before.tasks[i].object.pos) ? 0 : 1;
                hit += reference.tasks[i].record.hitCount > 0 ? 1 : 0;
            }
            EXPECT_GT(moved, 0);
            EXPECT_GT(hit, 1);
        }
        for (Task* t : tasks) FreeTask(t);
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            g_playerObject[p] = nullptr;
            g_playerTask[p] = nullptr;
        }
        shared_.clear();
        return Differences(production, reference);
    }

    LandHooks saved_{};
    std::vector<std::unique_ptr<std::vector<CollisionShape>>> shared_;
};

TEST_F(CollisionPassBesideReference, LeavesEveryRecordAsThePlainPassDoes) {
    const WorldKind kinds[] = {
        // Crowded: most pairs overlap, so pushes chain through the lists.
        {"crowded", {4, 20, 15, 30, 60, 20, 10, 10, 12, 5}, 50.0f, false, true},
        {"crowded, odd", {6, 12, 20, 25, 40, 25, 8, 8, 8, 6}, 40.0f, true, true},
        // Every list full, far apart as in a large stage, and packed.
        {"full, spread", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 4000.0f, false, false},
        {"full, packed", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 250.0f, false, true},
        {"full, packed, odd", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 250.0f, true, true},
        // A few entries a list: runs shorter than, equal to and just over a
        // group of four.
        {"short lists", {2, 3, 1, 5, 4, 6, 3, 7, 2, 3}, 25.0f, false, true},
        {"short lists, odd", {3, 1, 4, 2, 5, 3, 1, 2, 9, 2}, 25.0f, true, true},
        {"one list empty", {2, 0, 5, 0, 9, 0, 4, 0, 3, 0}, 30.0f, false, true},
    };
    for (const WorldKind& kind : kinds) {
        for (uint32_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(std::string(kind.name) + ", seed " + std::to_string(seed));
            EXPECT_EQ(Compare(kind, seed), "");
        }
    }
}

}  // namespace
