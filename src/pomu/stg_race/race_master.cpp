#include "src/pomu/stg_race/race_master.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/crt.h"
#include "port/qtx_log.h"
#include "port/render/frame_end.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/fade.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/save_record.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_face.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_icon.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_water.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_course.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_objects.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/pomu/stg_race/race_results.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

int8_t RaceMode = 0;
int8_t RaceGroup = 0;
int8_t RaceCourseIndex = 0;
int8_t RacePlayerCount = 0;
PomuData* RaceSlotData[kRaceSlots] = {};
RacerEntry RacerTable[kRaceSlots] = {};
int32_t RaceFinishCount = 0;
int32_t RaceRacerCount = 0;
Task* RaceResults[kRaceSlots] = {};
int32_t RaceHumanCount = 1;
int32_t RaceStartSlots[kRaceSlots] = {};
RaceTime RacePlayerTime = {};
RaceTime RaceWinnerTime = {};
int32_t RaceClockRunning = 0;
int32_t RaceUnlockPending = 0;
Task* RaceMasterTask = nullptr;

// The course table: beginner groups 0-3 (three courses each, the third with a
// prize toy), jewel groups 4-9 (five courses, the fifth with a prize toy),
// then the challenge, dark and hero courses.
const RaceCourse kRaceCourses[kRaceCourseRows] = {
    {-1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1}, {-1, 0, 0, 0, 10}, {-1, 0, 1, 1, -1}, {-1, 0, 1, 1, -1}, {-1, 0, 1, 1, 11},
    {-1, 0, 2, 2, -1}, {-1, 0, 2, 2, -1}, {-1, 0, 2, 2, 0},  {-1, 0, 3, 3, -1}, {-1, 0, 3, 3, -1}, {-1, 0, 3, 3, 1},
    {-1, 0, 4, 4, -1}, {-1, 0, 4, 4, -1}, {-1, 0, 4, 4, -1}, {-1, 0, 4, 4, -1}, {-1, 0, 4, 4, 4},  {-1, 0, 5, 5, -1},
    {-1, 0, 5, 5, -1}, {-1, 0, 5, 5, -1}, {-1, 0, 5, 5, -1}, {-1, 0, 5, 5, 5},  {-1, 0, 6, 6, -1}, {-1, 0, 6, 6, -1},
    {-1, 0, 6, 6, -1}, {-1, 0, 6, 6, -1}, {-1, 0, 6, 6, 2},  {-1, 0, 7, 7, -1}, {-1, 0, 7, 7, -1}, {-1, 0, 7, 7, -1},
    {-1, 0, 7, 7, -1}, {-1, 0, 7, 7, 7},  {-1, 0, 8, 8, -1}, {-1, 0, 8, 8, -1}, {-1, 0, 8, 8, -1}, {-1, 0, 8, 8, -1},
    {-1, 0, 8, 8, 8},  {-1, 0, 9, 9, -1}, {-1, 0, 9, 9, -1}, {-1, 0, 9, 9, -1}, {-1, 0, 9, 9, -1}, {-1, 0, 9, 9, 9},
    {0, 0, 9, 9, -1},  {1, 0, 9, 9, -1},  {2, 0, 6, 6, -1},  {3, 0, 6, 6, 3},   {5, 0, 8, 8, -1},  {4, 0, 6, 6, -1},
    {7, 2, 9, 9, -1},  {6, 2, 9, 9, 2},   {8, 2, 9, 9, -1},  {9, 0, 9, 9, -1},  {10, 0, 9, 9, -1}, {11, 1, 9, 9, 0},
    {0, 2, 6, 6, -1},  {1, 2, 9, 9, 4},   {2, 2, 7, 7, -1},  {3, 2, 9, 9, 6},   {0, 1, 6, 6, -1},  {1, 1, 9, 9, 5},
    {2, 1, 5, 5, -1},  {3, 1, 9, 9, 1},
};

