// Stage 46's module, its background tasks and their displays: see stg46.h.
#include "src/stg46/stg46.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/texlist_keep.h"
#include "src/stagecommon/view_height.h"
#include "src/stg46/stg46_data.h"

ModeDescriptor Stg46Mode = {
    {'S', 'T', 'G', '4', '6', ' ', ' ', ' '}, ModeKindPlay, InitStage46, FreeStage46, Stage46ExecSetup};

namespace {

StageFrame gStg46Frame{};
std::string gStg46MotionListName;
FogData gStg46Fog{};
// The fog hold found by the init, put back by the free (the fog display
// locks and unlocks it per viewport).
int32_t gStg46FoundFogLock = 0;

Task* gStg46FogTask = nullptr;
Task* gStg46Bg2Task = nullptr;
Task* gStg46Bg3Task = nullptr;

// The overlay state of the surfaces, falls and butterflies: the control word
// without 0x220 and with `bits`, constant alpha 255 and the material word,
// put back when it ends.
struct Stg46Overlay {
    uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
    Stg46Overlay(uint32_t bits, uint32_t material) {
        VxDrawFlags = (flags & ~0x220u) | bits;
        VxStripFlagAndMask = 255u;
        VxStripFlagOrMask = material;
    }
    ~Stg46Overlay() {
        VxDrawFlags = flags;
        VxStripFlagAndMask = andMask;
        VxStripFlagOrMask = orMask;
    }
};

// ---- Texture tables: "levupdai_tmtex", the coast's archive, the lagoon's,
// the common two, the coast's surface frames, the lagoon's water, ripples
// and foam, the land's list; "bgtex46".

constexpr uint32_t kStg46TexCapacity = 64;
constexpr uint32_t kStg46SurfaceFrames = 29;
constexpr int kStg46SurfacePair = 5, kStg46WaterPair = 6, kStg46LandPair = 9;
VxTexName gStg46Names[9][kStg46TexCapacity] = {};
VxTexName gStg46SurfaceNames[kStg46SurfaceFrames] = {};
VxTexlist gStg46Lists[10] = {
    {gStg46Names[0], kStg46TexCapacity}, {gStg46Names[1], kStg46TexCapacity}, {gStg46Names[2], kStg46TexCapacity},
    {gStg46Names[3], kStg46TexCapacity}, {gStg46Names[4], kStg46TexCapacity}, {gStg46SurfaceNames, kStg46SurfaceFrames},
    {gStg46Names[5], kStg46TexCapacity}, {gStg46Names[6], kStg46TexCapacity}, {gStg46Names[7], kStg46TexCapacity},
    {gStg46Names[8], kStg46TexCapacity},
};
TexlistPair gStg46Textures[11] = {{"levupdai_tmtex", &gStg46Lists[0]},
                                  {"objtex_stg18", &gStg46Lists[1]},
                                  {"objtex_stg46", &gStg46Lists[2]},
                                  {"efftex_common", &gStg46Lists[3]},
                                  {"objtex_common", &gStg46Lists[4]},
                                  {"stg18_suimenanim", &gStg46Lists[5]},
                                  {"stg46_water", &gStg46Lists[6]},
                                  {"stg46_hamon", &gStg46Lists[7]},
                                  {"stg46_boko", &gStg46Lists[8]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gStg46Background[2] = {{"bgtex46", &gStg46Lists[9]}, {nullptr, nullptr}};

// The coast's effect table: ids 0 to 10 cues 0 to 10 of slot 5.
constexpr int32_t kStg46SeRows = 11;
const SeEntry kStg46SeEntries[kStg46SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0}, {5, 0, 0, 0, 10, 0},
};
const SeTable kStg46SeTable = {kStg46SeRows, kStg46SeEntries};

// Light A in slots 0, 2 and 3, light B in slot 1.
const StageLight kStg46Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// The demo stream in a demo, else the coast's stream.
const char* Stg46Track() {
    return FindStageModuleString(DemoMode != 0 ? StageModuleData::DemoMusic : StageModuleData::Music,
                                 kStg46FurnishedBy);
}
const char* Stg46Bank() { return "se_ac_dl.mlt"; }
const DeathZoneEntry* Stg46DeathZones() { return FindStageDeathZonesOrSay(kStg46Stage, "stg46"); }

// A task with an ObjectWork, or none (freed when the work cannot be had).
Task* Stg46WorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void Stg46FogDestructor(Task* task) {
    if (gStg46FogTask == task) gStg46FogTask = nullptr;
}
void Stg46Bg2Destructor(Task* task) {
    if (gStg46Bg2Task == task) gStg46Bg2Task = nullptr;
}
void Stg46Bg3Destructor(Task* task) {
    if (gStg46Bg3Task == task) gStg46Bg3Task = nullptr;
}

// The frame's "BgClip" gives each viewport the coast's area code of its
// camera.
uint32_t Stg46ViewportMask(int32_t viewport, const VxVector&, const VxVector&) { return GetStageArea(viewport); }

void Stg46EarlyTasks() { gStg46FoundFogLock = vxFogSettings.lock; }

// Slots 0 to 4, 7 and 9, each only when empty.
constexpr int kStg46HookSlots[] = {kHookRingLoss,    kHookSparkle,     kHookItemPanel, 3, 4,
                                   kHookWaterRipple, kHookWaterSurface};

void Stg46AfterInitStep(int step) {
    switch (step) {
        case 8:
            // "FogExec": the underwater fog of each viewport in its display.
            if (Task* fog = Stg46WorkTask(0, &EmptyFunction, "FogExec")) {
                fog->display = stg46::FogDisplay;
                fog->destructor = Stg46FogDestructor;
                if (gStg46FogTask == nullptr) gStg46FogTask = fog;
            }
            break;
        case 13:
            // The fog record kept for under the water; the fog stays off.
            LoadFogFile("stg18_fog.bin", &gStg46Fog);
            break;
        case 15:
            // The hunt: the coast's hint messages and table (eight rows), the
            // lagoon's hint boxes when none are loaded.
            LoadHintMessages("eh0018");
            if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0046");
            TakeStageHuntHints(kStg46FurnishedBy, "stg46");
            if (HuntHintRows != nullptr) HuntHintRowCount = std::min(HuntHintRowCount, kStg46HintCount);
            break;
        default: break;
    }
}

void Stg46AfterFreeStep(int step) {
    if (step == 1) {
        FreeHintMessages();
        ReleaseStageHuntHints(kStg46FurnishedBy);
        HuntHintRows = nullptr;
        HuntHintRowCount = -1;
    }
}

void Stg46OwnFree() {
    if (gStg46FoundFogLock != 0) vxFogSettings.lock = gStg46FoundFogLock;
    else vxUnlockFog();
    if (FogControl.a == &gStg46Fog) FogControl.a = nullptr;
}

StageFrame Stg46MakeFrame() {
    StageFrame f{};
    f.stage = kStg46Stage;
    f.logName = "stg46";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stg46EarlyTasks;
    f.viewportMask = Stg46ViewportMask;
    f.objectTextures = gStg46Textures;
    f.landPair = kStg46LandPair;
    f.backgroundTextures = gStg46Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg46ObjectList;
    f.defaultLights[0] = &kStg46Lights[0];
    f.defaultLights[1] = &kStg46Lights[1];
    f.lightFile = "stg46_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg46Track;
    f.startPaths = StartNoStagePaths;
    f.backgroundSortedDisplay = stg46::BgDisplay;
    f.findDeathZones = Stg46DeathZones;
    f.hookSlots = kStg46HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg46HookSlots / sizeof kStg46HookSlots[0]);
    f.splash = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.sandy = true;
    f.messages = "mh0046";
    f.bank = Stg46Bank;
    f.seTable = &kStg46SeTable;
    f.afterInitStep = Stg46AfterInitStep;
    f.afterFreeStep = Stg46AfterFreeStep;
    f.ownFree = Stg46OwnFree;
    return f;
}

// ---- Drawing helpers

// The current viewport when it is 0 or 1, else -1 (viewports 2 and 3 draw
// no water and change no fog).
int32_t Stg46Viewport() { return CurrentViewportIndex == 0 || CurrentViewportIndex == 1 ? CurrentViewportIndex : -1; }

// True when the viewport's camera is under its area's water: the water
// reaches the eye, or the view crosses it.
bool Stg46UnderWater(int32_t viewport) {
    const CameraState* camera = CameraStates[viewport];
    if (camera == nullptr) return false;
    const float level = GetAreaWaterLevel(viewport);
    return level >= camera->eye.y || CameraViewCrossesHeight(level) != 0;
}

VxTexlist* Stg46List(Stg46Data item, VxTexlist* fallback) { return Stg46Finds().TexlistOr(item, fallback); }

VxChunkModel* Stg46Model(Stg46Data item) { return Stg46Finds().ChunkModel(item); }

// A surface with its animated texture number, at the current matrix.
void Stg46DrawSurface(Stg46Data item, uint32_t number) {
    VxChunkModel* model = Stg46Model(item);
    if (model == nullptr) return;
    vxSetTexlist(Stg46List(Stg46Data::SurfaceTexlist, &gStg46Lists[kStg46SurfacePair]));
    SetChunkFirstTexture(model, number);
    const Stg46Overlay overlay(0x810u, 0x8000u);
    vxDrawChunkModel(model);
}

void Stg46DrawFallAt(Stg46Data item, float y, int32_t turn) {
    VxChunkModel* model = Stg46Model(item);
    if (model == nullptr || vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 200.0f, y, 1450.0f);
    if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
    vxDrawChunkModel(model);
    vxPopMatrix();
}

// Up to `most` chunk models of a tree, depth first (node, its children, its
// next sibling), each node taken only inside the data module unless the
// tree is the program's own.
int Stg46TreeModels(VxObject* node, bool own, VxChunkModel** out, int most, int depth = 0) {
    int n = 0;
    for (int guard = 0; node != nullptr && n < most && guard < 64 && depth < 16; ++guard, node = node->sibling) {
        if (!own && !InsideDataModule(node, sizeof(VxObject))) break;
        if (node->model != nullptr && (own || InsideDataModule(node->model, sizeof(VxChunkModel))))
            out[n++] = node->chunkModel();
        if (n < most) n += Stg46TreeModels(node->child, own, out + n, most - n, depth + 1);
    }
    return n;
}

const VxMotion* Stg46Motion(Stg46Data item, VxObject* tree) {
    if (tree == nullptr) return nullptr;
    StageItemFinds<Stg46Data>& finds = Stg46Finds();
    const bool own = finds.Overridden(item) != nullptr;
    const auto* motion = static_cast<const VxMotion*>(finds.Record(item, sizeof(VxMotion)));
    if (motion == nullptr || own) return motion;
    VxChunkModel* models[64];
    const uint32_t nodes = uint32_t(Stg46TreeModels(tree, false, models, 64));
    if (motion->frameCount == 0 || !MotionKeysInsideDataModule(motion, nodes == 0 ? 1 : nodes)) {
        finds.SayMissing(item, " is not a motion of its tree: the still tree is drawn\n");
        return nullptr;
    }
    return motion;
}

}  // namespace

