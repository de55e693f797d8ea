#include "src/stg03/stg03.h"

#include <string>

#include "port/qtx_sound.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/cliff.h"
#include "src/stg03/dragonfly.h"
#include "src/stg03/flock.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/jungle_platforms.h"
#include "src/stg03/jungle_props.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/light_motes.h"
#include "src/stg03/looping_vine.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/stg03_background.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/twining_vine.h"
#include "src/stagecommon/updrafts.h"

ModeDescriptor Stg03Mode = {{'S', 'T', 'G', '0', '3', ' ', ' ', ' '}, ModeKindPlay, Stg03Init, Stg03Free, Stg03Exec};

namespace {

constexpr int kStg03Stage = 3;

// ---- Object list

// Stage 3's own objects (this folder's), asked before the common names. A
// name neither knows loads the range-only placeholder.
const StageObjectLoad kStg03ObjectLoads[] = {
    {"ROLTUTA", RolTutaLoad},       {"ROLTUTAT", RolTutaTLoad},    {"KARAMI", KaramiLoad},
    {"BANGIETUTA", BungeeVineLoad}, {"PIC", PickableFruitLoad},    {"GAKE", CliffLoad},
    {"SHOUKOU", ShoukouLoad},       {"SHOUKOUK", ShoukouKLoad},    {"BOXSHOUKOU", BoxShoukouLoad},
    {"TOBOKU", TobokuLoad},         {"TOBOKU_FAR", TobokuFarLoad}, {"JO", JungleTreeLoad},
    {"JO_FAR", JungleTreeFarLoad},  {"JP", LoadJunglePlant3},      {"JP_FAR", LoadJunglePlantFar3},
    {"KAZANI", LoadWanderingFlock}, {"MODMOD", ObjectModMod},      {"DFLY", LoadDragonfly},
    {"YAJI", LoadJungleSign},       {"YAJI2", LoadJungleSign2},    {"SAKU", LoadJungleFence},
    {"TESTWOOD", LoadStaticProp},   {"TEST", LoadStaticPropTree},  {"WIND", LoadUpdraftZone},
    {"WIND2", LoadUpdraftZone2},
};

constexpr int32_t kStg03ObjectLoadCount = int32_t(sizeof kStg03ObjectLoads / sizeof kStg03ObjectLoads[0]);

// The stage-3 objects another stage's list places (stage 19's ring by the
// water), under lookup names of their own ("@3") so that no other stage's
// name in the registry is taken.
const StageObjectLoad kStg03SharedLoads[] = {
    {"ROLTUTAT@3", RolTutaTLoad},    {"SHOUKOU@3", ShoukouLoad},      {"KARAMI@3", KaramiLoad},
    {"TOBOKU@3", TobokuLoad},        {"JP@3", LoadJunglePlant3},      {"JP_FAR@3", LoadJunglePlantFar3},
    {"JO@3", JungleTreeLoad},        {"JO_FAR@3", JungleTreeFarLoad}, {"TESTWOOD@3", LoadStaticProp},
    {"TOBOKU_FAR@3", TobokuFarLoad}, {"SHOUKOUK@3", ShoukouKLoad},    {"SAKU@3", LoadJungleFence},
};
constexpr int32_t kStg03SharedLoadCount = int32_t(sizeof kStg03SharedLoads / sizeof kStg03SharedLoads[0]);

ObjectListRow gStg03Rows[kStg03ObjectRows] = {};
ObjectList gStg03ObjectList = {0, nullptr};

// The stage's effects: ids 0x00-0x09 are cues 0-9 of the stage bank (slot 5).
constexpr int kStg03SeRowCount = 10;
const SeEntry kStg03SeRows[kStg03SeRowCount] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0},
};
const SeTable kStg03SeTableRecord = {kStg03SeRowCount, kStg03SeRows};

// ---- Texture tables

constexpr uint32_t kStg03TexCapacity = 64;
VxTexName gStg03TexNames[6][kStg03TexCapacity] = {};
VxTexlist gStg03Lists[6] = {{gStg03TexNames[0], kStg03TexCapacity}, {gStg03TexNames[1], kStg03TexCapacity},
                            {gStg03TexNames[2], kStg03TexCapacity}, {gStg03TexNames[3], kStg03TexCapacity},
                            {gStg03TexNames[4], kStg03TexCapacity}, {gStg03TexNames[5], kStg03TexCapacity}};
// "objtex_stg03", "efftex_common", "objtex_common", "landtx03" and
// "landtx03_suimen" (their lists bound from the data module),
// "levupdai_thtex", "testtex03", the nameless pair of the land's list (bound
// by the frame), the end.
TexlistPair gStg03ObjectTextures[kStg03ObjectTexturePairs + 1] = {{"objtex_stg03", &gStg03Lists[0]},
                                                                  {"efftex_common", &gStg03Lists[1]},
                                                                  {"objtex_common", &gStg03Lists[2]},
                                                                  {"landtx03", nullptr},
                                                                  {"landtx03_suimen", nullptr},
                                                                  {"levupdai_thtex", &gStg03Lists[3]},
                                                                  {"testtex03", &gStg03Lists[4]},
                                                                  {nullptr, nullptr},
                                                                  {nullptr, nullptr}};
