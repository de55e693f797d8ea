// The hero's target searches with the near lists full: the homing attack's
// first step over 912 near objects (each with one shape, spread within 100
// units around and ahead of the player) and the light dash's ring search over
// 256 near rings. In µs per search.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_attack.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player.h"

namespace {

struct FullNearLists {
    std::vector<ObjectWork> objects;
    std::vector<CollisionRecord> records;
    std::vector<CollisionShape> shapes;
    ObjectWork player{};
    PlayerVelocityWork velocity{};
    VantuWork vantu{};
    CollisionRecord playerRecord{};
    CollisionShape playerShape{};

    FullNearLists(int count, bool rings) : objects(size_t(count)), records(size_t(count)), shapes(size_t(count)) {
        ResetGravity();
        CurrentStage = 10;
        vantu.player.playerNumber = 0;
        player.pos = {0.0f, 20.0f, 0.0f};
        playerShape.flags = kShapeAbsolute;
        playerShape.centre = {0.0f, 25.0f, 0.0f};
        playerRecord.shapes = &playerShape;
        playerRecord.shapeCount = 1;
        player.collision = &playerRecord;
        CollisionNearEntry* list = rings ? PlayerNearKind17[0] : PlayerNearOther[0];
        for (int i = 0; i < count; ++i) {
            // A spiral ahead of the player (+x), 10 to 100 units away.
            const float r = 10.0f + 90.0f * float(i) / float(count);
            const int32_t a = (i * 2654) & 0x3FFF;
            ObjectWork& o = objects[size_t(i)];
            o.kind = rings ? 17 : uint8_t(20 + i % 5);
            o.pos = {r * vxCos(a - 0x2000), 10.0f + float(i % 7), r * vxSin(a - 0x2000)};
            shapes[size_t(i)].form = kShapeSphere;
            shapes[size_t(i)].a = 4.0f;
            records[size_t(i)].collisionClass = 3;
            records[size_t(i)].shapes = &shapes[size_t(i)];
            records[size_t(i)].shapeCount = 1;
            o.collision = &records[size_t(i)];
            list[i] = {&o, o.pos.x * o.pos.x + (o.pos.y - 20.0f) * (o.pos.y - 20.0f) + o.pos.z * o.pos.z};
        }
        list[count] = {nullptr, 0.0f};
        if (rings) PlayerNearKind17Count[0] = uint16_t(count);
        else PlayerNearOtherCount[0] = uint16_t(count);
    }
    ~FullNearLists() {
        PlayerNearOtherCount[0] = 0;
        PlayerNearKind17Count[0] = 0;
        PlayerNearOther[0][0] = {nullptr, 0.0f};
        PlayerNearKind17[0][0] = {nullptr, 0.0f};
        CurrentStage = 0;
    }
};

void BM_HomingSearchFullNearList(benchmark::State& state) {
    FullNearLists f(kNearOtherCapacity, false);
    for (auto _ : state) {
        f.vantu.homingState = -1;
        f.vantu.actionTimer = 0;
        f.player.ang = {0, 0, 0};
        SteerVantuHomingAttack(&f.player, &f.velocity, &f.vantu.player, &f.vantu);
        benchmark::DoNotOptimize(PlayerVelocityOf(&f.velocity)->velocity.x);
    }
}
BENCHMARK(BM_HomingSearchFullNearList)->Unit(benchmark::kMicrosecond);

void BM_LightDashSearchFullRingList(benchmark::State& state) {
    FullNearLists f(kNearKind17Capacity, true);
    for (auto _ : state) {
        const CollisionNearEntry* e = FindLightDashTarget(&f.vantu.player, &f.player, 32.0f);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_LightDashSearchFullRingList)->Unit(benchmark::kMicrosecond);

}  // namespace