namespace stg46 {

const FogData* UnderwaterFog() { return &gStg46Fog; }

void FogDisplay(Task*) {
    const int32_t v = Stg46Viewport();
    if (v < 0 || CameraStates[v] == nullptr) return;
    if (Stg46UnderWater(v)) {
        vxUnlockFog();
        ApplyFogData(&gStg46Fog);
    } else {
        vxLockFogOff();
    }
}

void BgDisplay(Task*) {
    if (StageViewHidden()) return;
    const int32_t v = Stg46Viewport();
    if (v < 0) return;
    const StageTexlistKeep keep;
    const uint32_t m = LandVisibilityMask[v];
    const uint32_t t = GlobalFrameCounter;
    if (Stg46UnderWater(v)) {
        if ((m & 0x1000u) != 0) Stg46DrawSurface(Stg46Data::SurfaceD, t % 15u);
    } else {
        const uint32_t above = t % 14u + 15u;
        if ((m & 0x1C00u) != 0) Stg46DrawSurface(Stg46Data::SurfaceA, above);
        if ((m & 0xC00u) != 0) Stg46DrawSurface(Stg46Data::SurfaceB, above);
        if ((m & 0x1400u) != 0) Stg46DrawSurface(Stg46Data::SurfaceC, above);
    }
    if ((m & 0x601C00u) != 0) Stg46DrawSurface(Stg46Data::SurfaceE, t % 15u);
    if ((m & 0x200400u) == 0) return;
    // The waterfall, unfogged.
    vxFogSettings.enable = 0;
    vxApplyFog();
    {
        const Stg46Overlay overlay(0x8810u, 0x8000u);
        vxSetTexlist(Stg46List(Stg46Data::FallTexlist, &gStg46Lists[kStg46WaterPair]));
        Stg46DrawFallAt(Stg46Data::Fall1, -10.6f, 0);
        Stg46DrawFallAt(Stg46Data::Fall2, -7.4f, int32_t(uint32_t(-24) * t));
        Stg46DrawFallAt(Stg46Data::Fall3, -6.9f, int32_t(32u * t));
    }
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void Bg2Display(Task* task) {
    if (StageViewHidden() || task == nullptr || task->objectWork == nullptr) return;
    VxChunkModel* model = Stg46Model(Stg46Data::Scenery);
    if (model == nullptr || vxPushMatrix() == 0) return;
    const StageTexlistKeep keep;
    const VxVector& at = task->objectWork->pos;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxSetTexlist(Stg46List(Stg46Data::SceneryTexlist, &gStg46Lists[9]));
    vxDrawChunkModel(model);
    vxPopMatrix();
}

bool FallVolume(float distance, int32_t* volume) {
    const float d = distance - 100.0f;
    if (!(d <= 150.0f)) return false;
    if (volume != nullptr) *volume = crt::FloatToInt((150.0f - d) * 0.7f - 75.0f);
    return true;
}

void Bg3Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const uint32_t m = LandVisibilityMask[CurrentViewportIndex == 1 ? 1 : 0];
    if ((m & 0xC00u) == 0) return;
    const VxVector& top = task->objectWork->pos;
    bool heard = false;
    int32_t loudest = 0;
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && TwoPlayerMode == 0) continue;
        if (PlayerTasks[i] == nullptr || CameraStates[i] == nullptr) continue;
        const VxVector& eye = CameraStates[i]->eye;
        // The nearest point of the segment from the top 50 straight down.
        const float y = std::clamp(eye.y, top.y - kStg46FallLength, top.y);
        const float dx = eye.x - top.x, dy = eye.y - y, dz = eye.z - top.z;
        const float distance = std::sqrt(std::max(0.0f, dx * dx + dy * dy + dz * dz));
        int32_t v = 0;
        if (!FallVolume(distance, &v)) continue;
        loudest = heard ? std::max(loudest, v) : v;
        heard = true;
    }
    if (!heard) return;
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffectTimed(kStg46FallEffect, owner, 1, 0, kStg46FallFrames);
    SetSoundEffectVolume(loudest, -1, owner);
}

