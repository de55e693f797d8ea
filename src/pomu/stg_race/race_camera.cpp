#include "src/pomu/stg_race/race_camera.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_swap.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/say_once.h"
#include "src/kernel/task.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_camera_edit.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_master.h"

RaceCameraArea RaceCameraData = {};
RaceCameraRow RaceCameraRows[kRaceCameraRows] = {};
int16_t RaceCameraShownRow[kCameraCount] = {};
Task* RaceCameraTask = nullptr;

namespace {

// The opening, in offsets from the course's start point before the turn by its
// start angle.
constexpr float kRaceCamOpeningFrom[3] = {0.0f, 7.5f, 21.0f};
constexpr float kRaceCamOpeningTo[3] = {0.0f, 4.5f, 60.0f};
constexpr float kRaceCamOpeningLook[3] = {0.0f, 20.0f, 0.0f};
constexpr float kRaceCamGridNarrowX = -12.85f;
constexpr float kRaceCamGridWideX = -25.7f;
constexpr float kRaceCamGridHeight = 3.5f;
constexpr float kRaceCamGridDistance = 15.0f;
constexpr float kRaceCamSweepNarrow = 3.7f;
constexpr float kRaceCamSweepWide = 7.4f;
constexpr float kRaceCamSweepBeats = 7.027027f;
constexpr float kRaceCamIntroBeats = 5.5f;
constexpr int32_t kRaceCamHandOverFrames = 25;

// The podium shot.
constexpr float kRaceCamPodiumFrom[3] = {-170.0f, -12.5f, -570.0f};
constexpr float kRaceCamPodiumTo[3] = {-103.0f, -19.5f, -550.0f};
constexpr float kRaceCamPodiumLook[3] = {-175.0f, -12.5f, -570.0f};
constexpr float kRaceCamPodiumStep = 0.002f;

// The multi-player view switching.
constexpr int32_t kRaceCamCheerCheck = 180;
constexpr int32_t kRaceCamRandomView = 480;

constexpr float kRaceCamBlockDistance = 5.0f;

// The manager's own state: the layer it set on each game camera (-1 none) and
// the view switching's two counters.
struct RaceCamManagerState {
    int32_t layers[kCameraCount];
    int32_t checkCounter;
    int32_t viewCounter;
};
RaceCamManagerState g_raceCamManager = {{-1, -1, -1, -1}, 0, 0};

void RaceCamSet(float* to, float x, float y, float z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}

void RaceCamCopy(float* to, const float* from) { RaceCamSet(to, from[0], from[1], from[2]); }

void RaceCamAdd(float* to, const float* delta) {
    to[0] += delta[0];
    to[1] += delta[1];
    to[2] += delta[2];
}

void RaceCamWriteBlock(RaceCameraRow& r, const float* position, const float* lookAt) {
    r.block.resolveKind = 0;
    r.block.eye = {position[0], position[1], position[2]};
    r.block.target = {lookAt[0], lookAt[1], lookAt[2]};
}

// A row's block as it starts: position (10 r, 7.5, 21), look-at (0, 20, 0)
// ((0, 0, 50) on row 2), distance 5.
void RaceCamResetRow(int32_t row) {
    RaceCameraRow& r = RaceCameraRows[row];
    r = RaceCameraRow{};
    r.index = uint8_t(row);
    r.cell = -1;
    r.block.eye = {10.0f * float(row), 7.5f, 21.0f};
    r.block.target = row == 2 ? VxVector{0.0f, 0.0f, 50.0f} : VxVector{0.0f, 20.0f, 0.0f};
    r.block.distance = kRaceCamBlockDistance;
    // The points a row works from start as its block, so a row no cell has
    // reached keeps its template view.
    RaceCamSet(r.camera, r.block.eye.x, r.block.eye.y, r.block.eye.z);
    RaceCamSet(r.target, r.block.target.x, r.block.target.y, r.block.target.z);
}

// The course's start point and angle; the origin facing 0 without a course.
struct RaceCamStart {
    float x, y, z;
    int32_t angle;
    bool narrow;
};

RaceCamStart RaceCamStartOfCourse() {
    const RaceCourse* course = ALR_GetCourse();
    if (course == nullptr || course->kind < 0 || course->kind >= kRaceCourseKinds) return {0.0f, 0.0f, 0.0f, 0, true};
    const RaceStartLine& line = kRaceStartLines[course->kind];
    const bool narrow = course->kind == 0 || course->kind == 1 || course->kind == 3;
    return {line.x, line.y, line.z, line.angleY, narrow};
}

// An offset from the start point, turned by the start angle, as a world point.
void RaceCamFromStart(const RaceCamStart& s, const float* offset, float* out) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, s.angle);
    const VxVector in = {offset[0], offset[1], offset[2]};
    VxVector turned = {};
    vxTransformPoint(&m, &turned, &in);
    RaceCamSet(out, s.x + turned.x, s.y + turned.y, s.z + turned.z);
}

