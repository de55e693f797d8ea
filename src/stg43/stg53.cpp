// Stage 53's module, its "BgExec" and its displays: see stg53.h.
#include "src/stg43/stg53.h"

#include <string>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg43/stg43.h"
#include "src/stg43/targets43.h"

ModeDescriptor Stage53Mode = {
    {'S', 'T', 'G', '5', '3', ' ', ' ', ' '}, ModeKindPlay, InitStage53, FreeStage53, Stage53Exec};

namespace {

constexpr int kStage53Number = 53;

const StageLight kStage53DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// ---- Texture tables ----

constexpr uint32_t kStage53TexCapacity = 64;
VxTexName gStage53Names[5][kStage53TexCapacity] = {};
VxTexlist gStage53Lists[5] = {{gStage53Names[0], kStage53TexCapacity},
                              {gStage53Names[1], kStage53TexCapacity},
                              {gStage53Names[2], kStage53TexCapacity},
                              {gStage53Names[3], kStage53TexCapacity},
                              {gStage53Names[4], kStage53TexCapacity}};
// No land pair: the land's list is the last entry of the first model list.
TexlistPair gStage53ObjectTextures[5] = {{"objtex_stg43", &gStage53Lists[0]},
                                         {"objtex_stg53", &gStage53Lists[1]},
                                         {"efftex_common", &gStage53Lists[2]},
                                         {"objtex_common", &gStage53Lists[3]},
                                         {nullptr, nullptr}};
// The object table's first model list: up to fifteen of the stage's own
// lists (the sky's, as found), then "texlist_landtx53" as its last entry,
// the sixteenth when all fifteen are there (a null ends the list).
constexpr int kStage53FirstModelList = 16;
TexlistGroupEntry gStage53FirstModels[kStage53FirstModelList + 1] = {};
TexlistTableEntry gStage53ObjectGroups[2] = {gStage53FirstModels, nullptr};
// "bgtex53", then the "objtex_stg53" list again (bound only).
TexlistPair gStage53BackgroundTextures[3] = {
    {"bgtex53", &gStage53Lists[4]}, {nullptr, &gStage53Lists[1]}, {nullptr, nullptr}};

const char* Stage53Track() { return FindStageModuleString(StageModuleData::Music, kStage53Number); }
const char* Stage53Bank() { return "se_ac_cw.mlt"; }
const DeathZoneEntry* Stage53DeathZones() { return FindStageDeathZones(kStage53Number); }

void Stage53StartPaths() {
    static PathControl controls[kStagePathControlCapacity];
    for (PathControl& c : controls) c = PathControl::None;
    const StagePathNames* names = FindStagePathNames(kStage53Number);
    const PathRecord* const* paths =
        names != nullptr ? TakePathList(FindStageData(names->list), controls, kStagePathControlCapacity) : nullptr;
    StartManagePath(paths);
}

// 1: the music starter, in every play.
void Stage53EarlyTasks() {
    stagecommon::BattleStreamName = Stage53Track();
    stagecommon::BattleMusicPhase = kStage53MusicPhase;
    stagecommon::BattleMusicStep = kStage53MusicStep;
    CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
}

FogData gStage53Fog = {};

void Stage53AfterInitStep(int step) {
    if (step == 2) LandHeightLights = 1;
    if (step == 13) {
        StartFogTask("stg53_fog.bin", &gStage53Fog);
        vxFogSettings.enable = 1;
        if (vxFogSettings.lock == 0) vxApplyFog();
    }
}

void Stage53OwnFree() {
    stagecommon::BattleStreamName = nullptr;
    stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
    stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
}

struct Stage53Sky {
    VxObject* planet[2];
    VxObject* haze;
    VxObject* stars;
    VxTexlist* planetList[2];
    VxTexlist* hazeList;
    VxTexlist* starList;
};
Stage53Sky gStage53Sky = {};

// The first model list, from the sky's lists (taken first) and the land's.
void Stage53TakeFirstModels() {
    const Stage53Sky& s = gStage53Sky;
    int n = 0;
    for (VxTexlist* list : {s.planetList[0], s.planetList[1], s.hazeList, s.starList}) {
        bool seen = false;
        for (int i = 0; i < n; ++i) seen = seen || gStage53FirstModels[i].get() == list;
        if (list != nullptr && !seen && n < kStage53FirstModelList - 1) gStage53FirstModels[n++] = list;
    }
    if (VxTexlist* land = LookUpStageLandTexlist(kStage53Number)) gStage53FirstModels[n++] = land;
    for (; n <= kStage53FirstModelList; ++n) gStage53FirstModels[n] = nullptr;
}

// A sky tree of stage 53's data, taken when it lies whole in the data module
// (a program's record as it is); else not drawn, said once.
VxObject* Stage53SkyTree(StageItemFinds<Stg43Data>& finds, Stg43Data item) {
    VxObject* tree = finds.Node(item);
    if (tree == nullptr || finds.Overridden(item) != nullptr || Stg43MeshTreeFits(tree)) return tree;
    SayOnce(std::string("stg53: ") + finds.Name(item) + " does not fit the data module: it is not drawn\n");
    return nullptr;
}

void Stage53TakeSky() {
    StageItemFinds<Stg43Data>& finds = Stg53Finds();
    Stage53Sky& s = gStage53Sky;
    s = Stage53Sky{};
    s.planet[0] = finds.MeshNode(Stg43Data::SkyPlanetA);
    s.planet[1] = finds.MeshNode(Stg43Data::SkyPlanetB);
    s.haze = Stage53SkyTree(finds, Stg43Data::SkyHazeDome);
    s.stars = Stage53SkyTree(finds, Stg43Data::SkyStarField);
    s.planetList[0] = finds.Texlist(Stg43Data::SkyListPlanetA);
    s.planetList[1] = finds.Texlist(Stg43Data::SkyListPlanetB);
    s.hazeList = finds.Texlist(Stg43Data::SkyListHazeDome);
    s.starList = finds.Texlist(Stg43Data::SkyListStarField);
}

constexpr int kStage53HookSlots[] = {kHookRingLoss, kHookItemPanel};

std::string gStage53MotionListName;

StageFrame MakeStage53Frame() {
    StageFrame f{};
    f.stage = kStage53Number;
    f.logName = "stg53";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stage53EarlyTasks;
    f.sortQueueCapacity = kStage43SortQueue;
    f.objectTextures = gStage53ObjectTextures;
    f.landPair = -1;
    f.objectGroups = gStage53ObjectGroups;
    f.backgroundTextures = gStage53BackgroundTextures;
    f.backgroundLandPair = 0;
    f.setMinimumEntries = 2048;
    f.objectList = Stage53ObjectList;
    f.defaultLights[0] = &kStage53DefaultLights[0];
    f.defaultLights[1] = &kStage53DefaultLights[1];
    f.lightFile = "stg43_light.bin";
    f.startPaths = Stage53StartPaths;
    f.backgroundExec = stg53::BgExec;
    f.backgroundDisplay = Stage53BgDisplay;
    f.backgroundSortedDisplay = Stage53BgDisplay;
    f.findDeathZones = Stage53DeathZones;
    f.hookSlots = kStage53HookSlots;
    f.hookSlotCount = int32_t(sizeof kStage53HookSlots / sizeof kStage53HookSlots[0]);
    f.bombFireHook = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0053";
    f.bank = Stage53Bank;
    f.seTable = Stage43SeTable();
    f.ownFree = Stage53OwnFree;
    f.afterInitStep = Stage53AfterInitStep;
    return f;
}
StageFrame gStage53Frame = MakeStage53Frame();

}  // namespace

