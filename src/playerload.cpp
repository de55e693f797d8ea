#include "src/playerload.h"

#include "src/memory.h"
#include "src/player.h"
#include "src/task.h"

int32_t KartCourseType = 0;
uint8_t KartRacerByte = 0;
uint8_t KartModeFlag = 0;

namespace {

const char kPlayerLoadSource[] = "..\\..\\src\\playerload";

void PlayerDestructor(Task* task) {
    const auto* work = reinterpret_cast<const PlayerWork*>(task->userWork);
    if (work != nullptr) ReleasePlayerWork(work->playerNumber);
}

void PlayerExec(Task*) {}

// The character task with its ObjectWork, velocity work and a zeroed character
// record that holds PlayerWork; set up by InitPlayerWork.
Task* LoadCharacter(int32_t player, uint8_t character, const char* name) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, PlayerExec, name);
    if (task == nullptr) return nullptr;
    auto* work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(PlayerWork), kPlayerLoadSource, 40));
    if (work == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(work);
    work->playerNumber = int8_t(player);
    work->characterId = int8_t(character);
    work->kind = int8_t(character);
    task->objectWork->character = character;
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = PlayerDestructor;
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