// The slot of a random one of the first RacePlayerCount created racers.
int32_t RaceCamRandomPlayerSlot() {
    int32_t count = RacePlayerCount;
    if (count > RaceRacerCount) count = RaceRacerCount;
    if (count <= 0) return 0;
    const int32_t pick = crt::FloatToInt(crt::Rand01() * float(count));
    const int32_t slot = RaceStartSlots[pick < count ? pick : count - 1];
    return slot >= 0 && slot < kRaceCameraRows ? slot : 0;
}

// Camera 0's view in a multi-player race once the opening is over.
void RaceCamSwitchViews() {
    if (ALR_RaceState() >= kRaceStateResults) {
        RaceCameraShownRow[0] = 0;
        return;
    }
    if (++g_raceCamManager.viewCounter > kRaceCamRandomView) {
        g_raceCamManager.viewCounter = 0;
        RaceCameraShownRow[0] = int16_t(RaceCamRandomPlayerSlot());
    }
    if (++g_raceCamManager.checkCounter >= kRaceCamCheerCheck) {
        g_raceCamManager.checkCounter = 0;
        if (RaceLastCheerSlot >= 0 && RaceLastCheerSlot < kRaceCameraRows) {
            RaceCameraShownRow[0] = int16_t(RaceLastCheerSlot);
            RaceLastCheerSlot = -1;
            g_raceCamManager.viewCounter = 0;
        }
    }
}

void RaceCamManagerDestructor(Task* task) {
    if (RaceCameraTask == task) RaceCameraTask = nullptr;
    ALR_FreeCameraCells();
    for (int32_t camera = 0; camera < kCameraCount; ++camera) {
        const int32_t layer = g_raceCamManager.layers[camera];
        g_raceCamManager.layers[camera] = -1;
        if (layer <= 0 || layer >= kCameraLayerCount) continue;
        // Only the layer this manager set: another owner may hold it by now.
        const CameraLayer& l = CameraBlocks[camera].modes[layer];
        if (l.number == kCameraModeUser && l.function == &ALR_CameraUserBlock) CameraReleaseLayer(layer, camera);
    }
}

// The managers the opening hands the race over to.
void RaceCamCreateRaceManagers() {
    ALR_CreateTimeManager();
    ALR_CreateMapManager();
    if (RaceMode != kRaceModeMulti) {
        ALR_CreateRankManager();
        ALR_CreateStaminaManager();
        return;
    }
    for (int32_t slot = 2; slot <= 5; ++slot) {
        if (RacerTable[slot].task == nullptr) continue;
        ALR_CreateRankManagerFor(slot);
        ALR_CreateStaminaManagerFor(slot);
    }
}

}  // namespace

bool ALR_CameraFileName(int32_t kind, char* out, size_t capacity) {
    const char* name = ALR_CourseKindName(kind);
    if (name == nullptr || out == nullptr || capacity == 0) return false;
    const int n = std::snprintf(out, capacity, "PomuRaceCam%s.bin", name);
    return n > 0 && size_t(n) < capacity;
}

bool ALR_ReadCameraFile(int32_t kind) {
    std::memset(&RaceCameraData, 0, sizeof RaceCameraData);
    char name[64];
    if (!ALR_CameraFileName(kind, name, sizeof name)) return false;
    int32_t size = 0;
    if (ReadFileToBuffer(name, &size, &RaceCameraData, sizeof RaceCameraData) != 0 || size <= 0) {
        // Nothing of a file that was refused is kept: no cell of another
        // course may fire on this one.
        std::memset(&RaceCameraData, 0, sizeof RaceCameraData);
        SayOnce(std::string("race camera: no camera file ") + name + " (or it does not fit): the cameras hold still\n");
        return false;
    }
    // Bytes 0-7 of a slot are single bytes; words 8-95 are big-endian. Slots the
    // file did not reach are zero either way.
    vxBeginSwapPass();
    for (RaceCameraCell& cell : RaceCameraData.path) vxSwapWordsOnce(reinterpret_cast<uint8_t*>(&cell) + 8, 22);
    vxEndSwapPass();
    return true;
}

