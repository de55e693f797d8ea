// Stage 44's module and what stages 44 and 50 share: see stg44.h.
#include "src/stg44/stg44.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/enemy_bomb.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task_display.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg44/gravity_fields.h"
#include "src/stg44/lorries.h"
#include "src/stg44/stg44_data.h"

namespace {
void Stg44BindUvList();
}  // namespace

ModeDescriptor Stg44Mode = {
    {'S', 'T', 'G', '4', '4', ' ', ' ', ' '}, ModeKindPlay, InitStage44, FreeStage44, Stage44Exec};

const SpaceHuntStage kStg44Values = {44,
                                     "stg44",
                                     "uvcinfo_stg44",
                                     "uvcCount_stg44",
                                     "objLandTable0044_uv",
                                     "stg44_fogA.bin",
                                     "stg44_fogB.bin",
                                     "eh0044",
                                     &stg44::MoverManagerExec,
                                     &Stg44BindUvList};
const SpaceHuntStage* SpaceHuntNow = nullptr;
SpaceHuntFog SpaceHuntFogNow = {};
SpaceHuntData SpaceHuntDataNow = {};
Task* SpaceHuntBgTask = nullptr;
Task* SpaceHuntMoverTask = nullptr;

namespace {

constexpr int kStg44 = 44;

// ---- Effect table: 13 rows of "se_ac_mp.mlt" ----

// Rows 0-2 cues 0, 1 and 5 of slot 5 (row 1 heard to 2,000), rows 3-9 cues
// 10-16 of slot 5, rows 10-12 cues 0-2 of slot 6 at priority 2 in group B.
const SeEntry gStg44SeEntries[kStg44SeRows] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 2000}, {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0},
    {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0},   {5, 0, 0, 0, 14, 0}, {5, 0, 0, 0, 15, 0}, {5, 0, 0, 0, 16, 0},
    {6, 2, 2, 0, 0, 0},  {6, 2, 2, 0, 1, 0},    {6, 2, 2, 0, 2, 0},
};
const SeTable kStg44SeTable = {kStg44SeRows, gStg44SeEntries};

// ---- Texture tables ----

constexpr uint32_t kStg44TexCapacity = 64;
VxTexName gStg44TexNames[5][kStg44TexCapacity] = {};
VxTexlist gStg44Lists[5] = {{gStg44TexNames[0], kStg44TexCapacity},
                            {gStg44TexNames[1], kStg44TexCapacity},
                            {gStg44TexNames[2], kStg44TexCapacity},
                            {gStg44TexNames[3], kStg44TexCapacity},
                            {gStg44TexNames[4], kStg44TexCapacity}};
