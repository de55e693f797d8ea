#include "src/stg18/stg18.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/view_height.h"
#include "src/stg18/debris.h"
#include "src/stg18/stg18_data.h"

ModeDescriptor Stg18Mode = {
    {'S', 'T', 'G', '1', '8', ' ', ' ', ' '}, ModeKindPlay, Stage18Init, Stage18Free, Stage18Exec};

const int32_t kStg18MotionIds[kStg18MotionCount] = {211, 212, 215, 182, 183, 184, 185, 186, 187, 86};

Task* Stage18BgTask = nullptr;
Task* Stage18Bg2Task = nullptr;

namespace {

StageFrame gStg18Frame{};
std::string gStg18MotionListName;
FogData gStg18Fog{};
bool gStg18ExecDone = false;

// ---- Object list

ObjectListRow gStg18ListRows[kStg18ObjectRows] = {};
ObjectList gStg18ObjectList = {0, nullptr};

// ---- Texture tables: "levupdai_tmtex", the stage's archive, the common two,
// the sheets' frames, the land's list; "bgtex18".

constexpr uint32_t kStg18TexCapacity = 64;
constexpr int kStg18SheetPair = 4, kStg18LandPair = 5;
VxTexName gStg18LevUp[kStg18TexCapacity] = {};
VxTexName gStg18ObjTex[kStg18TexCapacity] = {};
VxTexName gStg18EffTexCommon[kStg18TexCapacity] = {};
VxTexName gStg18ObjTexCommon[kStg18TexCapacity] = {};
VxTexName gStg18Sheets[kStg18SheetFrames] = {};
VxTexName gStg18BgTex[kStg18TexCapacity] = {};
VxTexlist gStg18Lists[6] = {{gStg18LevUp, kStg18TexCapacity},        {gStg18ObjTex, kStg18TexCapacity},
                            {gStg18EffTexCommon, kStg18TexCapacity}, {gStg18ObjTexCommon, kStg18TexCapacity},
                            {gStg18Sheets, kStg18SheetFrames},       {gStg18BgTex, kStg18TexCapacity}};
TexlistPair gStg18Textures[7] = {{"levupdai_tmtex", &gStg18Lists[0]},
                                 {"objtex_stg18", &gStg18Lists[1]},
                                 {"efftex_common", &gStg18Lists[2]},
                                 {"objtex_common", &gStg18Lists[3]},
                                 {"stg18_suimenanim", &gStg18Lists[4]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg18Background[2] = {{"bgtex18", &gStg18Lists[5]}, {nullptr, nullptr}};

// ---- Stage data the frame asks for

// Ids 0 to 10: cues 0 to 10 of cue-sheet slot 5, the caller's priority, no
// flags, the default range.
const SeEntry kStg18SeEntries[kStg18SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0}, {5, 0, 0, 0, 10, 0},
};
const SeTable kStg18SeTable = {kStg18SeRows, kStg18SeEntries};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg18Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const char* Stg18DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStg18Stage); }
const char* Stg18StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg18Stage); }
const char* Stg18Bank() { return StageBankName(kStg18Stage); }
const DeathZoneEntry* Stg18DeathZones() { return FindStageDeathZones(kStg18Stage); }

void Stg18StartPaths() {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}

// ---- The stage-wide tasks

// A task with an ObjectWork, or none (freed when the work cannot be had).
Task* Stg18WorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void Stg18EarlyTasks() { Stg18WorkTask(0, Stage18BgClip, "BgClip"); }

void Stg18BgDestructor(Task* task) {
    if (Stage18BgTask == task) Stage18BgTask = nullptr;
}

void Stg18Bg2Destructor(Task* task) {
    if (Stage18Bg2Task == task) Stage18Bg2Task = nullptr;
}

// ---- Hooks: slots 1, 3, 4, 7 and 9 from the defaults, each only when
// empty (the frame fills 0 and 2).

