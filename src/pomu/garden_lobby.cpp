#include "src/pomu/al_util.h"
#include "src/pomu/garden_lobby.h"

#include <cstdio>

#include "platform/win_debug.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/plain_box.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_population.h"
#include "src/pomu/al_warn.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_areas.h"
#include "src/pomu/garden_camera.h"
#include "src/pomu/menu/choice_box.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"

const AL_LobbyVariantRow AL_LobbyVariants[kLobbyVariantCount] = {
    {"PomuStgLobby000", "objLandTableLobby000"}, {"PomuStgLobby00K", "objLandTableLobby00k"},
    {"PomuStgLobbyH0K", "objLandTableLobbyh0k"}, {"PomuStgLobby0DK", "objLandTableLobby0dk"},
    {"PomuStgLobbyHDK", "objLandTableLobbyhdk"},
};
const char* const kLobbyMusic = "pomu_hall.adx";

const AL_LobbyGateRow AL_LobbyGates[kLobbyGateCount] = {
    {"ALO_LobbyExitExecutor", 0, {0.0f, 0.0f, 0.0f}, 0, 10, -1},
    {"ALO_LobbyGateNeutExecutor", 0, {99.0f, 0.03f, 99.0f}, -0x6000, 9, kAreaNeutralGarden},
    {"ALO_LobbyGateHeroExecutor", kLobbyHeroOpen, {0.9f, 51.02f, -121.0f}, 0x4000, 9, kAreaHeroGarden},
    {"ALO_LobbyGateDarkExecutor", kLobbyDarkOpen, {1.1f, -51.0f, 122.0f}, -0x4000, 9, kAreaDarkGarden},
    {"ALO_LobbyGateKinderExecutor", kLobbyKinderOpen, {-104.0f, 0.03f, -104.0f}, 0x2000, 6, kAreaKindergarten},
};

Task* AL_LobbyMasterTask = nullptr;
uint8_t AL_GardenMenuActive = 0;