void ALR_CreateCameraManager(int32_t cameraIndex) {
    if (RaceCameraTask != nullptr) return;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, ALR_CameraManagerExec, "ALR_CameraManager");
    if (task == nullptr) return;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return;
    }
    task->display = EmptyFunction;
    task->destructor = RaceCamManagerDestructor;
    RaceCameraTask = task;
    g_raceCamManager = RaceCamManagerState{{-1, -1, -1, -1}, 0, 0};
    for (int32_t camera = 0; camera < kCameraCount; ++camera) {
        const int32_t layer = CameraGetTopLayer(camera) + 1;
        if (CameraSetUserMode(camera, layer, ALR_CameraUserBlock) != nullptr) g_raceCamManager.layers[camera] = layer;
        RaceCameraShownRow[camera] = int16_t(2 * camera);
    }
    for (int32_t row = 0; row < kRaceCameraRows; ++row) RaceCamResetRow(row);
    RaceCameraRows[0].function = ALR_CameraOpening;
    ALR_LoadCameraData(cameraIndex);
}

void ALR_CameraManagerExec(Task* task) {
    (void)task;
    for (int32_t row = 0; row < kRaceCameraRows; ++row)
        if (RaceCameraRows[row].function != nullptr) RaceCameraRows[row].function(row);
    if (RaceMode == kRaceModeMulti && RaceCameraRows[0].function != ALR_CameraOpening) RaceCamSwitchViews();
}

void ALR_CameraUserBlock(CameraBlock*, CameraLayer*) {
    const int32_t camera = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    int32_t row = RaceCameraShownRow[camera];
    if (row < 0 || row >= kRaceCameraRows) row = 0;
    CameraWorkRecord = RaceCameraRows[row].block;
}

void ALR_CameraOpening(int32_t row) {
    if (row < 0 || row >= kRaceCameraRows) return;
    RaceCameraRow& r = RaceCameraRows[row];
    const RaceCamStart start = RaceCamStartOfCourse();
    const float beat = float(ALR_BeatLength(RaceMode) > 0 ? ALR_BeatLength(RaceMode) : 1);
    float position[3];
    float look[3];
    switch (r.phase) {
        case 0:
            r.phase = 1;
            r.timer = 0.0f;
            r.block.resolveKind = 0;
            return;
        case 1: {
            r.timer += 1.0f / (beat * kRaceCamIntroBeats);
            const float t = r.timer < 1.0f ? r.timer : 1.0f;
            float offset[3];
            for (int i = 0; i < 3; ++i)
                offset[i] = kRaceCamOpeningFrom[i] + (kRaceCamOpeningTo[i] - kRaceCamOpeningFrom[i]) * t;
            RaceCamFromStart(start, offset, position);
            RaceCamFromStart(start, kRaceCamOpeningLook, look);
            if (r.timer >= 1.0f) {
                // To the left end of the grid.
                const float x = start.narrow ? kRaceCamGridNarrowX : kRaceCamGridWideX;
                const float eye[3] = {x, kRaceCamGridHeight, kRaceCamGridDistance};
                const float at[3] = {x, kRaceCamGridHeight, 0.0f};
                RaceCamFromStart(start, eye, position);
                RaceCamFromStart(start, at, look);
                r.phase = 2;
                r.counter = 0;
            }
            RaceCamCopy(r.camera, position);
            RaceCamCopy(r.target, look);
            break;
        }
        case 2:
            if (++r.counter >= int32_t(beat)) {
                r.phase = 3;
                r.counter = 0;
                r.timer = 0.0f;
            }
            break;
        case 3: {
            // Sideways along the start line: the grid's local x, turned.
            const float unit[3] = {1.0f, 0.0f, 0.0f};
            const RaceCamStart origin = {0.0f, 0.0f, 0.0f, start.angle, start.narrow};
            float side[3];
            RaceCamFromStart(origin, unit, side);
            const float step = (start.narrow ? kRaceCamSweepNarrow : kRaceCamSweepWide) / beat;
            for (int i = 0; i < 3; ++i) {
                r.camera[i] += side[i] * step;
                r.target[i] += side[i] * step;
            }
            if (float(++r.counter) >= beat * kRaceCamSweepBeats) {
                r.phase = 4;
                r.counter = 0;
            }
            break;
        }
        case 4:
            if (++r.counter >= kRaceCamHandOverFrames) {
                r.phase = 5;
                RaceCamCreateRaceManagers();
                ALR_SetRaceState(kRaceStateCountdown);
            }
            break;
        case 5: ALR_CameraStartFollow(); return;
        default: break;
    }
    RaceCamWriteBlock(r, r.camera, r.target);
}