constexpr int kStg18HookSlots[] = {kHookSparkle, 3, 4, kHookWaterRipple, kHookWaterSurface};
StageHookFill gStg18Hooks{};

void Stg18InstallHooks() {
    FillStageObjectHooks(&gStg18Hooks, kStg18HookSlots, int(sizeof kStg18HookSlots / sizeof kStg18HookSlots[0]));
}

void Stg18ReleaseHooks() {
    ReleaseStageObjectHooks(&gStg18Hooks);
    vxReleaseTexlist(&SplashTexlist);
}

// ---- Steps of the stage's own

void Stg18AfterInitStep(int step) {
    switch (step) {
        case 12:
            // "BgExec": the module keeps the first one made.
            if (Task* bg = StageFrameNow.backgroundTask) {
                if (Stage18BgTask == nullptr) Stage18BgTask = bg;
                bg->destructor = &Stg18BgDestructor;
            }
            break;
        case 15:
            // The splash pictures after the hooks.
            LoadSplashTextures();
            break;
        case 16:
            // The fog file kept for under the water; the view starts with the
            // fog off.
            LoadFogFile("stg18_fog.bin", &gStg18Fog);
            vxFogSettings.enable = 0;
            if (vxFogSettings.lock == 0) vxApplyFog();
            StartSandy(0);
            if (stg18::Stage18DebrisTask == nullptr) stg18::CreateMizugomi();
            break;
        case 18:
            // The hunt: its hint table (eight rows) and piece paths.
            TakeStageHuntHints(kStg18Stage, "stg18");
            if (HuntHintRows != nullptr) HuntHintRowCount = kStg18HintCount;
            break;
        default: break;
    }
}

void Stg18OwnFree() {
    if (stg18::Stage18DebrisTask != nullptr) FreeTask(stg18::Stage18DebrisTask);
    stg18::Stage18DebrisTask = nullptr;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (FogControl.a == &gStg18Fog) FogControl.a = nullptr;
    vxUnlockFog();
    ReleaseStageHuntHints(kStg18Stage);
    HuntHintRows = nullptr;
    HuntHintRowCount = -1;
    EndStagePlayerMotions();
    // The masks back to every entry for the modes that follow.
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
    gStg18ExecDone = false;
}

StageFrame Stg18MakeFrame() {
    StageFrame f{};
    f.stage = kStg18Stage;
    f.logName = "stg18";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg18EarlyTasks;
    f.objectTextures = gStg18Textures;
    f.landPair = kStg18LandPair;
    f.backgroundTextures = gStg18Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stg18ObjectList;
    f.defaultLights[0] = &kStg18Lights[0];
    f.defaultLights[1] = &kStg18Lights[1];
    f.lightFile = "stg18_light.bin";
    // A demo plays the bat's theme; every other play the stage's stream.
    f.demoTrack = Stg18DemoTrack;
    f.stageTrack = Stg18StageTrack;
    f.startPaths = Stg18StartPaths;
    f.backgroundExec = Stage18BgExec;
    f.backgroundSortedDisplay = Stage18WaterDisplay;
    f.findDeathZones = Stg18DeathZones;
    f.installHooks = Stg18InstallHooks;
    f.releaseHooks = Stg18ReleaseHooks;
    f.fog = StageFogChoice::None;
    f.messages = "mh0018";
    f.hintMessages = "eh0018";
    f.hintBoxes = "bh0018";
    f.bank = Stg18Bank;
    f.seTable = &kStg18SeTable;
    f.afterInitStep = Stg18AfterInitStep;
    f.ownFree = Stg18OwnFree;
    return f;
}

// ---- The water display

const CameraState* Stg18ScreenCamera() { return CameraStates[CurrentViewportIndex == 1 ? 1 : 0]; }