const RaceStartLine kRaceStartLines[kRaceCourseKinds] = {
    {285.0f, -20.0f, -209.0f, 0x8000}, {277.7f, 37.0f, 210.0f, 0xC000},
    {465.0f, -35.0f, -690.0f, 0},      {495.0f, 37.0f, 210.0f, 0x4000},
    {270.0f, -26.0f, 390.0f, 0x8000},  {0.0f, 0.0f, 0.0f, 0},
    {465.0f, -35.0f, -690.0f, 0},      {0.0f, 0.0f, 0.0f, 0},
    {465.0f, 35.0f, 390.0f, 0x8000},   {0.0f, 0.0f, 0.0f, 0},
};
const float kRaceLanesNarrow[kRaceSlots] = {-13.0f, -9.5f, -5.5f, -1.8f, 1.8f, 5.5f, 9.5f, 13.1f};
const float kRaceLanesWide[kRaceSlots] = {-25.7f, -18.3f, -10.9f, -3.5f, 3.9f, 11.3f, 18.7f, 26.1f};

namespace {

constexpr const char* kRaceStateSource = "Pomu/stg_race/al_race";

const char* const kRaceKindNames[kRaceCourseKinds] = {"BegSwm", "BegFly", "BegRun", "BegPow", "JwlSwm",
                                                      "JwlFly", "JwlRun", "JwlPow", "JwlIL",  "JwlLng"};

// The lanes a pitfall took (cleared with the pitfalls).
uint8_t g_raceLaneUsed[kRaceSlots] = {};
int32_t g_raceLanesUsed = 0;

// What the loader made and the destructor undoes.
void* g_raceSetData = nullptr;
bool g_raceSetObjects = false;
const AL_AreaModuleRow* g_raceModuleRow = nullptr;  // the variant module in slot 2
bool g_raceLandStarted = false;
bool g_raceCommonLoaded = false;
bool g_racePlayerSuspended = false;  // resumed only when the loader suspended it

// The area's texture lists: each names the textures of its archive by
// position ("<LIST>_0" ...).
constexpr int kRaceTexlistMax = 4;
constexpr int kRaceTexlistEntries = 2;
VxTexName g_raceTexNames[kRaceTexlistMax][kRaceTexlistEntries] = {};
char g_raceTexNameText[kRaceTexlistMax][kRaceTexlistEntries][40] = {};
VxTexlist g_raceTexlists[kRaceTexlistMax] = {};

VxTexName g_raceEffNames[64] = {};
VxTexlist g_raceEffList = {g_raceEffNames, 64};
TexlistPair g_raceCommonTable[2] = {{"efftex_common", &g_raceEffList}, {nullptr, nullptr}};

// The race's lights: A for entries 0, 2 and 3, B for entry 1.
const StageLight kRaceLightA = {{0.1f, -0.9f, 0.3f}, 1.0f, 0.5f, {1.0f, 1.0f, 1.0f}};
const StageLight kRaceLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};

int32_t* RaceStateWord(Task* task) {
    return task != nullptr && task->userWork != nullptr ? reinterpret_cast<int32_t*>(task->userWork) : nullptr;
}

void RaceLoadTexlist(int index, const char* name) {
    if (index < 0 || index >= kRaceTexlistMax) return;
    for (int e = 0; e < kRaceTexlistEntries; ++e) {
        std::snprintf(g_raceTexNameText[index][e], sizeof g_raceTexNameText[index][e], "%s_%d", name, e);
        g_raceTexNames[index][e] = VxTexName{};
        g_raceTexNames[index][e].name = g_raceTexNameText[index][e];
        g_raceTexNames[index][e].globalIndex = -1;
    }
    g_raceTexlists[index].textures = g_raceTexNames[index];
    g_raceTexlists[index].count = kRaceTexlistEntries;
    AL_LoadTexlist(1, name, &g_raceTexlists[index]);
}

const char* RaceVariantModule(int32_t variant) {
    switch (variant) {
        case 0: return "PomuStgRaceNeut";
        case 1: return "PomuStgRaceHero";
        case 2: return "PomuStgRaceDark";
        default: return nullptr;
    }
}

void RaceStopMusicStream() {
    AdxTaskWork* adx = GetAdxTaskWork();
    if (adx != nullptr && adx->musicHandle != 0) StopBgm();
}

// The opening's music by mode.
const char* RaceModeMusic(int32_t mode) {
    switch (mode) {
        case 0: return "pomu_r_b.adx";
        case 1: return "pomu_r_j.adx";
        case 2: return "pomu_r_c.adx";
        case 3: return "pomu_r_d.adx";
        case 4: return "pomu_r_h.adx";
        case 5: return "pomu_r_j.adx";
        default: return nullptr;
    }
}