void Bg3Display(Task* task) {
    if (StageViewHidden() || task == nullptr || task->objectWork == nullptr) return;
    const int32_t v = Stg46Viewport();
    if (v < 0 || (LandVisibilityMask[v] & 0xC00u) == 0) return;
    const StageTexlistKeep keep;
    const uint32_t t = GlobalFrameCounter;
    StageItemFinds<Stg46Data>& finds = Stg46Finds();
    VxObject* tree = finds.ChunkNode(Stg46Data::FallTree);
    VxChunkModel* parts[3] = {};
    const int n = Stg46TreeModels(tree, finds.Overridden(Stg46Data::FallTree) != nullptr, parts, 3);
    const uint32_t numbers[3] = {t % 16u, (t / 2u) % 16u, (t / 2u) % 16u};
    for (int i = 0; i < n; ++i) SetChunkFirstTexture(parts[i], numbers[i]);
    if (vxPushMatrix() == 0) return;
    {
        const Stg46Overlay overlay(0x810u, 0x8800u);
        const VxVector& at = task->objectWork->pos;
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        vxSetTexlist(Stg46List(Stg46Data::FallPartsTexlist, &gStg46Lists[kStg46WaterPair]));
        if (tree != nullptr) {
            // Its key animation only as the program's own record.
            const auto* keys = static_cast<const KeyAnimation*>(finds.Overridden(Stg46Data::FallKeys));
            if (keys != nullptr && n > 0) EvalKeyAnimation(parts[0], 2u * t, keys);
            vxDrawChunkObject(tree);
        }
        if (VxChunkModel* spray = Stg46Model(Stg46Data::Spray)) {
            const uint32_t flags = VxDrawFlags;
            VxDrawFlags = (flags & ~0x220u) | 0x8810u;
            vxDrawChunkModel(spray);
            VxDrawFlags = flags;
        }
        if (VxObject* foam = finds.ChunkNode(Stg46Data::Foam)) {
            const VxMotion* motion = Stg46Motion(Stg46Data::FoamMotion, foam);
            const auto* shape = reinterpret_cast<const VxShapeMotion*>(Stg46Motion(Stg46Data::FoamShape, foam));
            if (motion != nullptr && shape != nullptr && motion->frameCount > 0)
                vxDrawShapeMotion(motion, shape, foam, float(t % motion->frameCount), nullptr, 0);
            else vxDrawChunkObject(foam);
        }
    }
    vxPopMatrix();
}

}  // namespace stg46