// One sheet: its mask bits, its model and its point (at the current matrix
// when `here`).
struct Stg18Sheet {
    uint32_t bits;
    Stg18Data model;
    VxVector at;
    bool here;
};
const Stg18Sheet kStg18SheetsAbove[] = {
    {0x2u, Stg18Data::SeaSheetAbove, {200.0f, 0.0f, -70.0f}, false},
    {0x400000u, Stg18Data::BasinSheetAbove, {200.0f, 180.0f, 1180.0f}, false},
    {0x600000u, Stg18Data::CoveSheetAbove, {10.0f, 180.0f, 970.0f}, false},
    {0x1C00u, Stg18Data::InletSheetAbove, {200.0f, 180.0f, 1500.0f}, false},
    {0xC00u, Stg18Data::WestSheetAbove, {-460.0f, 280.0f, 1450.0f}, false},
    {0x1400u, Stg18Data::EastSheetAbove, {1080.0f, 245.0f, 1480.0f}, false},
};
const Stg18Sheet kStg18SheetsBelow[] = {
    {0x2u, Stg18Data::SeaSheetBelow, {200.0f, 0.0f, -70.0f}, false},
    {0x400000u, Stg18Data::BasinSheetBelow, {200.0f, 125.0f, 1220.0f}, false},
    {0x200400u, Stg18Data::BasinFallSheetBelow, {200.0f, 150.0f, 1250.0f}, false},
    {0x200400u, Stg18Data::BasinFarSheetBelow, {200.0f, 130.0f, 1450.0f}, false},
    {0x200000u, Stg18Data::CoveSheetBelow, {13.0f, 0.0f, 970.0f}, false},
    {0x1000u, Stg18Data::InletSheetBelow, {0.0f, 0.0f, 0.0f}, true},
};

void Stg18DrawSheet(const Stg18Sheet& s, uint32_t frame, bool above) {
    VxObject* node = Stg18Finds().ChunkNode(s.model);
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    if (model == nullptr || vxPushMatrix() == 0) return;
    if (!s.here) vxTranslate(vxCurrentMatrix(), s.at.x, s.at.y, s.at.z);
    vxSetTexlist(&gStg18Lists[kStg18SheetPair]);
    SetChunkFirstTexture(model, frame);
    if (above) {
        const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
        VxDrawFlags = (savedFlags & ~0x220u) | 0x810u;
        VxStripFlagAndMask = 255u;
        VxStripFlagOrMask = 0x8000u;
        vxDrawChunkModel(model);
        VxDrawFlags = savedFlags;
        VxStripFlagAndMask = savedAnd;
        VxStripFlagOrMask = savedOr;
    } else {
        vxDrawChunkModel(model);
    }
    vxPopMatrix();
}

// The tinted copy of a fall model's coloured chunk (words).
constexpr uint32_t kStg18FallScratchWords = 4096;
int32_t gStg18FallScratch[kStg18FallScratchWords];

// Model n of a fall sequence: the item's node and its siblings, each taken
// only inside the data module (a test's own record as it is).
VxChunkModel* Stg18FallModel(Stg18Data item, int32_t n) {
    VxObject* node = Stg18Finds().ChunkNode(item);
    const bool own = Stg18Finds().Overridden(item) != nullptr;
    for (int32_t i = 0; i < n && node != nullptr; ++i) {
        node = node->sibling;
        if (node != nullptr && !own &&
            (!InsideDataModule(node, sizeof(VxObject)) ||
             (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxChunkModel)))))
            node = nullptr;
    }
    return node != nullptr ? node->chunkModel() : nullptr;
}

void Stg18DrawFallModel(VxChunkModel* model, int32_t keyTime, const KeyAnimation* keys) {
    if (model == nullptr) return;
    if (keys != nullptr) EvalKeyAnimation(model, uint32_t(keyTime), keys);
    const bool coloured = model->vlist != nullptr && (model->vlist[0] & 0xFF) == kVxChunkVertexColorPos;
    if (coloured && TintChunkVertexColours(0x40FFFFFFu, model->vlist, gStg18FallScratch, kStg18FallScratchWords) != 0) {
        int32_t* saved = model->vlist;
        model->vlist = gStg18FallScratch;
        vxResetChunkDrawState();
        vxDrawChunkModelPreTransformed(model);
        model->vlist = saved;
        return;
    }
    vxDrawChunkModel(model);
}