// The race's own end test and the results' order.
bool RaceEnded() {
    if (RaceMode == kRaceModeMulti) return RaceFinishCount >= RaceRacerCount;
    return RacerTable[0].finished != 0;
}

void RaceRunState(Task* task, int32_t* state) {
    ObjectWork* work = task->objectWork;
    uint16_t& counter = work->spare;
    switch (*state) {
        case kRaceStateOpening: RaceUnlockPending = 0; break;
        case 1:
        case kRaceStateCountdown: break;
        case kRaceStateRunning:
            ALR_UpdateRanks();
            if (RaceEnded()) {
                for (const RacerEntry& e : RacerTable)
                    if (e.task != nullptr && e.position >= 1 && e.position <= kRaceSlots)
                        RaceResults[e.position - 1] = e.task;
                ALR_CreateGoalManager();
                *state = kRaceStateGoal;
                counter = 200;
            }
            if (*state < kRaceStateGoal && RaceClockRunning != 0) ALR_RaceClockTick();
            break;
        case kRaceStateGoal:
            if (counter == 0) {
                *state = kRaceStateFadeOut;
                PauseLocked = 1;
            } else {
                --counter;
            }
            break;
        case kRaceStateFadeOut:
            if (ScreenFadeToColour(255, 255, 255, 255) != 0) {
                PauseLocked = 0;
                *state = kRaceStateResults;
                StopAllSoundEffects();
            }
            break;
        case kRaceStateResults:
            ALR_WriteResults();
            AL_NoteRaceResults();
            ALR_PlacePodium();
            counter = 1000;
            SetBgm("pomu_r_a.adx");
            PlayBgm();
            StopAllSoundEffects();
            *state = kRaceStatePodiumSetUp;
            break;
        case kRaceStatePodiumSetUp:
            for (Task* racer : RaceResults) {
                PomuWork* pw = PomuWorkOf(racer);
                if (pw == nullptr) continue;
                AL_UpdateBodyPoints(racer);
                pw->flags &= ~kPomuFlagCourseCollide;
                pw->flags |= kPomuFlagCourseLand | kPomuFlagMove;
            }
            *state = kRaceStateFadeIn;
            [[fallthrough]];
        case kRaceStateFadeIn:
            if (ScreenFadeToColour(0, 0, 0, 0) != 0) *state = kRaceStatePodium;
            break;
        case kRaceStatePodium: {
            if (counter > 0) --counter;
            const bool skip = counter < 300 && (ControlRecords[0].pressed & 0x4u) != 0;
            if (counter == 0 || skip) {
                if (RaceUnlockPending != 0) {
                    if (FrontEndCalls.updateEmblemsAndUnlocks != nullptr) FrontEndCalls.updateEmblemsAndUnlocks();
                    if (FrontEndCalls.startEmblemGet != nullptr) FrontEndCalls.startEmblemGet();
                    *state = kRaceStateEmblem;
                } else {
                    *state = kRaceStateLeave;
                }
            }
            break;
        }
        case kRaceStateEmblem: {
            const bool running = FrontEndCalls.emblemGetTask != nullptr && FrontEndCalls.emblemGetTask() != nullptr;
            PauseLocked = running ? 1 : 0;
            if (!running) *state = kRaceStateLeave;
            break;
        }
        case kRaceStateLeave: {
            ALR_LeaveForArea(kAreaRaceEntrance);
            AL_EffectPlayer(kEffectAreaChange);
            ClearAllParticles();
            *state = kRaceStateDone;
            break;
        }
        default: break;
    }
}

void RaceRunOpening(Task* task) {
    ObjectWork* work = task->objectWork;
    switch (work->action) {
        case 0: {
            const int32_t beat = ALR_BeatLength(RaceMode);
            if (const char* music = RaceModeMusic(RaceMode); music != nullptr) {
                SetBgm(music);
                PlayBgm();
            }
            work->character = uint8_t(beat);
            work->action = 1;
            work->spare = 0;
            break;
        }
        case 1: {
            const int32_t beat = work->character;
            work->spare = uint16_t(work->spare + 1);
            const int32_t counter = work->spare;
            for (int32_t s = 0; s < kRaceSlots; ++s)
                if (counter == ALR_IntroFrame(beat, s) && RacerTable[s].task != nullptr)
                    ALR_CreateIntroPlate(RacerTable[s].task);
            if (counter == ALR_StartManagerFrame(RaceMode, beat)) {
                ALR_CreateStartManager(beat);
                work->action = 2;
            }
            break;
        }
        default: break;
    }
}

