// What the race asks of its managers, camera and course objects that are built
// later: their state and timing, without drawing. The race camera runs the
// opening's four phases and then sets the race's countdown state; the start
// manager waits a beat and starts the race; the goal, congratulations,
// try-again and toy presenter and the introduction plates live their frames
// and free themselves; the on-screen signs free themselves at once. The course
// objects other than the trigger cube and the collision rows are range-only
// placeholders.
#pragma once
#include <cstdint>

struct Task;
struct ObjectList;

// What the stand-ins were asked to do (cleared by ALR_ResetStandInLog).
struct RaceStandInLog {
    int32_t cameras;
    int32_t cameraIndex;
    int32_t openingEndFrame;  // the camera's frame count when it set the countdown state
    int32_t podiumCamera;
    int32_t startManagers;
    int32_t starts;  // races started by the start manager
    int32_t goalManagers;
    int32_t congratulations;
    int32_t tryAgains;
    int32_t toyPresenters;
    int32_t lastToy;
    int32_t lastToyGarden;
    int32_t introPlates;
    int32_t signs;
    int32_t answerPanels;
    int32_t pitfalls;
    int32_t treeTableClears;
};
extern RaceStandInLog RaceStandIns;
void ALR_ResetStandInLog();

// The camera's opening phases in frames for the beat B: B x 5.5, B,
// B x 7.027027 and 25.
int32_t ALR_OpeningPhaseFrames(int32_t beat, int32_t phase);

void ALR_CreateCameraManager(int32_t cameraIndex);
extern Task* RaceCameraTask;
void ALR_CameraPodium();
void ALR_CreateStartManager(int32_t beat);
void ALR_CreateGoalManager();
void ALR_CreateCongratulations();
void ALR_CreateTryAgain();
void ALR_StartToyPresenter(int32_t toy, int32_t garden);
void ALR_CreateIntroPlate(Task* racer);
void ALR_CreateAnswerPanel();
void ALR_CreatePitfall();
void ALR_ResetTreeTable();
// The race's object list: 12 rows in the set files' order.
constexpr int kRaceObjectRows = 12;
ObjectList* ALR_RaceObjectList();