namespace {

// ---- The gates' models: stage data of ours ----
// After the five gates the kindergarten gate's three further trees: two drawn
// with its first, one 9 in front of it.
constexpr int32_t kLobbyModelCount = kLobbyGateCount + 3;
constexpr const char* kLobbyGateModelNames[kLobbyModelCount] = {
    "ExitGate", "NeutGate", "HeroGate", "DarkGate", "KinderGate", "KinderGateB", "KinderGateC", "KinderGateMat"};
const void* g_lobbyGateOverrides[kLobbyModelCount] = {};
StageDataFinds& LobbyFinds() {
    static StageDataFinds finds("korvalePomuLobby", "the lobby", kLobbyGateModelNames, kLobbyModelCount,
                                g_lobbyGateOverrides);
    return finds;
}
// The plain stand-in of a gate without a model: a frame of the gate's colour.
constexpr uint32_t kLobbyGatePlainColours[kLobbyGateCount] = {0xFFC0C0C0u, 0xFF60C060u, 0xFF6080E0u, 0xFF8040A0u,
                                                              0xFFE0A040u};

// ---- Collision shapes ----
// Triggers push nobody and are pushed by nobody; posts hold the player back.
constexpr uint8_t kLobbyTriggerMask = 0x10;
constexpr uint8_t kLobbyPostMask = 0x11;
constexpr int32_t kLobbyGateClass = 4;

CollisionShape LobbyCube(uint8_t mask, VxVector centre, float a, float b, float c) {
    return {0, kShapeBox, mask, 0, 0, centre, a, b, c, 0, 0, 0};
}
CollisionShape LobbyPost(VxVector centre, float radius, float halfHeight, uint32_t flags = 0) {
    return {0, kShapeCylinder, kLobbyPostMask, 0, flags, centre, radius, halfHeight, 0.0f, 0, 0, 0};
}

// The Neut and Hero gates share one array; the Dark gate has its own of the
// same form; the kindergarten gate's trigger stands nearer.
const CollisionShape kLobbyArchShapes[9] = {
    LobbyCube(kLobbyTriggerMask, {0.0f, 15.0f, -20.0f}, 15.0f, 15.0f, 10.0f),
    LobbyPost({-18.0f, 15.0f, 0.0f}, 3.0f, 15.0f),
    LobbyPost({18.0f, 15.0f, 0.0f}, 3.0f, 15.0f),
    LobbyPost({-18.0f, 15.0f, -6.0f}, 2.0f, 15.0f),
    LobbyPost({18.0f, 15.0f, -6.0f}, 2.0f, 15.0f),
    LobbyPost({-18.0f, 15.0f, 6.0f}, 2.0f, 15.0f),
    LobbyPost({18.0f, 15.0f, 6.0f}, 2.0f, 15.0f),
    LobbyCube(kLobbyPostMask, {-9.0f, 32.0f, 0.0f}, 9.0f, 2.0f, 3.0f),
    LobbyCube(kLobbyPostMask, {9.0f, 32.0f, 0.0f}, 9.0f, 2.0f, 3.0f),
};
const CollisionShape kLobbyDarkShapes[9] = {
    LobbyCube(kLobbyTriggerMask, {0.0f, 15.0f, -20.0f}, 15.0f, 15.0f, 10.0f),
    LobbyPost({-16.0f, 15.0f, 0.0f}, 3.0f, 15.0f),
    LobbyPost({16.0f, 15.0f, 0.0f}, 3.0f, 15.0f),
    LobbyPost({-16.0f, 15.0f, -5.0f}, 2.0f, 15.0f),
    LobbyPost({16.0f, 15.0f, -5.0f}, 2.0f, 15.0f),
    LobbyPost({-16.0f, 15.0f, 5.0f}, 2.0f, 15.0f),
    LobbyPost({16.0f, 15.0f, 5.0f}, 2.0f, 15.0f),
    LobbyCube(kLobbyPostMask, {-8.0f, 31.0f, 0.0f}, 8.0f, 2.0f, 3.0f),
    LobbyCube(kLobbyPostMask, {8.0f, 31.0f, 0.0f}, 8.0f, 2.0f, 3.0f),
};
const CollisionShape kLobbyKinderShapes[6] = {
    LobbyCube(kLobbyTriggerMask, {0.0f, 15.0f, -14.0f}, 15.0f, 15.0f, 10.0f),
    LobbyPost({-16.0f, 12.0f, 0.0f}, 3.0f, 12.0f),
    LobbyPost({16.0f, 12.0f, 0.0f}, 3.0f, 12.0f),
    LobbyPost({-16.0f, 12.0f, 9.0f}, 2.0f, 12.0f),
    LobbyPost({16.0f, 12.0f, 9.0f}, 2.0f, 12.0f),
    LobbyCube(kLobbyPostMask, {0.0f, 26.0f, 0.0f}, 17.0f, 2.0f, 3.0f),
};
// The exit gate: two trigger spheres (the inner one asks, the outer one must
// be left before it asks again) and a ring of eight pillars 18.5 out.
constexpr float kLobbyExitRing = 18.5f;
constexpr float kLobbyRingStep = 0.70710678f * kLobbyExitRing;
// Its X angle turns the spinning part only: the shapes keep still (the gate
// itself never turns).
const CollisionShape kLobbyExitShapes[10] = {
    {0, kShapeSphere, kLobbyTriggerMask, 0, kShapeUnrotated, {0.0f, 4.0f, 0.0f}, 1.8f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, kLobbyTriggerMask, 0, kShapeUnrotated, {0.0f, 4.0f, 0.0f}, 14.3f, 0.0f, 0.0f, 0, 0, 0},
    LobbyPost({kLobbyExitRing, 8.0f, 0.0f}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({kLobbyRingStep, 8.0f, kLobbyRingStep}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({0.0f, 8.0f, kLobbyExitRing}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({-kLobbyRingStep, 8.0f, kLobbyRingStep}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({-kLobbyExitRing, 8.0f, 0.0f}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({-kLobbyRingStep, 8.0f, -kLobbyRingStep}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({0.0f, 8.0f, -kLobbyExitRing}, 1.5f, 8.0f, kShapeUnrotated),
    LobbyPost({kLobbyRingStep, 8.0f, -kLobbyRingStep}, 1.5f, 8.0f, kShapeUnrotated),
};

// ---- Displays ----
void LobbyGateDisplayOf(Task* task, int32_t gate) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    SetStageLight(StageLightIndexes.player[0]);
    if (VxTexlist* list = AL_AreaObjectTexlist(); list != nullptr) vxSetTexlist(list);
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (VxObject* node = LobbyFinds().ChunkNode(gate); node != nullptr) {
        vxDrawChunkObject(node);
    } else {
        LobbyFinds().SayMissing(gate, "model: a plain frame is drawn");
        // Two posts and a lintel.
        const uint32_t colour = kLobbyGatePlainColours[gate];
        for (float side : {-16.0f, 16.0f}) {
            vxPushMatrix();
            vxTranslate(vxCurrentMatrix(), side, 0.0f, 0.0f);
            DrawCarBox(2.5f, 13.0f, 2.5f, colour, 0xFFFFFFFFu);
            vxPopMatrix();
        }
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, 24.0f, 0.0f);
        DrawCarBox(18.5f, 2.0f, 2.5f, colour, 0xFFFFFFFFu);
        vxPopMatrix();
    }
    vxPopMatrix();
    SetStageLight(StageLightIndexes.objectIndex);
}
void LobbyExitDisplay(Task* task) { LobbyGateDisplayOf(task, kLobbyGateExit); }
void LobbyNeutDisplay(Task* task) { LobbyGateDisplayOf(task, kLobbyGateNeut); }
void LobbyHeroDisplay(Task* task) { LobbyGateDisplayOf(task, kLobbyGateHero); }
void LobbyDarkDisplay(Task* task) { LobbyGateDisplayOf(task, kLobbyGateDark); }

// The kindergarten gate's trees in the highlight render mode, the last one
// standing 9 in front of the gate.
constexpr uint32_t kLobbyKinderRenderFlags = 0x2400;
void LobbyKinderTree(int32_t item) {
    VxObject* node = LobbyFinds().ChunkNode(item);
    if (node == nullptr) return;
    vxResetChunkDrawState();
    vxWalkObjectTree(node, reinterpret_cast<VxModelCallback>(&vxDrawChunkModel));
}

// ---- Creation ----
Task* LobbyCreateGate(int32_t gate, const VxVector* position, TaskCallback exec, TaskCallback display,
                      const CollisionShape* shapes) {
    const AL_LobbyGateRow& row = AL_LobbyGates[gate];
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, exec, row.name);
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    if (o == nullptr || CollisionInit(task, shapes, row.shapes, kLobbyGateClass) == 0) {
        FreeTask(task);
        return nullptr;
    }
    o->pos = position != nullptr ? *position : row.position;
    o->ang.y = row.angleY;
    task->display = display;
    task->destructor = EmptyFunction;
    return task;
}

// A player touching the gate's trigger takes the gate's way.
void LobbySimpleGateStep(Task* task, int32_t area) {
    CollisionResetHitIterator();
    if (const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, 0); hit != nullptr && hit->partner != nullptr)
        AL_ChangeArea(area);
    CollisionRegister(task);
}

bool LobbyPlayerTouches(Task* task, int32_t shape) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, shape);
    return hit != nullptr && hit->partner != nullptr;
}

bool LobbyPlayerTouchesAny(Task* task) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHit(task);
    return hit != nullptr;
}

