#include "src/stg03/stg04.h"

#include <string>

#include "port/qtx_sound.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/jungle_props.h"
#include "src/stg03/jungle_platforms.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/stg04_data.h"
#include "src/stg03/stg04_fixtures.h"
#include "src/stg03/stg04_rain.h"
#include "src/stg03/swinging_vines.h"

ModeDescriptor Stg04Mode = {{'S', 'T', 'G', '0', '4', ' ', ' ', ' '}, ModeKindPlay, Stg04Init, Stg04Free, Stg04Exec};

Task* Stg04RainTasks[2] = {nullptr, nullptr};

namespace {

constexpr int kStg04Stage = 4;

// ---- Object list

// Stage 4's own objects and its forms of the objects it shares with stage 3
// (named "@4" in its rows), asked before the common names.
const StageObjectLoad kStg04ObjectLoads[] = {
    {"ROLTUTA@4", RolTutaLoadStg04},
    {"SHOUKOU@4", Stg04ShoukouLoad},
    {"SHOUKOUK@4", Stg04ShoukouKLoad},
    {"BOXSHOUKOU@4", Stg04BoxShoukouLoad},
    {"TOBOKU@4", Stg04TobokuLoad},
    {"TOBOKU_FAR@4", Stg04TobokuFarLoad},
    {"BANGIETUTA@4", BungeeVineLoadStage4},
    {"PIC@4", PickableFruitLoadStage4},
    {"JO@4", Stg04TreeLoad},
    {"JO_FAR@4", Stg04TreeFarLoad},
    {"JO2@4", Stg04Tree2Load},
    {"JO2_FAR@4", Stg04Tree2FarLoad},
    {"JP@4", LoadJunglePlant4},
    {"JP_FAR@4", LoadJunglePlantFar4},
    {"YOKOTUTA", YokoTutaLoad},
    {"TATETUTA", TateTutaLoad},
    {"TAIMATU", LoadTorch},
    {"TAKI", LoadWaterfall},
    {"SLGATE", LoadStoneGate},
    {"SAKU", LoadJungleFence},
};

constexpr int32_t kStg04ObjectLoadCount = int32_t(sizeof kStg04ObjectLoads / sizeof kStg04ObjectLoads[0]);

ObjectListRow gStg04Rows[kStg04ObjectRows] = {};
ObjectList gStg04ObjectList = {0, nullptr};

const SeTable kStg04SeTableRecord = {kStg04SeRowCount, kStg04SeRows};

// ---- Texture tables

constexpr uint32_t kStg04TexCapacity = 64;
VxTexName gStg04TexNames[4][kStg04TexCapacity] = {};
VxTexlist gStg04Lists[4] = {{gStg04TexNames[0], kStg04TexCapacity},
                            {gStg04TexNames[1], kStg04TexCapacity},
                            {gStg04TexNames[2], kStg04TexCapacity},
                            {gStg04TexNames[3], kStg04TexCapacity}};
// "objtex_stg04", "efftex_common", "objtex_common", the land's list (pair 3,
// bound by the frame), the end.
constexpr int kStg04LandPair = 3;
TexlistPair gStg04ObjectTextures[5] = {{"objtex_stg04", &gStg04Lists[0]},
                                       {"efftex_common", &gStg04Lists[1]},
                                       {"objtex_common", &gStg04Lists[2]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg04BackgroundTextures[2] = {{"bgtex04", &gStg04Lists[3]}, {nullptr, nullptr}};

// ---- The sky, taken from the stage data while the stage runs

VxObject* gStg04Dome = nullptr;
VxObject* gStg04Cloud = nullptr;
VxObject* gStg04Mist = nullptr;
VxTexlist* gStg04MistTable = nullptr;
VxTexlist* gStg04SkyTexlist = nullptr;
// The one-entry list the mist draws with: one texture of the mist table.
VxTexlist gStg04MistFrame = {nullptr, 0};

const char* Stg04Bank() { return StageBankName(kStg04Stage); }
const DeathZoneEntry* Stg04DeathZones() { return FindStageDeathZones(kStg04Stage); }
void Stg04StartPaths() { StartStagePaths(kStg04Stage); }

const char* Stg04VisibilityPicture() { return Stg04PictureName(); }
const LandVisibilityColour* Stg04VisibilityColours(bool, int32_t* rows) {
    // The table's fourteen rows bound the picture's palette look-up: a colour
    // the table lacks keeps the all-visible mask.
    *rows = kStg04VisibilityRows;
    return kStg04VisibilityColours;
}

StageFrame gStg04Frame{};
std::string gStg04MotionListName;

// The stage's model arrays (the object table's and the sky's) and the named
// list of "objtex_stg04" from the stage data, when they fit the data module
// (else the textures go to no model, said once); called by the frame before
// the tables load.
void Stg04BindTextures(VxTexlist*) {
    gStg04Frame.objectGroups = TakeStageModelArrays("stg04", Stg04DataName(Stg04Data::ModelArrays));
    gStg04Frame.backgroundGroups = TakeStageModelArrays("stg04", Stg04DataName(Stg04Data::SkyModelArrays));
    VxTexlist* names = TakeStageTextureNames("stg04", Stg04DataName(Stg04Data::ObjectTextureNames));
    gStg04ObjectTextures[0].list = names != nullptr ? names : &gStg04Lists[0];
}

void Stg04MakeRains() { StartPlayerTasks(Stg04RainTasks, kRainDropsOnePlayer, kRainDropsTwoPlayers, &CreateRain); }

void Stg04FreeRains() { FreePlayerTasks(Stg04RainTasks); }

// Fog off: the enable byte cleared and, unless fog is locked off, the stored
// start, end and colour set with mode 0.
void Stg04FogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void Stg04AfterInitStep(int step) {
    switch (step) {
        case 2: Stg04TakeSky(); break;
        case 11: Stg04RegisterMotions(StageFrameNow.motions); break;
        case 12: LoadSplashTextures(); break;
        case 17: Stg04MakeRains(); break;
        default: break;
    }
}

void Stg04AfterFreeStep(int step) {
    switch (step) {
        case 2:
            // After the messages: the object-light manager.
            if (ObjLightManagerTask != nullptr) FreeTask(ObjLightManagerTask);
            ObjLightManagerTask = nullptr;
            break;
        case 3:
            // After the fog: the splash textures (the hooks follow).
            vxReleaseTexlist(&SplashTexlist);
            break;
        case 6:
            gStg04Frame.objectGroups = nullptr;
            gStg04Frame.backgroundGroups = nullptr;
            gStg04ObjectTextures[0].list = &gStg04Lists[0];
            Stg04ForgetSky();
            break;
        case 8:
            // With the land: its visibility map.
            LandFreeVisibilityMap();
            break;
        default: break;
    }
}

// The ring scatter (slot 0) and the water-surface splash (slot 9).
constexpr int kStg04HookSlotList[2] = {kHookRingLoss, kHookWaterSurface};

StageFrame Stg04MakeFrame() {
    StageFrame f{};
    f.stage = kStg04Stage;
    f.logName = "stg04";
    f.order = StageFrameOrder::FirstStages;
    f.sortQueueCapacity = kStg04SortQueue;
    f.sortedLandHeightLights = true;
    f.visibilityPicture = Stg04VisibilityPicture;
    f.visibilityColours = Stg04VisibilityColours;
    f.visibilityOrigin = kStg04VisibilityOrigin;
    f.visibilityCell = kStg04VisibilityCell;
    f.objectTextures = gStg04ObjectTextures;
    f.landPair = kStg04LandPair;
    f.backgroundTextures = gStg04BackgroundTextures;
    f.bindTextures = Stg04BindTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stg04ObjectList;
    f.defaultLights[0] = &kStg04DefaultLights[0];
    f.defaultLights[1] = &kStg04DefaultLights[1];
    f.lightFile = "stg04_light.bin";
    f.stageTrack = Stg04MusicTrack;
    f.twoPlayerMusicExec = Stg04BgmStart;
    f.startPaths = Stg04StartPaths;
    f.backgroundExec = Stg04BgExec;
    f.backgroundDisplay = Stg04BgDisplay;
    f.backgroundSortedDisplay = Stg04BgSortedDisplay;
    f.findDeathZones = Stg04DeathZones;
    f.hookSlots = kStg04HookSlotList;
    f.hookSlotCount = 2;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg04_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0004";
    f.hintBoxes = "bh0004";
    f.bank = Stg04Bank;
    f.seTable = &kStg04SeTableRecord;
    f.afterInitStep = Stg04AfterInitStep;
    f.afterFreeStep = Stg04AfterFreeStep;
    return f;
}

// The viewport being drawn, and whether the display-skip byte excludes it.
int32_t Stg04Viewport() { return CurrentViewportIndex == 1 ? 1 : 0; }
bool Stg04ViewportSkipped() { return (HideObjectsMode & (1u << Stg04Viewport())) != 0; }

void Stg04SkyFog(uint8_t on) {
    vxFogSettings.enable = on;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// Pushes the sky's matrix round the viewport's camera (lower in the deep
// area): false (nothing pushed) without room on the stack.
bool Stg04BeginSky(const Task* task) {
    if (vxPushMatrix() == 0) return false;
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : Stg04Viewport();
    const VxView& view = CameraBlocks[cam].view;
    vxTranslate(vxCurrentMatrix(), view.px, 0.0f, view.pz);
    const ObjectWork* o = task->objectWork;
    if (o != nullptr && (o->action & (1u << Stg04Viewport())) != 0)
        vxTranslate(vxCurrentMatrix(), 0.0f, -kStg04DeepDrop, 0.0f);
    if (gStg04SkyTexlist != nullptr) vxSetTexlist(gStg04SkyTexlist);
    return true;
}

}  // namespace

void Stg04TakeSky() {
    gStg04Dome = Stg04ChunkNode(Stg04Data::SkyDome);
    gStg04Cloud = Stg04ChunkNode(Stg04Data::SkyCloud);
    gStg04Mist = Stg04Node(Stg04Data::MistTree);
    gStg04MistTable = Stg04Texlist(Stg04Data::MistTexlist, kStg04MistTextures);
    VxTexlist* sky = Stg04Texlist(Stg04Data::SkyTexlist);
    gStg04SkyTexlist = sky != nullptr ? sky : &gStg04Lists[3];
    RainTexlist = Stg04Texlist(Stg04Data::RainTexlist, 1);
}

void Stg04ForgetSky() {
    gStg04Dome = gStg04Cloud = gStg04Mist = nullptr;
    gStg04MistTable = gStg04SkyTexlist = nullptr;
    gStg04MistFrame = {nullptr, 0};
    RainTexlist = nullptr;
}

const char* Stg04MusicTrack() {
    return FindStageModuleString(DemoMode != 0 ? StageModuleData::DemoMusic : StageModuleData::Music, kStg04Stage);
}

const char* Stg04PictureName() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStg04Stage); }

const ObjectList* Stg04ObjectList() {
    BuildStageObjectList(&gStg04ObjectList, gStg04Rows, kStg04Rows, kStg04ObjectRows, kStg04ObjectLoads,
                         kStg04ObjectLoadCount, FindObjectLoadFunction);
    return &gStg04ObjectList;
}
const SeTable* Stg04SeTable() { return &kStg04SeTableRecord; }
const StageFrame& Stg04Frame() { return KeepStageFrame(&gStg04Frame, &gStg04MotionListName, Stg04MakeFrame); }

// The init needs the land table: without it the stage is refused, said, as
// without its mode file, before any task or block is made.
void Stg04Select() { SelectStageWithLand(kStg04Stage, "stg04", &Stg04Mode); }

void Stg04Init() { RunStageInit(Stg04Frame()); }

void Stg04Free() {
    // The fog off (a plain range, then the stored one switched off) and the
    // rains gone before the frame's steps.
    vxSetFog(0, 0.0f, 10.0f, 0);
    Stg04FogOff();
    Stg04FreeRains();
    RunStageFree();
    Stg04FogOff();
}

int32_t Stg04Exec() {
    // The ambient loop lasts ten frames: renewed each frame it plays as long
    // as the mode task runs.
    PlaySoundEffectTimed(kStg04AmbientEffect, SoundOwnerKey(StageModeTask), 1, 0, kStg04AmbientFrames);
    return 0;
}

void Stg04BgmStart(Task*) { StartTwoPlayerMusicAtPose(kStg04Stage, 1, 10); }

void Stg04BgExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    for (int32_t v = 0; v < 2; ++v) {
        const CameraState* camera = CameraStates[v];
        if (camera == nullptr) break;
        const uint8_t bit = uint8_t(1u << v);
        if (camera->eye.x > kStg04DeepX && camera->eye.y < kStg04DeepY) o->action |= bit;
        else o->action &= uint8_t(~bit);
    }
    o->spare = uint16_t(o->spare >= 13 ? 0 : o->spare + 1);
    o->ang.y = (o->ang.y + 8) & 0xFFFF;
    o->ang.x = (o->ang.x + 6) & 0xFFFF;
}