// A master freed before its loader ran: only the pointers to it go.
void RaceMasterUnloadedDestructor(Task* task) {
    if (RaceMasterTask == task) RaceMasterTask = nullptr;
    if (GardenRaceManager == task) GardenRaceManager = nullptr;
}

// The selection stand-in's own records: fresh rivals (blank records become
// children with random genes when the racers are made).
PomuData g_raceRivalRecords[kRaceSlots] = {};

}  // namespace

// ---- The course table ----
int32_t ALR_GroupCourseCount(int32_t group) {
    if (group < 0 || group > 12) return 0;
    if (group <= 3) return 3;
    if (group <= 9) return 5;
    if (group == 10) return 12;
    return 4;
}

const RaceCourse* ALR_GetCourse() {
    const int32_t group = RaceGroup;
    const int32_t course = RaceCourseIndex;
    const bool courseFits = course >= 0 && course < ALR_GroupCourseCount(group);
    switch (RaceMode) {
        case kRaceModeBeginner:
            if (group < 0 || group > 3 || !courseFits) return nullptr;
            return &kRaceCourses[group * 3 + course];
        case kRaceModeJewel:
            if (group < 4 || group > 9 || !courseFits) return nullptr;
            return &kRaceCourses[12 + (group - 4) * 5 + course];
        case kRaceModeChallenge:
            if (group != 10 || !courseFits) return nullptr;
            return &kRaceCourses[42 + course];
        case kRaceModeDark:
            if (group != 11 || !courseFits) return nullptr;
            return &kRaceCourses[54 + course];
        case kRaceModeHero:
            if (group != 12 || !courseFits) return nullptr;
            return &kRaceCourses[58 + course];
        case kRaceModeMulti:
            if (group >= 0 && group < 4) return &kRaceCourses[group * 3];
            if (group >= 4 && group <= 9) return &kRaceCourses[12 + (group - 4) * 5];
            return nullptr;
        default: return nullptr;
    }
}

const char* ALR_CourseKindName(int32_t kind) {
    return kind >= 0 && kind < kRaceCourseKinds ? kRaceKindNames[kind] : nullptr;
}

// ---- Start lines and lanes ----
const float* ALR_LaneTable(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 3 ? kRaceLanesNarrow : kRaceLanesWide;
}

bool ALR_StartPoint(int32_t kind, int32_t slot, float out[3]) {
    if (kind < 0 || kind >= kRaceCourseKinds || slot < 0 || slot >= kRaceSlots || out == nullptr) return false;
    const RaceStartLine& line = kRaceStartLines[kind];
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, line.angleY);
    const VxVector offset = {ALR_LaneTable(kind)[slot], kRaceLaneY, kRaceLaneZ};
    VxVector turned = {};
    vxTransformPoint(&m, &turned, &offset);
    out[0] = line.x + turned.x;
    out[1] = line.y + turned.y;
    out[2] = line.z + turned.z;
    return true;
}

// ---- The clock ----
RaceTime& ALR_RaceClock() { return *reinterpret_cast<RaceTime*>(&AL_RaceRecord.timerMinutes); }

void ALR_RaceClockTick() {
    RaceTime& c = ALR_RaceClock();
    c.frames = uint8_t(c.frames + 1);
    if (c.frames <= 59) return;
    if (c.minutes >= 99 && c.seconds >= 59) {
        c.frames = 59;
        return;
    }
    c.seconds = uint8_t(c.seconds + 1);
    c.frames = 0;
    if (c.seconds <= 59) return;
    if (c.minutes >= 99) {
        c.seconds = 59;
        return;
    }
    c.minutes = uint8_t(c.minutes + 1);
    c.seconds = 0;
}

// ---- The master ----
int32_t ALR_RaceState() {
    const int32_t* state = RaceStateWord(RaceMasterTask);
    return state != nullptr ? *state : -1;
}

void ALR_SetRaceState(int32_t state) {
    if (int32_t* word = RaceStateWord(RaceMasterTask); word != nullptr) *word = state;
}

int32_t ALR_BeatLength(int32_t mode) {
    static constexpr int32_t kBeats[6] = {62, 61, 59, 60, 57, 65};
    return mode >= 0 && mode < 6 ? kBeats[mode] : 0;
}

