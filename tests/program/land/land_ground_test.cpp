// Ground queries over a land table from the data module: the floor below a
// point, the polygon cache's triangles, sphere contacts, ray casts, the
// surroundings, the sphere move and the object steps on a moving lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "src/land/land_ground.h"
#include "support/land_scene.h"
#include "support/low_object.h"

namespace {

using namespace landtest;

class LandQueryTest : public LandTestBase {};

constexpr float kNone = -1000000.0f;

TEST_F(LandQueryTest, FloorBelowOverTheScene) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    struct Case {
        const char* what;
        float x, y, z, expected;
    };
    const Case cases[] = {
        {"floor centre", 0, 10, 0, 0.0f},
        {"floor corner area", -80, 3, 70, 0.0f},
        {"floor 0.01 below y", 20, 0.01f, 20, 0.0f},
        {"floor exactly at y is a ceiling", 20, 0.0f, 20, kNone},
        {"floor 0.5 above y", 20, -0.5f, 20, kNone},
        {"ramp middle", 250, 100, 10, 50.0f * kTan30},
        {"ramp low", 210, 40, -20, 10.0f * kTan30},
        {"off the geometry", 1000, 10, 1000, kNone},
        {"between floor and ramp", 150, 10, 0, kNone},
        {"water entry is ignored", 450, 50, 0, kNone},
        {"moving platform", 650, 15, 0, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxAngle3 ang = {11, 22, 33};
        const float h = GetFloorBelow(c.x, c.y, c.z, &ang);
        EXPECT_NEAR(h, c.expected, 1e-3f);
        EXPECT_EQ(ang.y, 22) << "out Y is not touched";
        if (c.expected == kNone || c.expected == 0.0f) {
            EXPECT_EQ(ang.x, 0);
            EXPECT_EQ(ang.z, 0);
        }
    }
    // The ramp's slope: normal (-sin 30, cos 30, 0): angle Z = 30 degrees = 5461.33 units.
    VxAngle3 ang = {};
    GetFloorBelow(250, 100, 0, &ang);
    EXPECT_EQ(ang.x, 0);
    EXPECT_NEAR(ang.z, 5461, 2);
}

struct Tri {
    std::array<float, 9> v;
    bool operator<(const Tri& o) const { return v < o.v; }
    bool operator==(const Tri& o) const { return v == o.v; }
};
Tri MakeTri(LandVec a, LandVec b, LandVec c) { return {{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}}; }
Tri MakeTri(const LandPolygon* p) { return {{p->a.x, p->a.y, p->a.z, p->b.x, p->b.y, p->b.z, p->c.x, p->c.y, p->c.z}}; }

std::vector<Tri> CachedTriangles(const VxObject* object) {
    std::vector<Tri> out;
    const LandPolygonCacheRecord* r = FindLandCacheRecord(object);
    if (r == nullptr) return out;
    for (const LandPolygon* p = r->first; p != nullptr; p = p->next) out.push_back(MakeTri(p));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(LandQueryTest, CacheHoldsExactlyTheFixtureTriangles) {
    LandTable* t = StartScene(GroundScene());
    ASSERT_NE(t, nullptr);
    const LandEntry* e = t->entries;
    const float h = 100.0f * kTan30;
    struct Case {
        const char* what;
        int entry;
        std::vector<Tri> expected;
    };
    const std::vector<Case> cases = {
        {"quad (a, b, c, d) gives (a, b, c) and (b, d, c)",
         kFloor,
         {MakeTri({-100, 0, -100}, {-100, 0, 100}, {100, 0, -100}),
          MakeTri({-100, 0, 100}, {100, 0, 100}, {100, 0, -100})}},
        {"flipped strip starts with (v0, v2, v1)",
         kRamp,
         {MakeTri({200, 0, -50}, {200, 0, 50}, {300, h, -50}), MakeTri({300, h, -50}, {200, 0, 50}, {300, h, 50})}},
        {"triangles as listed",
         kWall,
         {MakeTri({-150, 0, -100}, {-150, 100, -100}, {-150, 0, 100}),
          MakeTri({-150, 100, -100}, {-150, 100, 100}, {-150, 0, 100})}},
        {"node position moves the model",
         kMoving,
         {MakeTri({600, 10, -50}, {600, 10, 50}, {700, 10, -50}),
          MakeTri({600, 10, 50}, {700, 10, 50}, {700, 10, -50})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Tri> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(CachedTriangles(e[c.entry].object), expected);
    }
    EXPECT_EQ(FindLandCacheRecord(e[kDrawnOnly].object), nullptr) << "drawn-only entries are not collided";
    // Five collided entries of two triangles each; one record and one polygon stay free.
    EXPECT_EQ(LandCacheFreeRecords(), kLandCacheRecords - 5);
    EXPECT_EQ(LandCacheFreePolygons(), kLandCachePolygons - 10);
}

TEST_F(LandQueryTest, MovingEntryIsRebuiltEveryStepAndStaticOnesAreKept) {
    LandTable* t = StartScene(GroundScene());
    ASSERT_NE(t, nullptr);
    VxObject* moving = t->entries[kMoving].object;
    VxObject* floor = t->entries[kFloor].object;
    moving->pos[1] = 30.0f;
    floor->pos[1] = 5.0f;  // a static entry's record keeps the polygons it was built with
    UpdateLandPolygonCache();
    EXPECT_NEAR(GetFloorBelow(650, 50, 0, nullptr), 30.0f, 1e-4f);
    EXPECT_NEAR(GetFloorBelow(0, 50, 0, nullptr), 0.0f, 1e-4f);
    moving->pos[1] = -5.0f;
    UpdateLandPolygonCache();
    EXPECT_NEAR(GetFloorBelow(650, 50, 0, nullptr), -5.0f, 1e-4f);
    EXPECT_EQ(LandCacheFreePolygons(), kLandCachePolygons - 10) << "the old polygons went back to the pool";
}

TEST_F(LandQueryTest, NothingNearGivesEveryRecordAndPolygonBack) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    ASSERT_LT(LandCacheFreeRecords(), kLandCacheRecords);
    LandViewCameras[0].pos = {50000, 0, 50000};
    UpdateLandPolygonCache();
    EXPECT_EQ(LandCacheUsedHead(), nullptr);
    EXPECT_EQ(LandCacheFreeRecords(), kLandCacheRecords);
    EXPECT_EQ(LandCacheFreePolygons(), kLandCachePolygons);
    EXPECT_EQ(GetFloorBelow(0, 10, 0, nullptr), kNone);
}

TEST_F(LandQueryTest, With192BuildCandidatesNoRecordIsReleasedThatStep) {
    // Entry 0 alone at x = -5000; 128 table entries and 64 dynamic objects
    // around x = 5000 make 192 candidates at once.
    fixture::LandTableSpec spec;
    spec.models = {FlatQuad(-2, 2, -2, 2, 0)};
    spec.entries.push_back(Entry({-5000, 0, 0}, 5, kLandSolid, 0, {-5000, 0, 0}));
    for (int i = 0; i < 128; ++i)
        spec.entries.push_back(Entry({5000.0f + 5 * i, 0, 0}, 5, kLandSolid, 0, {5000.0f + 5 * i, 0, 0}));
    LandViewCameras[0].pos = {-5000, 0, 0};
    LandTable* t = StartScene(spec);
    ASSERT_NE(t, nullptr);
    LandViewerReach = 1000;
    ASSERT_NE(FindLandCacheRecord(t->entries[0].object), nullptr);
    const LandCollisionModel* model = LandModelOf(t->entries[0].object);
    std::vector<VxObject> nodes(64);
    for (int i = 0; i < 64; ++i) {
        Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Dyn");
        ASSERT_NE(owner, nullptr);
        nodes[size_t(i)].model = const_cast<LandCollisionModel*>(model);
        nodes[size_t(i)].pos[0] = 5000.0f + 5 * i;
        nodes[size_t(i)].pos[2] = 20;
        nodes[size_t(i)].scl[0] = nodes[size_t(i)].scl[1] = nodes[size_t(i)].scl[2] = 1;
        AddDynamicCollision(kLandSolid, owner, &nodes[size_t(i)]);
    }
    LandViewCameras[0].pos = {5100, 0, 0};
    UpdateLandPolygonCache();
    EXPECT_EQ(LandNearCount, 192);
    EXPECT_NE(FindLandCacheRecord(t->entries[0].object), nullptr) << "kept while the build list is full";
    EXPECT_EQ(LandCacheFreeRecords(), 1) << "one record always stays free";
    UpdateLandPolygonCache();
    EXPECT_EQ(FindLandCacheRecord(t->entries[0].object), nullptr) << "released at the next step";
}

TEST_F(LandQueryTest, ModelSpanningMoreThan1024InZIsFoundInTheEndBuckets) {
    fixture::LandTableSpec t;
    // Three floor strips: at z -2000, around 0 and at +2000, one model.
    LandModelSpec m;
    for (float z0 : {-2010.0f, -10.0f, 1990.0f}) {
        const uint16_t base = uint16_t(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {{-10, 0, z0}, {-10, 0, z0 + 20}, {10, 0, z0}, {10, 0, z0 + 20}});
        LandMeshSpec s;
        s.kind = 1;
        s.indices = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3)};
        m.meshes.push_back(s);
    }
    m.centre = {0, 0, 0};
    m.radius = 2100;
    t.models = {m};
    t.entries = {Entry({0, 0, 0}, 2100, kLandSolid, 0)};
    ASSERT_NE(StartScene(t), nullptr);
    for (float z : {-2000.0f, 0.0f, 2000.0f}) {
        SCOPED_TRACE(z);
        EXPECT_EQ(GetFloorBelow(0, 5, z, nullptr), 0.0f);
        LandSphereQuery q = {};
        q.radius = 2;
        q.centre = {0, 1, z + 1};
        EXPECT_GT(CollectNearbyLandPolygons(&q), 0);
    }
}

// Large floor polygons answer wherever a point stands over them. Squares of
// 100 to 4,000 units, each flat and rising by 0.1 along x (two triangles of
// one quad), on levels 1,000 apart; the floor below a point 5 above each
// corner and the centre is the square's height there (y0 + 0.1 (x - x0) on
// the rising ones), for the floor-below query and for the surroundings' -y
// hit. The reach of 220 is measured to the polygon itself: 210 straight above
// the centre the floor still answers, 230 above it does not.
TEST_F(LandQueryTest, LargeFloorsAnswerAtEveryCornerAndTheCentre) {
    struct Square {
        float side, y0, rise;
    };
    const Square squares[] = {{100, 0, 0},     {100, 1000, 0.1f},  {400, 2000, 0},  {400, 3000, 0.1f},
                              {1000, 4000, 0}, {1000, 5000, 0.1f}, {2500, 6000, 0}, {2500, 7000, 0.1f},
                              {4000, 8000, 0}, {4000, 9000, 0.1f}};
    constexpr float kCx = 250.0f, kCz = -150.0f;
    fixture::LandTableSpec t;
    for (const Square& q : squares) {
        const float h = q.side / 2, x0 = kCx - h, x1 = kCx + h, z0 = kCz - h, z1 = kCz + h;
        const float y1 = q.y0 + q.rise * q.side;
        LandModelSpec m = FlatQuad(x0, x1, z0, z1, q.y0);
        m.vertices = {{x0, q.y0, z0}, {x0, q.y0, z1}, {x1, y1, z0}, {x1, y1, z1}};
        m.centre = {kCx, (q.y0 + y1) / 2, kCz};
        m.radius = h * 1.5f;
        // The entry reaches the points above the square too (the near list
        // takes entries by their reach before any polygon is looked at).
        t.entries.push_back(Entry(m.centre, m.radius + 250.0f, kLandSolid, int(t.models.size())));
        t.models.push_back(m);
    }
    ASSERT_NE(StartScene(t), nullptr);
    LandViewerReach = 20000.0f;  // every level is near the viewer
    UpdateLandPolygonCache();
    UpdateLandPolygonCache();
    for (const Square& q : squares) {
        const float h = q.side / 2;
        const float xs[5] = {kCx - h, kCx - h, kCx + h, kCx + h, kCx};
        const float zs[5] = {kCz - h, kCz + h, kCz - h, kCz + h, kCz};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "side " << q.side << " rise " << q.rise << " point " << i);
            const float floor = q.y0 + q.rise * (xs[i] - (kCx - h));
            VxAngle3 ang = {};
            EXPECT_NEAR(GetFloorBelow(xs[i], floor + 5.0f, zs[i], &ang), floor, 0.05f);
            LandSurroundQuery s = {};
            s.point = {xs[i], floor + 5.0f, zs[i]};
            FindSurroundingSurfaces(&s);
            EXPECT_EQ(s.hits[kLandMinusY].found, 1);
            EXPECT_NEAR(s.hits[kLandMinusY].value, floor, 0.05f);
        }
        SCOPED_TRACE(testing::Message() << "side " << q.side << " rise " << q.rise << " above the centre");
        const float centre = q.y0 + q.rise * h;
        EXPECT_NEAR(GetFloorBelow(kCx, centre + 210.0f, kCz, nullptr), centre, 0.05f);
        EXPECT_EQ(GetFloorBelow(kCx, centre + 230.0f, kCz, nullptr), kNone);
    }
}

