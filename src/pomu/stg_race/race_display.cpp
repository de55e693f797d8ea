#include "src/pomu/stg_race/race_display.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/al_util.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

int32_t RaceLastCheerSlot = -1;

namespace {

// A frame of the race atlas: cell n of a 16-column grid of 16-texel cells,
// its texels inset by 3 so that filtering keeps to the cell.
constexpr VxSpriteFrame RaceDispCell(int32_t n, int16_t w, int16_t h, int16_t cx, int16_t cy, int16_t flags = 0x22) {
    const int16_t u = int16_t(n % 16 * 16), v = int16_t(n / 16 * 16);
    return {w, h, cx, cy, int16_t(u + 3), int16_t(v + 3), int16_t(u + 13), int16_t(v + 13), 0, flags};
}

}  // namespace

const VxSpriteFrame RaceAdvSprites[kRaceAdvFrames] = {
    // 0-7 positions, 8 the mark.
    RaceDispCell(0, 24, 32, 0, 0),
    RaceDispCell(1, 24, 32, 0, 0),
    RaceDispCell(2, 24, 32, 0, 0),
    RaceDispCell(3, 24, 32, 0, 0),
    RaceDispCell(4, 24, 32, 0, 0),
    RaceDispCell(5, 24, 32, 0, 0),
    RaceDispCell(6, 24, 32, 0, 0),
    RaceDispCell(7, 24, 32, 0, 0),
    RaceDispCell(8, 20, 16, 0, 0),
    // 9, 10 the second start sign's halves; 11 goal; 12, 13 the first start
    // sign's halves; 14, 15 congratulations; 16 try again.
    RaceDispCell(9, 128, 64, 128, 32),
    RaceDispCell(10, 128, 64, 0, 32),
    RaceDispCell(11, 224, 64, 112, 32),
    RaceDispCell(12, 128, 64, 128, 32),
    RaceDispCell(13, 128, 64, 0, 32),
    RaceDispCell(14, 160, 64, 160, 32),
    RaceDispCell(15, 160, 64, 0, 32),
    RaceDispCell(16, 256, 64, 128, 32),
    // 17 the gauge frame (a strip above the bar), 18 the time label, 19-28
    // digits, 29 the separator.
    RaceDispCell(17, 112, 6, 0, 0),
    RaceDispCell(18, 60, 20, 0, 0),
    RaceDispCell(19, 10, 20, 0, 0),
    RaceDispCell(20, 10, 20, 0, 0),
    RaceDispCell(21, 10, 20, 0, 0),
    RaceDispCell(22, 10, 20, 0, 0),
    RaceDispCell(23, 10, 20, 0, 0),
    RaceDispCell(24, 10, 20, 0, 0),
    RaceDispCell(25, 10, 20, 0, 0),
    RaceDispCell(26, 10, 20, 0, 0),
    RaceDispCell(27, 10, 20, 0, 0),
    RaceDispCell(28, 10, 20, 0, 0),
    RaceDispCell(29, 6, 20, 0, 0),
    // 30 the best-time label, 31-40 unused, 41 its separator.
    RaceDispCell(30, 60, 16, 0, 0),
    RaceDispCell(31, 8, 8, 0, 0),
    RaceDispCell(32, 8, 8, 0, 0),
    RaceDispCell(33, 8, 8, 0, 0),
    RaceDispCell(34, 8, 8, 0, 0),
    RaceDispCell(35, 8, 8, 0, 0),
    RaceDispCell(36, 8, 8, 0, 0),
    RaceDispCell(37, 8, 8, 0, 0),
    RaceDispCell(38, 8, 8, 0, 0),
    RaceDispCell(39, 8, 8, 0, 0),
    RaceDispCell(40, 8, 8, 0, 0),
    RaceDispCell(41, 6, 16, 0, 0),
    // 42-44 the cheer icon's three parts, centred on its point; 45-52 unused.
    RaceDispCell(42, 6, 16, 9, 8),
    RaceDispCell(43, 6, 16, 3, 8),
    RaceDispCell(44, 6, 16, -3, 8),
    RaceDispCell(45, 8, 8, 0, 0),
    RaceDispCell(46, 8, 8, 0, 0),
    RaceDispCell(47, 8, 8, 0, 0),
    RaceDispCell(48, 8, 8, 0, 0),
    RaceDispCell(49, 8, 8, 0, 0),
    RaceDispCell(50, 8, 8, 0, 0),
    RaceDispCell(51, 8, 8, 0, 0),
    RaceDispCell(52, 8, 8, 0, 0),
    // 53 + s the own marker, 61 + s the others', centred on the point.
    RaceDispCell(53, 8, 8, 4, 4),
    RaceDispCell(54, 8, 8, 4, 4),
    RaceDispCell(55, 8, 8, 4, 4),
    RaceDispCell(56, 8, 8, 4, 4),
    RaceDispCell(57, 8, 8, 4, 4),
    RaceDispCell(58, 8, 8, 4, 4),
    RaceDispCell(59, 8, 8, 4, 4),
    RaceDispCell(60, 8, 8, 4, 4),
    RaceDispCell(61, 6, 6, 3, 3),
    RaceDispCell(62, 6, 6, 3, 3),
    RaceDispCell(63, 6, 6, 3, 3),
    RaceDispCell(64, 6, 6, 3, 3),
    RaceDispCell(65, 6, 6, 3, 3),
    RaceDispCell(66, 6, 6, 3, 3),
    RaceDispCell(67, 6, 6, 3, 3),
    RaceDispCell(68, 6, 6, 3, 3),
};

