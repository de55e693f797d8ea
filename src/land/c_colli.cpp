// Collision records, class lists, the pass and the hit queries: see c_colli.h.
#include "src/land/c_colli.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/c_colli_shape.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/land_hooks.h"
#include "src/kernel/task.h"

static const char kCollisionSource[] = "..\\..\\src\\c_colli";

const uint16_t CollisionClassCapacity[kCollisionClasses] = {16, 128, 128, 128, 511, 128, 128, 128, 256, 16};

uint32_t CollisionBoundingTests = 0;

CollisionNearEntry PlayerNearKind17[2][kNearKind17Capacity + 1];
CollisionNearEntry PlayerNearOther[2][kNearOtherCapacity + 1];
uint16_t PlayerNearKind17Count[2];
uint16_t PlayerNearOtherCount[2];

namespace {

// The per-step class lists, filled in registration order.
struct ClassLists {
    Task* class0[16];
    Task* class1[128];
    Task* class2[128];
    Task* class3[128];
    Task* class4[511];
    Task* class5[128];
    Task* class6[128];
    Task* class7[128];
    Task* class8[256];
    Task* class9[16];
};
ClassLists g_lists;
Task** const kListSlots[kCollisionClasses] = {g_lists.class0, g_lists.class1, g_lists.class2, g_lists.class3,
                                              g_lists.class4, g_lists.class5, g_lists.class6, g_lists.class7,
                                              g_lists.class8, g_lists.class9};
uint16_t g_counts[kCollisionClasses];
int32_t g_previousCounts[2];

// Shape flags that keep a shape from records of each class.
constexpr uint32_t kExclusionFlag[kCollisionClasses] = {0x40000,  0,        0x80000,  0x80000, 0x100000,
                                                        0x100000, 0x200000, 0x200000, 0,       0x400000};

CollisionRecord* RecordOf(const Task* task) {
    return (task != nullptr && task->objectWork != nullptr) ? task->objectWork->collision : nullptr;
}

// The shape at index, or null.
CollisionShape* ShapeOf(const Task* task, int32_t index) {
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr || record->shapes == nullptr || index < 0 || index >= record->shapeCount) return nullptr;
    return &record->shapes[index];
}

bool BeingFreed(const Task* task) {
    if (task->exec == &FreeTask) return true;
    return task->parent != nullptr && task->parent->exec == &FreeTask;
}

void ResetRecordHits(CollisionRecord* record) {
    record->hitCount = 0;
    record->flags = uint16_t(record->flags & ~0x3Fu);
    record->lastOwnShape = -1;
    record->lastPartnerShape = -1;
    record->lastPartner = nullptr;
    for (int i = 0; record->shapes != nullptr && i < record->shapeCount; ++i)
        record->shapes[i].strength = uint8_t(record->shapes[i].strength & ~0x10u);
    for (CollisionHit& hit : record->hits) {
        hit.ownShape = 0xFF;
        hit.partnerShape = 0xFF;
        hit.flags = uint16_t(hit.flags & ~0x3u);
        hit.partner = nullptr;
    }
}

float ShapeExtent(const CollisionShape& s) {
    switch (s.form) {
        case kShapeSphere: return s.a;
        case kShapeCylinder:
        case kShapeTiltedCylinder: return std::sqrt(s.a * s.a + s.b * s.b);
        case kShapeCapsule: return s.a + s.b;
        default: return std::sqrt(s.a * s.a + s.b * s.b + s.c * s.c);
    }
}