// A sphere query at a centre with a velocity, after the pick.
LandSphereQuery SphereAt(VxVector centre, float radius, VxVector velocity = {0, 0, 0}) {
    LandSphereQuery q = {};
    q.radius = radius;
    q.centre = centre;
    q.velocity = velocity;
    CollectNearbyLandPolygons(&q);
    return q;
}

// A fine grid puts many triangles into each 16-unit z band, in no z order
// inside it: the pick still holds every triangle within reach of the sphere
// (counted here over the grid), and the sphere finds the floor under it.
TEST_F(LandQueryTest, PickFindsEveryNearTriangleOfAFineGrid) {
    constexpr int n = 20;  // cells of 1 over -10..10
    LandModelSpec m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) m.vertices.push_back({float(i - n / 2), 0, float(j - n / 2)});
    LandMeshSpec quads;
    quads.kind = 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint16_t a = uint16_t(j * (n + 1) + i);
            quads.indices.insert(quads.indices.end(), {a, uint16_t(a + n + 1), uint16_t(a + 1), uint16_t(a + n + 2)});
        }
    m.meshes = {quads};
    m.materials = {0};
    m.radius = 15;
    fixture::LandTableSpec spec;
    spec.models = {m};
    spec.entries = {Entry({0, 0, 0}, 15, kLandSolid, 0)};
    LandTable* t = StartScene(spec);
    ASSERT_NE(t, nullptr);

    const VxVector c = {0.3f, 1.0f, 0.3f};
    const float r = 2.0f;
    int expected = 0;
    auto near = [&](VxVector a, VxVector b, VxVector d) {
        const VxVector g = {(a.x + b.x + d.x) * 0.33333f, (a.y + b.y + d.y) * 0.33333f, (a.z + b.z + d.z) * 0.33333f};
        float rsq = 0;
        for (const VxVector& v : {a, b, d})
            rsq = std::max(rsq, (v.x - g.x) * (v.x - g.x) + (v.y - g.y) * (v.y - g.y) + (v.z - g.z) * (v.z - g.z));
        const float dx = g.x - c.x, dy = g.y - c.y, dz = g.z - c.z;
        if (dx * dx + dy * dy + dz * dz <= rsq + r * r) ++expected;
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = float(i - n / 2), z = float(j - n / 2);
            near({x, 0, z}, {x, 0, z + 1}, {x + 1, 0, z});
            near({x, 0, z + 1}, {x + 1, 0, z + 1}, {x + 1, 0, z});
        }
    ASSERT_GT(expected, 8);
    LandSphereQuery q = SphereAt(c, r);
    EXPECT_EQ(LandHitCount, expected);
    ASSERT_EQ(CollideSphereWithLandPolygons(t->entries[0].object, &q, 0), 1);
    EXPECT_NEAR(q.resolvedCentre.y, r, 1e-4f);
    EXPECT_NEAR(q.contactPoint.x, c.x, 1e-4f);
    EXPECT_NEAR(q.contactPoint.z, c.z, 1e-4f);
}