void LobbySetPlayerControl(uint8_t on) {
    PlayerControlEnabled[0] = on;
    AL_GardenMenuActive = on != 0 ? 0 : 1;
}

// ---- The lobby master ----
void LobbyCreateGates(uint32_t flags) {
    if (ALO_CreateLobbyExit(&AL_LobbyGates[kLobbyGateExit].position) == nullptr)
        AL_Say("lobby: no exit gate (no task)\n");
    if (ALO_CreateLobbyGateNeut(&AL_LobbyGates[kLobbyGateNeut].position) == nullptr)
        AL_Say("lobby: no neutral gate (no task)\n");
    if ((flags & kLobbyHeroOpen) != 0 && ALO_CreateLobbyGateHero(&AL_LobbyGates[kLobbyGateHero].position) == nullptr)
        AL_Say("lobby: no hero gate (no task)\n");
    if ((flags & kLobbyDarkOpen) != 0 && ALO_CreateLobbyGateDark(&AL_LobbyGates[kLobbyGateDark].position) == nullptr)
        AL_Say("lobby: no dark gate (no task)\n");
    if ((flags & kLobbyKinderOpen) != 0 &&
        ALO_CreateLobbyGateKinder(&AL_LobbyGates[kLobbyGateKinder].position) == nullptr)
        AL_Say("lobby: no kindergarten gate (no task)\n");
}

uint32_t LobbyFlagWord() {
    const uint8_t* p = GardenSaveData + kGardenFlagWordOffset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t g_lobbyMessageUser = 0;  // the master counted itself as a user of the box
uint8_t g_lobbyTextUser = 0;     // ... and of the message font and the warnings

}  // namespace

int32_t AL_LobbyGroundVariant(uint32_t flags) {
    const bool hero = (flags & kLobbyHeroOpen) != 0, dark = (flags & kLobbyDarkOpen) != 0;
    if (hero && dark) return 4;
    if (hero) return 2;
    if (dark) return 3;
    return (flags & kLobbyKinderOpen) != 0 ? 1 : 0;
}