// Frame 0 the map's frame (texture 1, "map_all") around frame 1, the map
// (texture 0, the course kind's).
const VxSpriteFrame RaceMapSprites[2] = {
    {152, 152, 6, 6, 0, 0, 256, 256, 1, 0x20},
    {140, 140, 0, 0, 0, 0, 256, 256, 0, 0x22},
};

namespace {

constexpr const char* kRaceDispMapSource = "Pomu/stg_race/alr_adv_map";
const char* const kRaceDispMapTextures[kRaceCourseKinds] = {"map_swim_s", "map_fly_s", "map_run_s", "map_power_s",
                                                            "map_swim",   "map_fly",   "map_run",   "map_power",
                                                            "map_il",     "map_long"};
VxTexlist* g_raceDispMapList = nullptr;

// The best line's time (cleared by the time manager's destructor).
RaceTime g_raceDispBest = {};
bool g_raceDispBestShown = false;

constexpr int32_t kRaceDispSignFlags = 0x22;
constexpr float kRaceDispSignDepth = -1.15f;
constexpr float kRaceDispResultDepth = -11.25f;

// Draws frame n of a sprite table with the colour (alpha, red, green, blue).
void RaceDispSprite(VxTexlist* list, const VxSpriteFrame* frames, int32_t count, int32_t n, float x, float y,
                    float depth, float sx, float sy, const float colour[4], int32_t flags) {
    if (list == nullptr || n < 0 || n >= count) return;
    if (frames[n].textureNum < 0 || uint32_t(frames[n].textureNum) >= list->count) return;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = colour[i];
    const VxSprite sprite{x, y, 0.0f, sx, sy, 0, list, frames};
    vxDrawSprite2D(n, &sprite, depth, flags);
}

void RaceDispAdv(int32_t n, float x, float y, float depth, float sx, float sy, const float colour[4],
                 int32_t flags = kRaceDispSignFlags) {
    RaceDispSprite(ALR_AdvTexlist(), RaceAdvSprites, kRaceAdvFrames, n, x, y, depth, sx, sy, colour, flags);
}

void RaceDispAdvAlpha(int32_t n, float x, float y, float depth, float sx, float sy, float alpha) {
    const float colour[4] = {alpha, 1.0f, 1.0f, 1.0f};
    RaceDispAdv(n, x, y, depth, sx, sy, colour);
}

Task* RaceDispCreate(TaskCallback exec, TaskCallback display, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, exec, name);
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->sortedDisplay = display;
    return task;
}

// The sign's alpha and scale (scale x and y of the work).
float& RaceDispA(ObjectWork* w) { return w->scale.x; }
float& RaceDispS(ObjectWork* w) { return w->scale.y; }

void RaceDispSignReset(ObjectWork* w) {
    RaceDispA(w) = 0.0f;
    RaceDispS(w) = 0.2f;
}

// The fade-out: alpha - 0.1 and scale + 0.005 a frame; true once the alpha
// is below 0 (the task frees itself).
bool RaceDispFade(Task* task) {
    ObjectWork* w = task->objectWork;
    RaceDispA(w) -= 0.1f;
    RaceDispS(w) += 0.005f;
    if (RaceDispA(w) < 0.0f) {
        KillTaskNextStep(task);
        return true;
    }
    return false;
}

// ---- Introduction plates ----
// In the plate's ObjectWork: pos.x height H, pos.y scale Q, pos.z spring V,
// scale.x velocity W, the 16-bit counter the frames of phase 2, the
// character byte unused, scale.y the alpha (0-255).
void RaceDispPlateDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    Task* racer = task->parent;
    if (w == nullptr || racer == nullptr || racer->objectWork == nullptr || w->action == 0) return;
    const PomuData* data = PomuDataOf(racer);
    if (data == nullptr) return;
    const float alpha = w->scale.y;
    if (alpha <= 0.0f || w->pos.y <= 0.0f) return;
    VxVector p = racer->objectWork->pos;
    p.y += w->pos.x;
    float screen[2];
    if (!vxPushMatrix()) return;
    vxProjectPoint(screen, &p);
    vxPopMatrix();
    uint8_t name[9] = {};
    std::memcpy(name, data->name, 7);
    if (name[0] == 0) std::memset(name, 0x1F, 4);
    const uint32_t a = uint32_t(alpha) & 0xFFu;
    AL_DrawText(0, name, screen[0], screen[1], 18.0f * w->pos.y, 18.0f * w->pos.y, (a << 24) | 0xFFFFFFu, 0);
}

}  // namespace