int32_t ALR_IntroFrame(int32_t beat, int32_t slot) { return (6 + slot) * beat - 6; }

int32_t ALR_StartManagerFrame(int32_t mode, int32_t beat) {
    if (mode == 0 || mode == 1) return 16 * beat - beat / 4;
    if (mode >= 2 && mode <= 5) return 15 * beat - beat / 4;
    return 15 * beat;
}

void PomuStgRaceProlog() {
    QTX_DebugPrint("PomuStgRace Prolog\n");
    // The entrance has chosen the race when it comes from there; a race
    // area entered first chooses its own.
    if (AL_PreviousArea != kAreaRaceEntrance && AL_PreviousArea != kAreaRaceEntranceDirect) ALR_ChooseSelection();
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, AL_RaceMaster, "AL_RaceMaster");
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        task = nullptr;
    }
    if (task == nullptr) {
        AL_Say("race: no master task: no race is built\n");
    } else {
        task->destructor = RaceMasterUnloadedDestructor;
        RaceMasterTask = task;
    }
    AL_CreateShadeTex();
}

void PomuStgRaceEpilog() { QTX_DebugPrint("PomuStgRace Epilog\n"); }

void PomuStgRaceNeutProlog() { QTX_DebugPrint("PomuStgRaceNeut Prolog\n"); }
void PomuStgRaceNeutEpilog() { QTX_DebugPrint("PomuStgRaceNeut Epilog\n"); }
void PomuStgRaceHeroProlog() { QTX_DebugPrint("PomuStgRaceHero Prolog\n"); }
void PomuStgRaceHeroEpilog() { QTX_DebugPrint("PomuStgRaceHero Epilog\n"); }
void PomuStgRaceDarkProlog() { QTX_DebugPrint("PomuStgRaceDark Prolog\n"); }
void PomuStgRaceDarkEpilog() { QTX_DebugPrint("PomuStgRaceDark Epilog\n"); }

