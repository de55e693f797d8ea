// Stage 43's module, its "BgExec" and its displays: see stg43.h.
#include "src/stg43/stg43.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy_laser.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task_display.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/key_anim.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg43/path_carts.h"
#include "src/stg43/targets43.h"

ModeDescriptor Stage43Mode = {
    {'S', 'T', 'G', '4', '3', ' ', ' ', ' '}, ModeKindPlay, InitStage43, FreeStage43, StartCartManager};

// Black: no region; the others the land groups their area shows.
const LandVisibilityColour kStage43VisibilityColours[kStage43VisibilityRows] = {
    {0xFF000000u, 0x0u}, {0xFFFF0000u, 0x1u}, {0xFF00FF00u, 0x2u}, {0xFF0000FFu, 0x4u}, {0xFFFFFFFFu, 0x7u},
};
const VxVector kStage43VisibilityOrigin = {0.0f, 0.0f, 26000.0f};

Task* Stage43BgTask = nullptr;
Stage43Data Stage43DataNow = {};
int32_t Stage43UvPasses = 0;

namespace {

constexpr int kStage43 = 43;

// Light A then light B: direction, the two scales, the colour.
const StageLight kStage43DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// ---- Effect table: 19 rows, cues 0-18 of cue-sheet slot 5; rows 6 and 7
// reach 2,000, row 8 2,500 ----

const SeEntry kStage43SeRowTable[kStage43SeRows] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},    {5, 0, 0, 0, 2, 0},    {5, 0, 0, 0, 3, 0},    {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 2000}, {5, 0, 0, 0, 7, 2000}, {5, 0, 0, 0, 8, 2500}, {5, 0, 0, 0, 9, 0},
    {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0},   {5, 0, 0, 0, 12, 0},   {5, 0, 0, 0, 13, 0},   {5, 0, 0, 0, 14, 0},
    {5, 0, 0, 0, 15, 0}, {5, 0, 0, 0, 16, 0},   {5, 0, 0, 0, 17, 0},   {5, 0, 0, 0, 18, 0},
};
const SeTable kStage43SeTable = {kStage43SeRows, kStage43SeRowTable};

// ---- Texture tables ----

constexpr uint32_t kStage43TexCapacity = 64;
VxTexName gObjTexStg43[kStage43TexCapacity] = {};
VxTexName gStage43EffTex[kStage43TexCapacity] = {};
VxTexName gStage43ObjTex[kStage43TexCapacity] = {};
VxTexName gBgTex43[kStage43TexCapacity] = {};
// Stands in for "texlist_landtx43_uv" when the data module lacks it, so that
// the table still reaches the land's pair.
VxTexName gStage43LandUvStandIn[kStage43TexCapacity] = {};
VxTexlist gStage43Lists[5] = {{gObjTexStg43, kStage43TexCapacity},
                              {gStage43EffTex, kStage43TexCapacity},
                              {gStage43ObjTex, kStage43TexCapacity},
                              {gBgTex43, kStage43TexCapacity},
                              {gStage43LandUvStandIn, kStage43TexCapacity}};
constexpr int kStage43LandUvPair = 3, kStage43LandPair = 4, kStage43BackgroundLandPair = 1;
TexlistPair gStage43ObjectTextures[6] = {{"objtex_stg43", &gStage43Lists[0]},
                                         {"efftex_common", &gStage43Lists[1]},
                                         {"objtex_common", &gStage43Lists[2]},
                                         {"landtx43_uv", &gStage43Lists[4]},
                                         {nullptr, nullptr},
                                         {nullptr, nullptr}};
TexlistPair gStage43BackgroundTextures[3] = {{"bgtex43", &gStage43Lists[3]}, {nullptr, nullptr}, {nullptr, nullptr}};
// The sky's single model list: the sky's lists found in the data (a missing
// one is left out: a null ends the list).
TexlistGroupEntry gStage43SkyGroup[5] = {};
TexlistTableEntry gStage43SkyGroups[2] = {gStage43SkyGroup, nullptr};

void Stage43TakeSkyGroup() {
    int n = 0;
    for (VxTexlist* list : {Stage43DataNow.planetList[0], Stage43DataNow.planetList[1], Stage43DataNow.hazeList,
                            Stage43DataNow.starList}) {
        bool seen = false;
        for (int i = 0; i < n; ++i) seen = seen || gStage43SkyGroup[i].get() == list;
        if (list != nullptr && !seen) gStage43SkyGroup[n++] = list;
    }
    for (; n < 5; ++n) gStage43SkyGroup[n] = nullptr;
}