VxTexlist* ALR_AdvTexlist() {
    for (const AL_TexlistRecord& r : AL_TexlistSlots[1])
        if (r.list != nullptr && r.name != nullptr && std::strcmp(r.name, "AL_RACE_ADV_TEX") == 0) return r.list;
    return nullptr;
}

Task* ALR_CreateIntroPlate(Task* racer) {
    if (racer == nullptr) return nullptr;
    Task* plate = CreateChildTask(kTaskWorkObject, ALR_IntroPlateExec, racer);
    if (plate == nullptr) return nullptr;
    if (plate->objectWork == nullptr) {
        FreeTask(plate);
        return nullptr;
    }
    // Drawn with the racer, in its pass.
    plate->display = RaceDispPlateDisplay;
    return plate;
}

void ALR_IntroPlateExec(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w == nullptr) return;
    float& h = w->pos.x;
    float& q = w->pos.y;
    float& v = w->pos.z;
    float& vel = w->scale.x;
    float& alpha = w->scale.y;
    switch (w->action) {
        case 0:
            h = 3.0f;
            alpha = 0.0f;
            q = 0.0f;
            vel = 0.0f;
            v = 0.0f;
            w->action = 1;
            break;
        case 1:
            vel = ((1.0f - v) * 0.4f + vel) * 0.85f;
            if (vel > 0.1f) vel = 0.1f;
            v += vel;
            if (vel * vel < 0.00001f && v > 0.999f && v < 1.001f) {
                v = 1.0f;
                w->spare = 0;
                w->action = 2;
            }
            alpha = alpha + 15.0f > 255.0f ? 255.0f : alpha + 15.0f;
            q = v * 1.25f;
            h = v * 2.5f + 3.0f;
            break;
        case 2: {
            w->spare = uint16_t(w->spare + 1);
            const PomuWork* racer = PomuWorkOf(task->parent);
            if (w->spare >= 150 || racer == nullptr || (racer->flags & kPomuFlagCourseSteer) == 0) w->action = 3;
            break;
        }
        case 3:
        case 4: {
            alpha -= 8.0f;
            if (alpha < 5.0f) {
                alpha = 0.0f;
                KillTaskNextStep(task);
                return;
            }
            q -= 0.06f;
            if (w->action == 3) {
                if (q < 0.8f) w->action = 4;
                h -= 0.05f;
            } else {
                h -= 0.15f;
                if (q < 0.0f || h < 0.0f) KillTaskNextStep(task);
            }
            break;
        }
        default: break;
    }
}

// ---- Signs ----

namespace {

void RaceDispStartExec(Task* task) {
    ObjectWork* w = task->objectWork;
    switch (w->action) {
        case 0:
            if (w->character == 0) w->character = uint8_t(ALR_BeatLength(RaceMode));
            w->spare = w->character;
            RaceDispSignReset(w);
            w->action = 4;
            break;
        case 4:
        case 5:
            AL_ScaleInStep(task);
            if (w->spare > 0) w->spare = uint16_t(w->spare - 1);
            if (w->spare > 0) break;
            if (w->action == 4) {
                w->spare = w->character;
                RaceDispSignReset(w);
                ALR_SetRaceState(kRaceStateRunning);
                ALR_StartRacers();
                w->action = 5;
            } else {
                w->action = 6;
            }
            break;
        case 6: RaceDispFade(task); break;
        default: break;
    }
}

void RaceDispStartDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->action < 4) return;
    VxFogOffScope fogOff;
    const int32_t first = w->action == 4 ? 12 : 9;
    const float s = RaceDispS(w);
    RaceDispAdvAlpha(first, 320.0f, 220.0f, kRaceDispSignDepth, s, s, RaceDispA(w));
    RaceDispAdvAlpha(first + 1, 320.0f, 220.0f, kRaceDispSignDepth, s, s, RaceDispA(w));
}

// The goal, congratulations and try-again signs: phase 0 waits the counter's
// frames, phase 1 pops in (or only shows) for its frames, phase 2 fades.
struct RaceDispSignTimes {
    int32_t wait;
    int32_t show;
    bool scaleIn;
};

void RaceDispTimedSign(Task* task, const RaceDispSignTimes& t) {
    ObjectWork* w = task->objectWork;
    switch (w->action) {
        case 0:
            w->spare = uint16_t(w->spare + 1);
            if (w->spare <= t.wait) break;
            RaceDispSignReset(w);
            w->spare = 0;
            w->action = 1;
            [[fallthrough]];
        case 1:
            // A sign without the pop-in shows at once at full size.
            if (t.scaleIn) {
                AL_ScaleInStep(task);
            } else {
                RaceDispA(w) = 1.0f;
                RaceDispS(w) = 1.0f;
            }
            w->spare = uint16_t(w->spare + 1);
            if (w->spare >= t.show) w->action = 2;
            break;
        case 2: RaceDispFade(task); break;
        default: break;
    }
}

