#include "src/stg16/stg16_level.h"

#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"

namespace {

bool PlayerOnOtherFloor(int player, bool pointBelow) {
    const ObjectWork* work = PlayerObjectWorks[player];
    if (work == nullptr) return false;
    return (work->pos.y < kStg16LevelHeight) != pointBelow;
}

}  // namespace

bool IsOnOtherLevel(const VxVector& point) {
    const bool below = point.y < kStg16LevelHeight;
    if (!PlayerOnOtherFloor(0, below)) return false;
    if (TwoPlayerMode == 0) return true;
    return PlayerOnOtherFloor(1, below);
}

bool Stg16LevelOrRangeGone(Task* task) {
    if (IsOnOtherLevel(task->objectWork->pos)) {
        FreeTask(task);
        return true;
    }
    return CheckRangeOutDefault(task) != 0;
}
