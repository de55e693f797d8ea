#include "src/pomu/pomu.h"

#include <cstdio>

#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_race/race_master.h"

Task* GardenKarateManager = nullptr;
Task* GardenRaceManager = nullptr;

namespace {

void KarateManagerExec(Task*) {}
void KarateManagerDestructor(Task*) { GardenKarateManager = nullptr; }

Task* CreateManager(TaskCallback exec, TaskCallback destructor, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, exec, name);
    if (task != nullptr) task->destructor = destructor;
    return task;
}
}  // namespace

int32_t GardenSaveFileExists(int32_t slot) {
    if (slot < 0) return 0;  // no save chosen: the disk is not looked at
    return QTX_SaveFileExists(kGardenSaveFilePath) == 0 ? 1 : 0;
}

void PomuKarateProlog() {
    if (GardenKarateManager == nullptr)
        GardenKarateManager = CreateManager(KarateManagerExec, KarateManagerDestructor, "KarateManagerExec");
}
void PomuKarateEpilog() {}

// The race area's own prolog and epilog: the manager is the race's master
// (its destructor forgets it).
void PomuRaceProlog() {
    if (GardenRaceManager != nullptr) return;
    PomuStgRaceProlog();
    GardenRaceManager = RaceMasterTask;
}
void PomuRaceEpilog() { PomuStgRaceEpilog(); }