void RaceDispGoalExec(Task* task) { RaceDispTimedSign(task, {-1, 180, true}); }
void RaceDispCongraExec(Task* task) { RaceDispTimedSign(task, {570, 360, true}); }
void RaceDispTryAgainExec(Task* task) { RaceDispTimedSign(task, {570, 300, false}); }

void RaceDispGoalDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->action < 1) return;
    VxFogOffScope fogOff;
    RaceDispAdvAlpha(11, 320.0f, 220.0f, kRaceDispSignDepth, RaceDispS(w), RaceDispS(w), RaceDispA(w));
}

void RaceDispCongraDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->action < 1) return;
    VxFogOffScope fogOff;
    const float s = RaceDispS(w) < 1.0f ? RaceDispS(w) : 1.0f;
    RaceDispAdvAlpha(14, 320.0f, 200.0f, kRaceDispResultDepth, s, s, RaceDispA(w));
    RaceDispAdvAlpha(15, 320.0f, 200.0f, kRaceDispResultDepth, s, s, RaceDispA(w));
}

void RaceDispTryAgainDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    if (w->action < 1) return;
    VxFogOffScope fogOff;
    const float s = RaceDispS(w);
    const float sx = s < 1.0f ? s : 1.0f, sy = s < 1.0f ? s * 0.8f : 0.8f;
    RaceDispAdvAlpha(16, 320.0f, 220.0f, kRaceDispResultDepth, sx, sy, RaceDispA(w));
}

// ---- The toy presenter ----
// Phase in the action byte, the counter in the 16-bit counter, the toy number
// in the task's first spare word, its kind in the character byte, T in scale.x
// and the spin R in ang.y.
const char* RaceDispToyName(int32_t garden, int32_t toy) { return RaceToyModelName(garden, toy); }

void RaceDispToyExec(Task* task) {
    ObjectWork* w = task->objectWork;
    float& t = w->scale.x;
    w->spare = uint16_t(w->spare + 1);
    switch (w->action) {
        case 0:
            if (w->spare > 570) w->action = 1;
            break;
        case 1:
            t += 0.08f;
            if (t >= 1.0f) {
                t = 1.0f;
                w->action = 2;
                w->spare = 0;
            }
            break;
        case 2:
            if (w->spare == 30) {
                SetBgm("pomu_r_item_get.adx");
                PlayBgm();
            }
            if (w->spare > 330) w->action = 3;
            break;
        case 3:
            t -= 0.08f;
            if (t <= 0.0f) {
                t = 0.0f;
                w->action = 4;
            }
            break;
        default: break;
    }
    w->ang.y += 512;
}

void RaceDispToyDisplay(Task* task) {
    ObjectWork* w = task->objectWork;
    const float t = w->scale.x;
    if (w->action == 0 || ALR_RaceState() >= kRaceStateEmblem || !(t > 0.001f)) return;
    const int32_t toy = int32_t(TaskSpareWord32(task, 0));
    const int32_t garden = w->character;
    // A number outside its model table draws nothing.
    if (toy < 0 || toy >= kRaceToyModels) return;
    VxObject* model = FindStageModelNode(RaceDispToyName(garden, toy));
    static bool said = false;
    if (model == nullptr) SayOnce(said, "race: a prize toy's model is missing; a plain built-in shape stands in\n");
    const VxView& view = CameraBlocks[CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0].view;
    VxVector look = {view.vx, view.vy, view.vz};
    int32_t ax = 0, ay = 0;
    CameraAnglesFromVector(&look, &ax, &ay);
    SetStageLight(StageLightIndexes.player[0]);
    if (vxPushMatrix()) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, view.px, view.py, view.pz);
        vxRotateY(m, ay);
        vxRotateX(m, ax);
        vxTranslate(m, 0.0f, -3.8f, -20.0f);
        vxRotateY(m, w->ang.y);
        vxScale(m, t * 0.8f, t * 0.8f, t * 0.8f);
        vxResetChunkDrawState();
        if (model != nullptr) vxWalkObjectTree(model, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
        else vxDrawPlainBox3D(1.0f, 1.0f, 1.0f, 0xFFE0C040u);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
    if (t < 1.0f) {
        for (float& c : VxColorOverride) c = 0.0f;
    }
}

}  // namespace

Task* ALR_CreateStartManager(int32_t beat) {
    Task* task = RaceDispCreate(RaceDispStartExec, RaceDispStartDisplay, "ALR_ADV_StartManagerExecutor");
    if (task != nullptr) task->objectWork->character = uint8_t(beat > 0 && beat < 256 ? beat : 0);
    return task;
}