void AL_RaceMaster(Task* task) {
    // The race state word first: without it there is no race.
    auto* state = static_cast<int32_t*>(CallocTagged(1, sizeof(int32_t), kRaceStateSource, __LINE__));
    if (state == nullptr) {
        AL_Say("race: no race state: no race is built\n");
        task->exec = EmptyFunction;
        return;
    }
    const RaceCourse* course = ALR_GetCourse();
    if (course == nullptr) {
        // A selection outside the table: no course, back to the entrance.
        AL_Say("race: mode %d group %d course %d is no course: back to the entrance\n", int(RaceMode), int(RaceGroup),
               int(RaceCourseIndex));
        task->exec = AL_RaceMasterExec;
        task->display = EmptyFunction;
        task->destructor = AL_RaceMasterDestructor;
        task->userWork = reinterpret_cast<TaskUserWork*>(state);
        RaceMasterTask = task;
        std::memset(RacerTable, 0, sizeof RacerTable);
        RaceRacerCount = 0;
        RaceFinishCount = 0;
        RaceClockRunning = 0;
        *state = kRaceStateLeave;
        return;
    }
    ALR_SetCourseGround(course->kind);
    // 1. The variant's module and land.
    if (const char* module = RaceVariantModule(course->variant); module != nullptr) {
        AL_LoadModuleByName(module, 2);
        g_raceModuleRow = AL_CurrentModuleRow;
        static const char* const kLands[3] = {"objLandTableRace", "objLandTableRaceHero", "objLandTableRaceDark"};
        AL_StartAreaLand(kLands[course->variant]);
        g_raceLandStarted = true;
    }
    // 2.
    LandViewerReach = 10000.0f;
    // 3. The object sets.
    {
        static const char* const kLandSets[3] = {"PomuSetRaceLandNeut.bin", "PomuSetRaceLandHero.bin",
                                                 "PomuSetRaceLandDark.bin"};
        char uName[64];
        std::snprintf(uName, sizeof uName, "PomuSetRace%s.bin", ALR_CourseKindName(course->kind));
        const char* sName = course->variant >= 0 && course->variant < 3 ? kLandSets[course->variant] : kLandSets[0];
        g_raceSetData = ReadSetFilePair(1024, sName, uName);
        if (g_raceSetData == nullptr) AL_Say("race: no set files %s and %s\n", sName, uName);
        g_raceSetObjects = CreateSetObject(ALR_RaceObjectList(), g_raceSetData) != 0;
    }
    // 4.
    ALR_CreateCameraManager(course->camera);
    // 5.
    LoadTexlistTable(g_raceCommonTable, nullptr);
    g_raceCommonLoaded = true;
    // 6.
    static const char* const kObjectLists[3][2] = {{"AL_RACE_OBJ_N_TEX", "AL_RACE_WATER_TEX"},
                                                   {"AL_RACE_OBJ_H_TEX", "AL_RACE_WATER_HERO_TEX"},
                                                   {"AL_RACE_OBJ_D_TEX", "AL_RACE_WATER_DARK_TEX"}};
    if (course->variant >= 0 && course->variant < 3) {
        RaceLoadTexlist(0, kObjectLists[course->variant][0]);
        RaceLoadTexlist(1, kObjectLists[course->variant][1]);
    }
    RaceLoadTexlist(2, "AL_RACE_ADV_TEX");
    RaceLoadTexlist(3, "AL_RACE_OBJ_C_TEX");
    // 7.
    ALR_LoadMapTextures(course->kind);
    // 8.
    AL_SetAreaMusicLevel();
    // 9.
    vxSetBackColorAverage(0xFF000000u, 0xFF000000u, 0xFF000000u);
    ALW_CreateControl();
    AL_CreateCnkWaterManagers();
    // 10.
    AL_SetAreaLights(&kRaceLightA, &kRaceLightB);
    // 11.
    task->exec = AL_RaceMasterExec;
    task->display = EmptyFunction;
    task->destructor = AL_RaceMasterDestructor;
    RaceMasterTask = task;
    task->userWork = reinterpret_cast<TaskUserWork*>(state);
    *state = kRaceStateOpening;
    // 12.
    AL_CreateCarriedCreature();
    ALR_CreateRacers();
    ALR_ClearTreeTable();
    // 13.
    if (course->kind == 8 || course->kind == 9) ALR_CreatePuzzle();
    if (course->variant == 0) ALR_CreatePitfalls();
    // 14.
    ALR_RaceClock() = RaceTime{};
    // 15.
    AL_HandheldManagerReset();
    AL_CreateJoyInput();
    // 16.
    RaceFinishCount = 0;
    std::memset(RaceResults, 0, sizeof RaceResults);
    RaceHumanCount = RaceMode == kRaceModeMulti ? RacePlayerCount : 1;
    RacePlayerTime = RaceTime{};
    RaceWinnerTime = RaceTime{};
    // 17.
    SuspendPlayer0Task();
    g_racePlayerSuspended = true;
    // 18.
    RaceClockRunning = 1;
    SaveGameData[save_offset::kGardenProgress + 1] = 1;
}

void AL_RaceMasterExec(Task* task) {
    int32_t* state = RaceStateWord(task);
    if (state == nullptr || task->objectWork == nullptr) return;
    LandViewerReach = 1000000.0f;
    RaceRunState(task, state);
    RaceRunOpening(task);
}

void AL_RaceMasterDestructor(Task* task) {
    StopAllSoundEffects();
    RaceStopMusicStream();
    if (g_racePlayerSuspended) ResumePlayer0Task();
    g_racePlayerSuspended = false;
    // The race loads no message file of its own: there is none to free.
    if (g_raceCommonLoaded) ReleaseTexlistTable(nullptr, g_raceCommonTable);
    g_raceCommonLoaded = false;
    AL_ReleaseTexlists(1);
    ALR_ReleaseMapTextures();
    if (g_raceModuleRow != nullptr && g_raceModuleRow->epilog != nullptr) g_raceModuleRow->epilog();
    g_raceModuleRow = nullptr;
    if (g_raceSetObjects) FreeSetObject();
    g_raceSetObjects = false;
    FreeSetData(g_raceSetData);
    g_raceSetData = nullptr;
    if (g_raceLandStarted) AL_StopAreaLand();
    g_raceLandStarted = false;
    LandViewerReach = LandDefaultReach;
    ALR_SetCourseGround(-1);
    if (RaceMasterTask == task) RaceMasterTask = nullptr;
    if (GardenRaceManager == task) GardenRaceManager = nullptr;
}

