// The garden's save file for tests that start the garden mode in process: a
// garden record placed, sealed, as the save folder's "QELVINX__ALF" under the
// port's path base, and the steps of the confirm flows (the flow's task and
// the warning task) run until the flow is over.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_path.h"
#include "src/kernel/task.h"
#include "src/pomu/al_confirm.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/garden_file_place.h"
#include "tools/fixture/garden_save_writer.h"
#include "tools/fixture/sample_garden_files.h"

namespace gardenfile {

// The game folder at the port's path base (the current folder when none is set).
inline std::string GameFolder() { return QTX_GetPathBase().empty() ? std::string(".") : QTX_GetPathBase(); }

// A sealed record of the data folder copied as the garden save file.
inline bool PlaceTreeRecord(const char* name) {
    const bool placed = PlaceTreeRecordIn(GameFolder(), name);
    QTX_FlushPathCache();
    return placed;
}

// The record (51,820 bytes) sealed by the fixture's own code, in a whole file.
inline void PlaceGardenRecord(const uint8_t* record) {
    fixture::GardenSaveFixture garden;
    garden.data.assign(record, record + fixture::kGardenRecordSize);
    WriteGardenFileIn(GameFolder(), fixture::GardenFileOfSealedRecord(garden.Sealed()));
    QTX_FlushPathCache();
}

// Runs the flow's task and the warning task (not the other tasks) for up to
// `frames` frames while the flow is busy; true when it ended.
inline bool FinishConfirmFlow(const uint8_t& busy, Task* const& flow, int frames = 600) {
    for (int i = 0; i < frames && busy != 0; ++i) {
        if (Task* t = flow; t != nullptr && t->exec != nullptr) t->exec(t);
        if (Task* w = AL_MsgWarnTask; w != nullptr && w->exec != nullptr) w->exec(w);
    }
    return busy == 0;
}
inline bool FinishConfirmLoad(int frames = 600) {
    return FinishConfirmFlow(AL_ConfirmLoadBusy, AL_ConfirmLoadTask, frames);
}
inline bool FinishConfirmSave(int frames = 600) {
    return FinishConfirmFlow(AL_ConfirmSaveBusy, AL_ConfirmSaveTask, frames);
}

// The garden mode as before its first start: no area, nothing loaded, no mode
// task, the stand-ins' counts cleared.
inline void ResetGardenMode() {
    ResetGardenStandIns();
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    AL_GardenLoaded = 0;
    AL_ModeTask = nullptr;
}

// A fresh mode task run, with the confirm-load it starts, until the mode
// plays (the garden file placed first); null when it never got there.
inline Task* RunGardenModeToPlay() {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    if (task == nullptr) return nullptr;
    for (int i = 0; i < 20 && task->objectWork->action != kModePlay; ++i) {
        PomuMainExecTask(task);
        FinishConfirmLoad();
    }
    return task->objectWork->action == kModePlay ? task : nullptr;
}

}  // namespace gardenfile
