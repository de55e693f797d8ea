// The players' records that game code reaches through the program's globals,
// set aside while a test makes players of its own and put back afterwards.
#pragma once
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace sampletest {

class PlayerSlotsAside {
public:
    // Saves and clears both players' object and player records, with
    // `velocities` their velocity records too; with `tasks` their tasks, with
    // `history` the position history.
    void Take(bool tasks, bool history, bool velocities = true) {
        tasks_ = tasks;
        history_ = history;
        velocities_ = velocities;
        for (int p = 0; p < 2; ++p) {
            objects_[p] = PlayerObjectWorks[p];
            works_[p] = PlayerWorks[p];
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            if (velocities) {
                velocityWorks_[p] = PlayerVelocityWorks[p];
                PlayerVelocityWorks[p] = nullptr;
            }
            if (tasks) {
                taskSlots_[p] = PlayerTasks[p];
                PlayerTasks[p] = nullptr;
            }
        }
        if (history) {
            positionHistory_ = PlayerPositionHistory;
            PlayerPositionHistory = nullptr;
        }
    }
    // Puts back what `Take` saved.
    void Restore() {
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = objects_[p];
            PlayerWorks[p] = works_[p];
            if (velocities_) PlayerVelocityWorks[p] = velocityWorks_[p];
            if (tasks_) PlayerTasks[p] = taskSlots_[p];
        }
        if (history_) PlayerPositionHistory = positionHistory_;
    }

private:
    ObjectWork* objects_[2]{};
    PlayerWork* works_[2]{};
    PlayerVelocityWork* velocityWorks_[2]{};
    Task* taskSlots_[2]{};
    VxVector* positionHistory_ = nullptr;
    bool tasks_ = false, history_ = false, velocities_ = true;
};

}  // namespace sampletest