void AL_LobbyProlog() {
    AL_Say("PomuStgLobby Prolog\n");
    Task* task = AL_CreateAreaMaster(2, AL_LobbyMaster, "AL_LobbyMaster");
    if (task == nullptr) {
        AL_Say("lobby: no master task\n");
        return;
    }
    AL_LobbyMasterTask = task;
}

void AL_LobbyEpilog() { AL_Say("PomuStgLobby Epilog\n"); }

void AL_LobbyMaster(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const uint32_t flags = LobbyFlagWord();
    // 1. The ground of the open gardens.
    const AL_LobbyVariantRow& variant = AL_LobbyVariants[AL_LobbyGroundVariant(flags)];
    AL_LoadModuleByName(variant.module, kLobbyVariantModuleSlot);
    AL_StartAreaLand(variant.land);
    // 2. Textures.
    AL_LoadAreaTextures("AL_LOBBY_OBJ_TEX");
    // 3. Lights; the land is drawn.
    AL_SetAreaLights(&kLobbyLightA, &kGardenLightB);
    // 4. Music.
    AL_SetAreaMusicLevel();
    AL_StartAreaMusic(kLobbyMusic);
    // 5. A black background, allowed for this one call.
    const int32_t allowed = BackColorAverageEnabled;
    BackColorAverageEnabled = 1;
    vxSetBackColorAverage(0xFF000000u, 0xFF000000u, 0xFF000000u);
    BackColorAverageEnabled = allowed;
    // 6. The camera and the registry.
    AL_SetAreaCameraRecord();
    ALCAM_CreateCameraManager();
    AL_CreateNormalCamera();
    ALW_CreateControl();
    // 7.
    task->exec = AL_LobbyMessageStart;
    task->display = EmptyFunction;
    task->destructor = AL_LobbyDestructor;
    CameraCountInUse = 1;
    // 8. What the player carries comes along.
    AL_CreateCarriedCreature();
    AL_RecreateCarriedItem();
    // 9. The gates.
    LobbyCreateGates(flags);
    task->objectWork->action = 0;
}

void AL_LobbyMessageStart(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->action != 0) return;
    o->action = 4;
    o->nextAction = 0;
    o->spare = 0;
    o->character = 0;
    // The message font, the warning texts and the yes/no box.
    if (!g_lobbyTextUser) {
        AL_MsgFontStart();
        AL_MsgWarnCreate();
        g_lobbyTextUser = 1;
    }
    if (!g_lobbyMessageUser && AL_ChoiceBoxAcquire()) g_lobbyMessageUser = 1;
}

void AL_LobbyDestructor(Task* task) {
    if (g_lobbyMessageUser) {
        AL_ChoiceBoxRelease();
        g_lobbyMessageUser = 0;
    }
    if (g_lobbyTextUser) {
        AL_MsgWarnRelease();
        AL_MsgFontRelease();
        g_lobbyTextUser = 0;
    }
    AL_StopAreaSounds();
    AL_ReleaseAreaTextures();
    AL_StopAreaLand();
    if (AL_LobbyMasterTask == task) AL_LobbyMasterTask = nullptr;
}

// ---- Gates ----
Task* ALO_CreateLobbyExit(const VxVector* position) {
    return LobbyCreateGate(kLobbyGateExit, position, ALO_LobbyExitExecutor, LobbyExitDisplay, kLobbyExitShapes);
}
Task* ALO_CreateLobbyGateNeut(const VxVector* position) {
    return LobbyCreateGate(kLobbyGateNeut, position, ALO_LobbyGateNeutExecutor, LobbyNeutDisplay, kLobbyArchShapes);
}
Task* ALO_CreateLobbyGateHero(const VxVector* position) {
    return LobbyCreateGate(kLobbyGateHero, position, ALO_LobbyGateHeroExecutor, LobbyHeroDisplay, kLobbyArchShapes);
}
Task* ALO_CreateLobbyGateDark(const VxVector* position) {
    return LobbyCreateGate(kLobbyGateDark, position, ALO_LobbyGateDarkExecutor, LobbyDarkDisplay, kLobbyDarkShapes);
}
Task* ALO_CreateLobbyGateKinder(const VxVector* position) {
    return LobbyCreateGate(kLobbyGateKinder, position, ALO_LobbyGateKinderExecutor, ALO_LobbyGateKinderDisplay,
                           kLobbyKinderShapes);
}

void ALO_LobbyGateNeutExecutor(Task* task) { LobbySimpleGateStep(task, kAreaNeutralGarden); }