Task* ALR_CreateGoalManager() {
    Task* task = RaceDispCreate(RaceDispGoalExec, RaceDispGoalDisplay, "ALR_ADV_GoalManagerExecutor");
    // The goal sign pops in at once.
    if (task != nullptr) {
        RaceDispSignReset(task->objectWork);
        task->objectWork->action = 1;
    }
    return task;
}

Task* ALR_CreateCongratulations() {
    return RaceDispCreate(RaceDispCongraExec, RaceDispCongraDisplay, "ALR_ADV_CongraManagerExecutor");
}

Task* ALR_CreateTryAgain() {
    return RaceDispCreate(RaceDispTryAgainExec, RaceDispTryAgainDisplay, "ALR_ADV_TryAgainManagerExecutor");
}

Task* ALR_StartToyPresenter(int32_t toy, int32_t garden) {
    Task* task = RaceDispCreate(RaceDispToyExec, RaceDispToyDisplay, "ToyPresenterExecutor");
    if (task == nullptr) return nullptr;
    TaskSpareWord32(task, 0) = uint32_t(toy);
    task->objectWork->character = uint8_t(garden != 0 ? 1 : 0);
    task->objectWork->scale.x = 0.0f;
    return task;
}

int32_t ALR_PresentedToy(const Task* presenter, int32_t* garden) {
    const ObjectWork* w = presenter != nullptr ? presenter->objectWork : nullptr;
    if (garden != nullptr) *garden = w != nullptr ? w->character : 0;
    return w != nullptr ? int32_t(uint32_t(presenter->spare[0])) : -1;
}

// ---- The course map ----

void ALR_MapPoint(float x, float z, float out[2]) {
    out[0] = (x + 260.0f) * 0.112f + 5.0f;
    out[1] = (z + 660.0f) * 0.112f + 8.0f;
}

void ALR_LoadMapTextures(int32_t kind) {
    if (g_raceDispMapList != nullptr || kind < 0 || kind >= kRaceCourseKinds) return;
    constexpr uint32_t size = sizeof(VxTexlist) + 2 * sizeof(VxTexName);
    void* block = CallocTagged(1, size, kRaceDispMapSource, __LINE__);
    if (block == nullptr) return;
    auto* list = static_cast<VxTexlist*>(block);
    auto* names = reinterpret_cast<VxTexName*>(static_cast<uint8_t*>(block) + sizeof(VxTexlist));
    names[0].name = kRaceDispMapTextures[kind];
    names[0].globalIndex = -1;
    names[1].name = "map_all";
    names[1].globalIndex = -1;
    list->textures = names;
    list->count = 2;
    vxLoadTexlist(list);
    g_raceDispMapList = list;
}

void ALR_ReleaseMapTextures() {
    if (g_raceDispMapList == nullptr) return;
    vxReleaseTexlist(g_raceDispMapList);
    FreeTagged(g_raceDispMapList, kRaceDispMapSource, __LINE__);
    g_raceDispMapList = nullptr;
}

VxTexlist* ALR_MapTexlist() { return g_raceDispMapList; }

