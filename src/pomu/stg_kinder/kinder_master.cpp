#include "src/pomu/stg_kinder/kinder_master.h"

#include <cstdio>

#include "port/qtx_log.h"
#include "port/render/frame_end.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_shade.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_kinder/kinder_class.h"
#include "src/pomu/stg_kinder/kinder_corridor.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_health.h"
#include "src/pomu/stg_kinder/kinder_reading.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "src/pomu/stg_kinder/kinder_shop.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"

KinderGlobalsRecord KinderGlobals = {};
Task* KinderMasterTask = nullptr;
KinderCameraRequest KinderCamera = {};
const KinderHallEntryRow KinderHallEntry[2] = {{200.0f, 0xC000, 240.0f}, {50.0f, 0x4000, 40.0f}};

namespace {

constexpr const char* kKinMstObjTexlist = "AL_STG_KINDER_OBJ_TEX";
constexpr const char* kKinMstMusic = "pomu_k_m.adx";
constexpr uint32_t kKinMstBackColor = 0xFF001A9Cu;
constexpr uint32_t kKinMstLeaveColor = 0xFF000000u;
// Entries 0-7 the rooms' sprites, 10-19 the health chart's medals.
constexpr int kKinMstScreenTextures = 20;

const StageLight kKinMstLightA = {{0.1f, -0.9f, 0.3f}, 1.0f, 0.6f, {1.0f, 1.0f, 1.0f}};
const StageLight kKinMstLightB = {{0.3f, 0.1f, 1.0f}, 0.5f, 0.0f, {0.4f, 0.6f, 0.5f}};

// The screen list's and the object list's entries, named by position; the
// lists refer to them through 32-bit references (static storage).
VxTexName g_kinMstScreenNames[kKinMstScreenTextures] = {};
char g_kinMstScreenText[kKinMstScreenTextures][kActivityTexNameLength] = {};
VxTexlist g_kinMstObjList = {};
VxTexName g_kinMstObjNames[kActivityTexlistEntries] = {};
char g_kinMstObjText[kActivityTexlistEntries][kActivityTexNameLength] = {};
bool g_kinMstFontHeld = false;
bool g_kinMstScreenLoaded = false;

void KinMstLoadScreenTexlist() {
    for (int i = 0; i < kKinMstScreenTextures; ++i) {
        std::snprintf(g_kinMstScreenText[i], sizeof g_kinMstScreenText[i], "%s_%d", kKinderScreenTexlistName, i);
        g_kinMstScreenNames[i] = VxTexName{};
        g_kinMstScreenNames[i].name = g_kinMstScreenText[i];
        g_kinMstScreenNames[i].globalIndex = -1;
    }
    KinderScreenTexlist.textures = g_kinMstScreenNames;
    KinderScreenTexlist.count = kKinMstScreenTextures;
    if (LoadTexlistFile(kKinderScreenTexlistName, &KinderScreenTexlist) < 0) {
        AL_Say("kindergarten: no %s: the screen sprites draw nothing\n", kKinderScreenTexlistName);
        KinderScreenTexlist.count = 0;
        return;
    }
    g_kinMstScreenLoaded = true;
}

void KinMstBackColor(uint32_t color) {
    const int32_t allowed = BackColorAverageEnabled;
    BackColorAverageEnabled = 1;
    vxSetBackColorAverage(color, color, color);
    BackColorAverageEnabled = allowed;
}

// A master freed before its loader ran: only the pointer to it goes.
void KinMstUnloadedDestructor(Task* task) {
    if (KinderMasterTask == task) KinderMasterTask = nullptr;
}

void KinMstSetUp(Task* task) {
    KinderGlobals.requestedKind = 0;
    KinderGlobals.requestedArgument = 0;
    ALCAM_CreateCameraManager();
    KinderGlobals.cameraTask = AL_CreateNormalCamera();
    KinderChangeRoom();
    AL_ActivityLoadTexlist(&g_kinMstObjList, g_kinMstObjNames, g_kinMstObjText, kKinMstObjTexlist);
    AL_SetAreaLights(&kKinMstLightA, &kKinMstLightB);
    FadeInBgm(0);
    SetBgm(kKinMstMusic);
    PlayBgm();
    KinderLoadWholeMessages();
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    KinderCreateMeasureText();
    KinMstBackColor(kKinMstBackColor);
    ALW_CreateControl();
    AL_MsgFontStart();
    g_kinMstFontHeld = true;
    KinMstLoadScreenTexlist();
    (void)task;
}

void KinMstStepFade() {
    KinderGlobalsRecord& g = KinderGlobals;
    if ((g.flags & KINDER_FADING_OUT) != 0) {
        g.fadeLevel = g.fadeLevel + kKinderFadeStep > 255 ? 255 : g.fadeLevel + kKinderFadeStep;
    } else if (g.fadeLevel > 0) {
        g.fadeLevel = g.fadeLevel - kKinderFadeStep < 0 ? 0 : g.fadeLevel - kKinderFadeStep;
    }
}

}  // namespace