// One group of falls at its point: the sequences drawn one after another.
void Stg18DrawFallGroup(const VxVector& at, const Stg18Data* sequences, int count) {
    const uint32_t f = GlobalFrameCounter;
    const uint32_t savedFlags = VxDrawFlags, savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    vxFogSettings.enable = 0;
    vxApplyFog();
    VxDrawFlags = (savedFlags & ~0x220u) | 0x810u;
    VxStripFlagAndMask = 255u;
    VxStripFlagOrMask = 0x8300u;
    vxSetTexlist(Stg18BoundTexlist(Stg18Data::FallTexlist, &gStg18Lists[1]));
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
        const int32_t n = int32_t((f / 2u) % uint32_t(kStg18FallModels));
        const auto* keys = static_cast<const KeyAnimation*>(Stg18Finds().Overridden(Stg18Data::SeaFallKeys));
        for (int i = 0; i < count; ++i) Stg18DrawFallModel(Stg18FallModel(sequences[i], n), int32_t(4u * f), keys);
        vxPopMatrix();
    }
    VxChunkBlendWord = 0x2500u;
    VxChunkDirty |= 8;
    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
    vxFogSettings.enable = 1;
    vxApplyFog();
}

bool Stg18PlayerInBasinBox() {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return false;
    const VxVector& v = p->pos;
    return v.x > kStg18BasinMinX && v.x < kStg18BasinMaxX && v.z > kStg18BasinMinZ && v.z < kStg18BasinMaxZ &&
           v.y < kStg18BasinMaxY;
}

}  // namespace

bool Stage18EyeAboveWater(float eyeY, float level) { return eyeY > level && CameraViewCrossesHeight(level) == 0; }

void Stage18BgClip(Task*) { UpdateLandVisibilityMask(0); }

void Stage18BgExec(Task* task) {
    const CameraState* camera = Stg18ScreenCamera();
    if (task == nullptr || camera == nullptr) return;
    const float level = GetAreaWaterLevel(0);
    if (!(camera->eye.y > level)) return;
    const uint32_t owner = SoundOwnerKey(task);
    const ObjectWork* p = PlayerObjectWorks[0];
    const bool cove = p != nullptr && p->pos.x >= kStg18CoveMinX && p->pos.x <= kStg18CoveMaxX &&
                      p->pos.z >= kStg18CoveMinZ && p->pos.z <= kStg18CoveMaxZ;
    if (cove) {
        if (GlobalFrameCounter % kStg18CovePeriod == 0 && crt::Rand01() < 0.25f) {
            PlaySoundEffect(kStg18SeCove, owner, 1, 0);
            SetSoundEffectVolume(kStg18AmbientVolume, -1, owner);
        }
        return;
    }
    PlaySoundEffectTimed(kStg18SeSurf, owner, 1, 0, 10);
    SetSoundEffectVolume(kStg18AmbientVolume, -1, owner);
}