const char* Stage43Track() { return FindStageModuleString(StageModuleData::Music, kStage43); }
const char* Stage43Bank() { return "se_ac_cw.mlt"; }
const char* Stage43Picture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage43); }
const LandVisibilityColour* Stage43Colours(bool, int32_t* rows) {
    *rows = kStage43VisibilityRows;
    return kStage43VisibilityColours;
}
const DeathZoneEntry* Stage43DeathZones() { return FindStageDeathZones(kStage43); }

// The stage's paths: the first two are the carts' (taken as they lie; the
// carts read their own kind of point).
void Stage43StartPaths() {
    static PathControl controls[kStagePathControlCapacity];
    for (PathControl& c : controls) c = PathControl::None;
    const StagePathNames* names = FindStagePathNames(kStage43);
    const PathRecord* const* paths =
        names != nullptr ? TakePathList(FindStageData(names->list), controls, kStagePathControlCapacity) : nullptr;
    StartManagePath(paths);
    for (int n = 0; n < stg43::kCartCount; ++n) stg43::CartPaths[n] = nullptr;
    if (paths == nullptr) {
        SayOnce("stg43: the stage's paths are not in the data module: the carts do not run\n");
        return;
    }
    for (int n = 0; n < stg43::kCartCount && paths[n] != nullptr; ++n) stg43::CartPaths[n] = paths[n];
}

FogData gStage43Fog = {};

void Stage43FogOnStored() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// The stage's own work between the frame's steps.
void Stage43AfterInitStep(int step) {
    switch (step) {
        case 2:
            // The sorted land picks its point lights by each entry's height.
            LandHeightLights = 1;
            break;
        case 13: Stage43FogOnStored(); break;
        case 15:
            if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0043");
            break;
        case 16:
            StartFogTaskNoFile();
            LoadFogFile("stg43_fogA.bin", &gStage43Fog);
            Stage43FogOnStored();
            break;
        default: break;
    }
}

void Stage43AfterFreeStep(int step) {
    if (step == 1) FreeHintBoxMessages();
}

// The last init steps: the smoke, the laser textures and the low-gravity
// debris.
void Stage43Extras() {
    if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
    LoadEnemyLaserTextures();
    CrashDebrisSettings = {0.99f, 0.03f, 90, 30.0f};
}

void Stage43OwnFree() {
    Stage43ForgetData();
    stg43::ResetPathCarts();
}

std::string gStage43MotionListName;

// Hook slots 0 and 2 (the ring scatter and the item panel).
constexpr int kStage43HookSlots[] = {kHookRingLoss, kHookItemPanel};

StageFrame MakeStage43Frame() {
    StageFrame f{};
    f.stage = kStage43;
    f.logName = "stg43";
    f.order = StageFrameOrder::Module;
    f.sortQueueCapacity = kStage43SortQueue;
    f.visibilityPicture = Stage43Picture;
    f.visibilityColours = Stage43Colours;
    f.visibilityOrigin = kStage43VisibilityOrigin;
    f.visibilityCell = {kStage43VisibilityCell, 0.0f, kStage43VisibilityCell};
    f.objectTextures = gStage43ObjectTextures;
    f.landPair = kStage43LandPair;
    f.backgroundTextures = gStage43BackgroundTextures;
    f.backgroundGroups = gStage43SkyGroups;
    f.backgroundLandPair = kStage43BackgroundLandPair;
    f.backgroundTexturesFirst = true;
    f.setMinimumEntries = 2048;
    f.objectList = Stage43ObjectList;
    f.defaultLights[0] = &kStage43DefaultLights[0];
    f.defaultLights[1] = &kStage43DefaultLights[1];
    f.lightFile = "stg43_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stage43Track;
    f.startPaths = Stage43StartPaths;
    f.backgroundExec = stg43::BgExec;
    f.backgroundDisplay = Stage43BgDisplay;
    f.backgroundSortedDisplay = Stage43BgSkyDisplay;
    f.backgroundRelease = stg43::BgDestructor;
    f.findDeathZones = Stage43DeathZones;
    f.hookSlots = kStage43HookSlots;
    f.hookSlotCount = int32_t(sizeof kStage43HookSlots / sizeof kStage43HookSlots[0]);
    f.bombFireHook = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.messages = "mh0043";
    f.bank = Stage43Bank;
    f.seTable = &kStage43SeTable;
    f.extras = Stage43Extras;
    f.ownFree = Stage43OwnFree;
    f.afterInitStep = Stage43AfterInitStep;
    f.afterFreeStep = Stage43AfterFreeStep;
    return f;
}
StageFrame gStage43Frame = MakeStage43Frame();

// ---- Data ----

bool MeshTreeFits43(const VxObject* node, int depth) {
    for (int guard = 0; node != nullptr && guard < 1024; ++guard, node = node->sibling) {
        if (depth > 32 || !InsideDataModule(node, sizeof *node)) return false;
        if (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxMeshModel))) return false;
        if (node->child != nullptr && !MeshTreeFits43(node->child, depth + 1)) return false;
    }
    return node == nullptr;
}

