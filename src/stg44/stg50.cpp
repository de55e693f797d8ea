// Stage 50's module: see stg50.h.
#include "src/stg44/stg50.h"

#include <string>

#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg44/lorries.h"

namespace {
void Stg50BindUvList();
}  // namespace

ModeDescriptor Stg50Mode = {
    {'S', 'T', 'G', '5', '0', ' ', ' ', ' '}, ModeKindPlay, InitStage50, FreeStage50, Stage50Exec};

const SpaceHuntStage kStg50Values = {50,
                                     "stg50",
                                     "uvcinfo_stg50",
                                     "uvcCount_stg50",
                                     nullptr,
                                     "stg50_fogA.bin",
                                     "stg50_fogB.bin",
                                     "eh0050",
                                     &stg44::Stage50MoverManagerExec,
                                     &Stg50BindUvList};

namespace {

constexpr int kStg50 = 50;

// ---- Texture tables ----

constexpr uint32_t kStg50TexCapacity = 64;
VxTexName gStg50TexNames[6][kStg50TexCapacity] = {};
VxTexlist gStg50Lists[6] = {{gStg50TexNames[0], kStg50TexCapacity}, {gStg50TexNames[1], kStg50TexCapacity},
                            {gStg50TexNames[2], kStg50TexCapacity}, {gStg50TexNames[3], kStg50TexCapacity},
                            {gStg50TexNames[4], kStg50TexCapacity}, {gStg50TexNames[5], kStg50TexCapacity}};
// "objtex_stg44", "objtex_stg50", "efftex_common", "objtex_common",
// "landtx50_uv" (into the data module's list when it has one), the land's
// list (bound only), the end.
constexpr int kStg50UvPair = 4, kStg50LandPair = 5;
TexlistPair gStg50ObjectTextures[7] = {{"objtex_stg44", &gStg50Lists[0]},
                                       {"objtex_stg50", &gStg50Lists[1]},
                                       {"efftex_common", &gStg50Lists[2]},
                                       {"objtex_common", &gStg50Lists[3]},
                                       {"landtx50_uv", &gStg50Lists[4]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
// "bgtex44", the "objtex_stg50" list, the land's list, the end.
TexlistPair gStg50BackgroundTextures[4] = {
    {"bgtex44", &gStg50Lists[5]}, {nullptr, &gStg50Lists[1]}, {nullptr, nullptr}, {nullptr, nullptr}};

void Stg50BindUvList() {
    VxTexlist* uv = TakeStageTexlist("stg50", "texlist_landtx50_uv", "its animated land draws untextured");
    gStg50ObjectTextures[kStg50UvPair].list = uv != nullptr ? uv : &gStg50Lists[4];
}

// The object hooks filled when empty, as stage 44's.
constexpr int kStg50HookSlots[] = {kHookRingLoss, kHookItemPanel, kHookSparkle, 3, kHookHuntPieceFound};

const char* Stg50Track() { return FindStageModuleString(StageModuleData::Music, 44); }
const char* Stg50Bank() { return "se_ac_mp.mlt"; }
const DeathZoneEntry* Stg50DeathZones() { return FindStageDeathZones(kStg50); }

void Stg50StartPaths() { SpaceHuntStartPaths(kStg50); }

void Stg50OwnFree() {
    SpaceHuntOwnFree();
    gStg50ObjectTextures[kStg50UvPair].list = &gStg50Lists[4];
}

ObjectListRow gStg50ListRows[kStg50ObjectRows] = {};
ObjectList gStg50List = {0, nullptr};

StageFrame Stg50MakeFrame() {
    StageFrame f{};
    f.stage = kStg50;
    f.logName = "stg50";
    f.order = StageFrameOrder::Module;
    f.objectTextures = gStg50ObjectTextures;
    f.landPair = kStg50LandPair;
    f.backgroundTextures = gStg50BackgroundTextures;
    f.backgroundLandPair = 2;
    f.objectList = Stg50ObjectList;
    f.lightFile = "stg50_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg50Track;
    f.startPaths = Stg50StartPaths;
    f.backgroundExec = &SpaceHuntBgExec;
    // One display pass: the sky (its planets are chunk models), no animated land.
    f.backgroundDisplay = &Stage44SkyDisplay;
    f.backgroundRelease = &SpaceHuntBgDestructor;
    f.findDeathZones = Stg50DeathZones;
    f.hookSlots = kStg50HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg50HookSlots / sizeof kStg50HookSlots[0]);
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.noStageMotions = true;
    f.noPlayerRestore = true;
    f.messages = "mh0050";
    f.hintBoxes = "bh0050";
    f.bank = Stg50Bank;
    f.seTable = Stg44SeTable();
    f.afterInitStep = &SpaceHuntAfterInitStep;
    f.ownFree = &Stg50OwnFree;
    return f;
}
StageFrame gStg50Frame = Stg50MakeFrame();

}  // namespace

const ObjectList* Stg50ObjectList() {
    if (gStg50List.rows == nullptr) {
        BuildSpaceHuntRows(gStg50ListRows, kStg50);
        gStg50List = {kStg50ObjectRows, gStg50ListRows};
    }
    return &gStg50List;
}

const StageFrame& Stg50Frame() { return gStg50Frame; }
void Stg50Select() { SetCurrentMode(&Stg50Mode); }

void InitStage50() {
    SpaceHuntStart(kStg50Values);
    RunStageInit(gStg50Frame);
}

void FreeStage50() { RunStageFree(); }

int32_t Stage50Exec() { return SpaceHuntExec(); }

namespace {
const StageDataNames kStg50DataRow = {
    50, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0050", nullptr};
const StagePathNames kStg50PathRow = {50, "korvalePaths0050", {}};
}  // namespace

// Stage 50's entry in the stage list.
extern const StageModule Stg50Module = {
    .mode = {"stg50", Stg50Select, NoModeEpilog()}, .dataNames = &kStg50DataRow, .paths = &kStg50PathRow};
