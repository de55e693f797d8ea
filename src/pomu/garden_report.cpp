#include "src/pomu/garden_report.h"

#include "src/pomu/al_util.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"

bool AL_GardenExitReport(GardenExitReport* report) {
    if (AL_GardenRan == 0 || report == nullptr) return false;
    static_assert(kGardenSaveSize == kGardenChecksumBytes, "the checksum covers the whole garden buffer");
    report->checksum = AL_CalcGardenChecksum(GardenSaveData);
    report->creatures = AL_NeutralGardenWatch.creatures;
    report->watched = AL_NeutralGardenWatch.frames;
    report->steady = AL_NeutralGardenWatch.steady;
    return true;
}