// ---- The racers ----
void ALR_CreateRacers() {
    RaceRacerCount = 0;
    const RaceCourse* course = ALR_GetCourse();
    const int32_t kind = course != nullptr ? course->kind : 0;
    const int32_t angle = kRaceStartLines[kind].angleY;
    for (int32_t slot = 0; slot < kRaceSlots; ++slot) {
        RacerEntry& e = RacerTable[slot];
        e = RacerEntry{8, 1, 8, 0, nullptr};
        PomuData* data = RaceSlotData[slot];
        // A record that makes no creature (an egg, or a blank one marked not
        // to live) is an empty slot, as a null one.
        if (data == nullptr || data->kind == kPomuKindEgg || (data->kind == kPomuKindBlank && data->valid == 0xFF))
            continue;
        float at[3];
        ALR_StartPoint(kind, slot, at);
        const VxVector position = {at[0], at[1], at[2]};
        Task* racer = CreatePomu(data, 0, nullptr, &position, angle);
        if (racer == nullptr) continue;
        if (racer->exec != POMU || PomuWorkOf(racer) == nullptr) {
            FreeTask(racer);
            continue;
        }
        racer->exec = ALR_RacerExec;
        racer->display = PomuDisplay;
        racer->destructor = ALR_RacerDestructor;
        PomuWork* pw = PomuWorkOf(racer);
        pw->flags |= kPomuFlagCourseSteer;
        pw->groundMode = kGroundRaceCourse;
        pw->flags &= ~(kPomuFlagSoftBody | kPomuFlagParamUpdate);
        pw->lane = 0.89f - 0.11f * float(slot);
        ALR_SetStamina(racer, ALR_StartStamina(pw->data));
        if (kind == 3 || kind == 8 || kind == 9) pw->flags |= kRacerFlagNoTurn;
        e = RacerEntry{8, 0, 8, 0, racer};
        RaceStartSlots[RaceRacerCount] = slot;
        ++RaceRacerCount;
    }
}

void ALR_GoalIn(Task* task) {
    if (ALR_RaceState() >= kRaceStateGoal || RaceClockRunning == 0) return;
    const int32_t slot = ALR_SlotOf(task);
    if (slot < 0) return;
    RacerEntry& e = RacerTable[slot];
    if (e.finished != 0) return;  // one goal per racer
    e.finished = 1;
    if (slot == 0) {
        RacePlayerTime = ALR_RaceClock();
        if (RaceMode != kRaceModeMulti) RaceClockRunning = 0;
    }
    if (RaceFinishCount == 0) RaceWinnerTime = ALR_RaceClock();
    ++RaceFinishCount;
    e.position = RaceFinishCount;
}

void ALR_UpdateRanks() {
    int32_t finished = 0;
    for (const RacerEntry& e : RacerTable)
        if (e.task != nullptr && e.finished != 0) ++finished;
    for (RacerEntry& e : RacerTable)
        if (e.finished == 0) e.position = finished + 1;
    for (int i = 0; i < kRaceSlots; ++i) {
        RacerEntry& a = RacerTable[i];
        const PomuWork* pa = PomuWorkOf(a.task);
        if (pa == nullptr || a.finished != 0) continue;
        for (int j = i + 1; j < kRaceSlots; ++j) {
            RacerEntry& b = RacerTable[j];
            const PomuWork* pb = PomuWorkOf(b.task);
            if (pb == nullptr || b.finished != 0) continue;
            if (pb->courseProgress > pa->courseProgress) ++a.position;
            else ++b.position;
        }
    }
    for (RacerEntry& e : RacerTable) {
        if (e.holdTimer > 0) --e.holdTimer;
        if (e.shownPosition != e.position && e.holdTimer <= 0) {
            e.shownPosition = e.position;
            e.holdTimer = kRaceShownHold;
        }
    }
}

void ALR_StartRacers() {
    for (RacerEntry& e : RacerTable) {
        PomuWork* pw = PomuWorkOf(e.task);
        if (pw == nullptr) continue;
        AL_SetBehavior(e.task, ALR_BhvRun, -1);
        pw->flags |= kPomuFlagCourseCollide;
        pw->flags &= ~kPomuFlagCourseLand;
    }
}

void ALR_ResetRacerFace(int32_t slot) {
    if (slot < 0 || slot >= kRaceSlots) return;
    Task* racer = RacerTable[slot].task;
    PomuWork* pw = PomuWorkOf(racer);
    if (pw == nullptr) return;
    pw->flags &= ~kRacerFlagCheered;
    AL_FaceSetEye(-1, pw->face.restEye, racer);
    AL_FaceSetMouth(racer, -1, pw->face.restMouth);
}