TexlistPair gStg03BackgroundTextures[2] = {{"bgtex03", &gStg03Lists[5]}, {nullptr, nullptr}};

const char* Stg03Bank() { return StageBankName(kStg03Stage); }
const DeathZoneEntry* Stg03DeathZones() { return FindStageDeathZones(kStg03Stage); }
void Stg03StartPaths() { StartStagePaths(kStg03Stage); }

StageFrame gStg03Frame{};
std::string gStg03MotionListName;

// A texture list of the land's that lies whole in the data module, or null.
VxTexlist* Stg03LandList(const char* symbol) {
    auto* list = static_cast<VxTexlist*>(FindStageData(symbol));
    if (list == nullptr) return nullptr;
    constexpr uint32_t kMost = 0x10000u;
    const bool fits = InsideDataModule(list, sizeof *list) && list->count <= kMost &&
                      (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
    if (!fits) {
        Stg03SayOnce((std::string("stg03: ") + symbol + " does not fit the data module: it is not used\n").c_str());
        return nullptr;
    }
    return list;
}

// The land's two named lists, the stage's model arrays and the named list of
// "objtex_stg03" from the stage data, when they fit the data module; called
// by the frame before the tables load. A missing list ends the table at its
// pair, as the frame's own land pair does.
void Stg03BindTextures(VxTexlist*) {
    gStg03ObjectTextures[kStg03LandMainPair].list = Stg03LandList("texlist_landtx03_main");
    gStg03ObjectTextures[kStg03WaterPair].list = Stg03LandList("texlist_landtx03_suimen");
    gStg03Frame.objectGroups = TakeStageModelArrays("stg03", Stg03DataName(Stg03Data::ModelArrays));
    auto* names = static_cast<VxTexlist*>(FindStageData(Stg03DataName(Stg03Data::ObjectTextureNames)));
    VxTexlist* fitting = names != nullptr ? Stg03LandList(Stg03DataName(Stg03Data::ObjectTextureNames)) : nullptr;
    gStg03ObjectTextures[0].list = fitting != nullptr && fitting->count > 0 ? fitting : &gStg03Lists[0];
}

// The picture's grid and table from the stage data: taken only with 1 to 16
// rows (the rows bound the picture's palette look-up).
const Stg03VisibilityData* Stg03Visibility() {
    const auto* v =
        static_cast<const Stg03VisibilityData*>(Stg03Record(Stg03Data::Visibility, sizeof(Stg03VisibilityData)));
    if (v == nullptr) return nullptr;
    if (v->rows == 0 || v->rows > kStg03VisibilityMostRows) {
        Stg03SayOnce("stg03: the visibility table's row count is out of range: no visibility map\n");
        return nullptr;
    }
    return v;
}

const char* Stg03VisibilityPicture() { return Stg03PictureName(); }
const LandVisibilityColour* Stg03VisibilityColours(bool, int32_t* rows) {
    const Stg03VisibilityData* v = Stg03Visibility();
    if (v == nullptr) return nullptr;
    gStg03Frame.visibilityCell = v->cell;
    gStg03Frame.visibilityOrigin = v->origin;
    *rows = int32_t(v->rows);
    return v->colours;
}

// A node of the stage data whose model is a chunk model lying in the module
// (or any node the program supplies), or null.
VxObject* Stg03ChunkNode(Stg03Data data) {
    VxObject* node = Stg03Node(data);
    if (node == nullptr || Stg03DataOverride[int(data)] != nullptr) return node;
    if (!InsideDataModule(node->model.get(), sizeof(VxChunkModel))) {
        Stg03SayOnce((std::string("stg03: ") + Stg03DataName(data) + " has no chunk model: it is not drawn\n").c_str());
        return nullptr;
    }
    return node;
}

void Stg03TakeBackground() {
    Stg03Background.sky = Stg03ChunkNode(Stg03Data::SkyModel);
    Stg03Background.skyTexlist = &gStg03Lists[5];
    Stg03Background.water = Stg03ChunkNode(Stg03Data::WaterModel);
    Stg03Background.waterGroup = Stg03Node(Stg03Data::WaterGroup);
    Stg03Background.waterTexlist = gStg03ObjectTextures[kStg03WaterPair].list;
    LightMoteTexlist = Stg03Texlist(Stg03Data::MoteTexlist, 1);
}

void Stg03AfterInitStep(int step) {
    // After the texture lists: what the background and the motes draw.
    if (step == 2) Stg03TakeBackground();
}

// The floating lights: 1,800 points a player, 1,000 in two-player play,
// when neither slot holds a task.
void Stg03StartLights() {
    StartPlayerTasks(Stg03LightTasks, kLightMotesOnePlayer, kLightMotesTwoPlayers, &StartFloatingLights);
}

void Stg03FreeLights() { FreePlayerTasks(Stg03LightTasks); }

void Stg03AfterFreeStep(int step) {
    if (step == 1) {
        // After the fog: the floating lights.
        Stg03FreeLights();
    }
    if (step == 8) {
        // After the land: the background's and the motes' art is forgotten.
        Stg03Background = Stg03BackgroundArt{};
        LightMoteTexlist = nullptr;
    }
    if (step == 6) {
        // After the texture lists: the bound lists are forgotten.
        gStg03Frame.objectGroups = nullptr;
        gStg03ObjectTextures[0].list = &gStg03Lists[0];
        gStg03ObjectTextures[kStg03LandMainPair].list = nullptr;
        gStg03ObjectTextures[kStg03WaterPair].list = nullptr;
    }
}

// The ring scatter (slot 0) and the water surface (slot 9) of the common
// object hooks.
constexpr int kStg03HookSlotList[2] = {kHookRingLoss, kHookWaterSurface};

StageFrame Stg03MakeFrame() {
    StageFrame f{};
    f.stage = kStg03Stage;
    f.logName = "stg03";
    f.order = StageFrameOrder::FogLast;
    f.twoPlayerMusicExec = Stg03BgmStart;
    f.sortQueueCapacity = kStg03SortQueue;
    f.sortedLandHeightLights = true;
    f.visibilityPicture = Stg03VisibilityPicture;
    f.visibilityColours = Stg03VisibilityColours;
    f.objectTextures = gStg03ObjectTextures;
    f.landPair = kStg03LandPair;
    f.backgroundTextures = gStg03BackgroundTextures;
    f.bindTextures = Stg03BindTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stg03ObjectList;
    // No default lights are copied before the light file.
    f.lightFile = "stg03_light.bin";
    f.stageTrack = Stg03MusicTrack;
    f.clipFar = kStg03ClipFar;
    f.startPaths = Stg03StartPaths;
    f.backgroundExec = Stg03BgExec;
    f.backgroundDisplay = Stg03SkyDisplay;
    f.backgroundSortedDisplay = Stg03WaterDisplay;
    f.findDeathZones = Stg03DeathZones;
    f.hookSlots = kStg03HookSlotList;
    f.hookSlotCount = 2;
    f.splash = true;
    f.extras = Stg03StartLights;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg03_fog.bin";
    f.messages = "mh0003";
    f.bank = Stg03Bank;
    f.seTable = &kStg03SeTableRecord;
    f.afterInitStep = Stg03AfterInitStep;
    f.afterFreeStep = Stg03AfterFreeStep;
    return f;
}

}  // namespace