void ALO_LobbyGateHeroExecutor(Task* task) {
    if (task->objectWork != nullptr) task->objectWork->spare = uint16_t(task->objectWork->spare - 256);
    LobbySimpleGateStep(task, kAreaHeroGarden);
}

void ALO_LobbyGateDarkExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    o->scale.x += 0.4f;
    if (o->scale.x > 1.0f) {
        o->scale.x -= 1.0f;
        o->character = uint8_t((o->character + 1) % 16);
    }
    // A player placed inside it as the lobby starts is not sent back at once.
    if (o->nextAction < kLobbyDarkGateQuietFrames) {
        CollisionResetHits(task);
        ++o->nextAction;
        return;
    }
    LobbySimpleGateStep(task, kAreaDarkGarden);
}

void ALO_LobbyGateKinderExecutor(Task* task) { LobbySimpleGateStep(task, kAreaKindergarten); }

void ALO_LobbyGateKinderDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    // Without the gate's own tree the plain frame of the other gates stands in.
    if (LobbyFinds().ChunkNode(kLobbyGateKinder) == nullptr) {
        LobbyGateDisplayOf(task, kLobbyGateKinder);
        return;
    }
    SetStageLight(StageLightIndexes.objectIndex);
    if (VxTexlist* list = AL_AreaObjectTexlist(); list != nullptr) vxSetTexlist(list);
    VxDrawFlags |= kLobbyKinderRenderFlags;
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        for (int32_t item : {int32_t(kLobbyGateKinder), int32_t(kLobbyGateCount), int32_t(kLobbyGateCount) + 1})
            LobbyKinderTree(item);
        vxTranslate(m, 0.0f, 0.01f, 9.0f);
        LobbyKinderTree(kLobbyGateCount + 2);
        vxPopMatrix();
    }
    VxDrawFlags &= ~kLobbyKinderRenderFlags;
    SetStageLight(StageLightIndexes.defaultIndex);
}

void ALO_LobbyExitExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    switch (o->action) {
        case kLobbyExitWaiting:
            if (o->spare++ > 5) {
                o->action = kLobbyExitReady;
                o->spare = 0;
            }
            break;
        case kLobbyExitReady:
            if ((o->flags & kLobbyExitDeclined) != 0) {
                if (!LobbyPlayerTouches(task, 1)) o->flags = uint16_t(o->flags & ~kLobbyExitDeclined);
            } else if (LobbyPlayerTouches(task, 0)) {
                o->flags = uint16_t(o->flags | kLobbyExitDeclined);
                LobbySetPlayerControl(0);
                AL_MsgWarnOpen(kLobbyWarningX, kLobbyWarningY, kLobbyWarningWidth, kLobbyWarningHeight);
                AL_MsgWarnShow();
                AL_MsgWarnPutMessage(kLobbyExitMessage);
                AL_Say("lobby: the exit gate asks (message %d)\n", int(kLobbyExitMessage));
                o->action = kLobbyExitAsking;
            }
            break;
        case kLobbyExitAsking:
            if (AL_MsgWarnBusy() == 0) {
                AL_OpenChoiceBox(kLobbyChoiceX, kLobbyChoiceY, kLobbyChoiceWidth);
                o->action = kLobbyExitChoosing;
            }
            break;
        case kLobbyExitChoosing:
            if (ChoiceBoxes[0].open != 0) break;
            AL_Say("lobby: the exit question answered %s\n", ChoiceBoxes[0].answer == 0 ? "yes" : "no");
            if (ChoiceBoxes[0].answer == 0) AL_ReturnToStory();
            LobbySetPlayerControl(1);
            ChoiceBoxes[0].open = 0;
            AL_MsgWarnClose();
            o->action = kLobbyExitReady;
            break;
        default: break;
    }
    // The player stands in the gate while answering.
    if (PlayerControlEnabled[0] == 0 && LobbyPlayerTouchesAny(task)) {
        if (PlayerVelocityWorks[0] != nullptr) PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0, 0, 0};
        if (ObjectWork* p = PlayerObjectWorks[0]; p != nullptr) {
            p->pos.x += (o->pos.x - p->pos.x) * 0.2f;
            p->pos.z += (o->pos.z - p->pos.z) * 0.2f;
        }
    }
    // The ring's sprites and the spinning part.
    o->scale.x += 0.8f;
    if (o->scale.x >= 1.0f) {
        o->scale.x -= 1.0f;
        o->character = uint8_t((o->character + 1) % 8);
    }
    o->ang.x -= 192;
    CollisionResetHits(task);
    if (!(o->action == kLobbyExitWaiting && AL_PreviousArea <= 0)) CollisionRegister(task);
}