KinderRoomExecFn KinderRoomExec(int32_t kind) {
    switch (kind) {
        case kKinderRoomHall: return KinderHallExec;
        case kKinderRoomCorridor: return KinderCorridorExec;
        case kKinderRoomClass: return KinderClassExec;
        case kKinderRoomFront: return KinderFoExec;
        case kKinderRoomShop: return KinderShopExec;
        case kKinderRoomHealth: return KinderHealthRoomExec;
        case kKinderRoomReading: return KinderReadingRoomExec;
        default: return nullptr;
    }
}

const char* KinderRoomLand(int32_t kind) {
    switch (kind) {
        case kKinderRoomHall: return "objLandTableKinderHo";
        case kKinderRoomCorridor: return "objLandTableKinderCo";
        case kKinderRoomShop: return "objLandTableKinderBl";
        case kKinderRoomClass: return "objLandTableKinderCl";
        case kKinderRoomHealth: return "objLandTableKinderHe";
        case kKinderRoomReading: return "objLandTableKinderPr";
        case kKinderRoomFront: return "objLandTableKinderFo";
        default: return nullptr;
    }
}

void PomuStgKinderProlog() {
    QTX_DebugPrint("PomuStgKinder Prolog\n");
    Task* task = AL_CreateAreaMaster(2, AlgKinderMaster, "AlgKinderMaster");
    if (task != nullptr) {
        task->destructor = KinMstUnloadedDestructor;
        KinderMasterTask = task;
    } else {
        AL_Say("kindergarten: no master task: nothing is shown\n");
    }
    AL_CreateShadeTex();
}

void PomuStgKinderEpilog() { QTX_DebugPrint("PomuStgKinder Epilog\n"); }

void AlgKinderMaster(Task* task) {
    if (task == nullptr) return;
    task->exec = AlgKinderMasterExec;
    task->display = EmptyFunction;
    task->display3 = EmptyFunction;
    task->display4 = AlgKinderMasterFadeDisplay;
    task->destructor = AlgKinderMasterDestructor;
    KinderMasterTask = task;
    PauseForbidden = 1;
}

void AlgKinderMasterExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    KinderGlobalsRecord& g = KinderGlobals;
    switch (o->action) {
        case 0:
            g.flags = 0;
            o->action = 1;
            break;
        case 1: o->action = 2; break;
        case 2:
            KinMstSetUp(task);
            o->action = 3;
            break;
        case 3:
            g.carriedCreature = AL_CreateCarriedCreature();
            AL_RecreateCarriedItem();
            o->action = 4;
            break;
        default: break;
    }
    if ((g.flags & KINDER_LEAVE) != 0) {
        KinMstBackColor(kKinMstLeaveColor);
        AL_ChangeArea(kKinderLobbyArea);
    } else if ((g.flags & KINDER_CHANGE_REQUESTED) != 0) {
        g.flags |= KINDER_FADING_OUT;
        PlayerInputEnabled = 0;
        if (g.fadeLevel == 255) {
            g.flags &= ~(KINDER_CHANGE_REQUESTED | KINDER_FADING_OUT);
            KinderChangeRoom();
        }
    }
    KinMstStepFade();
}

