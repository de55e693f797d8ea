// Stage 28's module: see stg28.h.
#include "src/stg28/stg28.h"

#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/objects.h"
#include "src/object/plain_square.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/chamber_timed_door.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "src/stagecommon/fortress_neon.h"
#include "src/stagecommon/fortress_walls.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg28/stg28_data.h"

namespace stg28 {

namespace {
// The mode's exec: the stage's per-frame work is its tasks'.
int32_t Stage28Exec() { return 0; }
}  // namespace

ModeDescriptor Stg28Mode = {
    {'S', 'T', 'G', '2', '8', ' ', ' ', ' '}, ModeKindPlay, InitStage28, FreeStage28, Stage28Exec};

// Light A for entries 0, 2 and 3, light B for entry 1.
const StageLight kStage28DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const int16_t kStage28MotionIds[kStage28MotionCount] = {192, 193, 194, 195, 196, 197, 198, 86};

const float kStage28LampPositions[kStage28Lamps][3] = {
    {-685.0f, -4200.0f, -19700.0f}, {-685.0f, -4230.0f, -19840.0f}, {-685.0f, -4260.0f, -19980.0f},
    {-685.0f, -4290.0f, -20130.0f}, {-685.0f, -4240.0f, -21070.0f}, {-685.0f, -4230.0f, -21220.0f},
    {-685.0f, -4140.0f, -21410.0f}, {-685.0f, -4040.0f, -21600.0f},
};

namespace {

constexpr int kModuleStage = 28;

// Ids 0x00-0x0F: cues 0-15 of cue-sheet slot 5 (the key's and keyhole's 6
// to 9, the door's 1 and 2, the flames' 5, the ship's 10, the chimney's 12
// and 13, the bar's window 14 among them).
constexpr SeEntry ModuleRow5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kModuleSeRows[16] = {
    ModuleRow5(0),  ModuleRow5(1),  ModuleRow5(2),  ModuleRow5(3),  ModuleRow5(4),  ModuleRow5(5),
    ModuleRow5(6),  ModuleRow5(7),  ModuleRow5(8),  ModuleRow5(9),  ModuleRow5(10), ModuleRow5(11),
    ModuleRow5(12), ModuleRow5(13), ModuleRow5(14), ModuleRow5(15),
};
const SeTable kModuleSeTable = {16, kModuleSeRows};

// ---- The texture tables ----

struct ModulePackSpec {
    const char* name;
    uint32_t count;
};
constexpr int kModulePacks = 5;
constexpr ModulePackSpec kModulePackSpecs[kModulePacks] = {
    {"efftex_common", 121}, {"objtex_common", 87},   {"objtex_stg28", 32},
    {"stg28_fire_red", 16}, {"objtex_container", 4},
};
constexpr int kModuleObjectLandPair = kModulePacks;
constexpr uint32_t kModuleBackgroundTextures = 4;
constexpr uint32_t kModulePackMost = 121;

struct ModuleTextureTables {
    VxTexName names[kModulePacks][kModulePackMost] = {};
    VxTexlist lists[kModulePacks] = {};
    TexlistPair objectTextures[kModulePacks + 2] = {};
    VxTexName backgroundNames[kModuleBackgroundTextures] = {};
    VxTexlist background = {};
    TexlistPair backgroundTextures[2] = {};
};
ModuleTextureTables gModuleTables;
std::string gModuleMotionListName;

// The model lists that take their textures from the packs by name when the
// tables load: every texture-list item of the stage's data and its fire
// kinds' (the object table), the distant background's and the lamp's (the
// background table).
constexpr int kModuleBoundListsMost = 256;
TexlistGroupEntry gModuleObjectGroup[kModuleBoundListsMost + 1] = {};
const TexlistTableEntry gModuleObjectGroups[2] = {gModuleObjectGroup, nullptr};
int gModuleBoundLists = 0;
TexlistGroupEntry gModuleBackgroundGroup[3] = {};
const TexlistTableEntry gModuleBackgroundGroups[2] = {gModuleBackgroundGroup, nullptr};

constexpr uint32_t kModuleBoundListNamesMost = 0x10000u;

bool ModuleListLiesInData(const VxTexlist* list) {
    return list != nullptr && InsideDataModule(list, sizeof *list) && list->count <= kModuleBoundListNamesMost &&
           (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
}

// A texture-list item: the program's own list, or the data module's when it
// lies whole in the module (a miss is left for the object to say).
VxTexlist* ModuleListItem(StageDataFinds& finds, int32_t item) {
    const char* name = finds.Name(item);
    if (name == nullptr) return nullptr;
    if (const void* over = finds.Overridden(item)) return static_cast<VxTexlist*>(const_cast<void*>(over));
    auto* list = static_cast<VxTexlist*>(FindStageData(name));
    return ModuleListLiesInData(list) ? list : nullptr;
}

void ModuleBindList(VxTexlist* list) {
    if (list == nullptr || list->count == 0 || gModuleBoundLists >= kModuleBoundListsMost) return;
    for (int i = 0; i < gModuleBoundLists; ++i)
        if (gModuleObjectGroup[i].get() == list) return;
    gModuleObjectGroup[gModuleBoundLists++] = list;
}

bool ModuleNamesTexlist(const char* name) { return name != nullptr && std::strstr(name, "Texlist") != nullptr; }

// Every texture-list item of a table of finds.
void ModuleBindListItems(StageDataFinds& finds, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (ModuleNamesTexlist(finds.Name(i))) ModuleBindList(ModuleListItem(finds, i));
}

// The door and frame lists of the timed doors' model rows, when the table
// lies whole in the module (the program's own table is taken as it is).
void ModuleBindDoorRowLists(StageDataFinds& finds) {
    const int32_t item = int32_t(ChamberObjData::DoorModels);
    const char* name = finds.Name(item);
    if (name == nullptr) return;
    constexpr int32_t rows = chamber::kDoorMostKinds * chamber::kDoorVariants;
    const void* over = finds.Overridden(item);
    const auto* table = static_cast<const chamber::TimedDoorModelRow*>(over != nullptr ? over : FindStageData(name));
    if (table == nullptr) return;
    if (over == nullptr && !InsideDataModule(table, sizeof(chamber::TimedDoorModelRow) * size_t(rows))) return;
    for (int32_t r = 0; r < rows; ++r)
        for (VxTexlist* list : {table[r].doorTexlist.get(), table[r].frameTexlist.get()})
            if (over != nullptr || ModuleListLiesInData(list)) ModuleBindList(list);
}

// The stage pack's textures are matched by their names: the pack loads into
// the data module's list of its names ("texlist_objtex_stg28") when the module
// has one, else into the stage's own unnamed list (no list binds then).
constexpr int kModuleStagePack = 2;
static_assert(kModulePackSpecs[kModuleStagePack].count == 32, "the stage pack's row");

void ModuleTakeStagePackNames() {
    auto* named = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_objtex_stg28"));
    gModuleTables.objectTextures[kModuleStagePack].list =
        ModuleListLiesInData(named) && named->count > 0 ? named : &gModuleTables.lists[kModuleStagePack];
    // The background pack alike ("texlist_bgtex28").
    auto* background = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_bgtex28"));
    gModuleTables.backgroundTextures[0].list =
        ModuleListLiesInData(background) && background->count > 0 ? background : &gModuleTables.background;
}

void ModuleBindStage28Lists(VxTexlist*) {
    ModuleTakeStagePackNames();
    gModuleBoundLists = 0;
    for (auto& l : gModuleObjectGroup) l = nullptr;
    StageDataFinds& own = Stg28Finds();
    for (int32_t i = 0; i < kStg28DataCount; ++i)
        if (i != int32_t(Stg28Data::BackgroundTexlist) && i != int32_t(Stg28Data::LampTexlist) &&
            ModuleNamesTexlist(own.Name(i)))
            ModuleBindList(ModuleListItem(own, i));
    ModuleBindListItems(FireFinds(FireStage::Stage28), int32_t(FireData::Count));
    // The fortress pieces and chamber objects stage 28 shares with other
    // stages keep their items in finds of their own.
    ModuleBindListItems(FortressWallFinds(FortressWallStage::Stage28), kFortressWallDataCount);
    ModuleBindListItems(FortressChimneyFinds(FortressChimneyStage::Stage28), kFortressChimneyDataCount);
    ModuleBindListItems(FortressNeonFinds(FortressNeonStage::Stage28), kFortressNeonDataCount);
    StageDataFinds& chambers = ChamberObjFinds(kChamberStage28);
    ModuleBindListItems(chambers, kChamberObjDataCount);
    ModuleBindDoorRowLists(chambers);
    int slot = 0;
    for (auto& l : gModuleBackgroundGroup) l = nullptr;
    for (Stg28Data item : {Stg28Data::BackgroundTexlist, Stg28Data::LampTexlist})
        if (VxTexlist* list = ModuleListItem(own, int32_t(item)); list != nullptr && list->count > 0)
            gModuleBackgroundGroup[slot++] = list;
}

const DeathZoneEntry* ModuleDeathZones() { return FindStageDeathZonesOrSay(kModuleStage, "stg28"); }
const char* ModuleTrack() { return FindStageModuleString(StageModuleData::Music, kModuleStage); }
const char* ModuleBank() { return StageBankName(kModuleStage); }
void ModuleStartPaths() { StartStagePaths(kModuleStage); }

const StageMotionList* ModuleMotionList() {
    if (StageFrameNow.motions != nullptr) return StageFrameNow.motions;
    const auto* list = static_cast<const StageMotionList*>(
        FindStageData(StageModuleDataName(StageModuleData::MotionList, kModuleStage)));
    return list != nullptr && CountStageMotions(list, 300) >= 0 && InsideDataModule(list, sizeof *list) ? list
                                                                                                        : nullptr;
}

void ModuleMakeClipTask() {
    // A task without its work record is freed by the maker: the stage then
    // runs without zone clipping.
    CreateTaskWithWorks(kTaskWorkObject, 0, &BgClip, "BgClip");
}

void ModuleExtras() {
    // No visibility map: the visible groups come from the zone word alone.
    LandReady = 1;
}

void ModuleOwnFree() {
    RemoveStage28PlayerMotions();
    LandReady = 0;
}

StageFrame ModuleMakeFrame() {
    StageFrame f{};
    f.order = StageFrameOrder::Skeleton;
    f.stage = kModuleStage;
    f.logName = "stg28";
    f.earlyTasks = ModuleMakeClipTask;
    f.runWithoutLand = true;
    f.bindTextures = ModuleBindStage28Lists;
    f.objectTextures = gModuleTables.objectTextures;
    f.objectGroups = gModuleObjectGroups;
    f.landPair = kModuleObjectLandPair;
    f.backgroundTextures = gModuleTables.backgroundTextures;
    f.backgroundGroups = gModuleBackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage28ObjectList;
    f.defaultLights[0] = &kStage28DefaultLights[0];
    f.defaultLights[1] = &kStage28DefaultLights[1];
    f.lightFile = "stg28_light.bin";
    f.music = StageMusicChoice::SetAndPlay;
    f.stageTrack = ModuleTrack;
    f.startPaths = ModuleStartPaths;
    f.backgroundDisplay = &Stage28BgDisplay;
    f.findDeathZones = ModuleDeathZones;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg28_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0028";
    f.bank = ModuleBank;
    f.seTable = &kModuleSeTable;
    f.extras = ModuleExtras;
    f.ownFree = ModuleOwnFree;
    f.keepStageMotions = true;
    return f;
}

StageFrame gModuleFrame = ModuleMakeFrame();

// ---- Drawing ----

PlainSquareModel& ModulePlain() {
    static PlainSquareModel shape(10.0f);
    return shape;
}

::VxChunkModel* ModuleModelOf(Stg28Data item) {
    VxObject* node = Stg28Finds().ChunkNode(item);
    ::VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    return model != nullptr ? model : &ModulePlain().model;
}

void ModuleUseList(Stg28Data item) {
    VxTexlist* list = ModuleListItem(Stg28Finds(), int32_t(item));
    vxSetTexlist(list != nullptr ? list : gModuleTables.backgroundTextures[0].list);
}

// The fog's enable byte and, unless fog is locked off, the stored fog
// re-applied with it.
void ModuleSwitchFog(uint8_t enable) {
    vxFogSettings.enable = enable;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// The tinted copy of a lamp (words).
constexpr uint32_t kModuleLampScratchWords = 8192;
int32_t gModuleLampScratch[kModuleLampScratchWords];

}  // namespace

// ---- Interfaces ----

const SeTable* Stage28SeTable() { return &kModuleSeTable; }

const StageFrame& Stage28Frame() {
    for (int i = 0; i < kModulePacks; ++i) {
        gModuleTables.lists[i] = {gModuleTables.names[i], kModulePackSpecs[i].count};
        gModuleTables.objectTextures[i] = {kModulePackSpecs[i].name, &gModuleTables.lists[i]};
    }
    gModuleTables.objectTextures[kModuleObjectLandPair] = {nullptr, nullptr};
    gModuleTables.objectTextures[kModuleObjectLandPair + 1] = {nullptr, nullptr};
    gModuleTables.background = {gModuleTables.backgroundNames, kModuleBackgroundTextures};
    gModuleTables.backgroundTextures[0] = {"bgtex28", &gModuleTables.background};
    gModuleTables.backgroundTextures[1] = {nullptr, nullptr};
    gModuleMotionListName = StageModuleDataName(StageModuleData::MotionList, kModuleStage);
    gModuleFrame.motionListSymbol =
        FindStageData(gModuleMotionListName.c_str()) != nullptr ? gModuleMotionListName.c_str() : nullptr;
    return gModuleFrame;
}

void SelectStage28Mode() { SetCurrentMode(&Stg28Mode); }

void InitStage28() { RunStageInit(Stage28Frame()); }

void FreeStage28() { RunStageFree(); }

uint32_t GetStage28ZoneMask(float x, float z) {
    if (z >= -4000.0f) return 0x2u;
    if (z >= -8650.0f) return x >= -2150.0f ? 0x4u : 0x8u;
    if (z >= -9600.0f) return 0x10u;
    if (z >= -11600.0f) return 0x20u;
    if (z >= -13600.0f) return 0x40u;
    if (z >= -15900.0f) return 0x80u;
    if (z >= -18550.0f) return 0x100u;
    if (x < -850.0f && z >= -20000.0f) return 0x200u;
    if (z >= -21790.0f) return 0x400u;
    return 0x800u;
}

void BgClip(Task*) {
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    LandVisibilityMask[0] = GetStage28ZoneMask(player->pos.x, player->pos.z);
}

uint32_t Stage28LampColour(uint32_t frame) {
    const uint32_t c = frame % 60u;
    const float alpha = c < 5u ? float(c) * 0.25f * 255.0f : float(59u - c) / 54.0f * 255.0f;
    const uint32_t a = uint32_t(crt::FloatToInt(alpha)) & 0xFFu;
    return (a << 24) | 0xFFFFFFu;
}

void DrawStage28Lamp(::VxChunkModel* model, uint32_t colour) {
    if (model == nullptr) return;
    if (colour == 0xFFFFFFFFu || model->vlist == nullptr || (model->vlist[0] & 0xFF) != kVxChunkVertexColorPos ||
        TintChunkVertexColours(colour, model->vlist, gModuleLampScratch, kModuleLampScratchWords) == 0) {
        vxDrawChunkModel(model);
        return;
    }
    if ((VxDrawFlags & kVxDrawCull) != 0 && model->r > 0.0f && vxIsModelCulled(model)) return;
    int32_t* saved = model->vlist;
    model->vlist = gModuleLampScratch;
    vxResetChunkDrawState();
    vxRenderChunkModel(model);
    model->vlist = saved;
}

void Stage28BgDisplay(Task*) {
    const uint32_t mask = LandVisibilityMask[0];
    ModuleSwitchFog(0);
    if ((mask & kStage28BackgroundGroups) != 0 && vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), kStage28BackgroundAt[0], kStage28BackgroundAt[1], kStage28BackgroundAt[2]);
        ModuleUseList(Stg28Data::BackgroundTexlist);
        vxDrawChunkModel(ModuleModelOf(Stg28Data::Background));
        vxPopMatrix();
    }
    ModuleSwitchFog(1);
    if ((mask & kStage28LampGroups) == 0) return;
    const uint32_t colour = Stage28LampColour(StageFrameCounter);
    ModuleUseList(Stg28Data::LampTexlist);
    ::VxChunkModel* lamp = ModuleModelOf(Stg28Data::Lamp);
    for (const auto& at : kStage28LampPositions) {
        if (!vxPushMatrix()) continue;
        vxTranslate(vxCurrentMatrix(), at[0], at[1], at[2]);
        DrawStage28Lamp(lamp, colour);
        vxPopMatrix();
    }
}

// ---- The stage motions ----

void AddStage28PlayerMotions() { InstallStageMotions(ModuleMotionList()); }

void RemoveStage28PlayerMotions() {
    EndStagePlayerMotions();
    ReleaseStageMotions(ModuleMotionList());
}

}  // namespace stg28

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its death zones and its 13 paths (none of them
// driven by a path routine of the table).
namespace {
const StageDataNames kStg28DataRow = {
    28, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg28DeathZones", nullptr};
const StagePathNames kStg28PathRow = {28, "korvaleStg28Paths", {}};
}  // namespace

// Stage 28's entry in the stage list.
extern const StageModule Stg28Module = {
    .mode = {"stg28", stg28::SelectStage28Mode, NoModeEpilog()}, .dataNames = &kStg28DataRow, .paths = &kStg28PathRow};
