#include "src/pomu/stg_race/race_standins.h"

#include "src/kernel/task.h"
#include "src/object/o_generic.h"
#include "src/object/set.h"
#include "src/pomu/garden_objects.h"
#include "src/pomu/stg_race/race_master.h"

RaceStandInLog RaceStandIns = {};
Task* RaceCameraTask = nullptr;

namespace {

// A task that lives its frames (the ObjectWork's 16-bit counter) and frees itself.
void RaceLifetimeExec(Task* task) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr || work->spare == 0) {
        task->exec = FreeTask;
        return;
    }
    --work->spare;
}

Task* RaceCreateLifetime(int32_t frames, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, RaceLifetimeExec, name);
    if (task != nullptr && task->objectWork != nullptr) task->objectWork->spare = uint16_t(frames);
    return task;
}

// The on-screen signs: made and gone.
void RaceCreateSign(const char* name) {
    ++RaceStandIns.signs;
    RaceCreateLifetime(0, name);
}

// The camera: action byte the phase (1-4 the opening, 5 following, 6 the
// podium), the 16-bit counter the phase's frames, the character byte the beat.
void RaceCameraDestructor(Task* task) {
    if (RaceCameraTask == task) RaceCameraTask = nullptr;
}

void RaceCameraExec(Task* task) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr || work->action < 1 || work->action > 4) return;
    ++TaskSpareWord32(task, 0);
    work->spare = uint16_t(work->spare + 1);
    if (work->spare < ALR_OpeningPhaseFrames(work->character, work->action)) return;
    work->spare = 0;
    if (++work->action <= 4) return;
    // The opening's end: the countdown, the time and map signs and the racers'.
    ALR_SetRaceState(kRaceStateCountdown);
    RaceStandIns.openingEndFrame = int32_t(TaskSpareWord32(task, 0));
    RaceCreateSign("ALR_TimeManager");
    RaceCreateSign("ALR_MapManager");
    if (RaceMode != kRaceModeMulti) {
        RaceCreateSign("ALR_PositionManager");
        RaceCreateSign("ALR_StaminaManager");
    } else {
        for (int32_t slot = 2; slot <= 5; ++slot) {
            if (RacerTable[slot].task == nullptr) continue;
            RaceCreateSign("ALR_PositionManager");
            RaceCreateSign("ALR_StaminaManager");
        }
    }
}

// The start manager: the 16-bit counter the beat left before the start.
void RaceStartExec(Task* task) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr) return;
    if (work->spare > 0) --work->spare;
    if (work->spare > 0) return;
    ALR_SetRaceState(kRaceStateRunning);
    ALR_StartRacers();
    ++RaceStandIns.starts;
    task->exec = FreeTask;
}

// A course object not built yet: it only leaves when out of range.
void RaceRangeOnly(Task* task) {
    if (task->objectWork == nullptr) {
        task->exec = FreeTask;
        return;
    }
    CheckRangeOutDefault(task);
}

constexpr uint8_t kRaceRowWork = uint8_t(kTaskWorkObject);
// The course's trigger cubes (goal, stop, edge and ground switches) stand
// wherever the player's character was left: the race suspends it away from
// the course, so they are placed at once and never unloaded.
ObjectListRow RaceRow(TaskCallback load, const char* name) { return {kRaceRowWork, 2, 0, 0.0f, load, name}; }

ObjectListRow g_raceObjectRows[kRaceObjectRows] = {
    RaceRow(RaceRangeOnly, "OBJ ETC"),        {kRaceRowWork, 2, kSetRowAlwaysSpawn, 0.0f, ALO_KCube, "K_CUBE"},
    RaceRow(RaceRangeOnly, "POMUBOT"),        RaceRow(RaceRangeOnly, "OBJ BOX"),
    RaceRow(RaceRangeOnly, "OBJ TREE"),       RaceRow(RaceRangeOnly, "OBJ LOG"),
    RaceRow(RaceRangeOnly, "OBJ KANI"),       RaceRow(RaceRangeOnly, "OBJ BOT"),
    RaceRow(CollisionOnlySphere, "C_SPHERE"), RaceRow(CollisionOnlyCylinder, "C_CYL"),
    RaceRow(CollisionOnlyCube, "C_CUBE"),     RaceRow(CollisionOnlyWall, "WALL_PLANE"),
};
ObjectList g_raceObjectList = {kRaceObjectRows, g_raceObjectRows};

}  // namespace

void ALR_ResetStandInLog() { RaceStandIns = RaceStandInLog{}; }

int32_t ALR_OpeningPhaseFrames(int32_t beat, int32_t phase) {
    switch (phase) {
        case 1: return int32_t(float(beat) * 5.5f);
        case 2: return beat;
        case 3: return int32_t(float(beat) * 7.027027f);
        case 4: return 25;
        default: return 0;
    }
}

void ALR_CreateCameraManager(int32_t cameraIndex) {
    ++RaceStandIns.cameras;
    RaceStandIns.cameraIndex = cameraIndex;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, RaceCameraExec, "ALR_RaceCamera");
    if (task == nullptr || task->objectWork == nullptr) return;
    task->destructor = RaceCameraDestructor;
    task->objectWork->action = 1;
    task->objectWork->character = uint8_t(ALR_BeatLength(RaceMode));
    TaskSpareWord32(task, 0) = 0;
    RaceCameraTask = task;
}

void ALR_CameraPodium() {
    ++RaceStandIns.podiumCamera;
    if (RaceCameraTask != nullptr && RaceCameraTask->objectWork != nullptr) RaceCameraTask->objectWork->action = 6;
}

void ALR_CreateStartManager(int32_t beat) {
    ++RaceStandIns.startManagers;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, RaceStartExec, "ALR_StartManager");
    if (task != nullptr && task->objectWork != nullptr) task->objectWork->spare = uint16_t(beat);
}

void ALR_CreateGoalManager() {
    ++RaceStandIns.goalManagers;
    RaceCreateLifetime(180 + 60, "ALR_GoalManager");
}

void ALR_CreateCongratulations() {
    ++RaceStandIns.congratulations;
    RaceCreateLifetime(570, "ALR_Congratulations");
}

void ALR_CreateTryAgain() {
    ++RaceStandIns.tryAgains;
    RaceCreateLifetime(570, "ALR_TryAgain");
}

void ALR_StartToyPresenter(int32_t toy, int32_t garden) {
    ++RaceStandIns.toyPresenters;
    RaceStandIns.lastToy = toy;
    RaceStandIns.lastToyGarden = garden;
    RaceCreateLifetime(300, "ALR_ToyPresenter");
}

void ALR_CreateIntroPlate(Task* racer) {
    if (racer == nullptr) return;
    ++RaceStandIns.introPlates;
    Task* plate = CreateChildTask(kTaskWorkObject, RaceLifetimeExec, racer);
    if (plate != nullptr && plate->objectWork != nullptr) plate->objectWork->spare = 60;
}

void ALR_CreateAnswerPanel() { ++RaceStandIns.answerPanels; }

void ALR_CreatePitfall() {
    ++RaceStandIns.pitfalls;
    ALR_ClearLanes();
}

void ALR_ResetTreeTable() { ++RaceStandIns.treeTableClears; }

ObjectList* ALR_RaceObjectList() { return &g_raceObjectList; }
