#include "src/pomu/stg_entrance/entrance.h"

#include "port/qtx_datadll.h"
#include "port/qtx_log.h"
#include "port/render/frame_end.h"
#include "port/shell_state.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_input.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/sound/sound.h"

int32_t EntranceOtherGardenPending = 0;
Task* EntranceMasterTask = nullptr;

const float kEntranceLampPlaces[kEntranceLamps][3] = {
    {-41.0f, 24.0f, -101.5f}, {-23.0f, 24.0f, -101.5f}, {23.0f, 24.0f, -101.5f}, {41.0f, 24.0f, -101.5f}};

namespace {

constexpr const char* kEntranceLand = "objLandTableEntrance";
constexpr const char* kEntranceMusic = "c_btl_cv.adx";
constexpr const char* kEntranceMessages = "msgPomuEntrance";
constexpr const char* kEntranceSkyTexlist = "texlist_al_stg_entrance_tex";
constexpr const char* kEntranceSkyObject = "object_entrance_nc_sky_nc_sky";
constexpr uint8_t kEntranceMasterMark = 16;
constexpr uint8_t kEntranceWalkAction = 9;

VxTexlist g_entranceLists[kEntranceTexlistCount] = {};
VxTexName g_entranceNames[kEntranceTexlistCount][kActivityTexlistEntries] = {};
char g_entranceNameText[kEntranceTexlistCount][kActivityTexlistEntries][kActivityTexNameLength] = {};
void* g_entranceMessages = nullptr;
bool g_entranceLandStarted = false;
bool g_entranceIntroLayer = false;

void EntranceLoadList(int32_t index, const char* name) {
    AL_ActivityLoadTexlist(&g_entranceLists[index], g_entranceNames[index], g_entranceNameText[index], name);
}

// A master freed before its loader ran: only the pointer to it goes.
void EntranceUnloadedDestructor(Task* task) {
    if (EntranceMasterTask == task) EntranceMasterTask = nullptr;
}

void EntranceFacePlayer() {
    if (ObjectWork* p = PlayerObjectWorks[0]; p != nullptr) p->ang.y = kEntranceFacing;
    if (PlayerVelocityWorks[0] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[0])->target.y = kEntranceFacing;
}

}  // namespace

void PomuStgEntranceProlog() {
    QTX_DebugPrint("PomuStgEntrance Prolog\n");
    Task* task = AL_CreateAreaMaster(3, AL_EntranceMaster, "AL_EntranceMaster");
    if (task == nullptr) {
        AL_Say("entrance: no master task: nothing is loaded\n");
        return;
    }
    task->destructor = EntranceUnloadedDestructor;
    EntranceMasterTask = task;
}

void PomuStgEntranceEpilog() {
    QTX_DebugPrint("PomuStgEntrance Epilog\n");
    PauseForbidden = 0;
}

void AL_EntranceMaster(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    AL_ActivityLogClear();
    // 1.
    AL_ActivityStopMusic();
    AL_ActivityLogStep(kActivityStopMusic);
    // 2.
    AL_StartAreaLand(kEntranceLand);
    g_entranceLandStarted = true;
    AL_ActivityLogStep(kActivityLand);
    // 3. The lists loaded always, then the language's (none outside 0-5).
    EntranceLoadList(kEntranceTexObject, "AL_ENTRANCE_OBJ");
    EntranceLoadList(kEntranceTexRival, "AL_ENT_RIVAL_TEX");
    EntranceLoadList(kEntranceTexMap, "AL_RACE_MAP_TEX");
    if (TextLanguage == 0) {
        EntranceLoadList(kEntranceTexCommon, "AL_TEX_ENT_COMMON_JP");
        EntranceLoadList(kEntranceTexCharJ, "AL_ENT_CHAR_J_TEX");
        EntranceLoadList(kEntranceTexTitleJ, "AL_ENT_TITLE_J_TEX");
    } else if (TextLanguage >= 1 && TextLanguage <= 5) {
        EntranceLoadList(kEntranceTexCommon, "AL_TEX_ENT_COMMON_EN");
        EntranceLoadList(kEntranceTexCharE, "AL_ENT_CHAR_E_TEX");
        EntranceLoadList(kEntranceTexTitleE, "AL_ENT_TITLE_E_TEX");
    }
    AL_ActivityLogStep(kActivityTextures);
    // The lists the menu's windows draw from (the intro camera opens the menu).
    const bool japanese = TextLanguage == 0;
    EntranceMenuLists = EntranceWindowLists{
        &g_entranceLists[kEntranceTexCommon], &g_entranceLists[japanese ? kEntranceTexTitleJ : kEntranceTexTitleE],
        &g_entranceLists[japanese ? kEntranceTexCharJ : kEntranceTexCharE], &g_entranceLists[kEntranceTexMap]};
    // 4 (the menu textures with the lights), 5 and 6.
    GardenMenuTextures = AL_GardenMenuTextureRecord{&g_entranceLists[kEntranceTexCommon], 3, 2, 4};
    AL_ActivityLightsAndMusic(kEntranceMusic);
    // The entrance's own set-up.
    const int32_t allowed = BackColorAverageEnabled;
    BackColorAverageEnabled = 1;
    vxSetBackColorAverage(0xBBBBFFu, 0xFF3333FFu, 0x3333FFu);
    BackColorAverageEnabled = allowed;
    AL_ActivityLogStep(kActivityBackColor);
    CameraBlocks[0].wantedFieldOfView = 0x2AAA;
    CameraBlocks[0].fieldOfViewStep = 0x4000;
    AL_ActivityLogStep(kActivityCameraView);
    ALW_CreateControl();
    AL_CreateEntranceElevator();
    AL_CreateEntranceGate();
    AL_ActivityLogStep(kActivityObjects);
    EntranceLampManagerTask = nullptr;
    for (const float* at : kEntranceLampPlaces) AL_CreateEntranceLamp(at[0], at[1], at[2]);
    AL_ActivityLogStep(kActivityLamps);
    // 8.
    task->exec = AL_EntranceMasterExec;
    task->display = AL_EntranceMasterDisplay;
    task->destructor = AL_EntranceMasterDestructor;
    AL_ActivityLogStep(kActivityInstall);
    AL_CreateCarriedCreature();
    AL_ActivityLogStep(kActivityCarried);
    task->objectWork->character = kEntranceMasterMark;
    AL_ActivityLogStep(kActivityMasterByte);
    RequestPlayerAction(0, kEntranceWalkAction, 6);
    EntranceFacePlayer();
    AL_ActivityLogStep(kActivityPlayer);
    // The intro camera from its start on the layer above camera 0's top.
    AL_ClearEntranceIntroCamera();
    g_entranceIntroLayer = CameraSetUserMode(0, CameraGetTopLayer(0) + 1, AL_EntranceIntroCamera) != nullptr;
    AL_ActivityLogStep(kActivityIntroCamera);
    // 9.
    g_entranceMessages = AL_LoadMessageFile(kEntranceMessages);
    AL_ActivityLogStep(kActivityMessage);
    AL_CreateShadeTex();
    AL_ActivityLogStep(kActivityShade);
    AL_HandheldManagerReset();
    AL_ActivityLogStep(kActivityHandheld);
    AL_CreateJoyInput();
    AL_ActivityLogStep(kActivityJoyInput);
    OtherGardenAvailable = 0;
    EntranceOtherGardenPending = AL_MountAndLoadGarden(AL_OtherGardenIndex());
    AL_ActivityLogStep(kActivityOtherGarden);
}