VxObject* Stage43SkyTree(StageItemFinds<Stg43Data>& finds, Stg43Data item) {
    VxObject* tree = finds.Node(item);
    if (tree == nullptr || finds.Overridden(item) != nullptr || MeshTreeFits43(tree, 0)) return tree;
    SayOnce(std::string("stg43: ") + finds.Name(item) + " does not fit the data module: it is not drawn\n");
    return nullptr;
}

uint32_t Stage43ModuleGeneration() { return DataModuleGeneration(); }

}  // namespace

// ---- Sky ----

void Stage43DrawSkyTree(VxObject* tree, VxTexlist* list) {
    if (tree == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    vxDrawMeshObject(tree);
    vxPopMatrix();
}

// A planet about its model's centre: translate to its node, to the centre,
// turn X then Y, then (scaleFirst) scale 2 and back by the centre, or back by
// the centre and scale 2.
void Stage43DrawSkyPlanet(VxObject* node, VxTexlist* list, SkyPlanetTurn turn, bool scaleFirst) {
    if (node == nullptr || node->model == nullptr || vxPushMatrix() == 0) return;
    const VxMeshModel* model = node->meshModel();
    const float* c = model->center;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    vxTranslate(m, c[0], c[1], c[2]);
    vxRotateX(m, turn.x);
    if (turn.y != 0) vxRotateY(m, turn.y);
    if (scaleFirst) {
        vxScale(m, 2.0f, 2.0f, 2.0f);
        vxTranslate(m, -c[0], -c[1], -c[2]);
    } else {
        vxTranslate(m, -c[0], -c[1], -c[2]);
        vxScale(m, 2.0f, 2.0f, 2.0f);
    }
    if (list != nullptr) vxSetTexlist(list);
    vxDrawMeshModel(node->meshModel());
    vxPopMatrix();
}

StageItemFinds<Stg43Data>& Stg43StageFinds() { return CurrentStage == 53 ? Stg53Finds() : Stg43Finds(); }

const StageFrame& Stage43Frame() { return gStage43Frame; }
const SeTable* Stage43SeTable() { return &kStage43SeTable; }

void Stg43Select() { SetCurrentMode(&Stage43Mode); }

void InitStage43() {
    gStage43MotionListName = StageModuleDataName(StageModuleData::MotionList, kStage43);
    gStage43Frame.motionListSymbol =
        FindStageData(gStage43MotionListName.c_str()) != nullptr ? gStage43MotionListName.c_str() : nullptr;
    Stage43UvPasses = 0;
    stg43::ResetPathCarts();
    Stage43TakeData();
    Stage43TakeSkyGroup();
    gStage43ObjectTextures[kStage43LandUvPair].list =
        Stage43DataNow.texUv != nullptr ? Stage43DataNow.texUv : &gStage43Lists[4];
    RunStageInit(gStage43Frame);
    Stage43BgTask = StageFrameNow.backgroundTask;
}

void FreeStage43() {
    RunStageFree();
    gStage43ObjectTextures[kStage43LandUvPair].list = &gStage43Lists[4];
    for (TexlistGroupEntry& e : gStage43SkyGroup) e = nullptr;
}

namespace {
void CartManagerDestructor(Task* task) {
    if (stg43::CartManagerTask == task) stg43::CartManagerTask = nullptr;
}
}  // namespace

int32_t StartCartManager() {
    if (stg43::CartManagerTask != nullptr) return 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &stg43::CartManagerExec, "ObjSetManExec");
    if (task == nullptr) return 0;
    task->destructor = &CartManagerDestructor;
    stg43::CartManagerTask = task;
    return 0;
}

void Stage43TakeData() {
    Stage43Data& d = Stage43DataNow;
    d = Stage43Data{};
    d.generation = Stage43ModuleGeneration();
    d.landUv = TakeStageLandSet("stg43", "objLandTable0043_uv");
    d.texUv = TakeStageTexlist("stg43", "texlist_landtx43_uv", "its land draws untextured");
    const UvcRows uvc = TakeUvcRows("stg43", "uvcinfo_stg43", "uvcCount_stg43");
    d.uvc = uvc.rows;
    d.uvcCount = uvc.count;
    StageItemFinds<Stg43Data>& finds = Stg43Finds();
    d.planet[0] = finds.MeshNode(Stg43Data::SkyPlanetA);
    d.planet[1] = finds.MeshNode(Stg43Data::SkyPlanetB);
    d.haze = Stage43SkyTree(finds, Stg43Data::SkyHazeDome);
    d.stars = Stage43SkyTree(finds, Stg43Data::SkyStarField);
    d.planetList[0] = finds.Texlist(Stg43Data::SkyListPlanetA);
    d.planetList[1] = finds.Texlist(Stg43Data::SkyListPlanetB);
    d.hazeList = finds.Texlist(Stg43Data::SkyListHazeDome);
    d.starList = finds.Texlist(Stg43Data::SkyListStarField);
}