TEST_F(LandQueryTest, SphereRestingAboveAOneSidedFloor) {
    LandTable* t = StartScene(GroundScene());
    ASSERT_NE(t, nullptr);
    const float r = 2.0f;
    LandSphereQuery q = SphereAt({-50, 0.9f * r, -50}, r);
    ASSERT_EQ(CollideSphereWithLandPolygons(t->entries[kFloor].object, &q, 0), 1);
    EXPECT_EQ(q.contactCount, 1);
    EXPECT_EQ(LandContactCount, 1);
    EXPECT_NEAR(LandContacts[0].startDistance, 0.9f * r, 1e-5f);
    EXPECT_NEAR(LandContacts[0].endDistance, 0.9f * r, 1e-5f);
    EXPECT_NEAR(q.resolvedCentre.x, -50, 1e-3f);
    EXPECT_NEAR(q.resolvedCentre.y, r, 1e-4f);
    EXPECT_NEAR(q.resolvedCentre.z, -50, 1e-3f);
    EXPECT_NEAR(q.contactPoint.y, 0, 1e-4f);
    EXPECT_NEAR(q.orientedNormal.y, 1, 1e-6f);
    EXPECT_EQ(q.angleX, 0);
    EXPECT_EQ(q.angleZ, 0);
    // Lifted beyond one radius there is no contact; a falling sphere that ends
    // inside the band is caught by the sweep.
    LandSphereQuery high = SphereAt({-50, 2.5f * r, -50}, r);
    EXPECT_EQ(CollideSphereWithLandPolygons(t->entries[kFloor].object, &high, 0), 0);
    LandSphereQuery falling = SphereAt({-50, 10, -50}, r, {0, -9.5f, 0});
    ASSERT_EQ(CollideSphereWithLandPolygons(t->entries[kFloor].object, &falling, 0), 1);
    EXPECT_NEAR(LandContacts[0].endDistance, 0.5f, 1e-4f);
    EXPECT_NEAR(falling.normalVelocity.y, -9.5f, 1e-4f);
    EXPECT_NEAR(falling.tangentialVelocity.y, 0, 1e-4f);
}