Task* Stg03LightTasks[2] = {nullptr, nullptr};

const char* Stg03MusicTrack() { return FindStageModuleString(StageModuleData::Music, kStg03Stage); }

void Stg03BgmStart(Task*) { StartTwoPlayerMusicAtPose(kStg03Stage, kStg03MusicPhase, kStg03MusicStep); }

const char* Stg03PictureName() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStg03Stage); }

const ObjectList* Stg03ObjectList() {
    BuildStageObjectList(&gStg03ObjectList, gStg03Rows, kStg03Rows, kStg03ObjectRows, kStg03ObjectLoads,
                         kStg03ObjectLoadCount, FindObjectLoadFunction);
    return &gStg03ObjectList;
}
const SeTable* Stg03SeTable() { return &kStg03SeTableRecord; }
const StageFrame& Stg03Frame() { return KeepStageFrame(&gStg03Frame, &gStg03MotionListName, Stg03MakeFrame); }

// The init needs the land table: without it the stage is refused, said, as
// without its mode file, before any task or block is made.
void Stg03Select() { SelectStageWithLand(kStg03Stage, "stg03", &Stg03Mode); }

void Stg03Init() { RunStageInit(Stg03Frame()); }

void Stg03Free() {
    RunStageFree();
    // A free with no stage built leaves no lights either.
    Stg03FreeLights();
}

// Stage 3 has no work of its own each frame.
int32_t Stg03Exec() { return 0; }

void Stg03RegisterMotions() { InstallStageMotions(StageFrameNow.motions); }

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones and its paths.
namespace {
const StageDataNames kStg03StageDataRow = {kStg03Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg03DeathZonesName, nullptr};
const StagePathNames kStg03PathRow = {kStg03Stage, kStg03PathsName, {}};
}  // namespace

// Stage 3's entry in the stage list.
extern const StageModule Stg03Module = {.mode = {"stg03", Stg03Select, NoModeEpilog()},
                                        .objectLoads = kStg03SharedLoads,
                                        .objectLoadCount = kStg03SharedLoadCount,
                                        .dataNames = &kStg03StageDataRow,
                                        .paths = &kStg03PathRow};
