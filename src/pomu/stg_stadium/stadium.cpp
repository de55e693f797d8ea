#include "src/pomu/stg_stadium/stadium.h"

#include "port/qtx_log.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_stadium/cave_menu.h"
#include "src/pomu/stg_stadium/cave_pomubot.h"
#include "src/sound/sound.h"

Task* StadiumMasterTask = nullptr;

namespace {

constexpr const char* kStadiumLand = "objLandTableStadium";
constexpr const char* kStadiumMusic = "pomu_l_m.adx";
constexpr const char* kStadiumMessages = "msgPomuStadium";
constexpr int32_t kStadiumFacing = -0x4000;

// The object list and the cave menu's list (one record for either language).
VxTexlist g_stadiumLists[2] = {};
VxTexName g_stadiumNames[2][kActivityTexlistEntries] = {};
char g_stadiumNameText[2][kActivityTexlistEntries][kActivityTexNameLength] = {};
void* g_stadiumMessages = nullptr;
bool g_stadiumLandStarted = false;
bool g_stadiumPlayerSuspended = false;  // resumed only when the loader suspended it
bool g_stadiumListsLoaded[2] = {};

void StadiumUnloadedDestructor(Task* task) {
    if (StadiumMasterTask == task) StadiumMasterTask = nullptr;
}

}  // namespace

void PomuStgStadiumProlog() {
    QTX_DebugPrint("PomuStgStadium Prolog\n");
    Task* task = AL_CreateAreaMaster(3, AL_StadiumMaster, "AL_StadiumMaster");
    if (task == nullptr) {
        AL_Say("stadium: no master task: nothing is loaded\n");
        return;
    }
    task->destructor = StadiumUnloadedDestructor;
    StadiumMasterTask = task;
}

void PomuStgStadiumEpilog() {
    QTX_DebugPrint("PomuStgStadium Epilog\n");
    PauseForbidden = 0;
}

void AL_StadiumMaster(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    AL_ActivityLogClear();
    // 1.
    AL_ActivityStopMusic();
    AL_ActivityLogStep(kActivityStopMusic);
    // 2.
    AL_StartAreaLand(kStadiumLand);
    g_stadiumLandStarted = true;
    AL_ActivityLogStep(kActivityLand);
    // 3.
    AL_ActivityLoadTexlist(&g_stadiumLists[0], g_stadiumNames[0], g_stadiumNameText[0], "AL_TEX_STADIUM_OBJ");
    g_stadiumListsLoaded[0] = true;
    if (TextLanguage == 0)
        AL_ActivityLoadTexlist(&g_stadiumLists[1], g_stadiumNames[1], g_stadiumNameText[1], "al_tex_cave_menu_jp");
    else if (TextLanguage >= 1 && TextLanguage <= 5)
        AL_ActivityLoadTexlist(&g_stadiumLists[1], g_stadiumNames[1], g_stadiumNameText[1], "al_tex_cave_menu_en");
    g_stadiumListsLoaded[1] = TextLanguage >= 0 && TextLanguage <= 5;
    CaveMenuWidgetTexlist = AL_StadiumTexlist(1);
    AL_ActivityLogStep(kActivityTextures);
    // 4 to 6.
    AL_ActivityLightsAndMusic(kStadiumMusic);
    // The stadium's own set-up.
    ALW_CreateControl();
    AL_ActivityLogStep(kActivityRegistry);
    // 8.
    task->exec = AL_StadiumMasterExec;
    task->display = EmptyFunction;
    task->destructor = AL_StadiumMasterDestructor;
    AL_ActivityLogStep(kActivityInstall);
    if (AL_CreateCavePomubot(kStadiumGuidePlace[0], kStadiumGuidePlace[1], kStadiumGuidePlace[2]) == nullptr)
        AL_Say("stadium: no Pomubot (no task)\n");
    AL_CreateCaveMenuMaster();
    ALCAM_CreateCameraManager();
    AL_ActivityLogStep(kActivityCave);
    FixedCameraRecord.object.pos = VxVector{kStadiumCameraEye[0], kStadiumCameraEye[1], kStadiumCameraEye[2]};
    FixedCameraRecord.target = VxVector{kStadiumCameraTarget[0], kStadiumCameraTarget[1], kStadiumCameraTarget[2]};
    AL_ActivityLogStep(kActivityGardenCamera);
    // 9.
    g_stadiumMessages = AL_LoadMessageFile(kStadiumMessages);
    AL_ActivityLogStep(kActivityMessage);
    g_stadiumPlayerSuspended = SuspendPlayer0Task() != nullptr;
    SetPlayerPosition(0, kStadiumPlayerPlace[0], kStadiumPlayerPlace[1], kStadiumPlayerPlace[2]);
    AL_ActivityLogStep(kActivitySuspendPlayer);
}

void AL_StadiumMasterExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PauseForbidden = 1;
    if (o->action == 0) {
        o->action = 1;
    } else if (o->action == 1) {
        if (ObjectWork* p = PlayerObjectWorks[0]; p != nullptr) p->ang = VxAngle3{0, kStadiumFacing, 0};
    }
}

void AL_StadiumMasterDestructor(Task* task) {
    StopAllSoundEffects();
    AL_ActivityStopMusic();
    if (g_stadiumMessages != nullptr) AL_ReleaseMessageFile(g_stadiumMessages);
    g_stadiumMessages = nullptr;
    AL_ReleaseTexlists(1);
    g_stadiumListsLoaded[0] = g_stadiumListsLoaded[1] = false;
    if (CaveMenuWidgetTexlist == &g_stadiumLists[1]) CaveMenuWidgetTexlist = nullptr;
    if (g_stadiumPlayerSuspended) ResumePlayer0Task();
    g_stadiumPlayerSuspended = false;
    if (g_stadiumLandStarted) AL_StopAreaLand();
    g_stadiumLandStarted = false;
    if (StadiumMasterTask == task) StadiumMasterTask = nullptr;
}

VxTexlist* AL_StadiumTexlist(int32_t index) {
    if (index < 0 || index > 1 || !g_stadiumListsLoaded[index] || StadiumMasterTask == nullptr) return nullptr;
    return &g_stadiumLists[index];
}