TEST_F(LandQueryTest, SphereBehindAWallTakesTheNegatedNormalOnlyWhenDoubleSided) {
    struct Case {
        uint32_t material;
        float expectedNormalX, expectedResolvedX;
    };
    const Case cases[] = {{0, 1.0f, -148.0f}, {kLandDoubleSided, -1.0f, -152.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        fixture::LandTableSpec spec;
        spec.models = {WallX(-150, c.material)};
        spec.entries = {Entry({-150, 50, 0}, 150, kLandSolid, 0)};
        LandTable* t = StartScene(spec);
        ASSERT_NE(t, nullptr);
        LandSphereQuery q = SphereAt({-151.5f, 50, 10}, 2.0f);
        ASSERT_EQ(CollideSphereWithLandPolygons(t->entries[0].object, &q, 0), 1);
        EXPECT_NEAR(q.normal.x, 1.0f, 1e-5f);
        EXPECT_NEAR(q.orientedNormal.x, c.expectedNormalX, 1e-5f);
        EXPECT_NEAR(q.resolvedCentre.x, c.expectedResolvedX, 1e-3f);
        EXPECT_NEAR(q.resolvedCentre.y, 50, 1e-3f);
        StopLandManager();
        ReleaseDataModule();
    }
}

TEST_F(LandQueryTest, SphereSweepRefusesARadiusOfZeroOrLess) {
    LandTable* t = StartScene(GroundScene());
    ASSERT_NE(t, nullptr);
    for (float r : {0.0f, -1.0f}) {
        SCOPED_TRACE(r);
        LandSphereQuery q = {};
        q.radius = r;
        q.centre = {-50, 0.5f, -50};
        q.velocity = {0, -3, 0};
        CollectNearbyLandPolygons(&q);
        EXPECT_EQ(CollideSphereWithLandPolygons(t->entries[kFloor].object, &q, 0), 0);
        EXPECT_EQ(q.contactCount, 0);
        VxVector pos = {-50, 0.5f, -50}, vel = {0, -3, 0};
        EXPECT_EQ(ProbeLandCollision(&pos, &vel, nullptr, r), 0);
    }
}

TEST_F(LandQueryTest, VertexModeCountsASphereNearAVertexOutsideTheTriangle) {
    fixture::LandTableSpec spec;
    LandModelSpec m;
    m.vertices = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
    LandMeshSpec s;
    s.indices = {0, 1, 2};
    m.meshes = {s};
    m.centre = {3, 0, 3};
    m.radius = 10;
    spec.models = {m};
    spec.entries = {Entry({3, 0, 3}, 12, kLandSolid, 0)};
    LandTable* t = StartScene(spec);
    ASSERT_NE(t, nullptr);
    // Just outside the corner at the origin: not inside the triangle, but within
    // the largest centroid-to-vertex distance of a vertex.
    LandSphereQuery q = SphereAt({-1, 0.5f, -1}, 2.0f);
    EXPECT_EQ(CollideSphereWithLandPolygons(t->entries[0].object, &q, 0), 0);
    q = SphereAt({-1, 0.5f, -1}, 2.0f);
    EXPECT_EQ(CollideSphereWithLandPolygons(t->entries[0].object, &q, 1), 1);
}

TEST_F(LandQueryTest, RayFromBelowFindsTheUndersideOnlyWhenDoubleSided) {
    struct Case {
        uint32_t material;
        VxVector origin, direction;
        uint32_t found;
        float distance;
    };
    const Case cases[] = {
        {0, {-50, -10, -50}, {0, 1, 0}, 0, 0},  {kLandDoubleSided, {-50, -10, -50}, {0, 1, 0}, 1, 10},
        {0, {-50, -10, -50}, {0, -1, 0}, 0, 0}, {0, {-50, 25, -50}, {0, -1, 0}, 1, 25},
        {0, {-50, 25, -50}, {0, 1, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "material " << c.material << " from y " << c.origin.y << " dir "
                                        << c.direction.y);
        fixture::LandTableSpec spec;
        spec.models = {FlatQuad(-100, 100, -100, 100, 0, c.material)};
        spec.entries = {Entry({0, 0, 0}, 150, kLandSolid | 0x40, 0)};
        ASSERT_NE(StartScene(spec), nullptr);
        LandRayQuery q = {};
        q.maxDistance = 100;
        q.origin = c.origin;
        q.direction = c.direction;
        EXPECT_EQ(CastRayAtLand(&q), int(c.found));
        EXPECT_EQ(q.found, c.found);
        if (c.found) {
            EXPECT_NEAR(q.hitDistance, c.distance, 1e-3f);
            EXPECT_NEAR(q.hitPoint.x, -50, 1e-3f);
            EXPECT_NEAR(q.hitPoint.y, 0, 1e-3f);
            EXPECT_NEAR(q.hitPoint.z, -50, 1e-3f);
            EXPECT_EQ(q.attributes, kLandSolid | 0x40u);
        }
        StopLandManager();
        ReleaseDataModule();
    }
}

TEST_F(LandQueryTest, RayBeyondItsReachFindsNothingAndABadReachIsReplaced) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    LandRayQuery q = {};
    q.maxDistance = 5;
    q.origin = {-50, 25, -50};
    q.direction = {0, -1, 0};
    EXPECT_EQ(CastRayAtLand(&q), 0);
    q.maxDistance = 0.0f;  // outside [0.01, 400]: the default reach of 400
    EXPECT_EQ(CastRayAtLand(&q), 1);
    EXPECT_EQ(q.maxDistance, 400.0f);
}

TEST_F(LandQueryTest, SurroundingSurfacesOfAPointNearTheWall) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    LandSurroundQuery q = {};
    q.point = {-140, 10, 0};
    // The wall is 10 away along -x, the floor 10 below; nothing else is near
    // enough to answer.
    ASSERT_EQ(FindSurroundingSurfaces(&q), 1);
    EXPECT_EQ(q.hits[kLandMinusY].found, 0) << "the floor ends at x = -100";
    EXPECT_EQ(q.hits[kLandMinusX].found, 1);
    EXPECT_NEAR(q.hits[kLandMinusX].value, -150, 1e-3f);
    EXPECT_EQ(q.hits[kLandPlusX].found, 0);
    q = {};
    q.point = {-50, 10, 0};
    ASSERT_EQ(FindSurroundingSurfaces(&q), 1);
    EXPECT_NEAR(q.hits[kLandMinusY].value, 0, 1e-4f);
    EXPECT_EQ(q.hits[kLandPlusY].found, 0);
    EXPECT_EQ(q.hits[kLandPlusY].value, 1000000.0f);
}

