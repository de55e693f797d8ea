#include "src/playerload.h"

#include "src/player.h"
#include "src/task.h"

int32_t KartCourseType = 0;
uint8_t KartRacerByte = 0;
uint8_t KartModeFlag = 0;

namespace {

void PlayerDestructor(Task* task) {
    for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
        if (PlayerTasks[slot] == task) {
            PlayerTasks[slot] = nullptr;
            PlayerObjectWorks[slot] = nullptr;
            PlayerVelocityWorks[slot] = nullptr;
        }
    }
}

void PlayerExec(Task*) {}

Task* LoadCharacter(int32_t player, uint8_t character, const char* name) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, PlayerExec, name);
    if (task == nullptr) return nullptr;
    task->destructor = PlayerDestructor;
    task->objectWork->kind = character;
    task->objectWork->character = character;
    PlayerTasks[player] = task;
    PlayerObjectWorks[player] = task->objectWork;
    PlayerVelocityWorks[player] = task->velocityWork;
    return task;
}

}  // namespace

Task* LoadVantu(int32_t player) { return LoadCharacter(player, 0, "VantuExec"); }
Task* LoadKazrel(int32_t player) { return LoadCharacter(player, 1, "KazrelExec"); }
Task* LoadBrakkon(int32_t player) { return LoadCharacter(player, 4, "BrakkonExec"); }
Task* LoadVelisse(int32_t player) { return LoadCharacter(player, 5, "VelisseExec"); }
Task* LoadFerrin(int32_t player) { return LoadCharacter(player, 2, "FerrinExec"); }
Task* LoadGrimbolt(int32_t player) { return LoadCharacter(player, 3, "GrimboltExec"); }
Task* LoadWalkerGrimbolt(int32_t player) { return LoadCharacter(player, 7, "WalkerGrimboltExec"); }
Task* LoadWalkerFerrin(int32_t player) { return LoadCharacter(player, 6, "WalkerFerrinExec"); }

PlayerLoader PlayerLoaderFor(int32_t character) {
    static const PlayerLoader kLoaders[8] = {LoadVantu,    LoadKazrel,   LoadFerrin,         LoadGrimbolt,
                                             LoadBrakkon,  LoadVelisse,  LoadWalkerFerrin,   LoadWalkerGrimbolt};
    if (character < 0 || character > 7) return nullptr;
    return kLoaders[character];
}