// "objtex_stg44", "efftex_common", "objtex_common", "landtx44_uv" (into the
// data module's list when it has one), the land's list (bound only), the end.
constexpr int kStg44UvPair = 3, kStg44LandPair = 4;
TexlistPair gStg44ObjectTextures[6] = {{"objtex_stg44", &gStg44Lists[0]},
                                       {"efftex_common", &gStg44Lists[1]},
                                       {"objtex_common", &gStg44Lists[2]},
                                       {"landtx44_uv", &gStg44Lists[3]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
// "bgtex44", the land's list again, the end.
TexlistPair gStg44BackgroundTextures[3] = {{"bgtex44", &gStg44Lists[4]}, {nullptr, nullptr}, {nullptr, nullptr}};

void Stg44Say(const std::string& line) { SayOnce(line); }

// "landtx44_uv" goes into the data module's "texlist_landtx44_uv" when it
// has one (else into the program's own list).
void Stg44BindUvList() {
    VxTexlist* uv = TakeStageTexlist("stg44", "texlist_landtx44_uv", "its animated land draws untextured");
    gStg44ObjectTextures[kStg44UvPair].list = uv != nullptr ? uv : &gStg44Lists[3];
}

// The object hooks filled when empty: the ring scatter, the item panel, the
// spin sparkle, the hunt piece and its get sign.
constexpr int kStg44HookSlots[] = {kHookRingLoss, kHookItemPanel, kHookSparkle, 3, kHookHuntPieceFound};

const char* Stg44Track() { return FindStageModuleString(StageModuleData::Music, kStg44); }
const char* Stg44Bank() { return "se_ac_mp.mlt"; }
const DeathZoneEntry* Stg44DeathZones() { return FindStageDeathZones(kStg44); }

void Stg44StartPaths() { SpaceHuntStartPaths(kStg44); }

std::string gStg44MotionListName;

StageFrame Stg44MakeFrame() {
    StageFrame f{};
    f.stage = kStg44;
    f.logName = "stg44";
    f.order = StageFrameOrder::Module;
    f.sortQueueCapacity = kStg44SortQueue;
    f.objectTextures = gStg44ObjectTextures;
    f.landPair = kStg44LandPair;
    f.backgroundTextures = gStg44BackgroundTextures;
    f.backgroundLandPair = 1;
    f.objectList = Stg44ObjectList;
    f.lightFile = "stg44_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg44Track;
    f.startPaths = Stg44StartPaths;
    f.backgroundExec = &SpaceHuntBgExec;
    f.backgroundDisplay = &Stage44BgDisplay;
    f.backgroundSortedDisplay = &Stage44SkyDisplay;
    f.backgroundRelease = &SpaceHuntBgDestructor;
    f.findDeathZones = Stg44DeathZones;
    f.hookSlots = kStg44HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg44HookSlots / sizeof kStg44HookSlots[0]);
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.messages = "mh0044";
    f.hintBoxes = "bh0044";
    f.bank = Stg44Bank;
    f.seTable = &kStg44SeTable;
    f.afterInitStep = &SpaceHuntAfterInitStep;
    f.ownFree = &SpaceHuntOwnFree;
    return f;
}
StageFrame gStg44Frame = Stg44MakeFrame();

// ---- Sky ----

// The sky is drawn without fog unless the fog override holds it; the fog's
// state before the sky comes back after it.
uint8_t Stg44FogOff() {
    const uint8_t was = vxFogSettings.enable;
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    return was;
}
void Stg44FogBack(uint8_t was) {
    if (vxFogSettings.lock != 0) return;
    vxFogSettings.enable = was;
    vxApplyFog();
}

void Stg44DrawTree(VxObject* tree, VxTexlist* list) {
    if (tree == nullptr || vxPushMatrix() == 0) return;
    if (list != nullptr) vxSetTexlist(list);
    vxDrawMeshObject(tree);
    vxPopMatrix();
}

// A planet about its model's centre: translate to its node, to the centre,
// turn X then Y, scale, and back by the centre. Stage 50's planets are chunk
// models, stage 44's mesh models.
void Stg44DrawPlanet(VxObject* node, VxTexlist* list, int32_t turnX, int32_t turnY, float scale) {
    if (node == nullptr || node->model == nullptr || vxPushMatrix() == 0) return;
    const bool chunk = SpaceHuntNow != nullptr && SpaceHuntNow->stage == 50;
    const float* c = chunk ? node->chunkModel()->center : node->meshModel()->center;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, node->pos[0], node->pos[1], node->pos[2]);
    vxTranslate(m, c[0], c[1], c[2]);
    if (turnX != 0) vxRotateX(m, turnX);
    if (turnY != 0) vxRotateY(m, turnY);
    vxScale(m, scale, scale, scale);
    vxTranslate(m, -c[0], -c[1], -c[2]);
    if (list != nullptr) vxSetTexlist(list);
    if (chunk) vxDrawChunkModel(node->chunkModel());
    else vxDrawMeshModel(node->meshModel());
    vxPopMatrix();
}

// The sky around the viewer, fog off: the star field, the haze dome, then
// planets A, B and C.
void Stg44DrawSky() {
    const SpaceHuntData& d = SpaceHuntDataNow;
    const uint32_t f = StageFrameCounter;
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    const uint8_t fog = Stg44FogOff();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
        if (d.sky[0] != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 6000.0f, 0.0f);
            Stg44DrawTree(d.sky[0], d.skyList);
            vxPopMatrix();
        }
        if (d.sky[1] != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 1500.0f, 0.0f);
            vxScale(vxCurrentMatrix(), 1.6f, 1.0f, 1.6f);
            Stg44DrawTree(d.sky[1], d.skyList);
            vxPopMatrix();
        }
        Stg44DrawPlanet(d.sky[2], d.skyList, int32_t(f), int32_t(2u * f), 2.5f);
        Stg44DrawPlanet(d.sky[3], d.skyList, int32_t(2u * f + 0x3000u), int32_t(2u * f), 2.5f);
        Stg44DrawPlanet(d.sky[4], d.skyList, 0, int32_t(2u * f), 1.5f);
        vxPopMatrix();
    }
    Stg44FogBack(fog);
}