VxTexlist* AL_EntranceTexlist(int32_t index) {
    return index >= 0 && index < kEntranceTexlistCount ? &g_entranceLists[index] : nullptr;
}

void AL_EntranceMasterExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PauseForbidden = 1;
    ObjectWork* player = PlayerObjectWorks[0];
    switch (o->action) {
        case 0: o->action = 1; break;
        case 1: {
            if (player != nullptr) player->ang = VxAngle3{0, kEntranceFacing, 0};
            const uint16_t before = o->spare;
            o->spare = uint16_t(before + 1);
            if (before > 2) {
                SetPlayerPosition(0, 0.0f, 0.0f, kEntranceWalkInZ);
                if (PlayerWork* w = PlayerWorks[0]; w != nullptr) w->localSpeed.x = kEntranceWalkSpeed;
                o->action = 2;
            }
            break;
        }
        case 2:
            if (player == nullptr) break;
            if (player->pos.z > kEntranceWalkEndZ) {
                SetPlayerPosition(0, player->pos.x, player->pos.y, player->pos.z - kEntranceWalkStep);
            } else {
                RequestPlayerAction(0, kEntranceWalkAction, 0);
                EntranceFacePlayer();
            }
            break;
        default: break;
    }
    AL_CheckOtherGarden(&EntranceOtherGardenPending);
}

void AL_EntranceMasterDisplay(Task*) {
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(kEntranceSkyTexlist));
    auto* sky = static_cast<VxObject*>(QTX_GetDataDllSymbol(kEntranceSkyObject));
    if (list == nullptr || sky == nullptr) return;  // the sky draws nothing
    vxSetTexlist(list);
    const int32_t camera = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const VxVector& c = CameraBlocks[camera].state.eye;
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), 0.7f * c.x, 0.7f * c.y + 80.0f, 0.7f * c.z - 220.0f);
    vxDrawMeshObject(sky);
    vxPopMatrix();
}

void AL_EntranceMasterDestructor(Task* task) {
    // No handheld link manager exists yet: no slots-cleared flag to clear.
    StopAllSoundEffects();
    AL_ActivityStopMusic();
    if (g_entranceMessages != nullptr) AL_ReleaseMessageFile(g_entranceMessages);
    g_entranceMessages = nullptr;
    AL_ReleaseTexlists(1);
    EntranceMenuLists = EntranceWindowLists{};
    if (GardenMenuTextures.texlist == &g_entranceLists[kEntranceTexCommon]) GardenMenuTextures = {};
    if (g_entranceIntroLayer) CameraReleaseLayer(CameraGetTopLayer(0), 0);
    g_entranceIntroLayer = false;
    if (g_entranceLandStarted) AL_StopAreaLand();
    g_entranceLandStarted = false;
    if (EntranceMasterTask == task) EntranceMasterTask = nullptr;
}