int32_t SetUp(Task* task, CollisionShape* shapes, int32_t count, int32_t collisionClass, bool owned,
              uint16_t nearClassesMask) {
    if (task == nullptr || task->objectWork == nullptr || count < 0 || count > 0xFFFF) return 0;
    // A record made earlier goes first, so it is not lost.
    CollisionFree(task);
    auto* record = static_cast<CollisionRecord*>(CallocTagged(1, sizeof(CollisionRecord), kCollisionSource, 80));
    if (record == nullptr) return 0;
    if (owned && count > 0) {
        auto* copy =
            static_cast<CollisionShape*>(AllocTagged(uint32_t(count) * sizeof(CollisionShape), kCollisionSource, 84));
        if (copy == nullptr) {
            FreeTagged(record, kCollisionSource, 86);
            return 0;
        }
        std::memcpy(copy, shapes, uint32_t(count) * sizeof(CollisionShape));
        record->shapes = copy;
        record->flags = kCollisionOwnsShapes;
    } else {
        record->shapes = shapes;
    }
    if (collisionClass >= 0 && collisionClass < 16 && (nearClassesMask & (1u << collisionClass)) != 0)
        record->flags = uint16_t(record->flags | kCollisionNearList);
    record->collisionClass = uint16_t(collisionClass);
    record->shapeCount = uint16_t(count);
    record->owner = task;
    task->objectWork->collision = record;
    ResetRecordHits(record);
    CollisionCalcRadius(task);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

int32_t CollisionInit(Task* task, const CollisionShape* shapes, int32_t count, int32_t collisionClass) {
    return SetUp(task, const_cast<CollisionShape*>(shapes), count, collisionClass, true,
                 (1u << 2) | (1u << 3) | (1u << 7));
}

int32_t CollisionInitShared(Task* task, CollisionShape* shapes, int32_t count, int32_t collisionClass) {
    return SetUp(task, shapes, count, collisionClass, false, (1u << 2) | (1u << 7));
}

void CollisionFree(Task* task) {
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr) return;
    if ((record->flags & kCollisionOwnsShapes) != 0) FreeTagged(record->shapes, kCollisionSource, 130);
    record->shapes = nullptr;
    FreeTagged(record, kCollisionSource, 132);
    task->objectWork->collision = nullptr;
}

void CollisionResetHits(Task* task) {
    if (CollisionRecord* record = RecordOf(task)) ResetRecordHits(record);
}

int32_t CollisionRegister(Task* task) {
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr || BeingFreed(task)) return 0;
    ResetRecordHits(record);
    const uint16_t c = record->collisionClass;
    if (c >= kCollisionClasses || g_counts[c] >= CollisionClassCapacity[c]) return 0;
    kListSlots[c][g_counts[c]++] = task;
    return 1;
}

void CollisionCalcRadius(Task* task) {
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr) return;
    float largest = 0.0f;
    for (int i = 0; record->shapes != nullptr && i < record->shapeCount; ++i) {
        const CollisionShape& s = record->shapes[i];
        const float sum =
            std::sqrt(s.centre.x * s.centre.x + s.centre.y * s.centre.y + s.centre.z * s.centre.z) + ShapeExtent(s);
        if (sum > largest) largest = sum;
    }
    record->radius = largest < 0.1f ? 25.0f : largest * 1.01f;
}

void CollisionSetRadius(Task* task, float radius) {
    if (CollisionRecord* record = RecordOf(task)) record->radius = radius;
}

int32_t CollisionGetClass(const Task* task) {
    const CollisionRecord* record = RecordOf(task);
    return record != nullptr ? record->collisionClass : -1;
}

void CollisionShapeCenter(const ObjectWork* object, const CollisionShape* shape, VxVector* out) {
    if ((shape->flags & kShapeAbsolute) != 0 || object == nullptr) {
        *out = shape->centre;
        return;
    }
    if ((shape->flags & kShapeUnrotated) != 0) {
        *out = {object->pos.x + shape->centre.x, object->pos.y + shape->centre.y, object->pos.z + shape->centre.z};
        return;
    }
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, object->pos.x, object->pos.y, object->pos.z);
    collision::RotateByAngles(&m, object->ang, (shape->flags & kShapeOtherOrder) != 0);
    vxTransformPoint(&m, out, &shape->centre);
}

void CollisionSetShapeCenter(Task* task, int32_t index, const VxVector* centre) {
    if (CollisionShape* s = ShapeOf(task, index); s != nullptr && centre != nullptr) s->centre = *centre;
}

void CollisionEnableShape(Task* task, int32_t index) {
    if (CollisionShape* s = ShapeOf(task, index)) s->flags &= ~kShapeDisabled;
}

void CollisionDisableShape(Task* task, int32_t index) {
    if (CollisionShape* s = ShapeOf(task, index)) s->flags |= kShapeDisabled;
}

void CollisionSetShapeAttack(Task* task, int32_t index, int32_t level) {
    if (CollisionShape* s = ShapeOf(task, index)) s->strength = uint8_t((s->strength & ~0x3u) | (level & 0x3));
}

void CollisionSetShapeDefence(Task* task, int32_t index, int32_t level) {
    if (CollisionShape* s = ShapeOf(task, index)) s->strength = uint8_t((s->strength & ~0xCu) | ((level & 0x3) << 2));
}

