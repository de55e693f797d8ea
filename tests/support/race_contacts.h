// What a racer or a course object touches in the race tests: a task whose
// collision record holds one shape of a kind (a cube, a tree, a fruit, a toy,
// a field), the racer's own record with its two shapes and the hits put into
// it, and one hit put into a task's record for its next exec.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "tests/support/pomu_behavior_scene.h"

namespace racetest {

struct Thing {
    CollisionShape shape{};
    CollisionRecord record{};
    ObjectWork object{};
    Task task{};
    explicit Thing(int32_t kind) {
        shape.kind = uint8_t(kind);
        record.shapes = &shape;
        record.shapeCount = 1;
        for (CollisionHit& h : record.hits) h = {0xFF, 0xFF, 0, nullptr};
        object.collision = &record;
        task.objectWork = &object;
    }
};

// The racer's own collision record: shape 0 and its body shape 1.
struct Body {
    CollisionShape shapes[2]{};
    CollisionRecord record{};
    void Attach(Creature& c) {
        record.shapes = shapes;
        record.shapeCount = 2;
        Clear();
        c.work.object.collision = &record;
    }
    void Clear() {
        for (CollisionHit& h : record.hits) h = {0xFF, 0xFF, 0, nullptr};
        record.hitCount = 0;
    }
    void Add(int own, Task* partner) {
        record.hits[record.hitCount] = {uint8_t(own), 0, 0, partner};
        record.hitCount += 1;
    }
};

// One hit (the task's shape `own`, the partner's shape 0) in place of every
// other, the record marked touched.
inline void TouchOnce(Task* task, Task* partner, int own) {
    CollisionRecord* r = task->objectWork->collision;
    ASSERT_NE(r, nullptr);
    for (CollisionHit& h : r->hits) h = {0xFF, 0xFF, 0, nullptr};
    r->hits[0] = {uint8_t(own), 0, 0, partner};
    r->hitCount = 1;
    r->flags |= kCollisionTouched;
}

}  // namespace racetest