TEST_F(LandQueryTest, SurroundingsAllReportsAWaterFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    LandSurroundQuery q = {};
    q.point = {450, 30, 0};
    EXPECT_EQ(FindSurroundingSurfaces(&q), 0) << "water is left out";
    q = {};
    q.point = {450, 30, 0};
    EXPECT_EQ(FindSurroundingSurfacesAll(&q), 1);
    EXPECT_NEAR(q.hits[kLandMinusY].value, 20, 1e-4f);
    EXPECT_EQ(q.hits[kLandMinusY].attributes, kLandWater);
}

TEST_F(LandQueryTest, ProbeLandCollisionClassifiesFloorsAndWalls) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    struct Case {
        const char* what;
        VxVector pos, vel;
        int bits;
        VxVector expectedPos;
    };
    const Case cases[] = {
        {"floor below", {-50, 1.5f, -50}, {0, 0, 0}, 1, {-50, 2, -50}},
        {"wall beside", {-148.5f, 50, 0}, {0, 0, 0}, 2, {-148, 50, 0}},
        {"nothing", {-50, 40, -50}, {0, 0, 0}, 0, {-50, 40, -50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VxVector pos = c.pos, vel = c.vel;
        EXPECT_EQ(ProbeLandCollision(&pos, &vel, nullptr, 2.0f), c.bits);
        EXPECT_NEAR(pos.x, c.expectedPos.x, 1e-3f);
        EXPECT_NEAR(pos.y, c.expectedPos.y, 1e-3f);
        EXPECT_NEAR(pos.z, c.expectedPos.z, 1e-3f);
    }
}

TEST_F(LandQueryTest, ProbeFloorAndCeilingReportsWaterAboveAndTheFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    GroundProbe probe = {};
    probe.userWord = 0x5A5A;
    const VxVector feet = {450, 0.5f, 0};
    LandCollectNear(feet.x, feet.y, feet.z, 200.0f);
    ProbeFloorAndCeilingAt(&feet, &probe);
    EXPECT_EQ(probe.aboveAttributes, kLandWater);
    EXPECT_NEAR(probe.aboveHeight, 20, 1e-4f);
    EXPECT_EQ(probe.floorHeight, kNone);
    EXPECT_EQ(probe.userWord, 0x5A5Au);
    const VxVector onFloor = {-50, 0.5f, -50};  // 0.5 below the test point: a floor
    LandCollectNear(onFloor.x, onFloor.y, onFloor.z, 200.0f);
    ProbeFloorAndCeilingAt(&onFloor, &probe);
    EXPECT_EQ(probe.previousAboveAttributes, kLandWater);
    EXPECT_EQ(probe.aboveAttributes, 0u);
    EXPECT_EQ(probe.floorAttributes, kLandSolid);
    EXPECT_NEAR(probe.floorHeight, 0, 1e-4f);
}

// A lift registered as dynamic land by its own task; its auxiliary work holds
// its motion of the step. Made in low memory (lowtest::LowObject): the node's and
// the model's 32-bit references point into it.
struct Lift {
    Task* task = nullptr;
    VxObject node = {};
    lowtest::LowVector<VxVector> vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, -20}, {20, 0, 20}};
    lowtest::LowVector<uint16_t> indices = {0, 1, 2, 3};
    LandMeshSet set = {};
    LandCollisionModel model = {};
    Lift() {
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 1;
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 29;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        node.pos[0] = 1000;
        node.pos[1] = 50;
        task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &EmptyFunction, "Lift");
    }
};