void AlgKinderMasterFadeDisplay(Task*) {
    const int32_t level = KinderGlobals.fadeLevel;
    if (level <= 0) return;
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2DNoTexture();
    KinderDrawFullScreenRect(uint32_t(level > 255 ? 255 : level), -1.0f);
}

void AlgKinderMasterDestructor(Task* task) {
    PauseForbidden = 0;
    if (task != nullptr) FreeTaskWhenChildless(task);
    StopAllSoundEffects();
    AL_ActivityStopMusic();
    if ((KinderGlobals.flags & KINDER_PLAYER_SUSPENDED) != 0) {
        ResumePlayer0Task();
        KinderGlobals.flags &= ~KINDER_PLAYER_SUSPENDED;
    }
    KinderGlobals.carriedCreature = nullptr;
    while (CameraGetTopLayer(0) > 1) CameraReleaseLayer(CameraGetTopLayer(0), 0);
    if (g_kinMstScreenLoaded) vxReleaseTexlist(&KinderScreenTexlist);
    g_kinMstScreenLoaded = false;
    KinderScreenTexlist = VxTexlist{};
    if (g_kinMstFontHeld) AL_MsgFontRelease();
    g_kinMstFontHeld = false;
    AL_ReleaseTexlists(1);
    KinderFreeMessageSet(0);
    KinderFreeMessageSet(1);
    KinderFreeMeasureText();
    if (LandManagerTask != nullptr) AL_StopAreaLand();
    KinderGlobals.cameraTask = nullptr;
    if (KinderMasterTask == task) KinderMasterTask = nullptr;
}

int32_t KinderRequestRoom(int32_t kind, int32_t argument) {
    KinderGlobalsRecord& g = KinderGlobals;
    if ((g.flags & KINDER_CHANGE_REQUESTED) != 0) return 1;
    g.flags |= KINDER_CHANGE_REQUESTED;
    g.requestedKind = kind;
    g.requestedArgument = argument;
    return 1;
}

void KinderChangeRoom() {
    Task* master = KinderMasterTask;
    if (master == nullptr) return;
    FreeTaskWhenChildless(master);
    KinderGlobalsRecord& g = KinderGlobals;
    g.roomKind = g.requestedKind;
    g.roomArgument = g.requestedArgument;
    KinderRoomExecFn exec = KinderRoomExec(g.roomKind);
    AL_Say("kindergarten: room %d argument %d at step %u%s\n", int(g.roomKind), int(g.roomArgument),
           unsigned(SessionLogicSteps), exec == nullptr ? ": no room" : "");
    if (exec == nullptr) return;
    CreateChildTask(kTaskWorkObject, exec, master);
}

VxTexlist* KinderObjectTexlist() { return &g_kinMstObjList; }

Task* KinderCurrentRoom() { return KinderMasterTask != nullptr ? KinderMasterTask->child : nullptr; }

void KinderSuspendPlayer() {
    if ((KinderGlobals.flags & KINDER_PLAYER_SUSPENDED) != 0) return;
    SuspendPlayer0Task();
    KinderGlobals.flags |= KINDER_PLAYER_SUSPENDED;
}

void KinderResumePlayer() {
    KinderGlobalsRecord& g = KinderGlobals;
    if ((g.flags & KINDER_PLAYER_SUSPENDED) == 0) return;
    ResumePlayer0Task();
    g.flags &= ~KINDER_PLAYER_SUSPENDED;
    Task* creature = g.carriedCreature;
    ObjectWork* player = PlayerObjectWorks[0];
    PlayerWork* work = PlayerWorks[0];
    if (creature == nullptr || player == nullptr || creature->objectWork == nullptr) return;
    if (work != nullptr && work->carriedObject == creature) return;
    creature->objectWork->pos = player->pos;
    if (PomuWork* w = PomuWorkOf(creature); w != nullptr) {
        w->flags |= 0x2000u | 0x02u | 0x10u | 0x20u | 0x1000u | 0x200u;
        w->flags &= ~(0x20000u | 0x08u);
    }
    HandObjectToPlayer(0, creature);
}