void Stg04BgDisplay(Task* task) {
    if (Stg04ViewportSkipped()) return;
    Stg04SkyFog(0);
    if (Stg04BeginSky(task)) {
        if (gStg04Dome != nullptr) vxDrawChunkModel(gStg04Dome->chunkModel());
        vxPopMatrix();
    }
    Stg04SkyFog(1);
}

void Stg04BgSortedDisplay(Task* task) {
    if (Stg04ViewportSkipped()) return;
    Stg04SkyFog(0);
    if (Stg04BeginSky(task)) {
        const ObjectWork* o = task->objectWork;
        const int32_t turnCloud = o != nullptr ? o->ang.x : 0;
        const int32_t turnMist = o != nullptr ? o->ang.y : 0;
        if (gStg04Cloud != nullptr && vxPushMatrix() != 0) {
            vxRotateY(vxCurrentMatrix(), turnCloud);
            vxDrawChunkModel(gStg04Cloud->chunkModel());
            vxPopMatrix();
        }
        if (gStg04Mist != nullptr) {
            if (gStg04MistTable != nullptr) {
                // A new texture of the ten every two frames.
                gStg04MistFrame = {&gStg04MistTable->textures.get()[Stg04MistTexture(StageFrameCounter)], 1};
                vxSetTexlist(&gStg04MistFrame);
            }
            vxRotateY(vxCurrentMatrix(), turnMist);
            vxResetChunkDrawState();
            vxWalkObjectTree(gStg04Mist, vxChunkNodeCallback);
        }
        vxPopMatrix();
    }
    Stg04SkyFog(1);
}

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones and its rails.
namespace {
const StageDataNames kStg04StageDataRow = {kStg04Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg04DeathZonesName, nullptr};
const StagePathNames kStg04PathRow = {
    kStg04Stage, kStg04PathsName, {PathControl::Rail, PathControl::Rail, PathControl::Rail}};
}  // namespace

// Stage 4's entry in the stage list.
extern const StageModule Stg04Module = {
    .mode = {"stg04", Stg04Select, NoModeEpilog()}, .dataNames = &kStg04StageDataRow, .paths = &kStg04PathRow};