// A mesh object tree of the running stage's data, when it lies whole in the
// data module (else not drawn, said once).
bool Stg44TreeFits(const VxObject* node, int depth) {
    for (int guard = 0; node != nullptr && guard < 1024; ++guard, node = node->sibling) {
        if (depth > 32 || !InsideDataModule(node, sizeof *node)) return false;
        if (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxMeshModel))) return false;
        if (node->child != nullptr && !Stg44TreeFits(node->child, depth + 1)) return false;
    }
    return node == nullptr;
}

StageItemFinds<Stg44Data>& Stg44RunningFinds() {
    return SpaceHuntNow != nullptr && SpaceHuntNow->stage == 50 ? Stg50Finds() : Stg44Finds();
}

VxObject* Stg44SkyTree(Stg44Data item) {
    StageItemFinds<Stg44Data>& finds = Stg44RunningFinds();
    VxObject* tree = finds.Node(item);
    if (tree == nullptr || Stg44TreeFits(tree, 0)) return tree;
    Stg44Say(std::string(SpaceHuntNow->logName) + ": " + finds.Name(item) +
             " does not fit the data module: it is not drawn\n");
    return nullptr;
}

void Stg44TakeData(const SpaceHuntStage& v) {
    SpaceHuntData& d = SpaceHuntDataNow;
    d = SpaceHuntData{};
    if (v.uvLand != nullptr) d.landUv = TakeStageLandSet(v.logName, v.uvLand);
    const UvcRows uvc = TakeUvcRows16(v.logName, v.uvRows, v.uvCount);
    d.uvc = uvc.rows;
    d.uvcCount = uvc.count;
    StageItemFinds<Stg44Data>& finds = Stg44RunningFinds();
    d.sky[0] = Stg44SkyTree(Stg44Data::SkyStars);
    d.sky[1] = Stg44SkyTree(Stg44Data::SkyDome);
    const Stg44Data planets[3] = {Stg44Data::SkyPlanetA, Stg44Data::SkyPlanetB, Stg44Data::SkyPlanetC};
    for (int i = 0; i < 3; ++i) d.sky[2 + i] = v.stage == 50 ? finds.ChunkNode(planets[i]) : finds.MeshNode(planets[i]);
    d.skyList = finds.Texlist(Stg44Data::SkyList);
}

// The UV rows at stage frame f: scroll rows move their texture coordinates,
// glow rows take the glow colour.
void Stg44AnimateRows(const UvcInfoRecord* rows, int32_t count, uint32_t f) {
    const uint32_t glow = SpaceHuntGlowColour(f);
    for (int32_t i = 0; i < count; ++i) {
        const UvcInfoRecord& row = rows[i];
        if (row.node == nullptr || row.node->model == nullptr) continue;
        VxChunkModel* model = row.node->chunkModel();
        if (row.mode == 0)
            OffsetModelUV(row.source, model, SpaceHuntUvOffset(row.uSpeed, f), SpaceHuntUvOffset(row.vSpeed, f));
        else SetUvcRowColour(model, glow);
    }
}

// A missed player burns: an explosion particle on each player whose missed
// sequence (a child of the death-zone task carrying his number) runs.
void Stg44BurnMissedPlayers() {
    Task* zones = CurrentDeathZoneTask;
    if (zones == nullptr || zones->child == nullptr) return;
    Task* first = zones->child;
    Task* second = first->next != first ? first->next : nullptr;
    auto owner = [](Task* t) { return t != nullptr && t->userWork != nullptr ? int(t->userWork->data[0]) : -1; };
    for (int p = 0; p < 2; ++p) {
        if (PlayerTasks[p] == nullptr || PlayerObjectWorks[p] == nullptr) continue;
        if (owner(first) != p && owner(second) != p) continue;
        PlayerVelocityWork* w = PlayerVelocityWorks[p];
        const VxVector v = w != nullptr ? PlayerVelocityOf(w)->velocity : VxVector{0, 0, 0};
        SpawnExplosionParticle(&PlayerObjectWorks[p]->pos, &v, 3.0f + 3.5f * float(crt::rand()) / 32768.0f);
    }
}