// ---- The hall ----
namespace {

// Player 0's presses of this frame: the demo's while one plays.
uint32_t KinMstPressed() { return DemoMode == 1 ? DemoMenuPressed(0) : AL_ActivityPressed0(); }

// The hall's door and its walk: the room's ObjectWork keeps the frame
// counter in `spare` and the walk sub-state in `nextAction`.
Task* g_kinMstHallDoor = nullptr;

void KinMstHallTurnToWalk(ObjectWork* room) {
    const uint16_t before = room->spare;
    if (before <= 5) room->spare = uint16_t(before + 1);
    if (before != 5) return;
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    RequestObjectAction(player, (player->flags & 0x800) != 0 ? 25 : 1);
}

void KinMstHallSetUp(Task* room, ObjectWork* o) {
    room->display = EmptyFunction;
    room->destructor = KinderHallDestructor;
    const int32_t arg = KinderGlobals.roomArgument == kKinderHallLeave ? 1 : 0;
    const KinderHallEntryRow& entry = KinderHallEntry[arg];
    AL_StartAreaLand(KinderRoomLand(kKinderRoomHall));
    KinderCamera = KinderCameraRequest{1, kKinderCameraAngle, 0.0f, 8.0f, entry.cameraDistance, 0, 0};
    CameraSetUserMode(0, CameraGetTopLayer(0) + 1, KinderCameraHall);
    SetPlayerPosition(0, 0.0f, 0.0f, entry.playerZ);
    if (ObjectWork* player = PlayerObjectWorks[0]; player != nullptr) player->ang.y = entry.playerAngle;
    KinderResumePlayer();
    PlayerControlEnabled[0] = 0;
    g_kinMstHallDoor = KinderCreateDoor(room, 0.0f, 5.98f, 4.0f, 0, kKinderDoorRowHall);
    o->action = 1;
}

}  // namespace

void KinderHallExec(Task* room) {
    ObjectWork* o = room != nullptr ? room->objectWork : nullptr;
    if (o == nullptr) return;
    if (o->action == 0) KinMstHallSetUp(room, o);
    ObjectWork* player = PlayerObjectWorks[0];
    const uint32_t pressed = KinMstPressed();
    if (KinderGlobals.roomArgument == kKinderHallLeave) {
        KinMstHallTurnToWalk(o);
        SetPlayerVelocity(0, 0.0f, 0.0f, 1.0f);
        if ((player != nullptr && player->pos.z > 200.0f) || (pressed & kKinderHallSkip) != 0) {
            KinderGlobals.flags |= KINDER_LEAVE;
            PlayerControlEnabled[0] = 1;
        }
        return;
    }
    switch (o->nextAction) {
        case 0:
            KinMstHallTurnToWalk(o);
            SetPlayerVelocity(0, 0.0f, 0.0f, -1.0f);
            if (player != nullptr && player->pos.z < 50.0f) {
                KinderOpenDoor(g_kinMstHallDoor);
                o->nextAction = 8;
            }
            break;
        case 8:
            SetPlayerVelocity(0, 0.0f, 0.0f, -1.0f);
            if (player != nullptr && player->pos.z < -10.0f) {
                KinderCloseDoor(g_kinMstHallDoor);
                KinderRequestRoom(kKinderRoomCorridor, kKinderCorridorFromHall);
                o->nextAction = 12;
            }
            break;
        default: break;
    }
    if ((pressed & kKinderHallSkip) != 0 && (KinderGlobals.flags & KINDER_CHANGE_REQUESTED) == 0)
        KinderRequestRoom(kKinderRoomCorridor, kKinderCorridorFromHall);
}

void KinderHallDestructor(Task* room) {
    PlayerControlEnabled[0] = 1;
    CameraReleaseLayer(CameraGetTopLayer(0), 0);
    if (LandManagerTask != nullptr) AL_StopAreaLand();
    if (g_kinMstHallDoor != nullptr && g_kinMstHallDoor->parent == room) g_kinMstHallDoor = nullptr;
}