void Stage43ForgetData() { Stage43DataNow = Stage43Data{}; }

void stg43::BgDestructor(Task* task) {
    if (Stage43BgTask == task) Stage43BgTask = nullptr;
}

SkyPlanetTurn Stage43PlanetTurn(int planet, uint32_t f) {
    if (planet == 0) return {int32_t(uint16_t(f + 0x3000u)), int32_t(uint16_t(2u * f))};
    return {int32_t(uint16_t(2u * f + 0x3000u)), int32_t(uint16_t(4u * f))};
}

void stg43::BgExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    Stage43BgTask = task;
    // The rows are taken again when the data module has changed.
    if (Stage43DataNow.generation != Stage43ModuleGeneration()) Stage43TakeData();
    const Stage43Data& d = Stage43DataNow;
    if (d.uvc != nullptr && d.uvcCount > 0) {
        Stage43AnimateRows(d.uvc, d.uvcCount, StageFrameCounter);
        ++Stage43UvPasses;
    }
    Task* zones = CurrentDeathZoneTask;
    if (PlayerTasks[0] != nullptr && PlayerObjectWorks[0] != nullptr && zones != nullptr && zones->child != nullptr) {
        PlayerVelocityWork* w = PlayerVelocityWorks[0];
        const VxVector v = w != nullptr ? PlayerVelocityOf(w)->velocity : VxVector{0.0f, 0.0f, 0.0f};
        SpawnExplosionParticle(&PlayerObjectWorks[0]->pos, &v, 3.0f + 3.5f * Stage43Random());
    }
}

int32_t Stage43UvOffset(int32_t speed, uint32_t frame) {
    const uint32_t a = (35u * frame) & 0xFFFFu;
    return int32_t(uint16_t(uint32_t(speed) * a) & 0x1FFu);
}

uint32_t Stage43GlowColour(uint32_t frame) {
    return LerpColor(0xFF101010u, 0xFFFFFFFFu, 0.5f + 0.5f * vxSin(int32_t(512u * frame)));
}

void Stage43AnimateRows(const UvcInfoRecord* rows, int32_t count, uint32_t frame) {
    const uint32_t glow = Stage43GlowColour(frame);
    for (int32_t i = 0; i < count; ++i) {
        const UvcInfoRecord& row = rows[i];
        // A row that did not fit the data module has no node.
        if (row.node == nullptr || row.node->model == nullptr) continue;
        VxChunkModel* model = row.node->chunkModel();
        if (row.mode == 0)
            OffsetModelUV(row.source, model, Stage43UvOffset(row.uSpeed, frame), Stage43UvOffset(row.vSpeed, frame));
        else SetUvcRowColour(model, glow);
    }
}

// ---- Displays ----

void DrawStage43Sky() {
    const Stage43Data& d = Stage43DataNow;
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
        Stage43DrawSkyPlanet(d.planet[0], d.planetList[0], Stage43PlanetTurn(0, f), false);
        Stage43DrawSkyPlanet(d.planet[1], d.planetList[1], Stage43PlanetTurn(1, f), true);
        if (d.haze != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 1500.0f, 0.0f);
            vxScale(vxCurrentMatrix(), 1.6f, 1.0f, 1.6f);
            Stage43DrawSkyTree(d.haze, d.hazeList);
            vxPopMatrix();
        }
        Stage43DrawSkyTree(d.stars, d.starList);
        vxPopMatrix();
    }
    if (!overridden) {
        vxFogSettings.enable = fog;
        vxApplyFog();
    }
}

void Stage43BgDisplay(Task*) {
    if (StageViewHidden()) return;
    DisplayPassCode = 1;
    DrawStage43Sky();
    DisplayPassCode = 3;
    DrawLandTableEntries(Stage43DataNow.landUv);
}

void Stage43BgSkyDisplay(Task*) {
    if (StageViewHidden()) return;
    DrawStage43Sky();
}

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h.
namespace {
const StageDataNames kStage43DataRow = {
    43, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0043", nullptr};
const StagePathNames kStage43PathRow = {43, "korvalePaths0043", {}};
}  // namespace

// Stage 43's entry in the stage list.
extern const StageModule Stg43Module = {
    .mode = {"stg43", Stg43Select, NoModeEpilog()}, .dataNames = &kStage43DataRow, .paths = &kStage43PathRow};