namespace {

// The map manager's racer points (one manager a race); its blink angle is the
// ObjectWork's z angle.
float g_raceDispMapPoints[kRaceSlots][2] = {};

void RaceDispMapExec(Task* task) {
    task->objectWork->ang.z += 0x800;
    for (int32_t s = 0; s < kRaceSlots; ++s) {
        Task* racer = RacerTable[s].task;
        if (racer == nullptr || racer->objectWork == nullptr) continue;
        ALR_MapPoint(racer->objectWork->pos.x, racer->objectWork->pos.z, g_raceDispMapPoints[s]);
    }
}

void RaceDispMapDisplay(Task*) {
    VxTexlist* map = ALR_MapTexlist();
    const int32_t state = ALR_RaceState();
    if (state != kRaceStateCountdown && state != kRaceStateRunning) return;
    VxFogOffScope fogOff;
    const float ox = RaceMode == kRaceModeMulti ? 240.0f : 20.0f, oy = 30.0f;
    const float mapColour[4] = {0.5f, 1.0f, 1.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    RaceDispSprite(map, RaceMapSprites, 2, 1, ox, oy, -1.5f, 1.0f, 1.0f, mapColour, 0x22);
    RaceDispSprite(map, RaceMapSprites, 2, 0, ox, oy, -1.4f, 1.0f, 1.0f, white, 0x20);
    int32_t others = 0;
    for (int32_t s = 0; s < kRaceSlots; ++s) {
        if (RacerTable[s].task == nullptr) continue;
        const float x = ox + g_raceDispMapPoints[s][0], y = oy + g_raceDispMapPoints[s][1];
        if (s == 0) {
            RaceDispAdv(53 + s, x, y, -1.1f, 1.0f, 1.0f, white, 0x20);
        } else {
            RaceDispAdv(61 + s, x, y, -1.3f - 0.01f * float(others), 1.0f, 1.0f, white, 0x20);
            ++others;
        }
    }
}

void RaceDispMapDestructor(Task*) { ALR_ReleaseMapTextures(); }

}  // namespace

Task* ALR_CreateMapManager() {
    // The sorted pass draws a task's children after the task itself.
    Task* task = RaceDispCreate(RaceDispMapExec, EmptyFunction, "ALR_ADV_MapManagerExecutor");
    if (task == nullptr) return nullptr;
    std::memset(g_raceDispMapPoints, 0, sizeof g_raceDispMapPoints);
    task->destructor = RaceDispMapDestructor;
    if (ALR_MapTexlist() != nullptr) {
        Task* child = CreateChildTask(kTaskWorkObject, EmptyFunction, task);
        if (child != nullptr) child->sortedDisplay = RaceDispMapDisplay;
    }
    return task;
}

// ---- Position ----

namespace {

constexpr float kRaceDispPlaces[kRaceSlots][2] = {{40.0f, 90.0f},   {40.0f, 127.0f}, {40.0f, 370.0f},
                                                  {40.0f, 407.0f},  {435.0f, 90.0f}, {435.0f, 127.0f},
                                                  {435.0f, 370.0f}, {435.0f, 407.0f}};

// The slot's place among the multi-player displays: slots 2 to 5 take the
// third to sixth places.
int32_t RaceDispPlaceIndex(int32_t slot) { return slot; }

bool RaceDispHidesMark() {
    if (RaceMode == kRaceModeChallenge) return RaceCourseIndex == 10 || RaceCourseIndex == 11;
    if (RaceMode == kRaceModeDark || RaceMode == kRaceModeHero) return RaceCourseIndex == 3;
    return false;
}

// The slot in the character byte, 0xFF for the one-player display of slot 0.
constexpr uint8_t kRaceDispOnePlayer = 0xFF;

void RaceDispRankDisplay(Task* task) {
    const ObjectWork* w = task->objectWork;
    const int32_t state = ALR_RaceState();
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    VxFogOffScope fogOff;
    if (w->character == kRaceDispOnePlayer) {
        if (state != kRaceStateRunning) return;
        const int32_t p = RacerTable[0].shownPosition;
        if (p < 1 || p > kRaceSlots) return;
        RaceDispAdv(p - 1, 270.0f, 60.0f, -0.1f, 1.0f, 1.0f, white, RaceAdvSprites[p - 1].attributes);
        if (!RaceDispHidesMark()) RaceDispAdv(8, 294.0f, 67.0f, -0.1f, 1.0f, 1.0f, white, RaceAdvSprites[8].attributes);
        return;
    }
    if (state != kRaceStateCountdown && state != kRaceStateRunning) return;
    const int32_t s = w->character;
    if (s >= kRaceSlots) return;
    const int32_t p = RacerTable[s].shownPosition;
    if (p < 1 || p > kRaceSlots) return;
    float place[2];
    ALR_SlotDisplayPlace(s, place);
    RaceDispAdv(p - 1, place[0], place[1], -0.1f, 0.7f, 0.7f, white, RaceAdvSprites[p - 1].attributes);
}

Task* RaceDispRank(uint8_t slot) {
    Task* task = RaceDispCreate(EmptyFunction, RaceDispRankDisplay, "ALR_ADV_RankManagerExecutor");
    if (task != nullptr) task->objectWork->character = slot;
    return task;
}

}  // namespace

void ALR_SlotDisplayPlace(int32_t slot, float out[2]) {
    const int32_t i = RaceDispPlaceIndex(slot);
    out[0] = i >= 0 && i < kRaceSlots ? kRaceDispPlaces[i][0] : 0.0f;
    out[1] = i >= 0 && i < kRaceSlots ? kRaceDispPlaces[i][1] : 0.0f;
}

Task* ALR_CreateRankManager() { return RaceDispRank(kRaceDispOnePlayer); }

Task* ALR_CreateRankManagerFor(int32_t slot) {
    if (slot < 0 || slot >= kRaceSlots) return nullptr;
    return RaceDispRank(uint8_t(slot));
}

// ---- Stamina and cheering ----

int32_t ALR_StaminaDrain(int32_t stamina, int32_t target) { return (stamina - target) / 1000 + 18; }

namespace {

constexpr int32_t kRaceDispCheerVoices[4] = {0x4008, 0x4007, 0x4011, 0x4010};
constexpr int32_t kRaceDispCheerCooldown = 20;
constexpr int32_t kRaceDispCheerBoost = 2000;

bool RaceDispCheerPressed(int32_t slot) {
    if (RaceMode == kRaceModeMulti) {
        // Slots 2 to 5 belong to controllers 0 to 3; the shared input record
        // holds the first two.
        switch (slot - 2) {
            case 0: return (AL_JoyInput.pressed1 & 0x4u) != 0;
            case 1: return (AL_JoyInput.pressed2 & 0x4u) != 0;
            default: return false;
        }
    }
    return (ControlRecords[0].pressed & 0x4u) != 0;
}

bool RaceDispAfterGoal(Task* racer) {
    const PomuBehaviorFn b = AL_CurrentBehavior(racer);
    return b == ALR_BhvGoalRun || b == ALR_BhvGoalStop || b == ALR_BhvPodiumWin;
}

}  // namespace

void ALR_StaminaStep(int32_t slot, int32_t* cooldown) {
    if (slot < 0 || slot >= kRaceSlots || cooldown == nullptr) return;
    Task* racer = RacerTable[slot].task;
    PomuWork* w = PomuWorkOf(racer);
    if (w == nullptr) return;
    // 1. The cheer.
    if (ALR_RaceState() == kRaceStateRunning) {
        if (*cooldown > 0) {
            --*cooldown;
        } else if (RaceDispCheerPressed(slot) && !RaceDispAfterGoal(racer)) {
            if (w->stamina != 0) {
                *cooldown = kRaceDispCheerCooldown;
                w->staminaTarget = w->staminaTarget > kRaceDispCheerBoost ? w->staminaTarget - kRaceDispCheerBoost : 0;
                AL_SetEmotion(racer, 1, 90);
                AL_FaceSetEye(-1, 1, racer);
            }
            if (AL_AreaSteady()) PlaySoundEffect(kRaceDispCheerVoices[slot % 4], 0, 40, 0);
            RaceLastCheerSlot = slot;
            w->flags |= kRacerFlagCheered;
        }
    }
    // 2. The drain toward the target.
    if (w->staminaTarget > w->stamina) w->staminaTarget = w->stamina;
    const int32_t d = ALR_StaminaDrain(w->stamina, w->staminaTarget);
    if (w->stamina != 0 && d >= w->stamina) {
        w->stamina = 0;
        ALR_ResetRacerFace(slot);
        AL_FaceSetEye(-1, float(crt::rand()) / 32768.0f < 0.5f ? 1 : 3, racer);
        AL_SetEmotion(racer, 5, 0);
    } else {
        w->stamina -= d;
        if (w->stamina < w->staminaTarget) w->stamina = w->staminaTarget;
    }
    // 3. The boost ends.
    if (w->stamina == w->staminaTarget) ALR_ResetRacerFace(slot);
}

namespace {

// The slot in the character byte (0xFF the one-player display of slot 0),
// the cooldown in the task's first spare word.
void RaceDispStaminaExec(Task* task) {
    ObjectWork* o = task->objectWork;
    const int32_t slot = o->character == kRaceDispOnePlayer ? 0 : o->character;
    int32_t cooldown = int32_t(TaskSpareWord32(task, 0));
    ALR_StaminaStep(slot, &cooldown);
    TaskSpareWord32(task, 0) = uint32_t(cooldown);
}

void RaceDispStaminaDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const bool one = o->character == kRaceDispOnePlayer;
    const int32_t slot = one ? 0 : o->character;
    const int32_t state = ALR_RaceState();
    if (state != kRaceStateRunning && (one || state != kRaceStateCountdown)) return;
    if (slot >= kRaceSlots) return;
    const PomuWork* w = PomuWorkOf(RacerTable[slot].task);
    if (w == nullptr) return;
    float bx = 396.0f, by = 123.0f;
    if (!one) {
        float place[2];
        ALR_SlotDisplayPlace(slot, place);
        bx = place[0] + 24.0f;
        by = place[1] + 8.0f;
    }
    VxFogOffScope fogOff;
    // 1. The name.
    uint8_t name[9] = {};
    if (w->data != nullptr) std::memcpy(name, w->data->name, 7);
    if (name[0] == 0) std::memset(name, 0x1F, 4);
    if (one) AL_DrawTextSimple(name, 405.0f, 87.0f, 18.0f, 18.0f, -1, 0xFF00FFFFu);
    else AL_DrawText(-1, name, bx + 9.0f, by - 22.0f, 18.0f, 18.0f, 0xFF00FFFFu, 0);
    // 2. The gauge frame.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (one) RaceDispAdv(17, 396.0f, 110.0f, -0.1f, 1.5f, 1.5f, white);
    // 3. The bars.
    const int32_t g = int32_t(int64_t(w->stamina) * 160 / 20000);
    const int32_t t = int32_t(int64_t(w->staminaTarget) * 160 / 20000);
    const int32_t x0 = int32_t(bx) + 1, y0 = int32_t(by) - 5, y1 = int32_t(by) + 6;
    const int32_t bars = g / 160, gm = g % 160;
    if (g >= 0 && bars < 3) {
        static constexpr uint32_t kColours[3] = {0xFFFF9F00u, 0xFFFFFF00u, 0xFF00FF00u};
        if (bars >= 1) AL_DrawRect2D(kColours[bars - 1], x0, y0, x0 + 160, y1, 0.858f);
        AL_DrawRect2D(kColours[bars], x0, y0, x0 + gm, y1, 0.859f);
        if (g != 0) {
            const int32_t tm = t >= 0 ? t % 160 : 0;
            const int32_t from = tm > gm ? 0 : tm;
            if (from < gm) AL_DrawRect2D(0xFFFF0000u, x0 + from, y0, x0 + gm, y1, 0.86f);
        }
    }
    // 4. The cheer icon over its black shadow.
    const bool cheered = (w->flags & kRacerFlagCheered) != 0;
    const float icon[4] = {1.0f, cheered ? 1.0f : 0.2f, cheered ? 1.0f : 0.6f, cheered ? 0.0f : 1.0f};
    const float black[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t f = 42; f <= 44; ++f) RaceDispAdv(f, bx + 1.0f, by + 1.0f, -0.11f, 1.0f, 1.0f, black);
    for (int32_t f = 42; f <= 44; ++f) RaceDispAdv(f, bx, by, -0.1f, 1.0f, 1.0f, icon);
}

Task* RaceDispStamina(uint8_t slot) {
    const int32_t s = slot == kRaceDispOnePlayer ? 0 : slot;
    if (s >= kRaceSlots || RacerTable[s].task == nullptr) return nullptr;
    Task* task = RaceDispCreate(RaceDispStaminaExec, RaceDispStaminaDisplay, "ALR_ADV_StaminaManagerExecutor");
    if (task != nullptr) task->objectWork->character = slot;
    return task;
}

}  // namespace