TEST_F(LandQueryTest, DynamicListFillsAt256AndRemovalKeepsOrder) {
    ASSERT_EQ(StartLandManager(nullptr), 1);
    Task* owners[257];
    VxObject nodes[257] = {};
    for (int i = 0; i < 257; ++i) {
        owners[i] = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Dyn");
        ASSERT_NE(owners[i], nullptr);
    }
    for (int i = 0; i < 256; ++i) EXPECT_NE(AddDynamicCollision(1, owners[i], &nodes[i]), 256);
    EXPECT_EQ(AddDynamicCollision(1, owners[256], &nodes[256]), 256);
    EXPECT_EQ(LandDynamicCount, 256);
    EXPECT_EQ(owners[256]->objectWork->flags & 0x100, 0) << "the ignored object takes no part in land collision";
    EXPECT_EQ(owners[0]->objectWork->flags & 0x100, 0x100);

    LandReset();
    for (int i = 0; i < 3; ++i) AddDynamicCollision(uint32_t(i + 1), owners[i], &nodes[i]);
    RemoveDynamicCollision(owners[1], &nodes[1]);
    ASSERT_EQ(LandDynamicCount, 2);
    EXPECT_EQ(LandDynamicList[0].owner, owners[0]);
    EXPECT_EQ(LandDynamicList[1].owner, owners[2]);
    EXPECT_EQ(LandDynamicList[1].attributes, 3u);
    RemoveDynamicCollision(owners[100], &nodes[100]);
    EXPECT_EQ(LandDynamicCount, 2) << "an unregistered task changes nothing";
}