int32_t CollisionGetPrevClassCount(int32_t which) { return (which == 0 || which == 1) ? g_previousCounts[which] : -1; }
Task* const* CollisionGetPrevClassList(int32_t which) {
    return (which == 0 || which == 1) ? kListSlots[2 + which] : nullptr;
}

static void EmptyClassLists() {
    g_previousCounts[0] = g_counts[2];
    g_previousCounts[1] = g_counts[3];
    std::memset(g_counts, 0, sizeof g_counts);
}

static void EmptyNearLists() {
    for (int p = 0; p < 2; ++p) {
        PlayerNearKind17Count[p] = 0;
        PlayerNearOtherCount[p] = 0;
        PlayerNearKind17[p][0] = {nullptr, 0.0f};
        PlayerNearOther[p][0] = {nullptr, 0.0f};
    }
}

void CollisionResetAll() {
    EmptyClassLists();
    EmptyNearLists();
    CollisionResetHitIterator();
    Gravity.axisCode = 3;
}

// ---------------------------------------------------------------------------
// The pass

namespace {

void NoteNearObject(const ObjectWork* objectA, ObjectWork* objectB, float d2) {
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = LandCalls.playerObject != nullptr ? LandCalls.playerObject(p) : nullptr;
        if (player == nullptr || player != objectA) continue;
        const bool kind17 = objectB->kind == 17;
        CollisionNearEntry* list = kind17 ? PlayerNearKind17[p] : PlayerNearOther[p];
        uint16_t& count = kind17 ? PlayerNearKind17Count[p] : PlayerNearOtherCount[p];
        const int capacity = kind17 ? kNearKind17Capacity : kNearOtherCapacity;
        if (count >= capacity) continue;
        list[count++] = {objectB, d2};
        list[count] = {nullptr, 0.0f};
    }
}

// The registered records of one class with a record, in registration order,
// resolved once per pass (a task freed during the step has neither an
// ObjectWork nor a record and takes part in nothing). Positions, bounding
// radii and the near-list flag sit side by side so that the bounding test runs
// over contiguous arrays, four pairs at a time; the positions are read again
// from the ObjectWorks of a pair whose shape tests ran (they may have moved it).
constexpr int kViewCapacity = 512;
struct ClassView {
    int count;
    ObjectWork* object[kViewCapacity];
    CollisionRecord* record[kViewCapacity];
    alignas(16) float x[kViewCapacity];
    alignas(16) float y[kViewCapacity];
    alignas(16) float z[kViewCapacity];
    alignas(16) float radius[kViewCapacity];
    alignas(16) uint32_t nearList[kViewCapacity];  // all ones when the record joins the players' near lists
};
ClassView g_views[kCollisionClasses];

// True when every entry's ObjectWork is its record owner's and no ObjectWork
// is listed twice: a shape test then moves no ObjectWork but those of its own
// two entries. Otherwise every position is read again after any shape test.
bool g_entriesDistinct = true;

// Whether the ObjectWorks of all views are distinct, by an open-addressed set
// of their addresses (at most half full: the capacities add up to 1,567).
bool ObjectsDistinct() {
    constexpr uint32_t kSlots = 4096;
    static uintptr_t table[kSlots];
    int total = 0;
    for (const ClassView& v : g_views) total += v.count;
    uint32_t size = 64;
    while (size < uint32_t(2 * total) && size < kSlots) size *= 2;
    std::memset(table, 0, size * sizeof table[0]);
    for (const ClassView& v : g_views) {
        for (int i = 0; i < v.count; ++i) {
            const uintptr_t key = reinterpret_cast<uintptr_t>(v.object[i]);
            uint32_t slot = uint32_t((uint64_t(key >> 3) * 0x9E3779B97F4A7C15ull) >> 40) & (size - 1);
            while (table[slot] != 0) {
                if (table[slot] == key) return false;
                slot = (slot + 1) & (size - 1);
            }
            table[slot] = key;
        }
    }
    return true;
}

void ResolveLists() {
    bool ownersMatch = true;
    for (int c = 0; c < kCollisionClasses; ++c) {
        ClassView& v = g_views[c];
        int n = 0;
        for (int i = 0; i < g_counts[c]; ++i) {
            ObjectWork* object = kListSlots[c][i]->objectWork;
            CollisionRecord* record = object != nullptr ? object->collision : nullptr;
            if (record == nullptr) continue;
            v.object[n] = object;
            v.record[n] = record;
            v.x[n] = object->pos.x;
            v.y[n] = object->pos.y;
            v.z[n] = object->pos.z;
            v.radius[n] = record->radius;
            v.nearList[n] = (record->flags & kCollisionNearList) != 0 ? ~0u : 0u;
            if (record->owner == nullptr || record->owner->objectWork != object) ownersMatch = false;
            ++n;
        }
        v.count = n;
    }
    g_entriesDistinct = ownersMatch && ObjectsDistinct();
}