const StageFrame& Stg46Frame() { return KeepStageFrame(&gStg46Frame, &gStg46MotionListName, Stg46MakeFrame); }

void Stg46Select() { SetCurrentMode(&Stg46Mode); }

void InitStage46() {
    Stg46Frame();
    RunStageInit(gStg46Frame);
}

void FreeStage46() {
    // The hint boxes first, then the frame's steps.
    FreeHintBoxMessages();
    RunStageFree();
}

// Run once: the mode task's exec becomes the empty function.
int32_t Stage46ExecSetup() {
    if (Task* task = Stg46WorkTask(2, &EmptyFunction, "Bg2Exec")) {
        task->objectWork->pos = kStg46Bg2At;
        task->sortedDisplay = stg46::Bg2Display;
        task->destructor = Stg46Bg2Destructor;
        if (gStg46Bg2Task == nullptr) gStg46Bg2Task = task;
    }
    if (Task* task = Stg46WorkTask(2, stg46::Bg3Exec, "Bg3Exec")) {
        task->objectWork->pos = kStg46Bg3At;
        task->sortedDisplay = stg46::Bg3Display;
        task->destructor = Stg46Bg3Destructor;
        if (gStg46Bg3Task == nullptr) gStg46Bg3Task = task;
    }
    if (StageModeTask != nullptr) StageModeTask->exec = &EmptyFunction;
    return 0;
}

namespace {
const StageDataNames kStg46StageDataRow = {kStg46Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0046", nullptr};
}  // namespace

// Stage 46's entry in the stage list.
extern const StageModule Stg46Module = {.mode = {"stg46", Stg46Select, NoModeEpilog()},
                                        .dataNames = &kStg46StageDataRow};