int32_t ALR_PickLane() {
    const float draw = float(crt::rand()) / 32768.0f;
    int32_t n = int32_t(draw * (float(kRaceSlots - g_raceLanesUsed) - 0.0001f));
    for (int32_t lane = 0; lane < kRaceSlots; ++lane) {
        if (g_raceLaneUsed[lane] != 0) continue;
        if (n == 0) {
            g_raceLaneUsed[lane] = 1;
            ++g_raceLanesUsed;
            return lane;
        }
        --n;
    }
    return 0;
}

void ALR_ClearLanes() {
    std::memset(g_raceLaneUsed, 0, sizeof g_raceLaneUsed);
    g_raceLanesUsed = 0;
}

void ALR_SetRandomLane(Task* task) {
    PomuWork* pw = PomuWorkOf(task);
    if (pw != nullptr) pw->lane = float(ALR_PickLane()) * 0.125f + 0.0625f;
}

RacerEntry* ALR_EntryOf(Task* task) {
    const int32_t slot = ALR_SlotOf(task);
    return slot >= 0 ? &RacerTable[slot] : nullptr;
}

int32_t ALR_SlotOf(Task* task) {
    if (task == nullptr) return -1;
    for (int32_t slot = 0; slot < kRaceSlots; ++slot)
        if (RacerTable[slot].task == task) return slot;
    return -1;
}

// ---- The selection stand-in ----
void ALR_ChooseSelection() {
    const char* text = std::getenv("KORVALE_RACE");
    int mode = 0, group = 0, course = 0;
    if (text != nullptr && text[0] != '\0' && std::sscanf(text, "%d,%d,%d", &mode, &group, &course) != 3) {
        AL_Say("race: KORVALE_RACE=%s is not mode,group,course: the beginner race 0,0,0 runs\n", text);
        mode = group = course = 0;
    }
    // Values past a byte would wrap into another selection: they name none.
    auto byteOrNone = [](int v) { return int8_t(v >= -1 && v <= 100 ? v : -1); };
    RaceMode = byteOrNone(mode);
    RaceGroup = byteOrNone(group);
    RaceCourseIndex = byteOrNone(course);
    RacePlayerCount = mode == kRaceModeMulti ? 1 : 0;
    std::memset(RaceSlotData, 0, sizeof RaceSlotData);
    std::memset(g_raceRivalRecords, 0, sizeof g_raceRivalRecords);
    GardenRecord* garden = AL_GetCurrentGarden();
    // The garden's creatures that may race: kind 2 to 25, at home.
    PomuData* eligible[4] = {};
    int32_t found = 0;
    for (PomuSlot& s : garden->slots) {
        PomuData& d = s.data;
        if (d.kind >= kPomuKindChild && d.kind <= kPomuKindMax && d.birthMark == 0xFF && found < 4)
            eligible[found++] = &d;
    }
    if (mode == kRaceModeMulti) {
        for (int32_t i = 0; i < found; ++i) RaceSlotData[2 + i] = eligible[i];
        RacePlayerCount = int8_t(found > 0 ? found : 1);
        return;
    }
    RaceSlotData[0] = AL_CarriedPomuData != nullptr ? AL_CarriedPomuData : eligible[0];
    for (int32_t slot = 1; slot < kRaceSlots; ++slot) RaceSlotData[slot] = &g_raceRivalRecords[slot];
}

VxTexlist* ALR_RaceTexlist(int32_t index) {
    return index >= 0 && index < kRaceTexlistMax ? &g_raceTexlists[index] : nullptr;
}

void ALR_LeaveForArea(int32_t area) {
    StopAllSoundEffects();
    SoundReady = 0;
    if (AdxTaskWork* adx = GetAdxTaskWork(); adx != nullptr) adx->state = kBgmFadingOut;
    StopAllVoices();
    AL_CarriedPomuData = nullptr;
    AL_RememberCarriedItem(-1, nullptr);
    AL_StoreGardenData();
    if (AL_CurrentArea != area) {
        AL_PreviousArea = AL_CurrentArea;
        AL_NextArea = area;
    }
    PlayInterruptCode = 4;
}