void Stg44MoverManagerDestructor(Task* task) {
    if (SpaceHuntMoverTask == task) SpaceHuntMoverTask = nullptr;
}

}  // namespace

const StageFrame& Stg44Frame() { return gStg44Frame; }
const SeTable* Stg44SeTable() { return &kStg44SeTable; }
void Stg44Select() { SetCurrentMode(&Stg44Mode); }

int32_t SpaceHuntUvOffset(int16_t speed, uint32_t frame) {
    const int32_t a = int32_t((8u * frame) & 0xFFFFu);
    const uint16_t product = uint16_t(uint32_t(int32_t(speed) * a));
    return int32_t(product & 0x1FFu);
}

uint32_t SpaceHuntGlowColour(uint32_t frame) {
    return LerpColor(0xFF101010u, 0xFFFFFFFFu, 0.5f + 0.5f * vxSin(int32_t(512u * frame)));
}

void SpaceHuntStart(const SpaceHuntStage& values) {
    SpaceHuntNow = &values;
    SpaceHuntBgTask = nullptr;
    SpaceHuntMoverTask = nullptr;
    // The neutral record: all zero with the far distance of no fog.
    SpaceHuntFogNow = SpaceHuntFog{};
    SpaceHuntFogNow.neutral.farDistance = kFogOffDistance;
    SpaceHuntFogNow.a = SpaceHuntFogNow.neutral;
    SpaceHuntFogNow.b = SpaceHuntFogNow.neutral;
}

void InitStage44() {
    SpaceHuntStart(kStg44Values);
    gStg44MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg44);
    gStg44Frame.motionListSymbol =
        FindStageData(gStg44MotionListName.c_str()) != nullptr ? gStg44MotionListName.c_str() : nullptr;
    RunStageInit(gStg44Frame);
}

void FreeStage44() { RunStageFree(); }

void SpaceHuntAfterInitStep(int step) {
    const SpaceHuntStage* v = SpaceHuntNow;
    if (v == nullptr) return;
    switch (step) {
        case 2:
            // The land lit from the point lights; stage 50's land manager
            // keeps a depth-sort queue of its own.
            if (StageFrameNow.land != nullptr) LandPointLightMode = 1;
            if (v->stage == 50 && StageFrameNow.land != nullptr) CreateEpTask(kStg44SortQueue, nullptr);
            if (v->bindUvList != nullptr) v->bindUvList();
            break;
        case 3:
            // The rows and the sky are taken once, when the stage starts.
            Stg44TakeData(*v);
            break;
        case 9: SpaceHuntBgTask = StageFrameNow.backgroundTask; break;
        case 12:
            // The hunt: the stage's hint keys and piece paths, its hint texts.
            TakeStageHuntHints(v->stage, v->logName);
            LoadHintMessages(v->hintTexts);
            break;
        case 15:
            if (StageFrameNow.frame != nullptr && StageFrameNow.frame->hintBoxes != nullptr &&
                HintBoxMessageTable == nullptr)
                HintBoxMessageTable = LoadLanguageFile(StageFrameNow.frame->hintBoxes);
            break;
        case 16:
            // The fog: its task without data, the three records (a missing
            // file leaves its record neutral), the blend from the neutral one.
            vxFogSettings.enable = 1;
            if (vxFogSettings.lock == 0) vxApplyFog();
            StartFogTaskNoFile();
            if (LoadFogFile(v->fogA, &SpaceHuntFogNow.a) == 0) SpaceHuntFogNow.a = SpaceHuntFogNow.neutral;
            if (LoadFogFile(v->fogB, &SpaceHuntFogNow.b) == 0) SpaceHuntFogNow.b = SpaceHuntFogNow.neutral;
            SpaceHuntBlendFog(0);
            break;
        case 19:
            LoadEnemyBombTextures();
            CrashDebrisSettings = {0.99f, 0.03f, 60, 30.0f};
            break;
        default: break;
    }
}