void ReadPosition(ClassView& v, int i) {
    v.x[i] = v.object[i]->pos.x;
    v.y[i] = v.object[i]->pos.y;
    v.z[i] = v.object[i]->pos.z;
}

void ReadEveryPosition() {
    for (ClassView& v : g_views)
        for (int i = 0; i < v.count; ++i) ReadPosition(v, i);
}

// Every shape of A against every shape of B; true when any shape test ran.
bool TestShapes(CollisionRecord* a, CollisionRecord* b) {
    bool tested = false;
    const uint32_t excludeA = kExclusionFlag[b->collisionClass];
    const uint32_t excludeB = kExclusionFlag[a->collisionClass];
    for (int i = 0; i < a->shapeCount; ++i) {
        for (int j = 0; j < b->shapeCount; ++j) {
            const CollisionShape& sa = a->shapes[i];
            const CollisionShape& sb = b->shapes[j];
            if ((sb.flags & excludeB) != 0 || (sa.flags & excludeA) != 0) continue;
            if (((sa.flags | sb.flags) & kShapeDisabled) != 0) continue;
            // Centres are taken per pair: an earlier test may have moved either owner.
            collision::ShapeSide sideA, sideB;
            collision::MakeSide(a, i, &sideA);
            collision::MakeSide(b, j, &sideB);
            collision::TestShapePair(sideA, sideB);
            tested = true;
        }
    }
    return tested;
}

// The record pair (entry i of va as A, entry j of vb as B).
void TestRecordPair(ClassView& va, int i, ClassView& vb, int j) {
    const float dx = va.x[i] - vb.x[j];
    const float dy = va.y[i] - vb.y[j];
    const float dz = va.z[i] - vb.z[j];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 < 10000.0f && va.record[i]->collisionClass == 0 && vb.nearList[j] != 0)
        NoteNearObject(va.object[i], vb.object[j], d2);
    const float reach = va.radius[i] + vb.radius[j];
    if (!(reach * reach > d2)) return;
    if (!TestShapes(va.record[i], vb.record[j])) return;
    if (g_entriesDistinct) {
        ReadPosition(va, i);
        ReadPosition(vb, j);
    } else {
        ReadEveryPosition();
    }
}

// Entry i of va against entries [from, to) of vb, in order. Four bounding
// tests at a time (the same single-precision operations in the same order as
// one pair's); a group in which any pair overlaps or may be noted is run pair
// by pair.
void TestAgainstRun(ClassView& va, int i, ClassView& vb, int from, int to) {
    const bool notes = va.record[i]->collisionClass == 0;
    const __m128 nearLimit = _mm_set1_ps(10000.0f);
    int j = from;
    for (; j + 4 <= to; j += 4) {
        const __m128 dx = _mm_sub_ps(_mm_set1_ps(va.x[i]), _mm_loadu_ps(&vb.x[j]));
        const __m128 dy = _mm_sub_ps(_mm_set1_ps(va.y[i]), _mm_loadu_ps(&vb.y[j]));
        const __m128 dz = _mm_sub_ps(_mm_set1_ps(va.z[i]), _mm_loadu_ps(&vb.z[j]));
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 reach = _mm_add_ps(_mm_set1_ps(va.radius[i]), _mm_loadu_ps(&vb.radius[j]));
        __m128 any = _mm_cmpgt_ps(_mm_mul_ps(reach, reach), d2);
        if (notes) {
            const __m128 listed = _mm_loadu_ps(reinterpret_cast<const float*>(&vb.nearList[j]));
            any = _mm_or_ps(any, _mm_and_ps(_mm_cmplt_ps(d2, nearLimit), listed));
        }
        if (_mm_movemask_ps(any) == 0) continue;
        for (int k = 0; k < 4; ++k) TestRecordPair(va, i, vb, j + k);
    }
    for (; j < to; ++j) TestRecordPair(va, i, vb, j);
}

