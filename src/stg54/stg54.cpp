// Stage 54's module, its masks, walls, music and flames: see stg54.h.
#include "src/stg54/stg54.h"

#include <iterator>
#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stg54/stg54_data.h"

ModeDescriptor Stg54Mode = {
    {'S', 'T', 'G', '5', '4', ' ', ' ', ' '}, ModeKindPlay, InitStage54, FreeStage54, Stage54ExecSetup};

namespace {

StageFrame gStg54Frame{};
std::string gStg54MotionListName;

// ---- Texture tables: the common two, the fortress's archive, the stage's
// own (16), the fortress's red fire, the containers, the land's list;
// "bgtex28" and "stg54_fire".

constexpr uint32_t kStg54TexCapacity = 64;
constexpr int kStg54LandPair = 6;
VxTexName gStg54Names[8][kStg54TexCapacity] = {};
VxTexlist gStg54Lists[8] = {{gStg54Names[0], kStg54TexCapacity}, {gStg54Names[1], kStg54TexCapacity},
                            {gStg54Names[2], kStg54TexCapacity}, {gStg54Names[3], 16},
                            {gStg54Names[4], kStg54TexCapacity}, {gStg54Names[5], kStg54TexCapacity},
                            {gStg54Names[6], kStg54TexCapacity}, {gStg54Names[7], kStg54TexCapacity}};
TexlistPair gStg54Textures[8] = {{"efftex_common", &gStg54Lists[0]},
                                 {"objtex_common", &gStg54Lists[1]},
                                 {"objtex_stg28", &gStg54Lists[2]},
                                 {"objtex_stg54", &gStg54Lists[3]},
                                 {"stg28_fire_red", &gStg54Lists[4]},
                                 {"eggconttex", &gStg54Lists[5]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg54Background[3] = {{"bgtex28", &gStg54Lists[6]}, {"stg54_fire", &gStg54Lists[7]}, {nullptr, nullptr}};

const StageLight kStg54Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// The fortress's effect table: ids 0 to 15 cues 0 to 15 of slot 5 (the
// ship's 10, the chimneys' 12 and 13 among them).
constexpr SeEntry Stg54SeRow(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kStg54SeRows[16] = {
    Stg54SeRow(0),  Stg54SeRow(1),  Stg54SeRow(2),  Stg54SeRow(3),  Stg54SeRow(4),  Stg54SeRow(5),
    Stg54SeRow(6),  Stg54SeRow(7),  Stg54SeRow(8),  Stg54SeRow(9),  Stg54SeRow(10), Stg54SeRow(11),
    Stg54SeRow(12), Stg54SeRow(13), Stg54SeRow(14), Stg54SeRow(15),
};
const SeTable kStg54SeTable = {16, kStg54SeRows};

const char* Stg54Bank() { return kStg54Bank; }
const DeathZoneEntry* Stg54DeathZones() { return FindStageDeathZonesOrSay(kStg54Stage, "stg54"); }
void Stg54StartPaths() { StartStagePaths(kStg54Stage); }

// ---- The walls

// The cube of every wall: class 4, kind 0, mask 0x77, strength 0x0C, flags
// 0x2000, centred on the task.
CollisionShape Stg54WallCube(int i) {
    const VxVector& s = stg54::kWallSizes[i];
    return {0, kShapeBox, 0x77, 0x0C, 0x2000, {0.0f, 0.0f, 0.0f}, s.x, s.y, s.z, 0, 0, 0};
}

// The walls' camera areas, by the index kept in the task's first spare word
// (index + 1; 0: none).
CameraAreaEntry* gStg54WallAreas[stg54::kWalls] = {};

void Stg54MakeWalls() {
    for (int i = 0; i < stg54::kWalls; ++i) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &stg54::BgColi, "ColiExec");
        if (task == nullptr) continue;
        task->destructor = &stg54::Stage54ColiDestructor;
        task->spare[0] = 0;
        if (task->objectWork == nullptr) continue;
        task->objectWork->pos = stg54::kWallPositions[i];
        const CollisionShape cube = Stg54WallCube(i);
        CollisionInit(task, &cube, 1, 4);
        // The camera stops at the same box (form 3).
        struct {
            int32_t shape;
            VxVector centre;
            int32_t angleX, angleY, angleZ;
            float halfWidth, halfHeight, halfDepth;
        } body = {3, stg54::kWallPositions[i], 0, 0, 0, cube.a, cube.b, cube.c};
        static_assert(sizeof body == 40, "the camera area body is 40 bytes");
        gStg54WallAreas[i] = CameraAddCollisionArea(&body);
        if (gStg54WallAreas[i] != nullptr) task->spare[0] = uint32_t(i + 1);
    }
}

// ---- The frame

uint8_t gStg54LandReadyFound = 0;

void Stg54EarlyTasks() {
    gStg54LandReadyFound = LandReady;
    Task* clip = CreateTaskWithWorks(kTaskWorkObject, 0, &stg54::Stage54BgClip, "BgClip");
    if (clip != nullptr && clip->objectWork == nullptr) FreeTask(clip);
    stagecommon::BattleStreamName = kStg54BattleStream;
    stagecommon::BattleMusicPhase = kStg54MusicPhase;
    stagecommon::BattleMusicStep = kStg54MusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = true;
    Task* music = CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
    if (music != nullptr && music->objectWork == nullptr) FreeTask(music);
}

constexpr int kStg54HookSlots[] = {kHookRingLoss, kHookItemPanel};

void Stg54AfterInitStep(int step) {
    switch (step) {
        case 9:
            if (Task* bg = StageFrameNow.backgroundTask) bg->display3 = &stg54::Stage54BgDisplayGlow;
            Stg54MakeWalls();
            break;
        case 13:
            // Held off, the stored range and colour kept.
            vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
            break;
        case 19: LandReady = gStg54LandReadyFound; break;
        default: break;
    }
}

void Stg54OwnFree() {
    stagecommon::BattleStreamName = nullptr;
    stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
    stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
    stagecommon::BattleMusicStopsInLaterPhases = false;
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
}

StageFrame Stg54MakeFrame() {
    StageFrame f{};
    f.stage = kStg54Stage;
    f.logName = "stg54";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stg54EarlyTasks;
    f.drawDistance = kStg54DrawDistance;
    f.copyLandHeader = true;
    f.objectTextures = gStg54Textures;
    f.landPair = kStg54LandPair;
    f.backgroundTextures = gStg54Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg54ObjectList;
    f.defaultLights[0] = &kStg54Lights[0];
    f.defaultLights[1] = &kStg54Lights[1];
    f.lightFile = "stg54_light.bin";
    f.startPaths = Stg54StartPaths;
    f.backgroundDisplay = &stg54::Stage54BgDisplay;
    f.findDeathZones = Stg54DeathZones;
    f.hookSlots = kStg54HookSlots;
    f.hookSlotCount = int32_t(std::size(kStg54HookSlots));
    f.fog = StageFogChoice::None;
    f.objectLightManager = true;
    f.messages = "mh0054";
    f.bank = Stg54Bank;
    f.seTable = &kStg54SeTable;
    f.afterInitStep = Stg54AfterInitStep;
    f.ownFree = Stg54OwnFree;
    return f;
}

// The flames' model and texture list.
VxChunkModel* Stg54FlameModel() {
    VxObject* node = Stg54Finds().ChunkNode(Stg54Data::FlameModel);
    return node != nullptr ? node->chunkModel() : nullptr;
}

}  // namespace

namespace stg54 {

int32_t FlamesDrawn = 0;

const VxVector kWallPositions[kWalls] = {
    {9845.0f, -29000.0f, 13080.0f},
    {9845.0f, -29000.0f, 9560.0f},
    {9845.0f, -23500.0f, 11320.0f},
    {9845.0f, -33070.0f, 11320.0f},
};
const VxVector kWallSizes[kWalls] = {
    {15.0f, 8000.0f, 1500.0f},
    {15.0f, 8000.0f, 1500.0f},
    {15.0f, 4000.0f, 275.0f},
    {15.0f, 4000.0f, 275.0f},
};

uint32_t MaskAt(float x, float z) {
    if (x < -1250.0f) return 512;
    if (z < 4900.0f) return 2;
    if (x < 1560.0f) return 4;
    if (z < 7500.0f) return 8;
    if (x < 6700.0f) return z < 9300.0f ? 16 : 32;
    if (x < 7500.0f) return 64;
    if (x < 9840.0f) return 128;
    return 256;
}

void Stage54BgClip(Task*) {
    for (int v = 0; v < 2; ++v) LandVisibilityMask[v] = MaskAt(LandViewCameras[v].pos.x, LandViewCameras[v].pos.z);
}

void BgColi(Task* task) {
    if (task != nullptr && task->objectWork != nullptr) CollisionRegister(task);
}

CameraAreaEntry* WallCameraArea(const Task* task) {
    if (task == nullptr || task->spare[0] == 0 || task->spare[0] > uint32_t(kWalls)) return nullptr;
    return gStg54WallAreas[task->spare[0] - 1];
}

void Stage54ColiDestructor(Task* task) {
    CameraAreaEntry* area = WallCameraArea(task);
    if (area == nullptr) return;
    // The area's first word cleared: the area is free again.
    area->kind = 0;
    gStg54WallAreas[task->spare[0] - 1] = nullptr;
    task->spare[0] = 0;
}

int CollectFlamePoints(const VxObject* first, bool inModule, const VxObject** out) {
    int n = 0;
    for (const VxObject* node = first; node != nullptr && n < kFlames; node = node->sibling.get()) {
        // A chain of the data module ends where it leaves the module image.
        if (inModule && !InsideDataModule(node, sizeof(VxObject))) break;
        out[n++] = node;
    }
    return n;
}

void Stage54DrawFlames() {
    FlamesDrawn = 0;
    VxChunkModel* model = Stg54FlameModel();
    StageItemFinds<Stg54Data>& finds = Stg54Finds();
    const VxObject* first = finds.Node(Stg54Data::FlamePoints);
    if (model == nullptr || first == nullptr) return;
    const VxObject* points[kFlames] = {};
    const int count = CollectFlamePoints(first, finds.Overridden(Stg54Data::FlamePoints) == nullptr, points);
    const StageTexlistKeep keep;
    if (VxTexlist* list = finds.Texlist(Stg54Data::FlameTexlist, 1)) vxSetTexlist(list);
    else vxSetTexlist(&gStg54Lists[3]);
    const bool held = vxFogSettings.lock != 0;
    vxFogSettings.enable = 0;
    if (!held) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    const VxVector eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const uint32_t t = GlobalFrameCounter;
    for (int n = 0; n < count; ++n) {
        const float* p = points[n]->pos;
        const float dx = p[0] - eye.x, dy = p[1] - eye.y, dz = p[2] - eye.z;
        if (dx * dx + dy * dy + dz * dz >= kFlameRangeSquared) continue;
        SetChunkFirstTexture(model, FlamePicture(t, uint32_t(n)));
        if (vxPushMatrix() == 0) break;
        VxMatrix* top = vxCurrentMatrix();
        vxTranslate(top, p[0], p[1], p[2]);
        const float vx = top->m[0][3], vy = top->m[1][3], vz = top->m[2][3];
        if (vz < 0.0f && vxPushMatrix() != 0) {
            // Facing the camera: no turn, only the view-space place.
            VxMatrix* face = vxCurrentMatrix();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) face->m[r][c] = r == c ? 1.0f : 0.0f;
            vxTranslate(face, vx, vy, vz);
            vxDrawChunkModel(model);
            ++FlamesDrawn;
            vxPopMatrix();
        }
        vxPopMatrix();
    }
    vxFogSettings.enable = 1;
    if (!held) vxSetFog(vxFogSettings.mode, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void Stage54BgDisplay(Task*) {
    // The fortress's far background lists are drawn by stage 28's own
    // background; this stage has none of its own to draw here.
}

void Stage54BgDisplayGlow(Task*) {
    if (StageViewHidden() || CurrentViewportIndex > 1) return;
    Stage54DrawFlames();
}

}  // namespace stg54

const StageFrame& Stg54Frame() {
    if (gStg54Frame.logName == nullptr) gStg54Frame = Stg54MakeFrame();
    return gStg54Frame;
}

void Stg54Select() { SetCurrentMode(&Stg54Mode); }

void InitStage54() {
    Stg54Frame();
    // The fortress's stage motions (192 to 198 and 86).
    gStg54MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg54FurnishedBy);
    gStg54Frame.motionListSymbol =
        FindStageData(gStg54MotionListName.c_str()) != nullptr ? gStg54MotionListName.c_str() : nullptr;
    RunStageInit(gStg54Frame);
}

void FreeStage54() { RunStageFree(); }

// Run once: the mode task's exec becomes the empty function.
int32_t Stage54ExecSetup() {
    CreateChimneyBgTasks(FortressChimneyStage::Stage54, Stg54Finds().Node(Stg54Data::ChimneyChain));
    if (StageModeTask != nullptr) StageModeTask->exec = &EmptyFunction;
    return 0;
}

namespace {
const StageDataNames kStg54DataRow = {kStg54Stage,        {nullptr, nullptr},       {nullptr, nullptr},
                                      {nullptr, nullptr}, "korvaleStg54DeathZones", nullptr};
const StagePathNames kStg54PathRow = {kStg54Stage, "korvaleStg54Paths", {}};
}  // namespace

// Stage 54's entry in the stage list.
extern const StageModule Stg54Module = {
    .mode = {"stg54", Stg54Select, NoModeEpilog()}, .dataNames = &kStg54DataRow, .paths = &kStg54PathRow};
