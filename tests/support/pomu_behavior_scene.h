// A garden creature for the behaviour queue and decision maker tests: a task
// whose object work is a zeroed `PomuWork` with its own `PomuData`, a
// `MoveWork` in the velocity slot (standing still on the ground unless a test
// moves it) and the queue switched on. No registry entry, no collision record.
#pragma once
#include <cstring>
#include <memory>

#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"

namespace pomutest {

struct Creature {
    PomuWork work;
    PomuData data;
    MoveWork move;
    Task task;

    Creature() {
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        std::memset(static_cast<void*>(&data), 0, sizeof data);
        std::memset(static_cast<void*>(&move), 0, sizeof move);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        task.objectWork = &work.object;
        task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
        move.flags = kMoveOnGround;
        work.data = &data;
        work.flags = kPomuFlagBehaviorOn;
        data.kind = kPomuKindChild;
    }
    PomuBehavior& queue() { return work.behavior; }
    PomuBehaviorFn current() const { return work.behavior.slots[work.behavior.index]; }
    uint16_t& drive(int offset) { return data.emotion.drives[(offset - 308) / 2]; }
    uint8_t& mood(int offset) { return data.emotion.moods[offset - 300]; }
    int8_t& personality(int offset) { return data.emotion.personality[offset - 330]; }
};

inline std::unique_ptr<Creature> MakeCreature() { return std::make_unique<Creature>(); }

}  // namespace pomutest
