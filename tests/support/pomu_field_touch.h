// Fields touching a test creature: partners whose shape 0 carries a field
// kind and touches the creature's collision shape 1. Each partner is a task
// with an object work (at a position of the test's choice) and, when given,
// a parent (a field that is a child of its owner).
#pragma once
#include <array>
#include <cstdint>

#include "src/land/c_colli.h"
#include "src/kernel/task.h"
#include "tests/support/pomu_behavior_scene.h"

namespace pomutest {

struct FieldTouch {
    struct Partner {
        CollisionShape shape{};
        CollisionRecord record{};
        ObjectWork object{};
        Task task{};
    };
    std::array<Partner, 4> partners{};
    CollisionRecord record{};
    int used = 0;

    FieldTouch() { Clear(); }
    void Clear() {
        record = {};
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        used = 0;
    }
    // Adds a touching field of the kind; returns its task.
    Task* Add(Creature& c, int kind, VxVector at = {}, Task* parent = nullptr) {
        Partner& p = partners[size_t(used)];
        p = Partner{};
        p.shape.kind = uint8_t(kind);
        p.record.shapes = &p.shape;
        p.record.shapeCount = 1;
        p.object.pos = at;
        p.object.collision = &p.record;
        p.task.objectWork = &p.object;
        p.task.parent = parent;
        record.hits[used] = {1, 0, 0, &p.task};
        ++used;
        c.work.object.collision = &record;
        return &p.task;
    }
    // No field touches any more.
    void Leave(Creature& c) {
        Clear();
        c.work.object.collision = &record;
    }
};

}  // namespace pomutest