const StageFrame& Stage53Frame() { return gStage53Frame; }
void Stg53Select() { SetCurrentMode(&Stage53Mode); }

void InitStage53() {
    gStage53MotionListName = StageModuleDataName(StageModuleData::MotionList, kStage53Number);
    gStage53Frame.motionListSymbol =
        FindStageData(gStage53MotionListName.c_str()) != nullptr ? gStage53MotionListName.c_str() : nullptr;
    Stage53TakeSky();
    Stage53TakeFirstModels();
    RunStageInit(gStage53Frame);
}

void FreeStage53() {
    RunStageFree();
    gStage53Sky = Stage53Sky{};
    for (TexlistGroupEntry& e : gStage53FirstModels) e = nullptr;
}

int32_t Stage53Exec() { return 0; }

void stg53::BgExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Task* zones = CurrentDeathZoneTask;
    if (zones == nullptr || zones->child == nullptr) return;
    Task* first = zones->child;
    Task* second = first->next != first ? first->next : nullptr;
    auto owner = [](Task* t) { return t != nullptr && t->userWork != nullptr ? int(t->userWork->data[0]) : -1; };
    for (int p = 0; p < 2; ++p) {
        if (PlayerTasks[p] == nullptr || PlayerObjectWorks[p] == nullptr) continue;
        if (owner(first) != p && owner(second) != p) continue;
        PlayerVelocityWork* w = PlayerVelocityWorks[p];
        const VxVector v = w != nullptr ? PlayerVelocityOf(w)->velocity : VxVector{0.0f, 0.0f, 0.0f};
        SpawnExplosionParticle(&PlayerObjectWorks[p]->pos, &v, 3.0f + 3.5f * stg43::Stage43Random());
    }
}

void DrawStage53Sky() {
    const Stage53Sky& s = gStage53Sky;
    const uint32_t f = StageFrameCounter;
    const uint8_t fog = vxFogSettings.enable;
    const bool overridden = vxFogSettings.lock != 0;
    if (!overridden) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
        if (s.haze != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 1500.0f, 0.0f);
            vxScale(vxCurrentMatrix(), 1.6f, 1.0f, 1.6f);
            Stage43DrawSkyTree(s.haze, s.hazeList);
            vxPopMatrix();
        }
        Stage43DrawSkyTree(s.stars, s.starList);
        Stage43DrawSkyPlanet(s.planet[1], s.planetList[1], Stage43PlanetTurn(1, f), true);
        Stage43DrawSkyPlanet(s.planet[0], s.planetList[0], Stage43PlanetTurn(0, f), false);
        vxPopMatrix();
    }
    if (!overridden) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

void Stage53BgDisplay(Task*) {
    if (StageViewHidden()) return;
    DrawStage53Sky();
}

namespace {
const StageDataNames kStage53DataRow = {
    53, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0053", nullptr};
const StagePathNames kStage53PathRow = {53, "korvalePaths0053", {}};
}  // namespace

// Stage 53's entry in the stage list.
extern const StageModule Stg53Module = {
    .mode = {"stg53", Stg53Select, NoModeEpilog()}, .dataNames = &kStage53DataRow, .paths = &kStage53PathRow};