void SpaceHuntStartPaths(int32_t stage) {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    const StagePathNames* names = FindStagePathNames(stage);
    const PathRecord* const* paths =
        names != nullptr ? TakePathList(FindStageData(names->list), names->controls, kStagePathControlCapacity)
                         : nullptr;
    StartManagePath(paths != nullptr ? paths : kNoPaths);
}

void SpaceHuntOwnFree() {
    if (SpaceHuntMoverTask != nullptr) FreeTask(SpaceHuntMoverTask);
    SpaceHuntMoverTask = nullptr;
    FreeHintBoxMessages();
    FreeHintMessages();
    if (SpaceHuntNow != nullptr) ReleaseStageHuntHints(SpaceHuntNow->stage);
    HuntHintRows = nullptr;
    HuntHintRowCount = -1;
    if (FogControl.a == &SpaceHuntFogNow.neutral) FogControl = {nullptr, nullptr, 0.0f};
    SpaceHuntDataNow = SpaceHuntData{};
    gStg44ObjectTextures[kStg44UvPair].list = &gStg44Lists[3];
    SpaceHuntNow = nullptr;
}

int32_t Stage44Exec() { return SpaceHuntExec(); }

int32_t SpaceHuntExec() {
    const SpaceHuntStage* v = SpaceHuntNow;
    if (v == nullptr) return 0;
    if (SpaceHuntMoverTask == nullptr && v->moverExec != nullptr) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, v->moverExec, "ObjSetManExec");
        if (task != nullptr) {
            task->destructor = &Stg44MoverManagerDestructor;
            SpaceHuntMoverTask = task;
            v->moverExec(task);
        }
    }
    const ObjectWork* p0 = PlayerObjectWorks[0];
    if (p0 != nullptr && p0->pos.y < kStg44DroneHeight) {
        const LandViewCamera& camera = LandViewCameras[0];
        const VxVector at = {camera.pos.x, kStg44DroneY, camera.pos.z};
        PlaySoundEffectTimedAt(SoundOwnerKey(StageModeTask), &at, kStg44DroneEffect, 1, kStg44DroneVolume,
                               kStg44DroneFrames);
    }
    stg44::UpdatePlayerGravity();
    return 0;
}

void SpaceHuntBlendFog(int32_t viewAngleX) {
    const float s = vxSin(viewAngleX);
    FogControl = {&SpaceHuntFogNow.neutral, s > 0.0f ? &SpaceHuntFogNow.a : &SpaceHuntFogNow.b, std::fabs(s)};
}

void SpaceHuntBgExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    SpaceHuntBgTask = task;
    SpaceHuntBlendFog(LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].ang.x);
    const SpaceHuntData& d = SpaceHuntDataNow;
    if (d.uvc != nullptr) Stg44AnimateRows(d.uvc, d.uvcCount, StageFrameCounter);
    Stg44BurnMissedPlayers();
}

void SpaceHuntBgDestructor(Task* task) {
    if (SpaceHuntBgTask == task) SpaceHuntBgTask = nullptr;
}

void Stage44BgDisplay(Task*) {
    if (StageViewHidden()) return;
    DisplayPassCode = 1;
    Stg44DrawSky();
    if (SpaceHuntDataNow.landUv == nullptr) return;
    DisplayPassCode = 3;
    DrawLandTableEntries(SpaceHuntDataNow.landUv);
}

void Stage44SkyDisplay(Task*) {
    if (StageViewHidden()) return;
    Stg44DrawSky();
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
const StageDataNames kStg44DataRow = {
    44, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0044", nullptr};
const StagePathNames kStg44PathRow = {44, "korvalePaths0044", {}};
}  // namespace

// Stage 44's entry in the stage list.
extern const StageModule Stg44Module = {
    .mode = {"stg44", Stg44Select, NoModeEpilog()}, .dataNames = &kStg44DataRow, .paths = &kStg44PathRow};