uint32_t WithinList(int c) {
    ClassView& v = g_views[c];
    const int n = v.count;
    for (int i = 0; i < n; ++i) TestAgainstRun(v, i, v, i + 1, n);
    return n > 1 ? uint32_t(n) * uint32_t(n - 1) / 2u : 0u;
}

uint32_t AgainstLists(int c, std::initializer_list<int> others) {
    ClassView& v = g_views[c];
    uint32_t pairs = 0;
    for (int other : others) pairs += uint32_t(v.count) * uint32_t(g_views[other].count);
    for (int i = 0; i < v.count; ++i)
        for (int other : others) TestAgainstRun(v, i, g_views[other], 0, g_views[other].count);
    return pairs;
}

}  // namespace

void CollisionPass() {
    CollisionBoundingTests = 0;
    CollisionResetHitIterator();
    EmptyNearLists();
    ResolveLists();
    uint32_t pairs = WithinList(0);
    pairs += AgainstLists(0, {2, 3, 4, 5, 6, 7, 8, 9});
    pairs += AgainstLists(1, {0, 2, 3, 4, 5, 9});
    pairs += WithinList(9);
    pairs += AgainstLists(9, {2, 3, 4, 5, 6, 7});
    pairs += WithinList(3);
    pairs += AgainstLists(3, {4, 5});
    pairs += AgainstLists(4, {5});
    pairs += WithinList(5);
    CollisionBoundingTests = pairs;
    EmptyClassLists();
}

// ---------------------------------------------------------------------------
// Queries

namespace {

enum class HitQuery {
    kNone,
    kPlayer,
    kClass1,
    kClass23,
    kClass45,
    kPlayerOnShape,
    kOnShapeByKind,
    kByPartnerKind,
    kRestingOn,
    kRestingOnMe,
};

struct HitIterator {
    Task* task = nullptr;
    HitQuery query = HitQuery::kNone;
    int32_t index = -1;
};
HitIterator g_iterator;

int32_t PartnerClass(const CollisionHit& hit) {
    const CollisionRecord* partner = RecordOf(hit.partner);
    return partner != nullptr ? partner->collisionClass : -1;
}

int32_t PartnerShapeKind(const CollisionHit& hit) {
    const CollisionShape* shape = ShapeOf(hit.partner, int8_t(hit.partnerShape));
    return shape != nullptr ? shape->kind : -1;
}

template <class Match>
CollisionHit* NextHit(Task* task, HitQuery query, uint16_t requiredFlag, bool partnerTaskOnly, Match match) {
    HitIterator& it = g_iterator;
    if (task != it.task) {
        it.task = task;
        it.query = HitQuery::kNone;
        it.index = -1;
    }
    if (query != it.query) {
        it.query = query;
        it.index = -1;
    }
    if (query == HitQuery::kByPartnerKind) it.index = -1;
    if (++it.index > kCollisionHits) it.index = kCollisionHits;
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr || (record->flags & requiredFlag) != requiredFlag) return nullptr;
    for (int i = it.index; i < kCollisionHits; ++i) {
        CollisionHit& hit = record->hits[i];
        if (hit.partnerShape == 0xFF) return nullptr;
        if (hit.partner == nullptr) continue;
        if (!partnerTaskOnly && RecordOf(hit.partner) == nullptr) continue;
        if (!match(hit)) continue;
        it.index = i;
        return &hit;
    }
    return nullptr;
}

Task* PartnerOf(const CollisionHit* hit) { return hit != nullptr ? hit->partner : nullptr; }

Task* NearestHitAhead(Task* task, int32_t angle, bool (*filter)(const CollisionHit&)) {
    const CollisionRecord* record = RecordOf(task);
    if (record == nullptr) return nullptr;
    const VxVector& own = task->objectWork->pos;
    Task* best = nullptr;
    float bestDistance = 1000000.0f;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partner == nullptr) break;
        const ObjectWork* partner = hit.partner->objectWork;
        if (partner == nullptr || !filter(hit)) continue;
        const float dx = partner->pos.x - own.x;
        const float dz = partner->pos.z - own.z;
        const int32_t direction = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF);
        const int32_t difference = int16_t(uint16_t(direction - angle));
        if (difference < -0x2000 || difference > 0x2000) continue;
        const float distance = vxDistance(&partner->pos, &own);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = hit.partner;
        }
    }
    return best;
}

}  // namespace

void CollisionResetHitIterator() { g_iterator = HitIterator{}; }

int32_t CollisionGetHitCount(const Task* task) {
    const CollisionRecord* record = RecordOf(task);
    return record != nullptr ? record->hitCount : 0;
}