// Our cameras keep no camera-changed flag: a user layer's block is taken as it
// stands every frame, so a switch of rows is a cut without one.
void ALR_CameraStartFollow() {
    for (RaceCameraRow& r : RaceCameraRows) {
        r.function = ALR_CameraFollowCells;
        r.timer = 0.0f;
        r.phase = 0;
        r.counter = 0;
    }
    if (RaceMode == kRaceModeMulti) RaceCameraShownRow[0] = int16_t(RaceCamRandomPlayerSlot());
}

void ALR_CameraFollowCells(int32_t row) {
    if (row < 0 || row >= kRaceCameraRows) return;
    Task* racer = RacerTable[row].task;
    if (racer == nullptr || racer->objectWork == nullptr) return;
    RaceCameraRow& r = RaceCameraRows[row];
    const PomuWork* work = PomuWorkOf(racer);
    const float progress = work != nullptr ? work->courseProgress : 0.0f;
    const VxVector& at = racer->objectWork->pos;

    // 1. At most one cell a frame, in file order; none past the last slot.
    const int32_t next = int32_t(r.cell) + 1;
    if (next >= 0 && next < kRaceCameraPathSlots) {
        const RaceCameraCell& c = RaceCameraData.path[next];
        if (c.used != 0 && progress >= c.trigger) {
            r.targetMode = c.targetMode;
            RaceCamCopy(r.target, c.target);
            r.cell = int16_t(next);
            r.cameraMode = c.cameraMode;
            RaceCamCopy(r.camera, c.camera);
            if (c.cameraMode == kRaceCameraMove) {
                RaceCamCopy(r.cameraVelocity, c.vector);
                r.cameraSteps = int16_t(uint32_t(c.steps) & 0xFFFFu);
            } else if (c.cameraMode == kRaceCameraFollow) {
                RaceCamCopy(r.cameraOffset, c.vector);
            }
            AL_Say("race camera: row %d takes cell %d (trigger %.3f) at progress %.3f\n", int(row), int(next),
                   double(c.trigger), double(progress));
        }
    }
    // 2. The target.
    if (r.targetMode == kRaceCameraMove) {
        if (r.targetSteps > 0) {
            RaceCamAdd(r.target, r.targetVelocity);
            --r.targetSteps;
        }
    } else if (r.targetMode == kRaceCameraFollow) {
        RaceCamSet(r.target, at.x, at.y + kRaceCameraChaseRise, at.z);
    }
    // 3. The camera position.
    if (r.cameraMode == kRaceCameraMove) {
        if (r.cameraSteps > 0) {
            RaceCamAdd(r.camera, r.cameraVelocity);
            --r.cameraSteps;
        }
    } else if (r.cameraMode == kRaceCameraFollow) {
        RaceCamSet(r.camera, r.target[0] + r.cameraOffset[0], r.target[1] + r.cameraOffset[1],
                   r.target[2] + r.cameraOffset[2]);
    }
    // 4.
    RaceCamWriteBlock(r, r.camera, r.target);
}

void ALR_CameraPodium(int32_t row) {
    if (row < 0 || row >= kRaceCameraRows) return;
    RaceCameraRow& r = RaceCameraRows[row];
    if (r.phase == 0) {
        r.timer = 0.0f;
        r.phase = 1;
    }
    if (r.phase == 1) {
        r.timer += kRaceCamPodiumStep;
        if (r.timer >= 1.0f) {
            r.timer = 1.0f;
            r.phase = 2;
        }
    }
    for (int i = 0; i < 3; ++i)
        r.camera[i] = kRaceCamPodiumFrom[i] + r.timer * (kRaceCamPodiumTo[i] - kRaceCamPodiumFrom[i]);
    RaceCamCopy(r.target, kRaceCamPodiumLook);
    RaceCamWriteBlock(r, r.camera, r.target);
}

void ALR_CameraPodium() {
    RaceCameraRow& r = RaceCameraRows[0];
    r.function = static_cast<RaceCameraFunction>(ALR_CameraPodium);
    r.timer = 0.0f;
    r.phase = 0;
    r.counter = 0;
}