void Stage18WaterDisplay(Task*) {
    if (StageViewHidden()) return;
    const CameraState* camera = Stg18ScreenCamera();
    if (camera == nullptr) return;
    const float level = GetAreaWaterLevel(0);
    const uint32_t f = GlobalFrameCounter;
    const uint32_t mask = LandVisibilityMask[0];
    if (Stage18EyeAboveWater(camera->eye.y, level)) {
        vxLockFogOff();
        stg18::SetDebrisHidden(true);
        const uint32_t frame = kStg18SheetAboveFirst + f % kStg18SheetAboveCount;
        for (const Stg18Sheet& s : kStg18SheetsAbove)
            if ((mask & s.bits) != 0) Stg18DrawSheet(s, frame, true);
    } else {
        vxUnlockFog();
        FogControl.a = &gStg18Fog;
        FogControl.b = nullptr;
        ApplyFogData(&gStg18Fog);
        stg18::SetDebrisHidden(GetStageArea(0) == 0x2u || Stg18PlayerInBasinBox());
        const uint32_t frame = f % kStg18SheetBelowCount;
        for (const Stg18Sheet& s : kStg18SheetsBelow)
            if ((mask & s.bits) != 0) Stg18DrawSheet(s, frame, false);
    }
    if ((mask & 0x2u) != 0) {
        const Stg18Data sea[1] = {Stg18Data::SeaFall};
        Stg18DrawFallGroup({200.0f, -72.5f, -70.0f}, sea, 1);
    }
    if ((mask & 0x200400u) != 0) {
        const Stg18Data near[2] = {Stg18Data::BasinFallNear, Stg18Data::BasinFallNear2};
        Stg18DrawFallGroup({200.0f, 0.0f, 1220.0f}, near, 2);
        const Stg18Data far[1] = {Stg18Data::BasinFallFar};
        Stg18DrawFallGroup({200.0f, 0.0f, 1450.0f}, far, 1);
    }
}

void Stage18Bg2Display(Task* task) {
    if (StageViewHidden() || task == nullptr || task->objectWork == nullptr) return;
    VxObject* node = Stg18Finds().ChunkNode(Stg18Data::DistantScenery);
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    const VxVector& at = task->objectWork->pos;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxSetTexlist(Stg18BoundTexlist(Stg18Data::DistantTexlist, &gStg18Lists[5]));
    vxDrawChunkModel(node->chunkModel());
    vxPopMatrix();
}

VxTexlist* Stage18ObjectTexlist() { return &gStg18Lists[1]; }
VxTexlist* Stage18BackgroundTexlist() { return &gStg18Lists[5]; }

const ObjectList* Stg18ObjectList() {
    BuildStageObjectList(&gStg18ObjectList, gStg18ListRows, kStg18Rows, kStg18ObjectRows, kStg18ObjectLoads,
                         kStg18ObjectLoadCount, FindCoastRowLoad);
    return &gStg18ObjectList;
}

const SeTable* Stg18SeTable() { return &kStg18SeTable; }

const StageFrame& Stg18Frame() { return KeepStageFrame(&gStg18Frame, &gStg18MotionListName, Stg18MakeFrame); }

void Stg18Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    SelectStageModeIfBuildable(Stg18Frame(), &Stg18Mode);
}

void Stage18Init() {
    Stg18Frame();
    gStg18ExecDone = false;
    RunStageInit(gStg18Frame);
}

void Stage18Free() { RunStageFree(); }

int32_t Stage18Exec() {
    if (!gStg18ExecDone) {
        gStg18ExecDone = true;
        // "Bg2Exec": the distant scenery in the sorted pass; the module
        // keeps the first one made (never retried).
        if (Task* task = Stg18WorkTask(2, EmptyFunction, "Bg2Exec")) {
            task->objectWork->pos = kStg18Bg2At;
            task->sortedDisplay = Stage18Bg2Display;
            task->destructor = Stg18Bg2Destructor;
            if (Stage18Bg2Task == nullptr) Stage18Bg2Task = task;
        }
    }
    return StageExecStartFogNoFile();
}

namespace {
const StageDataNames kStg18StageDataRow = {kStg18Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0018", nullptr};
}  // namespace

// Stage 18's entry in the stage list.
extern const StageModule Stg18Module = {.mode = {"stg18", Stg18Select, NoModeEpilog()},
                                        .objectLoads = kStg18SharedLoads,
                                        .objectLoadCount = kStg18SharedLoadCount,
                                        .dataNames = &kStg18StageDataRow};
