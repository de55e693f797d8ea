#include "src/pomu/pomu.h"

#include <cstdio>

#include "port/qtx_file.h"
#include "port/qtx_path.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_race/race_master.h"

Task* GardenKarateManager = nullptr;
Task* GardenRaceManager = nullptr;

int32_t GardenSaveFileExists(int32_t slot) {
    if (slot < 0) return 0;  // no save chosen: the disk is not looked at
    return QTX_SaveFileExists(kGardenSaveFilePath) == 0 ? 1 : 0;
}

// The karate area's own prolog and epilog: the manager is the karate's master
// (its destructor forgets it).
void PomuKarateProlog() {
    if (GardenKarateManager != nullptr) return;
    PomuStgKarateProlog();
    GardenKarateManager = KarateMasterTask();
}
void PomuKarateEpilog() { PomuStgKarateEpilog(); }

// The race area's own prolog and epilog: the manager is the race's master
// (its destructor forgets it).
void PomuRaceProlog() {
    if (GardenRaceManager != nullptr) return;
    PomuStgRaceProlog();
    GardenRaceManager = RaceMasterTask;
}
void PomuRaceEpilog() { PomuStgRaceEpilog(); }
