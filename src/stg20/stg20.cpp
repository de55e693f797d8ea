#include "src/stg20/stg20.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/duel_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/walker_duel_stage.h"
#include "src/stg20/stg20_data.h"

ModeDescriptor Stage20Mode = {
    {'S', 'T', 'G', '2', '0', ' ', ' ', ' '}, ModeKindPlay, Stage20Init, Stage20Free, WalkerDuelExec};

// Direction, the diffuse and the ambient scale, then the colour.
const StageLight kStage20DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

Stage20Data Stage20DataNow = {};

namespace {

// ---- Object list ----

// Rows 0-35 and 55 are the common objects, 54 a cameo figure (the
// placeholder that keeps to its range until the cameos exist), 36-53 stage
// 12's yard objects under the names stage 12's module adds them by.
const RangedRowSpec kStg20Rows[kStage20ObjectRows] = {
    KORVALE_DUEL_COMMON_ROWS,           {"YARD FIG_QY", 0x02, 0x0001, 2000}, {"YARD FIG_ENE", 0x02, 0x0001, 2000},
    {"YARD SHUT", 0x02, 0x0001, 1000},  {"YARD STOPPER", 0x06, 0x0001, 800}, {"YARD SIGNAL", 0x02, 0x0001, 800},
    {"YARD RADER", 0x02, 0x0001, 2000}, {"YARD SHUTS", 0x02, 0x0001, 1000},  {"YARD CONTA", 0x06, 0x0001, 800},
    {"YARD CONTB", 0x06, 0x0001, 800},  {"YARD CONTC", 0x06, 0x0001, 800},   {"YARD TRUCK", 0x06, 0x0001, 800},
    {"YARD WALL", 0x02, 0x0001, 1600},  {"YARD LIGHT", 0x02, 0x0000, 0},     {"YARD DUMMY", 0x02, 0x0001, 3000},
    {"YARD SIGN", 0x02, 0x0000, 0},     {"YARD RADERS", 0x02, 0x0001, 1000}, {"YARD SIGNL", 0x02, 0x0001, 800},
    {"YARD LIGHTW", 0x02, 0x0000, 0},   {"E CAMEO", 0x02, 0x0004, 800},      {"STOPLOCKON", 0x02, 0x0001, 800},
};
constexpr int kStg20CameoRow = 54;

ObjectListRow gStg20Rows[kStage20ObjectRows] = {};
ObjectList gStg20ObjectList = {0, nullptr};

TaskCallback Stg20RowLoad(int i) { return i == kStg20CameoRow ? &PlaceholderObjectExec : nullptr; }

void BuildStg20ObjectList() {
    BuildRangedObjectList(kStg20Rows, kStage20ObjectRows, gStg20Rows, &gStg20ObjectList, &Stg20RowLoad);
}

// ---- Texture tables ----

constexpr uint32_t kStg20TexCapacity = 64;
VxTexName gStg20EffTex[kStg20TexCapacity] = {};
VxTexName gStg20ObjTex[kStg20TexCapacity] = {};
VxTexName gStg20YardTex[kStg20TexCapacity] = {};
VxTexName gStg20BgTex[kStg20TexCapacity] = {};
VxTexlist gStg20Lists[4] = {{gStg20EffTex, kStg20TexCapacity},
                            {gStg20ObjTex, kStg20TexCapacity},
                            {gStg20YardTex, kStg20TexCapacity},
                            {gStg20BgTex, kStg20TexCapacity}};
constexpr int kStg20LandPair = 4;
// "efftex_common", "objtex_common", "objtex_stg15p" (the yard objects'),
// "boss_pwguage_tex" (into the boss gauge's list), the land's list, the end.
TexlistPair gStg20ObjectTextures[6] = {{"efftex_common", &gStg20Lists[0]},
                                       {"objtex_common", &gStg20Lists[1]},
                                       {"objtex_stg15p", &gStg20Lists[2]},
                                       {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg20BackgroundTextures[2] = {{"bgtex12", &gStg20Lists[3]}, {nullptr, nullptr}};
// The sky's and the sea's lists take "bgtex12"'s textures by name.
TexlistGroupEntry gStg20BackgroundGroup[3] = {};
TexlistTableEntry gStg20BackgroundGroups[2] = {gStg20BackgroundGroup, nullptr};

// The caption the control fills from the opponent's archive.
VxTexName gStg20CaptionTex[16] = {};
VxTexlist gStg20Caption = {gStg20CaptionTex, 16};

void Stg20BindTextures(VxTexlist*) {
    // "bgtex12" loads into the stage data's list of its names when there is
    // one, so that the sky's and the sea's lists take its textures by name.
    VxTexlist* names = Stg20Finds().Texlist(Stg20Data::BackgroundTextureNames, 1);
    gStg20BackgroundTextures[0].list = names != nullptr ? names : &gStg20Lists[3];
    Stage20Data& d = Stage20DataNow;
    d.sky = Stg20Finds().Node(Stg20Data::Sky);
    d.skyTexlist = Stg20Finds().Texlist(Stg20Data::SkyTexlist, 1);
    d.sea = Stg20Finds().ChunkNode(Stg20Data::Sea);
    d.seaTexlist = Stg20Finds().Texlist(Stg20Data::SeaTexlist, 1);
    int n = 0;
    if (d.skyTexlist != nullptr) gStg20BackgroundGroup[n++] = d.skyTexlist;
    if (d.seaTexlist != nullptr && d.seaTexlist != d.skyTexlist) gStg20BackgroundGroup[n++] = d.seaTexlist;
    for (; n < 3; ++n) gStg20BackgroundGroup[n] = nullptr;
}

// ---- Stage data the frame asks for ----

const char* Stg20Bank() { return StageBankName(kStage20Number); }
const DeathZoneEntry* Stg20DeathZones() { return FindStageDeathZonesOrSay(kStage20Number, "stg20"); }

// The stage's effect table, taken only when its counted rows lie in the data
// module (else the bank loads without one, said once).
SeTable gStg20SeTable{};
const SeTable* Stg20TakeSeTable() {
    const SeTable* table = StageSoundEffectTable(kStage20Number);
    if (table == nullptr) return nullptr;
    if (!InsideDataModule(table->rows, sizeof(SeEntry) * table->count)) {
        StageDataSayOnce("stg20: the effect table does not fit the data module: the bank loads without it\n");
        return nullptr;
    }
    gStg20SeTable = *table;
    return &gStg20SeTable;
}

// ---- Hooks: the splash and the walkers' fireball core besides the frame's ----

CommonObjectHook gStg20Splash = nullptr;

void Stg20InstallHooks() {
    gStg20Splash = nullptr;
    if (CommonObjectHooks[kHookWaterSurface] == nullptr) {
        gStg20Splash = reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect);
        CommonObjectHooks[kHookWaterSurface] = gStg20Splash;
    }
    LoadSplashTextures();
    InstallWalkerFireballCore();
}

void Stg20ReleaseHooks() {
    ReleaseWalkerFireballCore();
    if (gStg20Splash != nullptr && CommonObjectHooks[kHookWaterSurface] == gStg20Splash)
        CommonObjectHooks[kHookWaterSurface] = nullptr;
    gStg20Splash = nullptr;
    vxReleaseTexlist(&SplashTexlist);
}

// ---- The fog round the backgrounds ----

void Stg20Fog(uint8_t on) {
    vxFogSettings.enable = on;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// The music after the stage hooks: the fade-in, then the theme requested (in
// every play, the demo's too; no two-player task).
void Stg20AfterInitStep(int step) {
    if (step != 19) return;
    FadeInBgm(0);
    RequestBgm(kStage20Music);
}

// The sea of the stage data into the shared water's slots.
void Stg20Extras() {
    const Stage20Data& d = Stage20DataNow;
    SharedWaterModel = d.sea != nullptr ? d.sea->chunkModel() : nullptr;
    const auto* offset = static_cast<const VxVector*>(Stg20Finds().Record(Stg20Data::SeaOffset, sizeof(VxVector)));
    SharedSeaOffset = offset != nullptr ? *offset : VxVector{0.0f, 0.0f, 0.0f};
    SharedSeaTexlist = d.seaTexlist != nullptr ? d.seaTexlist : gStg20BackgroundTextures[0].list;
}

void Stg20OwnFree() {
    SharedWaterModel = nullptr;
    SharedSeaOffset = VxVector{0.0f, 0.0f, 0.0f};
    SharedSeaTexlist = nullptr;
    Stage20DataNow = Stage20Data{};
    for (TexlistGroupEntry& l : gStg20BackgroundGroup) l = nullptr;
    gStg20BackgroundTextures[0].list = &gStg20Lists[3];
}

StageFrame Stg20MakeFrame() {
    StageFrame f{};
    f.stage = kStage20Number;
    f.logName = "stg20";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStage20SortQueue;
    f.lightCentreMode = true;
    f.objectTextures = gStg20ObjectTextures;
    f.landPair = kStg20LandPair;
    f.backgroundTextures = gStg20BackgroundTextures;
    f.backgroundGroups = gStg20BackgroundGroups;
    f.bindTextures = Stg20BindTextures;
    f.setFiles[0] = kStage20SetFiles[0];
    f.setFiles[1] = kStage20SetFiles[1];
    f.setMinimumEntries = kStage20SetMinimum;
    f.objectList = Stage20ObjectList;
    f.defaultLights[0] = &kStage20DefaultLights[0];
    f.defaultLights[1] = &kStage20DefaultLights[1];
    f.lightFile = kStage20LightFile;
    // The frame's music step only fades in; the theme follows the stage hooks.
    f.music = StageMusicChoice::Request;
    f.demoTrack = nullptr;
    f.stageTrack = nullptr;
    f.afterInitStep = Stg20AfterInitStep;
    f.backgroundExec = StepSharedWaterRipples;
    f.backgroundDisplay = Stage20BgDisplay;
    f.backgroundSortedDisplay = DrawSharedSea;
    f.findDeathZones = Stg20DeathZones;
    f.installHooks = Stg20InstallHooks;
    f.releaseHooks = Stg20ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = kStage20FogFile;
    f.fogStartsOff = true;
    f.objectLightManager = false;
    f.messages = kStage20Messages;
    f.bank = Stg20Bank;
    f.extras = Stg20Extras;
    f.ownFree = Stg20OwnFree;
    return f;
}
StageFrame gStg20Frame = Stg20MakeFrame();

}  // namespace

const ObjectList* Stage20ObjectList() {
    BuildStg20ObjectList();
    return &gStg20ObjectList;
}
const StageFrame& Stage20Frame() { return gStg20Frame; }

VxTexlist* Stage20CaptionList(int32_t) { return &gStg20Caption; }

void Stage20BgDisplay(Task*) {
    Stg20Fog(0);
    const Stage20Data& d = Stage20DataNow;
    if (d.sky != nullptr && vxPushMatrix() != 0) {
        const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
        const VxView& view = CameraBlocks[cam].view;
        const VxVector eye{view.px, 0.0f, view.pz};
        vxTranslateTop(&eye);
        VxTexlist* list = d.skyTexlist != nullptr ? d.skyTexlist : gStg20BackgroundTextures[0].list;
        if (list != nullptr) vxSetTexlist(list);
        vxResetChunkDrawState();
        vxWalkObjectTree(d.sky, vxChunkNodeCallback);
        vxPopMatrix();
    }
    Stg20Fog(1);
}

// (A data module without the yard's land table or its list builds nothing of
// the frame: RunStageInit says so.)
void Stage20Select() { SetCurrentMode(&Stage20Mode); }

void Stage20Init() {
    LoadWalkerDuelOpponent(kWalkerDuelYard, Stage20CaptionList, "stg20");
    gStg20Frame.seTable = Stg20TakeSeTable();
    RunStageInit(gStg20Frame);
}

void Stage20Free() { RunStageFree(); }

namespace {
// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones.
const StageDataNames kStg20StageDataRow = {kStage20Number,     {nullptr, nullptr},     {nullptr, nullptr},
                                           {nullptr, nullptr}, kStage20DeathZonesName, nullptr};
}  // namespace

// Stage 20's entry in the stage list.
extern const StageModule Stg20Module = {.mode = {"stg20", Stage20Select, NoModeEpilog()},
                                        .dataNames = &kStg20StageDataRow};
