#include "src/pomu/stg_odekake/odekake_area.h"

#include "port/qtx_log.h"
#include "port/shell_state.h"
#include "port/vx_texlist.h"
#include "port/render/shader_set.h"
#include "port/vx_view.h"
#include "src/kernel/fade.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/pomu/al_card.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_message.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/menu/menu_widgets.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "src/pomu/stg_odekake/odekake_menu.h"
#include "src/sound/sound.h"

int32_t OdekakeOtherGardenPending = 0;
Task* OdekakeStageTask = nullptr;
OdekakeLoadLog OdekakeLoaderLog = {};

namespace {

constexpr uint8_t kOdkAreaMark = 16;
constexpr int32_t kOdkFacing = -0x4000;

// What the loader took, so that the destructor gives back only that.
struct OdkAreaHold {
    bool textures;
    bool font;
    bool warnings;
    bool box;
    bool playerSuspended;
    void* messages;
};
OdkAreaHold g_odkHold{};

void OdkStep(int32_t step) {
    OdekakeLoadLog& log = OdekakeLoaderLog;
    for (int32_t i = 0; i < log.count; ++i)
        if (log.steps[i] == step) return;
    if (log.count < kOdekakeLoadSteps) log.steps[log.count++] = step;
}

// A master freed before its loader ran: only the pointer to it goes.
void OdkUnloadedDestructor(Task* task) {
    if (OdekakeStageTask == task) OdekakeStageTask = nullptr;
}

}  // namespace

VxTexlist* AL_OdekakeTexlist() { return g_odkHold.textures ? AL_AreaObjectTexlist() : nullptr; }

void PomuStgOdekakeProlog() {
    QTX_DebugPrint("PomuStgOdekake Prolog\n");
    Task* task = AL_CreateAreaMaster(3, AL_OdekakeStage, "AL_OdekakeStage");
    if (task == nullptr) {
        AL_Say("going out: no master task: nothing is loaded\n");
        return;
    }
    task->destructor = OdkUnloadedDestructor;
    OdekakeStageTask = task;
}

void PomuStgOdekakeEpilog() {
    QTX_DebugPrint("PomuStgOdekake Epilog\n");
    PauseForbidden = 0;
}

void AL_OdekakeStage(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    OdekakeLoaderLog = OdekakeLoadLog{};
    g_odkHold = OdkAreaHold{};
    // 1. No land here.
    AL_ActivityStopMusic();
    OdkStep(1);
    // 2. The menu list of the text language into area slot 1, with the common
    // pair table.
    AL_LoadAreaTextures(TextLanguage == 0 ? kOdekakeTexlistJp : kOdekakeTexlistEn);
    g_odkHold.textures = true;
    OdekakeMenuWidgetTexlist = AL_AreaObjectTexlist();
    OdkStep(2);
    // 3. Lights, and the shader light of slot 0: a position, the rest zero.
    AL_SetAreaLights(&kActivityLightA, &kActivityLightB);
    VxLight light{};
    light.pos[0] = -10.0f;
    light.pos[1] = 100.0f;
    light.pos[2] = 100.0f;
    vxUploadLight(&light, 0);
    OdkStep(3);
    // 4.
    AL_SetAreaMusicLevel();
    AL_StartAreaMusic(kOdekakeMusic);
    OdkStep(4);
    // 5.
    ALW_CreateControl();
    OdkStep(5);
    // 6.
    task->exec = AL_OdekakeStageExec;
    task->display = EmptyFunction;
    task->destructor = AL_OdekakeStageDestructor;
    task->objectWork->character = kOdkAreaMark;
    OdkStep(6);
    // 7. The player is neither run nor drawn while the area lives.
    g_odkHold.playerSuspended = SuspendPlayer0Task() != nullptr;
    OdkStep(7);
    // 8.
    g_odkHold.messages = AL_LoadMessageFile(kOdekakeMessageFile);
    AL_MsgFontStart();
    g_odkHold.font = true;
    AL_MsgWarnCreate();
    g_odkHold.warnings = true;
    OdkStep(8);
    // 9.
    g_odkHold.box = AL_ChoiceBoxAcquire();
    OdkStep(9);
    // 10. The menu fades in from white.
    FadeColour = 0xFFFFFFFFu;
    OdkStep(10);
    // 11.
    ALCAM_CreateCameraManager();
    FixedCameraRecord.object.pos = VxVector{0.0f, 0.0f, 0.0f};
    FixedCameraRecord.target = VxVector{0.0f, 0.0f, -1.0f};
    OdkStep(11);
    // 12.
    AL_CreateOdekakeMenuMaster();
    OdkStep(12);
    // 13.
    OdekakeEntered = 1;
    OtherGardenAvailable = 0;
    OdekakeOtherGardenPending = AL_MountAndLoadGarden(AL_OtherGardenIndex());
    OdkStep(13);
    // 14.
    GardenMenuTextures = AL_GardenMenuTextureRecord{AL_AreaObjectTexlist(), 6, 5, -1};
    OdkStep(14);
}

void AL_OdekakeStageExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (o->action == 0) {
        o->action = 1;
    } else if (o->action == 1) {
        if (ObjectWork* p = PlayerObjectWorks[0]; p != nullptr) p->ang = VxAngle3{0, kOdkFacing, 0};
    }
    PauseForbidden = 1;
    AL_CheckOtherGarden(&OdekakeOtherGardenPending);
}

void AL_OdekakeStageDestructor(Task* task) {
    // 1.
    StopAllSoundEffects();
    AL_ActivityStopMusic();
    // 2. (When the area's tasks are swept, the box's task, level 2, goes
    // before this master and forgets itself.)
    if (g_odkHold.box) AL_ChoiceBoxRelease();
    // 3.
    if (g_odkHold.warnings) AL_MsgWarnRelease();
    if (g_odkHold.font) AL_MsgFontRelease();
    // 4.
    if (g_odkHold.messages != nullptr) AL_ReleaseMessageFile(g_odkHold.messages);
    // 5.
    if (g_odkHold.textures) {
        if (GardenMenuTextures.texlist == AL_AreaObjectTexlist()) GardenMenuTextures = {};
        if (OdekakeMenuWidgetTexlist == AL_AreaObjectTexlist()) OdekakeMenuWidgetTexlist = nullptr;
        AL_ReleaseAreaTextures();
    }
    // 6.
    if (g_odkHold.playerSuspended) ResumePlayer0Task();
    g_odkHold = OdkAreaHold{};
    if (OdekakeStageTask == task) OdekakeStageTask = nullptr;
}
