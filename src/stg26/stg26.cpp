// Stage 26's module: see stg26.h.
#include "src/stg26/stg26.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "port/render/frame_end.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/ef_water.h"
#include "src/object/o_asioto.h"
#include "src/object/o_gemstone.h"
#include "src/object/objects.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chamber_machines.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/o_treasure.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/drift_cloud.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/view_height.h"
#include "src/stg26/hiding.h"
#include "src/stg26/propeller.h"
#include "src/stg26/radar.h"
#include "src/stg26/robot.h"
#include "src/stg26/small_kinds.h"
#include "src/stg26/stg26_data.h"
#include "src/stg26/stg26_machines.h"
#include "src/stg26/stg26_zones.h"

namespace stg26 {

ModeDescriptor Stg26Mode = {
    {'S', 'T', 'G', '2', '6', ' ', ' ', ' '}, ModeKindPlay, InitStage26, FreeStage26, Stage26Exec};

// Light A for entries 0, 2 and 3, light B (equal to A) for entry 1.
const StageLight kStage26DefaultLights[2] = {
    {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.75f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

const int16_t kStage26MotionIds[kStage26MotionCount] = {86,  216, 117, 118, 119, 120, 121,
                                                        122, 182, 183, 184, 185, 186, 187};

BobbingState Stage26Bobbing{};
FogData Stage26FogRecord{};
Task* Stage26FogTask = nullptr;
Task* Stage26DirtTask = nullptr;

namespace {

constexpr int kStage = 26;
constexpr const char* kDirtSource = "stg26.cpp";

// Ids 0-8: cues 0-8 of cue-sheet slot 5; id 9 (the fountains' water): cue 0
// of slot 6 in channel group B.
constexpr SeEntry Row5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kSeRows[10] = {
    Row5(0), Row5(1), Row5(2), Row5(3), Row5(4), Row5(5), Row5(6), Row5(7), Row5(8), {6, 0, 2, 0, 0, 0},
};
const SeTable kSeTable = {10, kSeRows};

// ---- The texture tables ----

struct PackSpec {
    const char* name;
    uint32_t count;
};
constexpr int kPacks = 8;
constexpr PackSpec kPackSpecs[kPacks] = {
    {"objtex_stg26", 32},     {"efftex_common", 121}, {"objtex_common", 87}, {"stg26_fire_blue", 16},
    {"stg26_fire_green", 16}, {"stg26_fire_red", 16}, {"stg26_water", 14},   {"objtex_container", 4},
};
constexpr int kWaterPack = 6;
constexpr int kObjectLandPair = kPacks;
constexpr int kBackgroundLandPair = 1;

struct TextureTables {
    VxTexName names[kPacks][121] = {};
    VxTexlist lists[kPacks] = {};
    TexlistPair objectTextures[kPacks + 2] = {};
    TexlistPair backgroundTextures[3] = {{"bgtex26", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
};
TextureTables gTables;
std::string gMotionListName;
bool gExecDone = false;
const HuntHintRow* gHintRows = nullptr;

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

// The common hooks the frame does not fill itself: the sparkle, the piece
// hooks, the item-box blast, the skull, the flash and the water's.
constexpr int kStageHookSlots[] = {1, 3, 4, 5, 6, 7, 8, 9, 10};
StageHookFill gHooks{};

const StageMotionList* MotionList() {
    if (StageFrameNow.motions != nullptr) return StageFrameNow.motions;
    const auto* list =
        static_cast<const StageMotionList*>(FindStageData(StageModuleDataName(StageModuleData::MotionList, kStage)));
    return list != nullptr && CountStageMotions(list, 300) >= 0 && InsideDataModule(list, sizeof *list) ? list
                                                                                                        : nullptr;
}

void StartPaths() {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}

void InstallHooks() {
    FillStageObjectHooks(&gHooks, kStageHookSlots, int(sizeof kStageHookSlots / sizeof kStageHookSlots[0]));
}
void ReleaseHooks() { ReleaseStageObjectHooks(&gHooks); }

const char* Bank() { return StageBankName(kStage); }

int32_t IdleHook(PlayerWork* work) { return IsPlayerInHiddenLight(work); }

void FogTaskDestructor(Task* task) {
    if (Stage26FogTask == task) Stage26FogTask = nullptr;
}

void Extras() {
    // Stage light 1 takes light 0's override record (set by the light file).
    StageLightOverrides[1] = StageLightOverrides[0];
    StartStageMusicNow(FindStageModuleString(StageModuleData::Music, kStage));

    // "FogExec": its display switches the pool fog.
    Stage26FogTask = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "FogExec");
    if (Stage26FogTask != nullptr) {
        Stage26FogTask->display = &Stage26FogDisplay;
        Stage26FogTask->destructor = &FogTaskDestructor;
    }
    // The first player's footsteps on "BgExec".
    if (Task* bg = StageFrameNow.backgroundTask) CreateObjectAsioto(bg, 0, 1, 1);
    for (float& h : Stage26Bobbing.height) h = 0.0f;
    for (int32_t& f : Stage26Bobbing.falling) f = 0;

    // The splashes' pictures (released by the free); the darkness hook.
    LoadSplashTextures();
    if (StageIdleHook == nullptr) StageIdleHook = &IdleHook;

    // The fog file into the stage's record; fog stays off until a display
    // under water applies it.
    LoadFogFile("stg26_fog.bin", &Stage26FogRecord);
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();

    CreateMizugomi();

    // The treasure hunt: hint keys (stage data) and texts, routes and the
    // piece look (the look in one-player games only).
    int32_t rows = 0;
    gHintRows = FindStageHuntHintRows(kStage, &rows);
    HuntHintRows = gHintRows;
    HuntHintRowCount = gHintRows != nullptr ? rows : 0;
    LoadHintMessages("eh0026");
    LoadHuntStageData(kStage);
    if (TwoPlayerMode != 0) ResetHuntPieceLook();
    if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0026");

    if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);

    // The hiding volumes' state and their two managers.
    ClearHideStates();
    CreateStage26HideManagers();
    gExecDone = false;
}

void OwnFree() {
    if (Stage26DirtTask != nullptr) FreeTask(Stage26DirtTask);
    Stage26DirtTask = nullptr;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (StageIdleHook == &IdleHook) StageIdleHook = nullptr;
    vxReleaseTexlist(&SplashTexlist);
    ReleaseHuntStageData();
    FreeHintBoxMessages();
    FreeHintMessages();
    if (HuntHintRows == gHintRows) {
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
    }
    gHintRows = nullptr;
    ClearHideStates();
}

// ---- The data module's texture lists ----

// The models' lists of the data module take their textures from the packs by
// name when the stage's table loads: the moving pieces', the dirt's, the
// robots' (tree, glows, puffs, eyes), the kinds', the machines' and the fire
// bodies'. The room lights and pools draw with the pack lists themselves.
constexpr int kBoundListsMost = 96;
TexlistGroupEntry gObjectGroup[kBoundListsMost + 1] = {};
const TexlistTableEntry gObjectGroups[2] = {gObjectGroup, nullptr};
int gBoundLists = 0;

constexpr uint32_t kBoundListNamesMost = 0x10000u;

bool ListLiesInData(const VxTexlist* list) {
    return list != nullptr && InsideDataModule(list, sizeof *list) && list->count <= kBoundListNamesMost &&
           (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
}

void BindList(VxTexlist* list) {
    if (list == nullptr || list->count == 0 || gBoundLists >= kBoundListsMost) return;
    for (int i = 0; i < gBoundLists; ++i)
        if (gObjectGroup[i].get() == list) return;
    gObjectGroup[gBoundLists++] = list;
}

// A texture-list item: the program's own list, or the data module's when it
// lies whole in the module. A miss is left for the object to say.
void BindListItem(StageDataFinds& finds, int32_t item) {
    const char* name = finds.Name(item);
    if (name == nullptr) return;
    if (const void* over = finds.Overridden(item)) {
        BindList(static_cast<VxTexlist*>(const_cast<void*>(over)));
        return;
    }
    auto* list = static_cast<VxTexlist*>(FindStageData(name));
    if (ListLiesInData(list)) BindList(list);
}

// The lists of a table of model rows, when the table lies in the module.
void BindRowLists(StageDataFinds& finds, int32_t item, int32_t rows) {
    const char* name = finds.Name(item);
    if (name == nullptr) return;
    const void* over = finds.Overridden(item);
    const auto* table = static_cast<const ChamberModelRow*>(over != nullptr ? over : FindStageData(name));
    if (table == nullptr) return;
    if (over == nullptr && !InsideDataModule(table, sizeof(ChamberModelRow) * size_t(rows))) return;
    for (int32_t r = 0; r < rows; ++r) {
        VxTexlist* list = table[r].texlist.get();
        if (over != nullptr || ListLiesInData(list)) BindList(list);
    }
}

// The stage pack's textures are matched by their names: the pack loads into
// the data module's list of its names ("texlist_objtex_stg26") when the module
// has one, else into the stage's own unnamed list (no list binds then).
void TakeObjectPackNames() {
    auto* named = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_objtex_stg26"));
    gTables.objectTextures[0].list = ListLiesInData(named) && named->count > 0 ? named : &gTables.lists[0];
}

void BindStage26Lists() {
    TakeObjectPackNames();
    gBoundLists = 0;
    for (auto& l : gObjectGroup) l = nullptr;
    StageItemFinds<Stg26Data>& own = Stg26Finds();
    for (Stg26Data item :
         {Stg26Data::MovingPieceTexlist1, Stg26Data::MovingPieceTexlist2, Stg26Data::MovingPieceTexlist3,
          Stg26Data::MovingPieceTexlist4, Stg26Data::DirtTexlist, Stg26Data::RobotTexlist, Stg26Data::RobotGlowTexlist,
          Stg26Data::RobotPuffTexlist, Stg26Data::EyeTexlist, Stg26Data::VaseTexlist, Stg26Data::NorenTexlist})
        BindListItem(own, int32_t(item));
    BindRowLists(own, int32_t(Stg26Data::PropellerModels), kPropellerVariants);
    BindRowLists(own, int32_t(Stg26Data::Propeller2Models), kPropellerVariants);
    BindRowLists(own, int32_t(Stg26Data::ArrowBases), kArrowVariants);
    BindRowLists(own, int32_t(Stg26Data::ArrowGlows), kArrowVariants);

    StageDataFinds& machines = Stg26MachineFinds();
    for (ChamberMachineItem item :
         {ChamberMachineItem::SpinnerTexlist, ChamberMachineItem::ShaftTexlist, ChamberMachineItem::FanTexlist})
        BindListItem(machines, int32_t(item));
    BindRowLists(machines, int32_t(ChamberMachineItem::MechaModels), kMechaVariants);
    BindRowLists(machines, int32_t(ChamberMachineItem::PaintingModels), kPaintingColours);
    BindRowLists(machines, int32_t(ChamberMachineItem::StoreModels), kStoreColours);

    StageDataFinds& fire = FireFinds(FireStage::Stage26);
    for (int32_t c = 0; c < kFireColours; ++c)
        for (FireData first : {FireData::FirePotBodyTexlist, FireData::TorchHeadTexlist, FireData::Torch2BodyTexlist,
                               FireData::MouthBodyTexlist})
            BindListItem(fire, int32_t(FireDataOf(first, c)));
    BindListItem(fire, int32_t(FireData::TorchPoleTexlist));
    BindListItem(fire, int32_t(FireData::SnakePotTexlist));

    // The chest's and the coffin's looks.
    for (TreasureSet set : {TreasureSet::Stage26Treasure, TreasureSet::Stage26Coffin})
        for (int32_t c = 0; c < kTreasureLooks; ++c) {
            auto* list = static_cast<VxTexlist*>(FindStageData(TreasureDataName(set, TreasureData::Texlist, c)));
            if (ListLiesInData(list)) BindList(list);
        }
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.order = StageFrameOrder::Module;
    f.stage = kStage;
    f.logName = "stg26";
    f.earlyTasks = [] {
        CreateTaskWithWorks(kTaskWorkObject, 0, &BgClip, "BgClip");
        // Before the texture table loads.
        BindStage26Lists();
    };
    f.objectTextures = gTables.objectTextures;
    f.objectGroups = gObjectGroups;
    f.landPair = kObjectLandPair;
    f.backgroundTextures = gTables.backgroundTextures;
    f.backgroundTexlistSymbol = "texlist_bgtex26";
    f.backgroundLandPair = kBackgroundLandPair;
    f.backgroundModelListSymbol = nullptr;
    f.setMinimumEntries = 2048;
    f.objectList = Stage26ObjectList;
    f.defaultLights[0] = &kStage26DefaultLights[0];
    f.defaultLights[1] = &kStage26DefaultLights[1];
    f.lightFile = "stg26_light.bin";
    f.startPaths = StartPaths;
    f.backgroundExec = &Stage26BgExec;
    f.backgroundDisplay = &Stage26BgDisplay;
    f.findDeathZones = DeathZones;
    f.installHooks = InstallHooks;
    f.releaseHooks = ReleaseHooks;
    f.fog = StageFogChoice::None;
    f.objectLightManager = true;
    f.messages = "mh0026";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.ownFree = OwnFree;
    return f;
}

StageFrame gFrame = MakeFrame();

// ---- Drawing helpers ----

int32_t ScreenIndex() { return CurrentViewportIndex == 1 ? 1 : 0; }
const CameraState* ScreenCamera() { return CameraStates[ScreenIndex()]; }
bool ScreenExcluded() {
    const int32_t s = ScreenIndex();
    return SplitScreen == 3 || (SplitScreen == 1 && s == 0) || (SplitScreen == 2 && s == 1);
}

PlainSquareModel& Plain() {
    static PlainSquareModel shape(10.0f);
    return shape;
}

::VxChunkModel* ModelOf(Stg26Data item) {
    VxObject* node = Stg26Finds().ChunkNode(item);
    ::VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    return model != nullptr ? model : &Plain().model;
}

void SetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

void PlaceTinted(::VxChunkModel* model, float x, float y, float z, int32_t angleY, uint32_t colour) {
    if (model == nullptr || !vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, x, y, z);
    if (angleY != 0) vxRotateY(m, angleY);
    DrawChunkModelTinted(colour, model);
    vxPopMatrix();
}

void PlayFountain(Task* task, float y, float bandBottom) {
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffectTimed(kStage26FountainEffect, owner, 1, 0, kStage26FountainFrames);
    SetSoundEffectVolume(Stage26FountainVolume(y, bandBottom), -1, owner);
}

}  // namespace

// ---- Interfaces ----

const SeTable* Stage26SeTable() { return &kSeTable; }

const StageFrame& Stage26Frame() {
    for (int i = 0; i < kPacks; ++i) {
        gTables.lists[i] = {gTables.names[i], kPackSpecs[i].count};
        gTables.objectTextures[i] = {kPackSpecs[i].name, &gTables.lists[i]};
    }
    gTables.objectTextures[kObjectLandPair] = {nullptr, nullptr};
    gTables.objectTextures[kObjectLandPair + 1] = {nullptr, nullptr};
    gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gFrame.motionListSymbol = FindStageData(gMotionListName.c_str()) != nullptr ? gMotionListName.c_str() : nullptr;
    return gFrame;
}

void SelectStage26Mode() { SetCurrentMode(&Stg26Mode); }

void InitStage26() {
    vxSetBackColorAverage(0, 0, 0);
    Stage26FogTask = nullptr;
    Stage26DirtTask = nullptr;
    gExecDone = false;
    RunStageInit(Stage26Frame());
}

void FreeStage26() {
    RunStageFree();
    gExecDone = false;
}

int32_t Stage26Exec() {
    if (gExecDone) return 0;
    gExecDone = true;
    if (TwoPlayerMode == 0) {
        ClearPatrolRobots();
        CreateFogRadar();
        CreatePatrolRobot(0);
        CreatePatrolRobot(1);
        PatrolRobots.alarm = 0;
        PatrolRobots.liveEyes = 0;
    }
    return 0;
}

void BgClip(Task*) {
    const int screens = TwoPlayerMode != 0 ? 2 : 1;
    for (int s = 0; s < screens; ++s) {
        const CameraState* camera = CameraStates[s];
        if (camera == nullptr) continue;
        LandVisibilityMask[s] = GetStage26Zone(camera->eye);
    }
}

uint32_t Stage26PulseColour(uint32_t frame) {
    const uint32_t c = frame % 60u;
    const float alpha = c < 5u ? float(c) * 0.25f * 255.0f : float(59u - c) / 54.0f * 255.0f;
    const uint32_t a = uint32_t(crt::FloatToInt(alpha)) & 0xFFu;
    return (a << 24) | 0xFFFFFFu;
}

int32_t Stage26FountainVolume(float y, float bandBottom) {
    return crt::FloatToInt(-15.0f - (y - bandBottom) * 1.1333333f);
}

int32_t Stage26FountainBand(const VxVector& p) {
    const float x = p.x, y = p.y, z = p.z;
    if (y >= -30.1f && y < 44.9f && z > 930.0f && z < 1220.0f &&
        ((x > -590.0f && x < -300.0f) || (x > 300.0f && x < 590.0f)))
        return 1;
    if (y >= 19.9f && y < 94.9f && z > 180.0f && z < 340.0f &&
        ((x > -340.0f && x < -180.0f) || (x > 180.0f && x < 340.0f)))
        return 2;
    return 0;
}

void Stage26BgExec(Task* task) {
    const uint32_t f = StageFrameCounter;
    constexpr uint32_t kRates[4] = {256, 384, 128, 192};
    constexpr float kSteps[4] = {1.0f, 1.1f, 0.9f, 0.8f};
    for (int k = 0; k < 4; ++k) {
        const float s = 1.0f + 0.2f * vxCos(int32_t((f * kRates[k]) & 0xFFFFu));
        const float u = s * kSteps[k];
        float& h = Stage26Bobbing.height[k];
        int32_t& falling = Stage26Bobbing.falling[k];
        if (falling == 0) {
            h += u;
            if (h >= 30.0f) {
                h = 30.0f;
                falling = 1;
            }
        } else {
            h -= u;
            if (h <= 0.0f) {
                h = 0.0f;
                falling = 0;
            }
        }
    }
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    const int32_t band = Stage26FountainBand(player->pos);
    if (band == 1) PlayFountain(task, player->pos.y, -30.1f);
    else if (band == 2) PlayFountain(task, player->pos.y, 19.9f);
}

void Stage26BgDisplay(Task*) {
    if (ScreenExcluded()) return;
    const uint32_t m = LandVisibilityMask[ScreenIndex()];
    const uint32_t pulse = Stage26PulseColour(StageFrameCounter);
    constexpr uint32_t kBit1 = 1u << 1, kBit2 = 1u << 2, kBit21 = 1u << 21, kBit24 = 1u << 24, kBit25 = 1u << 25,
                       kBit26 = 1u << 26, kBit28 = 1u << 28;
    SetList(gTables.backgroundTextures[0].list);
    if ((m & (kBit21 | kBit24 | kBit25)) != 0)
        PlaceTinted(ModelOf(Stg26Data::RoomLightA), 0.0f, 120.0f, 1295.0f, 0x8000, pulse);
    if ((m & (kBit1 | kBit24 | kBit26)) != 0)
        PlaceTinted(ModelOf(Stg26Data::RoomLightB), -470.0f, -30.0f, 1100.0f, 0x4000, pulse);
    if ((m & (kBit2 | kBit25 | kBit28)) != 0)
        PlaceTinted(ModelOf(Stg26Data::RoomLightB), 470.0f, -30.0f, 1100.0f, 0x8000, pulse);
    if ((m & kBit2) != 0) {
        for (int k = 0; k < 4; ++k) {
            SetList(Stg26Finds().Texlist(Stg26Data(int(Stg26Data::MovingPieceTexlist1) + k)));
            if (!vxPushMatrix()) continue;
            vxTranslate(vxCurrentMatrix(), 0.0f, Stage26Bobbing.height[k], 0.0f);
            vxDrawChunkModel(ModelOf(Stg26Data(int(Stg26Data::MovingPiece1) + k)));
            vxPopMatrix();
        }
    }
}

namespace {
// True when the screen's camera is under the pool surface (or the view
// dips under it).
bool UnderWater() {
    const CameraState* camera = ScreenCamera();
    const float h = GetStage26WaterHeight();
    return camera != nullptr && (h > camera->eye.y || CameraViewCrossesHeight(h) != 0);
}
}  // namespace

void Stage26PoolSurfaceDisplay(Task*) {
    if (ScreenExcluded() || ScreenCamera() == nullptr || UnderWater()) return;
    const uint32_t m = LandVisibilityMask[ScreenIndex()];
    if ((m & ((1u << 3) | (1u << 30))) == 0) return;
    ::VxChunkModel* model = ModelOf(Stg26Data::PoolSurface);
    SetFlameTextureNumber(model, StageFrameCounter % 14u);
    SetList(&gTables.lists[kWaterPack]);
    if (!vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 250.0f);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

void Stage26FogDisplay(Task*) {
    if (UnderWater()) {
        vxUnlockFog();
        ApplyFogData(&Stage26FogRecord);
        // Under water the dirt drifts and shows again.
        if (Stage26DirtTask != nullptr) DirtHidden(Stage26DirtTask) = 0;
    } else {
        vxLockFogOff();
        if (Stage26DirtTask != nullptr) DirtHidden(Stage26DirtTask) = 1;
    }
}

// ---- The floating dirt ----

DirtRecord* DirtRecordOf(Task* task) {
    return task != nullptr ? reinterpret_cast<DirtRecord*>(task->userWork) : nullptr;
}

uint8_t& DirtHidden(Task* task) { return task->objectWork->action; }

Task* CreateMizugomi() {
    if (Stage26DirtTask != nullptr || PlayerObjectWorks[0] == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &MizugomiExec, "MizugomiExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    GetPlayerCameraMidpoint(&o->pos);
    o->spare = 0;   // player 0's
    o->action = 0;  // shown
    auto* r = static_cast<DirtRecord*>(CallocTagged(1, uint32_t(sizeof(DirtRecord)), kDirtSource, __LINE__));
    if (r == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    r->points =
        static_cast<VxVector*>(CallocTagged(uint32_t(kDirtPoints), uint32_t(sizeof(VxVector)), kDirtSource, __LINE__));
    if (r->points == nullptr) {
        FreeTagged(r, kDirtSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    r->count = kDirtPoints;
    r->owner = &Stage26DirtTask;
    for (int32_t i = 0; i < r->count; ++i) MakeRandomDirectionVector(&r->points[i], kDirtRadius, 0);
    task->userWork = reinterpret_cast<TaskUserWork*>(r);
    task->display3 = &MizugomiDisplay;
    task->destructor = &MizugomiDestroy;
    Stage26DirtTask = task;
    return task;
}

void MizugomiExec(Task* task) {
    ObjectWork* o = task->objectWork;
    DirtRecord* r = DirtRecordOf(task);
    if (o == nullptr || r == nullptr || o->spare >= kPlayerSlotCount || PlayerObjectWorks[o->spare] == nullptr) {
        FreeTask(task);
        return;
    }
    StepSpeckCloud(o, r->points, r->count, StageFrameCounter, kDirtRadius);
}

void MizugomiDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const DirtRecord* r = DirtRecordOf(task);
    if (o == nullptr || r == nullptr || o->action != 0) return;
    DrawSpeckCloud(o->pos, r->points, r->count,
                   {Stg26Finds().Texlist(Stg26Data::DirtTexlist, 1), kDirtHalfSize, kDirtColour, false});
}

void MizugomiDestroy(Task* task) {
    DirtRecord* r = DirtRecordOf(task);
    if (Stage26DirtTask == task) Stage26DirtTask = nullptr;
    if (r == nullptr) return;
    if (r->owner != nullptr && *r->owner == task) *r->owner = nullptr;
    if (r->points != nullptr) FreeTagged(r->points, kDirtSource, __LINE__);
    FreeTagged(r, kDirtSource, __LINE__);
    task->userWork = nullptr;
}

// ---- The stage motions ----

void AddStage26PlayerMotions() { InstallStageMotions(MotionList()); }

void RemoveStage26PlayerMotions() {
    EndStagePlayerMotions();
    ReleaseStageMotions(MotionList());
}

}  // namespace stg26

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its death zones.
namespace {
const StageDataNames kStg26DataRow = {
    26, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg26DeathZone", nullptr};
}  // namespace

// Stage 26's entry in the stage list.
extern const StageModule Stg26Module = {.mode = {"stg26", stg26::SelectStage26Mode, NoModeEpilog()},
                                        .dataNames = &kStg26DataRow};