int32_t CollisionWasHit(const Task* task) {
    const CollisionRecord* record = RecordOf(task);
    return (record != nullptr && (record->flags & kCollisionTouched) != 0) ? 1 : 0;
}

int32_t CollisionIsDamaged(const Task* task) {
    const CollisionRecord* record = RecordOf(task);
    return (record != nullptr && (record->flags & kCollisionDamaged) != 0) ? 1 : 0;
}

CollisionHit* CollisionGetHit(Task* task, int32_t index) {
    CollisionRecord* record = RecordOf(task);
    if (record == nullptr || index < 0 || index >= kCollisionHits) return nullptr;
    return record->hits[index].partner != nullptr ? &record->hits[index] : nullptr;
}

int32_t CollisionGetSideNormal(const ObjectWork* object, VxVector* out) {
    const CollisionRecord* record = object != nullptr ? object->collision : nullptr;
    if (record == nullptr || (record->flags & kCollisionSide) == 0) return 0;
    if (out != nullptr) *out = record->contactNormal;
    return 1;
}

Task* CollisionNearestClass9HitAhead(Task* task, int32_t angle) {
    return NearestHitAhead(task, angle, [](const CollisionHit& hit) { return PartnerClass(hit) == 9; });
}

Task* CollisionNearestKindHitAhead(Task* task, int32_t angle) {
    return NearestHitAhead(task, angle, [](const CollisionHit& hit) { return PartnerShapeKind(hit) == 146; });
}

CollisionHit* CollisionNextPlayerHit(Task* task) {
    return NextHit(task, HitQuery::kPlayer, 0, false, [](const CollisionHit& h) { return PartnerClass(h) == 0; });
}
Task* CollisionNextPlayerHitTask(Task* task) { return PartnerOf(CollisionNextPlayerHit(task)); }

CollisionHit* CollisionNextClass1Hit(Task* task) {
    return NextHit(task, HitQuery::kClass1, 0, false, [](const CollisionHit& h) { return PartnerClass(h) == 1; });
}
Task* CollisionNextClass1HitTask(Task* task) { return PartnerOf(CollisionNextClass1Hit(task)); }

CollisionHit* CollisionNextClass23Hit(Task* task) {
    return NextHit(task, HitQuery::kClass23, 0, false, [](const CollisionHit& h) {
        const int32_t c = PartnerClass(h);
        return c == 2 || c == 3;
    });
}
Task* CollisionNextClass23HitTask(Task* task) { return PartnerOf(CollisionNextClass23Hit(task)); }

CollisionHit* CollisionNextClass45Hit(Task* task) {
    return NextHit(task, HitQuery::kClass45, 0, false, [](const CollisionHit& h) {
        const int32_t c = PartnerClass(h);
        return c == 4 || c == 5;
    });
}
Task* CollisionNextClass45HitTask(Task* task) { return PartnerOf(CollisionNextClass45Hit(task)); }

CollisionHit* CollisionNextPlayerHitOnShape(Task* task, int32_t ownShape) {
    return NextHit(task, HitQuery::kPlayerOnShape, 0, false, [ownShape](const CollisionHit& h) {
        return int8_t(h.ownShape) == ownShape && PartnerClass(h) == 0;
    });
}

CollisionHit* CollisionNextHitOnShapeByKind(Task* task, int32_t ownShape, int32_t kind) {
    return NextHit(task, HitQuery::kOnShapeByKind, 0, false, [ownShape, kind](const CollisionHit& h) {
        return int8_t(h.ownShape) == ownShape && PartnerShapeKind(h) == kind;
    });
}

CollisionHit* CollisionNextHitByPartnerKind(Task* task, int32_t kind) {
    return NextHit(task, HitQuery::kByPartnerKind, kCollisionTouched, false,
                   [kind](const CollisionHit& h) { return PartnerShapeKind(h) == kind; });
}

CollisionHit* CollisionNextRestingOnHit(Task* task) {
    return NextHit(task, HitQuery::kRestingOn, kCollisionRests, true,
                   [](const CollisionHit& h) { return (h.flags & 0x1) != 0; });
}

CollisionHit* CollisionNextRestingOnMeHit(Task* task) {
    return NextHit(task, HitQuery::kRestingOnMe, kCollisionCarries, true,
                   [](const CollisionHit& h) { return (h.flags & 0x2) != 0; });
}