// The owner of a dynamic entry's object is found while the entry takes part
// in land collision: not for an object never entered or removed, nor while
// its owner's flag 0x100 is clear or the owner (or its parent) is being freed.
TEST_F(LandQueryTest, DynamicOwnerIsFoundOnlyWhileItsEntryCollides) {
    ASSERT_EQ(StartLandManager(nullptr), 1);
    Task* owners[3];
    VxObject nodes[4] = {};
    for (Task*& owner : owners) {
        owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Dyn");
        ASSERT_NE(owner, nullptr);
    }
    for (int i = 0; i < 3; ++i) AddDynamicCollision(1, owners[i], &nodes[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FindDynamicCollisionOwner(&nodes[i]), owners[i]) << i;
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[3]), nullptr) << "never entered";
    EXPECT_EQ(FindDynamicCollisionOwner(nullptr), nullptr);

    owners[0]->objectWork->flags = uint16_t(owners[0]->objectWork->flags & ~0x100);
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[0]), nullptr) << "switched off";
    owners[0]->objectWork->flags = uint16_t(owners[0]->objectWork->flags | 0x100);
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[0]), owners[0]) << "switched on again";

    owners[1]->exec = &FreeTask;
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[1]), nullptr) << "being freed";
    owners[1]->exec = &EmptyFunction;
    Task parent{};
    parent.exec = &FreeTask;
    owners[1]->parent = &parent;
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[1]), nullptr) << "its parent being freed";
    owners[1]->parent = nullptr;

    RemoveDynamicCollision(owners[2], &nodes[2]);
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[2]), nullptr) << "removed";
    EXPECT_EQ(FindDynamicCollisionOwner(&nodes[1]), owners[1]);
}