Task* ALR_CreateStaminaManager() { return RaceDispStamina(kRaceDispOnePlayer); }

Task* ALR_CreateStaminaManagerFor(int32_t slot) {
    if (slot < 0 || slot >= kRaceSlots) return nullptr;
    return RaceDispStamina(uint8_t(slot));
}

// ---- Time ----

namespace {

void RaceDispDigits(int32_t value, float x, float y, const float colour[4]) {
    const int32_t tens = value / 10 % 10, ones = value % 10;
    RaceDispAdv(19 + tens, x, y, -1.15f, 1.0f, 1.0f, colour, RaceAdvSprites[19 + tens].attributes);
    RaceDispAdv(19 + ones, x + 13.0f, y, -1.15f, 1.0f, 1.0f, colour, RaceAdvSprites[19 + ones].attributes);
}

void RaceDispTimeLine(int32_t label, int32_t separator, const RaceTime& time, float x, float y, const float colour[4]) {
    RaceDispAdv(label, x, y, -1.15f, 1.0f, 1.0f, colour);
    if (separator == 29) RaceDispAdv(29, x + 89.0f, y, -1.15f, 1.0f, 1.0f, colour);
    RaceDispAdv(separator, x + 126.0f, y, -1.15f, 1.0f, 1.0f, colour);
    RaceDispDigits(time.minutes, x + 66.0f, y, colour);
    RaceDispDigits(time.seconds, x + 102.0f, y, colour);
    RaceDispDigits(int32_t(time.frames) * 100 / 60, x + 137.0f, y, colour);
}

void RaceDispTimeExec(Task* task) {
    if (ALR_RaceState() == kRaceStateDone) KillTaskNextStep(task);
}

void RaceDispTimeDisplay(Task*) {
    const float lift = ALR_RaceState() > kRaceStateResults ? 26.0f : 0.0f;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    VxFogOffScope fogOff;
    RaceDispTimeLine(18, 29, ALR_RaceClock(), 396.0f, 48.0f + lift, white);
    if (!g_raceDispBestShown) return;
    const float best[4] = {1.0f, 0.6f, 0.6f, 0.6f};
    RaceDispTimeLine(30, 41, g_raceDispBest, 396.0f, 66.0f + lift, best);
}

void RaceDispTimeDestructor(Task*) {
    g_raceDispBest = RaceTime{};
    g_raceDispBestShown = false;
}

}  // namespace

Task* ALR_CreateTimeManager() {
    Task* task = RaceDispCreate(RaceDispTimeExec, RaceDispTimeDisplay, "ALR_ADV_TimeManagerExecutor");
    if (task == nullptr) return nullptr;
    task->destructor = RaceDispTimeDestructor;
    g_raceDispBestShown = false;
    g_raceDispBest = RaceTime{};
    if ((RaceMode == kRaceModeBeginner || RaceMode == kRaceModeJewel) && RaceGroup >= 0 &&
        RaceGroup < kRaceRecordGroups) {
        const CourseRecord& r = AL_RaceRecord.raceBlock.records[RaceGroup];
        g_raceDispBest = {r.minutes, r.seconds, r.frames};
        g_raceDispBestShown = r.minutes != 0 || r.seconds != 0 || r.frames != 0;
    }
    return task;
}