TEST_F(LandQueryTest, RolledObjectOnAMovingLiftTakesTheLiftsMotion) {
    ASSERT_EQ(StartLandManager(nullptr), 1);
    LandCollisionEnabled = 1;
    lowtest::LowObject<Lift> lowLift;
    Lift& lift = *lowLift;
    ASSERT_NE(lift.task, nullptr);
    AddDynamicCollision(kLandMoving | kLandSolid, lift.task, &lift.node);
    Task* ball = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "Ball");
    ASSERT_NE(ball, nullptr);
    ObjectWork* o = ball->objectWork;
    o->pos = {1000, 50, 0};
    o->flags = kObjectOnGround;
    LandViewCameras[0].pos = {1000, 50, 0};
    auto* carry = LandCarryOf(lift.task);
    ASSERT_NE(carry, nullptr);
    // Each step the lift rises 0.5, slides 0.25 along x and turns 0x100; the
    // ball resting on it follows.
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        carry->positionChange = {0.25f, 0.5f, 0};
        carry->angleChange = {0, 0x100, 0};
        UpdateLandPolygonCache();
        const float liftY = lift.node.pos[1], liftX = lift.node.pos[0];
        RollObjectStep(ball);
        EXPECT_NEAR(o->pos.y, liftY + 0.5f, 1e-3f);
        EXPECT_NEAR(o->pos.x, liftX + 0.25f, 1e-3f);
        EXPECT_EQ(o->ang.y, 0x100 * step);
        EXPECT_EQ(o->flags & kObjectOnGround, kObjectOnGround);
        lift.node.pos[0] += 0.25f;
        lift.node.pos[1] += 0.5f;
    }
}

TEST_F(LandQueryTest, RolledObjectFallsAndLandsOnTheFloor) {
    ASSERT_NE(StartScene(GroundScene()), nullptr);
    Task* ball = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "Ball");
    ASSERT_NE(ball, nullptr);
    ObjectWork* o = ball->objectWork;
    o->pos = {-50, 0.01f, -50};
    RollObjectStep(ball);
    // The probe sphere (radius 2.5, 2.48 above the position) meets the floor and
    // the object is set down on it.
    EXPECT_EQ(o->flags & kObjectOnGround, kObjectOnGround);
    EXPECT_NEAR(o->pos.y, 0.0f, 1e-4f);
    auto* motion = reinterpret_cast<ObjectStepMotion*>(ball->velocityWork);
    *motion = {};
    o->pos = {-50, 40, -50};
    o->flags = 0;
    RollObjectStep(ball);
    EXPECT_EQ(o->flags & kObjectOnGround, 0);
    EXPECT_NEAR(motion->velocity.y, -0.02f, 1e-6f) << "one step of the roll gravity";
    EXPECT_NEAR(o->pos.y, 40 - 0.02f, 1e-5f);
}

TEST_F(LandQueryTest, SegmentPointDistanceCases) {
    const VxVector a = {0, 0, 0}, b = {10, 0, 0};
    struct Case {
        VxVector p;
        float distance;
        VxVector nearest;
    };
    const Case cases[] = {
        {{-3, 4, 0}, 5, {0, 0, 0}},
        {{13, 0, 4}, 5, {10, 0, 0}},
        {{5, 3, 4}, 5, {5, 0, 0}},
        {{5, 0.1f, 0}, 0, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        VxVector nearest = {};
        EXPECT_NEAR(SegmentPointDistance(&a, &b, &nearest, &c.p), c.distance, 1e-4f);
        EXPECT_NEAR(nearest.x, c.nearest.x, 1e-4f);
        EXPECT_NEAR(nearest.y, c.nearest.y, 1e-4f);
        EXPECT_NEAR(nearest.z, c.nearest.z, 1e-4f);
    }
}

}  // namespace
